// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PanelFit.h"

#include "core/ConversationPlayer.h"

#include <algorithm>
#include <optional>

namespace render {

// Checks whether texts fit the panel at the places where they are drawn. The constructor prepares
// one Measure for the player's font and one for the entity's, which give line heights and widths
// for glyph sheets and TrueType fonts alike. spoken and choice compare the measured areas with the
// panel and with the next choice, and return marks with a kind, a message and an area. spokenText
// and choiceText convert stored text, call these two and append kind and message to the caller's
// list.
struct PanelFit::Measure {
    Measure(const PanelFont& f, const QImage& on) : bitmap(f.isBitmap()), font(&f)
    {
        if (bitmap) {
            cellWidth = f.cell().width();
            lineHeight = f.cell().height();
        } else {
            // The metrics are made for the background image, so the font is measured at that
            // picture's resolution and not at a screen's.
            metrics.emplace(f.font(), &on);
            lineHeight = metrics->height();
        }
    }

    bool bitmap = false;
    std::optional<QFontMetrics> metrics;
    int lineHeight = 0;
    int cellWidth = 0;
    const PanelFont* font;
    // Filled from the const width(), so measuring changes this object even through a const
    // reference. Calls from several threads at once would need a lock.
    mutable QHash<QString, int> widths;  // TrueType advances measured before

    int width(const QString& line) const
    {
        // Cells are counted by code point: a character stored as a surrogate pair takes one cell,
        // not two.
        if (bitmap)
            return int(line.toUcs4().size()) * cellWidth;
        const auto known = widths.constFind(line);
        if (known != widths.constEnd())
            return known.value();
        const int w = metrics->horizontalAdvance(line);
        widths.insert(line, w);
        return w;
    }
};

namespace {

QString pixels(int n) { return n == 1 ? QStringLiteral("1 pixel") : QStringLiteral("%1 pixels").arg(n); }

QString quotedList(const QString& characters)
{
    QStringList quoted;
    // Going by code points keeps a surrogate pair together as one quoted character.
    for (const char32_t c : characters.toUcs4())
        quoted << QLatin1Char('"') + QString::fromUcs4(&c, 1) + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

} // namespace

PanelFit::PanelFit(const PanelLook& look) : look_(look)
{
    // Measure keeps the address of its font, so the look passed in must outlive this object.
    player_ = std::make_unique<Measure>(look.playerFont, look.background);
    entity_ = std::make_unique<Measure>(look.entityFont.isNull() ? look.playerFont : look.entityFont, look.background);
}

PanelFit::~PanelFit() = default;

void PanelFit::glyphs(const Measure& m, const QString& text, const QString& which, const QRect& area,
                      std::vector<FitMark>& out) const
{
    // The message speaks of a glyph sheet, so callers come here for bitmap fonts alone.
    const QString missing = m.font->missingGlyphs(text);
    if (missing.isEmpty())
        return;
    out.push_back({core::FitKind::MissingGlyph,
                   QStringLiteral("the glyph sheet of the %1 holds no %2 (it holds the characters of codes 32 to 127)")
                       .arg(which, quotedList(missing)),
                   area});
}

std::vector<FitMark> PanelFit::spoken(const QStringList& lines, bool player) const
{
    std::vector<FitMark> out;
    const Measure& m = player ? *player_ : *entity_;
    const QString which = player ? QStringLiteral("player font") : QStringLiteral("entity font");
    const int panelWidth = look_.background.width(), panelHeight = look_.background.height();
    const QPoint box = look_.layout.textBox;
    const int h = m.lineHeight;
    QRect glyphArea;
    QString glyphText;
    for (int i = 0; i < lines.size(); ++i) {
        const int w = m.width(lines[i]);
        const QRect area(box.x(), box.y() + i * h, w, h);
        // A line ending exactly at the edge fits. With the box at 100 on a panel 400 wide, a line
        // of 350 runs 50 past the edge, and the message says 300 fit.
        if (!lines[i].isEmpty() && box.x() + w > panelWidth)
            out.push_back({core::FitKind::LineTooWide,
                           QStringLiteral("line %1 runs %2 past the right edge of the panel (%3 wide, %4 fit)")
                               .arg(i + 1)
                               .arg(pixels(box.x() + w - panelWidth), pixels(w))
                               .arg(panelWidth - box.x()),
                           area});
        // The mark's area is the first line with a missing character, while the text of all lines
        // is gathered so that one message covers them together.
        if (m.bitmap && glyphArea.isNull() && !m.font->missingGlyphs(lines[i]).isEmpty())
            glyphArea = area;
        glyphText += lines[i];
    }
    // Empty lines at the end draw nothing: they cannot run below the panel.
    int drawn = int(lines.size());
    while (drawn > 0 && lines[drawn - 1].isEmpty())
        --drawn;
    // A line height of zero would make the division below fail.
    if (h > 0) {
        // Whole lines are counted, so one cut by the edge is reported too. On a panel 200 high
        // with the box at 150 and lines of 15, 50 / 15 holds 3. Of five lines, 4 to 5 are then
        // reported.
        const int held = box.y() >= panelHeight ? 0 : (panelHeight - box.y()) / h;
        if (drawn > held) {
            int widest = 0;
            for (int i = held; i < drawn; ++i)
                widest = std::max(widest, m.width(lines[i]));
            const QString holds = held == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(held);
            const QString run = drawn - held == 1
                                    ? QStringLiteral("line %1 runs").arg(held + 1)
                                    : QStringLiteral("lines %1 to %2 run").arg(held + 1).arg(drawn);
            out.push_back({core::FitKind::LinesBelowPanel,
                           QStringLiteral("%1 below the panel: the text box holds %2 of %3").arg(run, holds, pixels(h)),
                           QRect(box.x(), box.y() + held * h, std::max(widest, 1), (drawn - held) * h)});
        }
    }
    if (m.bitmap)
        glyphs(m, glyphText, which, glyphArea, out);
    return out;
}

std::vector<FitMark> PanelFit::choice(const QString& text, int k, bool followed) const
{
    std::vector<FitMark> out;
    // Choices are measured in the player's font, whoever spoke before them.
    const Measure& m = *player_;
    const PanelLayout& layout = look_.layout;
    const QPoint at = layout.choiceText(k, look_.choiceUp.size(), m.lineHeight);
    const int w = m.width(text);
    const QRect area(at, QSize(w, m.lineHeight));
    int limit = look_.background.width();
    QString bound = QStringLiteral("the right edge of the panel");
    // When the choices step to the right, the next button may end the room before the panel does:
    // with that button at 250 on a panel 400 wide, the text must end by 250.
    if (followed && layout.choiceStep.x() > 0) {
        const int nextButton = layout.choiceButton(k + 1).x();
        if (nextButton < limit) {
            limit = nextButton;
            bound = QStringLiteral("the next choice's button");
        }
    }
    const bool tooWide = !text.isEmpty() && at.x() + w > limit;
    if (tooWide)
        out.push_back({core::FitKind::ChoiceTooWide,
                       QStringLiteral("the choice text runs %1 past %2 (%3 wide, %4 fit beside its button)")
                           .arg(pixels(at.x() + w - limit), bound, pixels(w))
                           .arg(limit - at.x()),
                       area});
    // The button and its text, as they are drawn: below the panel's bottom edge they are cut
    // off, or not seen at all.
    const QSize button = look_.choiceUp.size();
    const QRect buttonArea(layout.choiceButton(k), button);
    // An empty text gives a null rectangle, which united ignores, so the choice's area is then the
    // button alone.
    const QRect textArea = text.isEmpty() ? QRect() : area;
    const QRect choiceArea = buttonArea.united(textArea);
    const int panelHeight = look_.background.height();
    // QRect::bottom() is the last row inside, hence the comparison with >= and the + 1 in the
    // message: a choice from 190, 20 high, ends at row 209 and runs 10 pixels below a panel of
    // 200.
    if (choiceArea.bottom() >= panelHeight) {
        const QString how = choiceArea.top() >= panelHeight
                                ? QStringLiteral("lies wholly below the panel (%1 down, the panel is %2 high)")
                                      .arg(pixels(choiceArea.top()), pixels(panelHeight))
                                : QStringLiteral("runs %1 below the panel (the panel is %2 high)")
                                      .arg(pixels(choiceArea.bottom() + 1 - panelHeight), pixels(panelHeight));
        out.push_back({core::FitKind::ChoiceBelowPanel, QStringLiteral("the choice ") + how, choiceArea});
    }
    // Choices one above the other: a text taller than the step between the buttons runs into
    // the next choice, its button and the row its text is drawn in.
    if (followed && !tooWide && !textArea.isEmpty()) {
        const QPoint nextButton = layout.choiceButton(k + 1);
        // The row reaches from the next button to the panel's right edge. The minimum width of 1
        // keeps it a real rectangle when that button lies beyond the edge.
        const QRect nextRow(nextButton, QSize(std::max(1, look_.background.width() - nextButton.x()), button.height()));
        // With buttons 16 high and 20 apart, a line of 30 covers rows -7 to 22, counted from its
        // own button. The next row starts at 20, so 3 pixels overlap.
        if (textArea.intersects(nextRow))
            out.push_back({core::FitKind::ChoiceOverNextButton,
                           QStringLiteral("the choice text runs %1 into the next choice's button and row (its line "
                                          "is %2 high)")
                               .arg(pixels(textArea.intersected(nextRow).height()), pixels(m.lineHeight)),
                           area});
    }
    if (m.bitmap)
        glyphs(m, text, QStringLiteral("player font"), area, out);
    return out;
}

void PanelFit::spokenText(std::string_view text, bool player, std::vector<core::FitIssue>& issues) const
{
    QStringList lines;
    // The conversation player's own splitting is used, so the lines measured are the ones a play
    // would show.
    for (const std::string& line : core::ConversationPlayer::lines(text))
        lines << QString::fromStdString(line);
    for (FitMark& mark : spoken(lines, player))
        issues.push_back({mark.kind, mark.message.toStdString()});
}

void PanelFit::choiceText(std::string_view text, int place, bool followed, std::vector<core::FitIssue>& issues) const
{
    // Without measurable choices nothing is appended, so an unchanged list does not prove that the
    // text fits.
    if (!look_.choicesMeasurable())
        return;
    for (FitMark& mark : choice(QString::fromUtf8(text.data(), qsizetype(text.size())), place, followed))
        issues.push_back({mark.kind, mark.message.toStdString()});
}

} // namespace render
