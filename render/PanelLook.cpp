// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PanelLook.h"

#include "core/Failure.h"
#include "core/SafeFile.h"
#include "render/PanelRender.h"
#include "ui/PcxReader.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace render {

namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

bool namesFile(const std::string& path) { return !path.empty() && QFileInfo(qt(path)).isFile(); }

// Fills the look it refers to, which must outlive it. Failures and notes go into that look, so the
// order in which the loading calls are made decides which reason is reported.
class Loader {
public:
    Loader(PanelLook& look, const QFont& base) : look_(look), base_(base) {}

    // A picture the panel cannot do without: missing gives the designer's message, unreadable
    // the reader's error naming the file. measured: the texts cannot be measured without it.
    QString required(const std::string& path, const char* missing, QImage& into, const QByteArray& format = {},
                     bool measured = false)
    {
        if (!namesFile(path)) {
            // The designer's previews keep their message; the fit check says what the name
            // stands for when it is there but no file.
            const QString message = QString::fromLatin1(missing);
            const std::string kind = core::nonRegularKind(path);
            QString said = message;
            if (!kind.empty()) {
                QString what = message;
                // Cutting the ending turns "Background image file does not exist!" into
                // "Background image", which then starts a sentence naming the path and what was
                // found there.
                what.remove(QStringLiteral(" file does not exist!"));
                said = QStringLiteral("%1 \"%2\" is %3, not a picture file").arg(what, qt(path), QString::fromStdString(kind));
            }
            fail(message, measured, said);
            return said;
        }
        QString error;
        into = ui::loadPicture(qt(path), &error, format);
        if (into.isNull())
            fail(error, measured);
        // The returned text is empty on success; loadPanelLook stores it as the reason why choices
        // cannot be measured.
        return into.isNull() ? error : QString();
    }

    // A picture the panel can do without (the over and down states keep the up picture).
    static QImage optional(const std::string& path, QString* error = nullptr, const QByteArray& format = {})
    {
        if (!namesFile(path))
            return {};
        QString ignored;
        return ui::loadPicture(qt(path), error ? error : &ignored, format);
    }

    // The font a field names; null with why when it names none that can be used.
    PanelFont font(const std::string& field, const QString& which, QString& why)
    {
        if (field.empty()) {
            why = QStringLiteral("The %1 is not defined").arg(which);
            return {};
        }
        if (core::isBitmapFont(field)) {
            QString error;
            const QImage sheet = ui::loadPicture(qt(field), &error, "bmp");
            if (sheet.isNull()) {
                why = error;
                return {};
            }
            return PanelFont::glyphSheet(sheet);
        }
        if (!core::parseFontDescriptor(field)) {
            why = QStringLiteral("The %1 \"%2\" is neither a TrueType font (face#size) nor a glyph sheet")
                      .arg(which, qt(field));
            return {};
        }
        const QFont f = fontFromDescriptor(qt(field), base_);
        // QFont holds the family asked for, QFontInfo the one the system matched. A difference
        // beyond letter case means another face was substituted, which changes widths, so it is
        // noted as a font matter.
        const QString used = QFontInfo(f).family();
        if (used.compare(f.family(), Qt::CaseInsensitive) != 0)
            note(QStringLiteral("The %1's face \"%2\" is not installed: \"%3\" is used in its place.")
                     .arg(which, f.family(), used),
                 true);
        return PanelFont::trueType(f);
    }

    // told: the text for the fit check when it says more than why.
    void fail(const QString& why, bool measured = false, const QString& told = {})
    {
        // The first reason wins, separately for each field. If the next picture is missing and the
        // player font is undefined, unusable speaks of the picture while unmeasurable speaks of
        // the font, because the picture is not needed for measuring.
        if (look_.unusable.isEmpty())
            look_.unusable = why;
        if (measured && look_.unmeasurable.isEmpty())
            look_.unmeasurable = told.isEmpty() ? why : told;
    }
    void note(const QString& text, bool aboutFonts = false)
    {
        if (!look_.notes.contains(text))
            look_.notes << text;
        if (aboutFonts && !look_.fontNotes.contains(text))
            look_.fontNotes << text;
    }

private:
    PanelLook& look_;
    QFont base_;
};

} // namespace

// Every step runs even after a failure, so the look may be partly filled: callers test usable() or
// measurable() instead of expecting an exception for a bad picture. The sequence of the checks
// matters because fail() keeps the first reason.
PanelLook loadPanelLook(const core::PanelConfig& c, const QFont& baseFont)
{
    PanelLook look;
    look.config = c;
    look.layout = PanelLayout(c);
    Loader load(look, baseFont);
    // The checks of the designer's previews, in their order.
    load.required(c.bgImage, "Background image file does not exist!", look.background, {}, true);
    if (c.characterNameEnabled && c.characterTextBoxFont.empty())
        load.fail(QStringLiteral("Character name font not defined!"));
    if (c.avatarEnabled)
        load.required(c.playerImage, "Avatar image file does not exist!", look.playerAvatar, "bmp");
    load.required(c.nextUp, "Next image file does not exist!", look.nextUp);
    if (c.playerFont.empty())
        load.fail(QStringLiteral("Player font is not defined!"), true);
    // Kept apart from unmeasurable, since spoken texts can be measured without the choice picture.
    look.choicesUnmeasurable = load.required(c.choiceUp, "Choice image file does not exist!", look.choiceUp);

    // Shared by the font loads below; font() sets it whenever it returns a null font, so it is
    // read only after such a result.
    QString why;
    if (!c.playerFont.empty()) {
        look.playerFont = load.font(c.playerFont, QStringLiteral("player font"), why);
        if (look.playerFont.isNull())
            load.fail(why, true);
    }
    // Must follow the player font, which stands in here. When the player font is null too, no note
    // is made, as its own failure has already been recorded.
    look.entityFont = load.font(c.entityFont, QStringLiteral("entity font"), why);
    if (look.entityFont.isNull()) {
        look.entityFont = look.playerFont;
        if (!look.playerFont.isNull())
            load.note(why + QStringLiteral(": the player font draws the entity's texts."), true);
    }
    // An enabled name with an empty font field has already been reported above as a failure, so
    // nameFont stays null and composePanel draws no name.
    if (c.characterNameEnabled && !c.characterTextBoxFont.empty()) {
        look.nameFont = load.font(c.characterTextBoxFont, QStringLiteral("character name font"), why);
        if (look.nameFont.isNull()) {
            look.nameFont = look.playerFont;
            if (!look.playerFont.isNull())
                load.note(why + QStringLiteral(": the player font draws the names."));
        }
    }
    if (c.avatarEnabled) {
        QString error;
        look.entityAvatar = Loader::optional(c.entityImage, &error, "bmp");
        // optional() returns before touching error when the path names no file, so that case needs
        // its own wording here.
        if (look.entityAvatar.isNull())
            load.note((namesFile(c.entityImage) ? error : QStringLiteral("The entity avatar file does not exist"))
                      + QStringLiteral(": no avatar is drawn for the entity."));
    }
    // Null results are fine here: picture() falls back to the up picture.
    look.nextOver = Loader::optional(c.nextOver);
    look.nextDown = Loader::optional(c.nextDown);
    look.choiceOver = Loader::optional(c.choiceOver);
    look.choiceDown = Loader::optional(c.choiceDown);
    return look;
}

PanelLook loadPanelLookFile(const QString& path, const QFont& baseFont)
{
    PanelLook look;
    if (!QFileInfo(path).isFile()) {
        look.unusable = look.unmeasurable = QStringLiteral("The PanelConfig \"%1\" does not exist.").arg(path);
        return look;
    }
    // A core::Failure from reading the config becomes the reason in a look that is neither usable
    // nor measurable.
    try {
        return loadPanelLook(core::load_config(path.toStdString()), baseFont);
    } catch (const core::Failure& failure) {
        look.unusable = look.unmeasurable = QString::fromStdString(failure.what());
        return look;
    }
}

QStringList fitNotes(const PanelLook& look)
{
    QStringList out;
    const bool namesFonts = !look.config.playerFont.empty() || !look.config.entityFont.empty();
    // When nothing can be measured, the choice and font notes would be pointless, so only the main
    // reason is given, and only if a text font is named.
    if (!look.measurable()) {
        if (namesFonts)
            out << QStringLiteral("The lines are not measured in the panel: %1").arg(look.unmeasurable);
        return out;
    }
    if (!look.choicesMeasurable())
        out << QStringLiteral("The choice texts are not measured: %1").arg(look.choicesUnmeasurable);
    out << look.fontNotes;
    return out;
}

// ------------------------------------------------------------------ composing

namespace {

// Converts to a 32-bit format, which QPainter can paint on, unlike an indexed picture. Alpha is
// kept only where the picture has an alpha channel.
QImage asDrawn(const QImage& picture)
{
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

ComposedPanel composePanel(const PanelLook& look, const PanelTexts& texts, const QImage& scene, const QColor& fill)
{
    ComposedPanel out;
    out.kind = texts.panel;
    // The texts go onto this copy, so the look can be used again for other texts.
    QImage panel = asDrawn(look.background);
    const PanelLayout& layout = look.layout;
    // Sample texts count as the player's, which selects the player's avatar below.
    const bool player = texts.sample || texts.player;
    int buttonCount = 0;
    if (texts.panel == PanelTexts::Panel::Dialog) {
        if (look.config.characterNameEnabled && !look.nameFont.isNull()) {
            if (texts.sample)
                drawSampleName(panel, look.nameFont, layout);
            else
                drawName(panel, look.nameFont, layout, texts.name);
        }
        if (texts.sample)
            drawSampleSpokenText(panel, look.playerFont, layout);
        else
            drawSpokenText(panel, player ? look.playerFont : look.entityFont, layout, texts.lines);
        // Drawn after the name and the spoken text, so it lies over them where they overlap. A
        // null avatar is skipped, as happens for an entity without a readable picture.
        const QImage& avatar = player ? look.playerAvatar : look.entityAvatar;
        if (look.config.avatarEnabled && !avatar.isNull())
            drawAvatar(panel, avatar, layout, look.config.avatarOverlay);
        buttonCount = 1;
    } else {
        // The sample shows three choices whatever texts.choices holds; otherwise there is one
        // button for each text, and none for an empty list.
        buttonCount = texts.sample ? 3 : int(texts.choices.size());
        for (int k = 0; k < buttonCount; ++k) {
            if (texts.sample)
                drawSampleChoiceText(panel, look.playerFont, layout, k, look.choiceUp.size());
            else
                drawChoiceText(panel, look.playerFont, layout, k, look.choiceUp.size(), texts.choices[k]);
        }
    }
    out.panel = panel;
    // The colour left out is that of the bottom-left pixel, read after the texts are drawn. The
    // null test comes first because pixel() needs a valid position. out.panel keeps the picture
    // with that colour still in it.
    const QImage shownPanel = look.config.panelOverlay && !panel.isNull()
                                  ? withoutColour(panel, panel.pixel(0, panel.height() - 1))
                                  : panel;
    out.panelAt = layout.panelAt(QRect(QPoint(0, 0), scene.size()), panel.size());
    // Buttons are placed relative to the panel's corner, and their rectangles take the size of the
    // up picture.
    for (int k = 0; k < buttonCount; ++k) {
        if (texts.panel == PanelTexts::Panel::Dialog)
            out.buttons << QRect(placed(out.panelAt, layout.next), look.nextUp.size());
        else
            out.buttons << QRect(placed(out.panelAt, layout.choiceButton(k)), look.choiceUp.size());
    }

    // The picture grows to hold the panel and its buttons, up to kLargestComposedSide pixels
    // each way (a position from the file could otherwise ask for gigabytes); what lies further
    // is cut off, and the note says so.
    ComposedExtent extent(scene.size());
    // The panel and all buttons must be counted before base is created, since its size is fixed
    // from then on.
    extent.reach(out.panelAt, panel.size());
    for (const QRect& b : out.buttons)
        extent.reach(b.topLeft(), b.size());
    out.cutOff = extent.cutOff();
    out.base = QImage(extent.size(), QImage::Format_RGB32);
    out.base.fill(fill);
    QPainter painter(&out.base);
    painter.drawImage(0, 0, asDrawn(scene));
    painter.drawImage(out.panelAt, shownPanel);
    return out;
}

// Starts from the scene, at least 1 by 1. The limit is one number for both directions: a 5000 by
// 300 scene raises it from 4096 to 5000 for the height as well.
ComposedExtent::ComposedExtent(QSize scene)
    : right_(std::max(1, scene.width())),
      bottom_(std::max(1, scene.height())),
      largest_(std::max<qint64>(kLargestComposedSide, std::max(scene.width(), scene.height())))
{
}

// Only the right and bottom edges can grow. In a 640 wide scene, a part at 600 that is 200 wide
// moves the right edge to 800, while one at -50 that is 100 wide changes nothing. The sum is made
// in 64 bits so that a position near the int limit cannot overflow.
void ComposedExtent::reach(QPoint at, QSize size)
{
    right_ = std::max<qint64>(right_, qint64(at.x()) + size.width());
    bottom_ = std::max<qint64>(bottom_, qint64(at.y()) + size.height());
}

QSize ComposedExtent::size() const
{
    // Cut to the limit before the cast, so the values fit an int.
    return {int(std::min(right_, largest_)), int(std::min(bottom_, largest_))};
}

QString ComposedExtent::cutOff() const
{
    if (right_ <= largest_ && bottom_ <= largest_)
        return {};
    // The last arg fills both places of %3. The reach is given uncut: a part ending at 5000 beside
    // a 640 by 480 scene reads "5000, 480" with a limit of 4096, although the picture is then 4096
    // by 480.
    return QStringLiteral("The panel lies outside what can be drawn: it reaches to %1, %2, and only %3 x %3 "
                          "pixels are drawn.")
        .arg(right_)
        .arg(bottom_)
        .arg(largest_);
}

// Leaves out.panel null, which tells picture() that the rows, choices included, are already in
// base.
ComposedPanel composePlainPanel(const PanelTexts& texts, const QImage& scene, const QFont& font)
{
    ComposedPanel out;
    out.kind = texts.panel;
    out.base = asDrawn(scene).convertToFormat(QImage::Format_RGB32);
    const QFontMetrics metrics(font, &out.base);
    const int h = metrics.height();
    const bool decision = texts.panel == PanelTexts::Panel::Decision;
    const int rows = decision ? int(texts.choices.size()) : int(texts.lines.size()) + (texts.name.isEmpty() ? 0 : 1);
    const int rowHeight = decision ? h + 8 : h;
    // Rows plus a line's height of margin above and below, at least four lines, and never taller
    // than the scene. With h = 20, three choices take 3 * 28 + 40 = 124 pixels; a single spoken
    // line needs 60 and gets 80.
    const int height = std::min(out.base.height(), std::max(4 * h, rows * rowHeight + 2 * h));
    const QRect band(0, out.base.height() - height, out.base.width(), height);
    out.panelAt = band.topLeft();
    QPainter p(&out.base);
    p.fillRect(band, QColor(16, 18, 32, 210));
    p.setFont(font);
    int y = band.top() + h;
    const int left = band.left() + h;
    if (decision) {
        for (int k = 0; k < texts.choices.size(); ++k) {
            // Two pixels shorter than the step between rows, which leaves a gap between
            // neighbouring buttons.
            const QRect row(left, y, band.width() - 2 * h, rowHeight - 2);
            p.fillRect(row, QColor(60, 70, 110));
            p.setPen(QColor(240, 236, 220));
            p.drawText(row.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("%1. %2").arg(k + 1).arg(texts.choices[k]));
            out.buttons << row;
            y += rowHeight;
        }
    } else {
        if (!texts.name.isEmpty()) {
            QFont bold = font;
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(QColor(255, 214, 140));
            // drawText with a point takes the baseline, so the ascent is added to the top of the
            // row. The bold name uses the plain font's metrics, like the rows below it.
            p.drawText(QPoint(left, y + metrics.ascent()), texts.name);
            p.setFont(font);
            y += h;
        }
        p.setPen(QColor(240, 236, 220));
        for (const QString& line : texts.lines) {
            p.drawText(QPoint(left, y + metrics.ascent()), line);
            y += h;
        }
    }
    return out;
}

// Works on a copy of base, so it can be called repeatedly with other states. With hovered -1, or
// an index outside buttons, every button shows its up picture.
QImage ComposedPanel::picture(const PanelLook& look, int hovered, ButtonState state) const
{
    QImage shown = base;
    QPainter painter(&shown);
    if (panel.isNull())  // a plain band: its rows are drawn already
        return shown;
    const bool dialog = kind == PanelTexts::Panel::Dialog;
    const QImage& up = dialog ? look.nextUp : look.choiceUp;
    const QImage& over = dialog ? look.nextOver : look.choiceOver;
    const QImage& down = dialog ? look.nextDown : look.choiceDown;
    for (int i = 0; i < buttons.size(); ++i) {
        const QImage* picture = &up;
        // A missing over or down picture leaves the up picture in place. A replacement is drawn at
        // its own size from the same corner; the button's rectangle does not change.
        if (i == hovered && state == ButtonState::Over && !over.isNull())
            picture = &over;
        else if (i == hovered && state == ButtonState::Down && !down.isNull())
            picture = &down;
        // Black is left out of the button picture, so the panel or scene shows through there.
        painter.drawImage(buttons[i].topLeft(), withoutColour(asDrawn(*picture), qRgb(0, 0, 0)));
    }
    return shown;
}

} // namespace render
