// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The placement dialog: where a new dialog or decision goes when it is not simply added at
// the end: at the end, into a choice, or before a dialog with a given number.
#include "core/EditorCommands.h"

#include <QDialog>

class QPushButton;
class QRadioButton;
class QTableView;

namespace convoria {

class PlacementListModel;
class SpinEdit;
class ConversationDocument;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Works on the document's tree and adds what the document's add mode says; created
    // hidden, once. The list follows the document when a new or loaded tree replaces it.
    explicit TForm2(ConversationDocument& document, QWidget* parent = nullptr);
    ~TForm2() override;

    // refreshchoices: fills the placement list from the tree.
    void refreshchoices();
    // Shows the window modally (the list is refreshed first).
    int showModal();
    // Rows of the placement list as shown.
    const std::vector<core::PlacementRow>& rows() const;

public slots:
    void Button1Click();  // Add
    void Button2Click();  // Cancel

public:
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QTableView* ListView1 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    ConversationDocument& document_;
    PlacementListModel* list_ = nullptr;
};

} // namespace convoria
