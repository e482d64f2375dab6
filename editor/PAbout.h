// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window: logo, product name and version, a request to credit the product, the
// "Okay" button and a link to the kit's documentation.
#include <QDialog>
#include <QLabel>

class QPushButton;

namespace convoria {

// A label that acts as a link: red while the mouse pointer rests on it, opens its target
// through the desktop when clicked (or on Enter or Space while it has the focus).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent = nullptr);
    bool isHighlighted() const { return highlighted_; }

signals:
    void activated();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHighlighted(bool on);
    bool highlighted_ = false;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The version shown: the application's version when set, else the kit's.
    static QString versionText();
    // The documentation the link opens: README.md in the program folder.
    static QString documentationPath();
    // The logo, drawn at run time.
    static QPixmap logo(int size);

    void OKButtonClick();
    void LinkLabelClick();

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Licence = nullptr;  // the kit's licence, and that the author owns what the kit writes
    LinkLabel* Link = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace convoria
