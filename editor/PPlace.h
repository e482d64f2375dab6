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
class TForm1;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Works on the main window's tree; created hidden, once.
    explicit TForm2(TForm1* mainWindow, QWidget* parent = nullptr);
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
    TForm1* main_;
    PlacementListModel* list_ = nullptr;
};

} // namespace convoria
