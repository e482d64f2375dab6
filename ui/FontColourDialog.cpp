// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FontColourDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <limits>

namespace ui {
namespace {

// Builds a font dialog with a colour list by placing a QFontDialog without buttons inside a dialog
// of its own. The combo box holds the colours: each coloured entry carries its QColor as item
// data, and the entry without data is "Custom...", which stays last. Selecting a colour looks for
// its entry and adds one if there is none. shown_ remembers the last coloured entry, so that a
// cancelled custom choice can return to it. The font passed in is first given an exact style name,
// so that the chooser opens on the matching face.
QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter(&pixmap).drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

// The role under which insertItem() stores its user data, so addColour() and the lookups agree.
constexpr int kColourRole = Qt::UserRole;

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Its order is the order in the combo box.
const QList<std::pair<QString, QColor>>& FontColourDialog::namedColours()
{
    // The sixteen colours of the classic font dialogs.
    static const QList<std::pair<QString, QColor>> colours{
        {QStringLiteral("Black"), QColor(0, 0, 0)},        {QStringLiteral("Maroon"), QColor(128, 0, 0)},
        {QStringLiteral("Green"), QColor(0, 128, 0)},      {QStringLiteral("Olive"), QColor(128, 128, 0)},
        {QStringLiteral("Navy"), QColor(0, 0, 128)},       {QStringLiteral("Purple"), QColor(128, 0, 128)},
        {QStringLiteral("Teal"), QColor(0, 128, 128)},     {QStringLiteral("Gray"), QColor(128, 128, 128)},
        {QStringLiteral("Silver"), QColor(192, 192, 192)}, {QStringLiteral("Red"), QColor(255, 0, 0)},
        {QStringLiteral("Lime"), QColor(0, 255, 0)},       {QStringLiteral("Yellow"), QColor(255, 255, 0)},
        {QStringLiteral("Blue"), QColor(0, 0, 255)},       {QStringLiteral("Fuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("Aqua"), QColor(0, 255, 255)},     {QStringLiteral("White"), QColor(255, 255, 255)},
    };
    return colours;
}

FontColourDialog::FontColourDialog(const QFont& font, const QColor& colour, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Font"));
    fonts_ = new QFontDialog(this);
    fonts_->setObjectName(QStringLiteral("fontChooser"));
    // The dialog has its own OK and Cancel, and a native font dialog could not be embedded.
    fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QFontDialog is a window by default; this makes it an ordinary child that the layout can
    // place.
    fonts_->setWindowFlags(Qt::Widget);
    fonts_->setCurrentFont(withFaceStyle(font));
    // The panel draws no underline and no strike-out: they are not offered.
    for (QCheckBox* effect : fonts_->findChildren<QCheckBox*>())
        effect->hide();
    // With its check boxes hidden, the group would remain as an empty frame.
    for (QGroupBox* group : fonts_->findChildren<QGroupBox*>())
        if (!group->findChildren<QCheckBox*>().isEmpty())
            group->hide();

    colours_ = new QComboBox(this);
    colours_->setObjectName(QStringLiteral("colourList"));
    for (const auto& [name, c] : namedColours())
        addColour(name, c);
    // Added without data, which is how the other methods tell it from a colour. It has to come
    // after the named colours and before selectColour(), which may insert an entry in front of it.
    colours_->addItem(QStringLiteral("Custom..."));
    selectColour(colour.isValid() ? colour : QColor(Qt::black));
    // activated() comes from the user's choice alone, so setCurrentIndex() in the code does not
    // lead back into colourPicked().
    connect(colours_, &QComboBox::activated, this, &FontColourDialog::colourPicked);

    auto* label = new QLabel(QStringLiteral("&Color:"), this);
    label->setBuddy(colours_);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(label);
    colourRow->addWidget(colours_);
    colourRow->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Escape in the font lists ends the embedded chooser; it ends this dialog.
    connect(fonts_, &QDialog::rejected, this, &QDialog::reject);
    // The embedded chooser can also be accepted from within, and would then close without ending
    // this dialog.
    connect(fonts_, &QDialog::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts_);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

QFont FontColourDialog::selectedFont() const
{
    QFont font = fonts_->currentFont();
    // The font passed in may carry both effects, and with their boxes hidden the user could not
    // clear them.
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QFont FontColourDialog::withFaceStyle(const QFont& font)
{
    // A font that names its style already is exact and is left as it is.
    if (!font.styleName().isEmpty())
        return font;
    const QString family = font.family();
    QString best;
    int bestScore = std::numeric_limits<int>::max();
    for (const QString& style : QFontDatabase::styles(family)) {
        // Slanted faces count as italic, whether their style says Italic or Oblique.
        if (QFontDatabase::font(family, style, 12).italic() != font.italic())
            continue;
        const int weight = QFontDatabase::weight(family, style);
        if ((weight >= QFont::DemiBold) != font.bold())
            continue;
        // The nearest weight first; of equal weights the face of ordinary width.
        const bool otherWidth = style.contains(QLatin1String("Condensed"), Qt::CaseInsensitive)
                                || style.contains(QLatin1String("Narrow"), Qt::CaseInsensitive)
                                || style.contains(QLatin1String("Expanded"), Qt::CaseInsensitive)
                                || style.contains(QLatin1String("Wide"), Qt::CaseInsensitive);
        // One step of weight costs 4, more than the 2 + 1 for another width and a long name, so
        // weight decides first. For a bold font of weight 700, "Bold" at 700 scores 0 and
        // "Condensed Bold" at 700 scores 2.
        const int score = std::abs(weight - font.weight()) * 4 + (otherWidth ? 2 : 0) + (style.size() > 16 ? 1 : 0);
        // Strictly less, so of equal scores the style listed first wins.
        if (score < bestScore) {
            bestScore = score;
            best = style;
        }
    }
    QFont exact = font;
    // If no style fits the slant and boldness, the font goes back unchanged.
    if (!best.isEmpty())
        exact.setStyleName(best);
    return exact;
}

QColor FontColourDialog::selectedColour() const { return colours_->currentData(kColourRole).value<QColor>(); }

void FontColourDialog::addColour(const QString& name, const QColor& colour)
{
    // Named entries first, then colours chosen with "Custom...", before the "Custom..." entry.
    const int at = colours_->count() > 0 && !colours_->itemData(colours_->count() - 1, kColourRole).isValid()
                       ? colours_->count() - 1
                       : colours_->count();
    // With 16 named colours "Custom..." is at 16; a new colour takes 16 and moves it to 17.
    // Earlier entries keep their index, so shown_ stays valid.
    colours_->insertItem(at, swatch(colour), name, colour);
}

void FontColourDialog::selectColour(const QColor& colour)
{
    for (int i = 0; i < colours_->count(); ++i) {
        // The second test is needed because "Custom..." has no data and reads as an invalid
        // QColor, which would equal an invalid colour passed in.
        if (colours_->itemData(i, kColourRole).value<QColor>() == colour && colours_->itemData(i, kColourRole).isValid()) {
            colours_->setCurrentIndex(i);
            shown_ = i;
            return;
        }
    }
    addColour(colour.name(), colour);
    // The entry now exists, so this call finds it and goes no deeper.
    selectColour(colour);
}

void FontColourDialog::colourPicked(int index)
{
    if (colours_->itemData(index, kColourRole).isValid()) {
        shown_ = index;
        return;
    }
    // "Custom...": the colour dialog, starting at the colour shown before.
    const QColor chosen = QColorDialog::getColor(colours_->itemData(shown_, kColourRole).value<QColor>(), this);
    // A cancelled colour dialog returns an invalid colour. The list then stands on "Custom..." and
    // has to go back to the entry shown before.
    if (chosen.isValid())
        selectColour(chosen);
    else
        colours_->setCurrentIndex(shown_);
}

} // namespace ui
