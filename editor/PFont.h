// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The font generator window: pick a font, colours, shadow and outline, watch the preview,
// save the glyph sheet and copy the font definition line for the engine's font declaration.
#include "editor/GlyphSheet.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QString>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace convoria {

// A colour swatch that acts as a button: its face shows the colour.
class ColourPanel : public QPushButton {
    Q_OBJECT
public:
    explicit ColourPanel(const QColor& colour, QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);

private:
    QColor colour_;
};

// The "Bold:" and "Italic:" labels for a font: "YES" only for exactly bold, exactly italic,
// or exactly bold and italic; underline or strike-out gives "NO" on both.
std::pair<QString, QString> fontStyleLabels(const QFont& font);

class TForm5 : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: the preview and the font definition line hold a
    // rendering of the initial settings before the window is first shown. When a character
    // file is missing the error box appears during construction and the window stays usable.
    explicit TForm5(QWidget* parent = nullptr);

    // The settings of every rendering, read afresh from the controls.
    GlyphSettings settings() const;

    // Renders the glyph sheet into Fonts/temp.bmp and sets the font definition line.
    // Throws core::Failure when a character file cannot be read or the image cannot be
    // made or written. (Hides QWidget::repaint: call QWidget::repaint() for a redraw.)
    void repaint();

    // Handlers.
    void FormCreate();
    void Button1Click();    // "Change": font dialog
    void CheckBox3Click();  // "Only true type fonts"
    void Panel1Click();
    void Panel2Click();
    void Panel3Click();
    void Panel4Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void SpinEdit1Click();
    void SpinEdit2Click();
    void SpinEdit3Change();
    void SpinEdit4Change();
    void Edit2Change();     // renders the preview and sets the font definition line
    void Button6Click();    // "Preview": sheet in the system's picture viewer
    void Button4Click();    // "Save"
    void Button5Click();    // "Close"

    // The font of the font dialog; its colour is not used.
    QFont MyFont;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* Button1 = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QSpinBox* SpinEdit3 = nullptr;
    QSpinBox* SpinEdit4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    ColourPanel* Panel1 = nullptr;
    ColourPanel* Panel2 = nullptr;
    ColourPanel* Panel3 = nullptr;
    ColourPanel* Panel4 = nullptr;
    QLabel* Label9 = nullptr;

    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button6 = nullptr;

    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;

    // The save dialog's state: its initial folder (set by FormCreate) and the last chosen name.
    QString saveInitialDir() const { return saveDir_; }
    QString saveFileName() const { return saveName_; }
    // The colour the shared colour dialog opens with.
    QColor lastColour() const { return lastColour_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showFontData();
    // The stored client size, 481 x 378, or larger where the texts need more room.
    void fitSize();
    void renderPreview();  // throws core::Failure
    void choosePanelColour(ColourPanel* panel);
    void showSheetHere(const QString& sheet);
    template <typename F> bool guarded(F&& step);
    QWidget* boxParent();

    QString saveDir_;
    QString saveName_;
    QDialog* sheetView_ = nullptr;  // the glyph sheet when no picture viewer shows it
    QColor lastColour_ = Qt::black;
    bool trueTypeOnly_ = false;
    int shownSpaceX_ = 2;  // the character space values the last change rendered with
    int shownSpaceY_ = 2;
};

} // namespace convoria
