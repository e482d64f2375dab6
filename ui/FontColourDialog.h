// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A font dialog that offers the text colour among its effects: the platform-independent font
// dialog with a colour list below it, as the font dialogs of the panel designer need.
#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

namespace ui {

class FontColourDialog : public QDialog {
    Q_OBJECT
public:
    FontColourDialog(const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    QFont selectedFont() const;
    QColor selectedColour() const;

    // font with the style name of its own face (weight and slant, the plain width before a
    // condensed or expanded one), so that a font dialog opens on exactly that face and not
    // on the first style of the family that matches loosely.
    static QFont withFaceStyle(const QFont& font);

    // The named colours the list offers, in order; a colour outside them joins the list.
    static const QList<std::pair<QString, QColor>>& namedColours();

    QFontDialog* fontChooser() const { return fonts_; }
    QComboBox* colourList() const { return colours_; }

private:
    void addColour(const QString& name, const QColor& colour);
    void selectColour(const QColor& colour);
    void colourPicked(int index);

    QFontDialog* fonts_ = nullptr;
    QComboBox* colours_ = nullptr;
    int shown_ = 0;  // the entry selected before "Custom..." was picked
};

} // namespace ui
