// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer with real texts: the measure of texts that will not fit, at the exact boundary
// for a TrueType font (DejaVu Sans) and a glyph sheet; glyph sheet characters drawn cell by
// cell; the panel composed for a play with the speaker's font and avatar, any number of
// choices and the buttons' states; the reasons a PanelConfig cannot be drawn.
#include "render/BuiltInScene.h"
#include "render/PanelFit.h"
#include "render/PanelLook.h"
#include "render/PanelRender.h"
#include "tests/render/Pictures.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using render::FitMark;
using core::FitKind;

namespace {

using testpictures::solid;

// Its blue of 190 differs from the 200 of every coded glyph cell, so a pixel equal to kPanel
// cannot come from a glyph. The tests read such a pixel as "nothing was drawn here".
const QRgb kPanel = qRgb(220, 210, 190);

// A glyph sheet of 32 x 4 cells of 6 x 8 pixels: on black, cell c of row r filled (but for a
// one-pixel black frame) with a colour that names it: red = c * 8, green = r * 60, blue 200.
QImage codedSheet()
{
    // Both formulas stay within 0 to 255: red ends at 31 * 8 = 248, green at 3 * 60 = 180. No two
    // cells share a colour, so one pixel tells which character was drawn.
    QImage sheet = solid(32 * 6, 4 * 8, qRgb(0, 0, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 32; ++c)
            for (int y = 1; y < 7; ++y)
                for (int x = 1; x < 5; ++x)
                    sheet.setPixel(c * 6 + x, r * 8 + y, qRgb(c * 8, r * 60, 200));
    return sheet;
}
// The inverse of codedSheet(): the code divided by 32 is the row, the remainder the column. 'A' is
// 65, so row 2, column 1 and the colour (8, 120, 200). Row 0 stands for the codes below 32.
QRgb cellColour(char32_t code) { return qRgb(int(code % 32) * 8, int(code / 32) * 60, 200); }

// The pictures of one test. Each test makes its own Folder, and the directory is deleted with it,
// so it has to live until every config that names its files has been loaded.
struct Folder {
    QTemporaryDir dir;
    // The path as the author's file dialogs give it: with the system's separators (a glyph
    // sheet is told from a TrueType font by its drive's ":\" on Windows).
    QString bmp(const QString& name, const QImage& image) const
    {
        return QDir::toNativeSeparators(testpictures::writeBmp(dir.filePath(name), image));
    }
    // A PanelConfig that the play can draw: a panel of the given size, 20 x 12 next button,
    // 16 x 16 choice buttons, fonts as given.
    core::PanelConfig config(QSize panel, const QString& playerFont, const QString& entityFont = QString()) const
    {
        core::PanelConfig c;
        // The file names are fixed: a second config() in the same Folder overwrites the pictures
        // of the first. A test that compares panel sizes therefore writes the other panels under
        // their own names and only changes bgImage.
        c.bgImage = bmp(QStringLiteral("panel.bmp"), solid(panel.width(), panel.height(), kPanel)).toStdString();
        c.nextUp = bmp(QStringLiteral("next.bmp"), solid(20, 12, qRgb(200, 0, 0))).toStdString();
        c.choiceUp = bmp(QStringLiteral("choice.bmp"), solid(16, 16, qRgb(0, 0, 200))).toStdString();
        c.playerFont = playerFont.toStdString();
        c.entityFont = entityFont.toStdString();
        // With this set the panel stands at the lower edge of the scene. Tests that place it
        // through panelLeft and panelTop have to turn it off first.
        c.placeOnBottom = true;
        return c;
    }
    QString sheet() const { return bmp(QStringLiteral("sheet.bmp"), codedSheet()); }
};

// Turns each mark into "number:message", so that one comparison checks count, order, kind and
// wording, and a mismatch prints readable text. The numbers are the values of core::FitKind:
// reordering that enum breaks the expectations even where the messages stay the same.
QStringList kinds(const std::vector<FitMark>& marks)
{
    QStringList out;
    for (const FitMark& m : marks)
        out << QString::number(int(m.kind)) + QLatin1Char(':') + m.message;
    return out;
}

// The right edge (exclusive) of the dark pixels of a picture, or -1.
int inkRight(const QImage& picture)
{
    // Stays -1 when no pixel is darker than the limit. Because the result is exclusive, ink in
    // column 99 gives 100, which compares directly with a panel width. Antialiased pixels with a
    // grey of 150 or more do not count as ink.
    int right = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 150)
                right = std::max(right, x + 1);
    return right;
}

} // namespace

// Each private slot is a test of its own, and a slot ending in _data supplies the rows for the one
// it is named after. The usual path: a Folder writes pictures, its config() names them,
// loadPanelLook() turns that into a PanelLook, and PanelFit measures texts on it or composePanel()
// draws with it. The class has no members, so no test depends on another having run.
class RenderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QFontInfo reports the face really used, while a QFont would only repeat the name asked
        // for. Without this font the measures would silently come from a substitute; a failure
        // here keeps Qt Test from running the other slots.
        QVERIFY2(QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family() == QStringLiteral("DejaVu Sans"),
                 "DejaVu Sans is not installed (scripts/setup.sh installs fonts-dejavu-core)");
    }

    // ------------------------------------------------------------------ the fit, TrueType

    void trueTypeLineAtTheRightEdge()
    {
        Folder f;
        const QString line = QStringLiteral("The harbour gate closes at midnight.");
        // Find the narrowest panel the line fits: one pixel less and it does not.
        core::PanelConfig c = f.config(QSize(600, 80), QStringLiteral("DejaVu Sans#12"));
        // The text position is set before the search, as it takes room from the line: the width
        // that just fits has to come out as 14 plus the advance.
        c.textLeft = 14;
        c.textTop = 10;
        int narrowest = -1;
        // Goes down one pixel at a time and stops at the first width that gives a mark; the width
        // before it was the last to fit. A first mark at 250 would make narrowest 251. If even 100
        // pixels were enough, narrowest would stay -1 and the check after the loop would fail.
        for (int width = 400; width >= 100 && narrowest < 0; --width) {
            c.bgImage = f.bmp(QStringLiteral("panel%1.bmp").arg(width), solid(width, 80, kPanel)).toStdString();
            const render::PanelLook look = render::loadPanelLook(c);
            QVERIFY2(look.usable(), qPrintable(look.unusable));
            if (!render::PanelFit(look).spoken({line}, true).empty())
                narrowest = width + 1;
        }
        QVERIFY(narrowest > 100);
        c.bgImage = f.bmp(QStringLiteral("fits.bmp"), solid(narrowest, 80, kPanel)).toStdString();
        const render::PanelLook fits = render::loadPanelLook(c);
        QVERIFY(render::PanelFit(fits).spoken({line}, true).empty());
        // The rule: the text box position plus the line's advance in the font, on the panel picture.
        const int advance = QFontMetrics(fits.playerFont.font(), &fits.background).horizontalAdvance(line);
        // Ties the searched boundary to an independent measure: no margin is kept on the right,
        // and the last column of the panel may be used.
        QCOMPARE(narrowest, 14 + advance);
        // As drawn, the line's ink lies inside the panel that it fits.
        QImage drawn = solid(narrowest + 40, 80, qRgb(255, 255, 255));
        // A size in points becomes pixels through the resolution of the device drawn on. The
        // picture takes over that of the loaded background, or the ink could have another size
        // than the text that was measured.
        drawn.setDotsPerMeterX(fits.background.dotsPerMeterX());
        drawn.setDotsPerMeterY(fits.background.dotsPerMeterY());
        // The picture is 40 pixels wider than the panel, so ink that ran over the edge would show
        // up there instead of being clipped away.
        render::drawSpokenText(drawn, fits.playerFont, fits.layout, {line});
        // The lower bound proves that the line was drawn to its end. The ink may stop a little
        // short of narrowest, because the advance includes the empty space after the last
        // character.
        QVERIFY(inkRight(drawn) > narrowest - 10);
        QVERIFY(inkRight(drawn) <= narrowest);

        c.bgImage = f.bmp(QStringLiteral("short.bmp"), solid(narrowest - 1, 80, kPanel)).toStdString();
        const render::PanelLook tooNarrow = render::loadPanelLook(c);
        const std::vector<FitMark> marks = render::PanelFit(tooNarrow).spoken({QStringLiteral("Fine."), line}, true);
        QCOMPARE(marks.size(), std::size_t(1));
        QCOMPARE(marks[0].kind, FitKind::LineTooWide);
        QCOMPARE(marks[0].message, QStringLiteral("line 2 runs 1 pixel past the right edge of the panel (%1 pixels wide, %2 fit)")
                                       .arg(advance)
                                       .arg(advance - 1));
        const int h = QFontMetrics(fits.playerFont.font(), &fits.background).height();
        // The area covers the whole line at its full advance, including the pixel outside the
        // panel, and not just the part that sticks out.
        QCOMPARE(marks[0].area, QRect(14, 10 + h, advance, h));
    }

    void trueTypeLinesAtTheBottomEdge()
    {
        Folder f;
        core::PanelConfig c = f.config(QSize(600, 80), QStringLiteral("DejaVu Sans#12"));
        c.textTop = 10;
        // This look is loaded only to learn the line height at the resolution of a loaded
        // background; the heights of the two panels below are computed from it.
        const render::PanelLook first = render::loadPanelLook(c);
        const int h = QFontMetrics(first.playerFont.font(), &first.background).height();
        QVERIFY(h > 10);
        const QStringList three{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        // Exactly three lines below textTop. If h were 19, the panel would be 67 pixels high, and
        // rows 10 to 66 would hold three lines.
        c.bgImage = f.bmp(QStringLiteral("three.bmp"), solid(600, 10 + 3 * h, kPanel)).toStdString();
        const render::PanelLook holdsThree = render::loadPanelLook(c);
        QVERIFY(render::PanelFit(holdsThree).spoken(three, true).empty());
        // One row less, and the third line loses its last pixel row. A line counts as held only
        // when it fits whole, so the box now holds two.
        c.bgImage = f.bmp(QStringLiteral("two.bmp"), solid(600, 10 + 3 * h - 1, kPanel)).toStdString();
        const render::PanelLook holdsTwo = render::loadPanelLook(c);
        QCOMPARE(kinds(render::PanelFit(holdsTwo).spoken(three, true)),
                 QStringList{QStringLiteral("1:line 3 runs below the panel: the text box holds 2 lines of %1 pixels").arg(h)});
        // Two lines that run over still give one mark, which names them as a range.
        QCOMPARE(kinds(render::PanelFit(holdsTwo).spoken(three + QStringList{QStringLiteral("four")}, true)),
                 QStringList{QStringLiteral("1:lines 3 to 4 run below the panel: the text box holds 2 lines of %1 pixels").arg(h)});
    }

    void theSpeakersFontIsMeasured()
    {
        // The entity's font is twice as large: the same line fits the player's and not the entity's.
        Folder f;
        core::PanelConfig c = f.config(QSize(320, 200), QStringLiteral("DejaVu Sans#8"), QStringLiteral("DejaVu Sans#16"));
        const render::PanelLook look = render::loadPanelLook(c);
        const QString line = QStringLiteral("Forty coins, paid up front, and not one less.");
        const int small = QFontMetrics(look.playerFont.font(), &look.background).horizontalAdvance(line);
        // The precondition of the test: the line fits at size 8, and about twice its width does
        // not. If the font measured otherwise, the two checks below would prove nothing.
        QVERIFY(small < 320 && 2 * small > 320);
        const render::PanelFit fit(look);
        QVERIFY(fit.spoken({line}, true).empty());
        // The second argument picks the speaker: true measures with the player's font, false with
        // the entity's. The same PanelFit serves both.
        QCOMPARE(fit.spoken({line}, false).size(), std::size_t(1));
        // Through the core's interface: the stored form with "\n".
        std::vector<core::FitIssue> issues;
        fit.spokenText((line + QStringLiteral("\\n") + line).toStdString(), false, issues);
        QCOMPARE(issues.size(), std::size_t(2));
        QVERIFY(QString::fromStdString(issues[1].message).startsWith(QStringLiteral("line 2 runs")));
    }

    void aFaceThatIsNotInstalledIsNamedWithTheFaceUsed()
    {
        Folder f;
        const render::PanelLook look =
            render::loadPanelLook(f.config(QSize(300, 100), QStringLiteral("No Such Face Anywhere#12")));
        // A missing face is no reason to refuse the panel, because Qt puts another in its place;
        // the look only notes it.
        QVERIFY(look.usable());
        QCOMPARE(look.notes.size(), 2);  // the player's face, and the entity font that is not defined
        // Only the start is compared: the face named after it depends on the fonts installed on
        // the machine.
        QVERIFY2(look.notes[0].startsWith(QStringLiteral(
                     "The player font's face \"No Such Face Anywhere\" is not installed: \"")),
                 qPrintable(look.notes[0]));
        QCOMPARE(look.notes[1], QStringLiteral("The entity font is not defined: the player font draws the entity's texts."));
    }

    // ------------------------------------------------------------------ the fit, glyph sheets

    void glyphSheetLineAtTheRightEdge()
    {
        Folder f;
        core::PanelConfig c = f.config(QSize(5 + 5 * 6, 40), f.sheet());
        // The panel is 35 pixels wide: 5 to the left of the text and 30 for the five cells of
        // "Hello".
        c.textLeft = 5;
        const render::PanelLook exact = render::loadPanelLook(c);
        QVERIFY2(exact.usable(), qPrintable(exact.unusable));
        QVERIFY(exact.playerFont.isBitmap());
        QVERIFY(render::PanelFit(exact).spoken({QStringLiteral("Hello")}, true).empty());
        // At 34 pixels only 29 remain to the right of textLeft, one less than the 30 that the line
        // needs.
        c.bgImage = f.bmp(QStringLiteral("narrow.bmp"), solid(5 + 5 * 6 - 1, 40, kPanel)).toStdString();
        const render::PanelLook narrow = render::loadPanelLook(c);
        QCOMPARE(kinds(render::PanelFit(narrow).spoken({QStringLiteral("Hello")}, true)),
                 QStringList{QStringLiteral("0:line 1 runs 1 pixel past the right edge of the panel (30 pixels wide, 29 fit)")});
        // Lines are a cell high: 5 lines of 8 pixels from top 0 fill the 40 pixels.
        const QStringList five(5, QStringLiteral("a"));
        // The fifth line covers rows 32 to 39, the last of the panel. A sixth would start at row
        // 40, the first outside it.
        QVERIFY(render::PanelFit(exact).spoken(five, true).empty());
        QCOMPARE(render::PanelFit(exact).spoken(five + QStringList{QStringLiteral("b")}, true).size(), std::size_t(1));
    }

    void glyphSheetsHoldCodes32To127()
    {
        Folder f;
        const render::PanelLook look = render::loadPanelLook(f.config(QSize(600, 40), f.sheet()));
        const render::PanelFit fit(look);
        // Holds both ends of the range, the space (32) and \x7f (127). The ten cells take 60 of
        // the 600 pixels, so a mark could only come from a missing glyph.
        QVERIFY(fit.spoken({QStringLiteral(" ~!azAZ09\x7f")}, true).empty());
        const std::vector<FitMark> marks =
            fit.spoken({QStringLiteral("Caf\u00e9"), QStringLiteral("Stra\u00dfe, caf\u00e9\tbar")}, true);
        QCOMPARE(kinds(marks), QStringList{QStringLiteral("3:the glyph sheet of the player font holds no \"\u00e9\", "
                                                          "\"\u00df\", \"\t\" (it holds the characters of codes 32 to 127)")});
        QCOMPARE(marks[0].area, QRect(0, 0, 4 * 6, 8));  // the first line that has one
        // A TrueType font has every glyph it needs.
        const render::PanelLook trueType = render::loadPanelLook(f.config(QSize(600, 40), QStringLiteral("DejaVu Sans#8")));
        QVERIFY(render::PanelFit(trueType).spoken({QStringLiteral("Caf\u00e9")}, true).empty());
    }

    // ------------------------------------------------------------------ the fit, choices

    void choiceTextBesideItsButton()
    {
        Folder f;
        // The text of choice k starts at decision left + button width + k * DX + 10 = 60 + 16 + 10.
        core::PanelConfig c = f.config(QSize(86 + 7 * 6, 120), f.sheet());
        // The distance in x stays at its default, so the choices stand in a column and every text
        // starts at x = 86, with 128 - 86 = 42 pixels of room.
        c.decisionLeft = 60;
        c.decisionTop = 4;
        c.decisionDistanceY = 20;
        const render::PanelLook look = render::loadPanelLook(c);
        const render::PanelFit fit(look);
        // Seven characters of 6 pixels take exactly the 42 pixels. Choices 0 and 2 give the same
        // answer, as the row does not change the width.
        QVERIFY(fit.choice(QStringLiteral("Fits in"), 0, true).empty());
        QVERIFY(fit.choice(QStringLiteral("Fits in"), 2, false).empty());
        // Eight characters take 48 pixels, 6 more than there are.
        const std::vector<FitMark> marks = fit.choice(QStringLiteral("Too long"), 1, true);
        QCOMPARE(kinds(marks), QStringList{QStringLiteral(
                                   "2:the choice text runs 6 pixels past the right edge of the panel (48 pixels wide, 42 fit beside its button)")});
        // Choice 1 has its button at y = 4 + 20 = 24. The 8-pixel line is centred on the 16-pixel
        // button, so the text starts 4 pixels lower, at 28.
        QCOMPARE(marks[0].area, QRect(86, 4 + 20 + (16 - 8) / 2, 48, 8));

        // Buttons side by side: a text ends where the next choice's button begins.
        c.bgImage = f.bmp(QStringLiteral("wide.bmp"), solid(600, 40, kPanel)).toStdString();
        // With no distance in y the buttons share one row. The text of a choice is then always on
        // the level of the next button, and that must not be reported as lines standing too close:
        // the expected list below holds the width mark alone.
        c.decisionDistanceY = 0;
        c.decisionDistanceX = 100;  // buttons at 60, 160, 260: room for 160 - 86 = 74 pixels
        const render::PanelLook sideBySide = render::loadPanelLook(c);
        const render::PanelFit beside(sideBySide);
        const QString twelve = QStringLiteral("Twelve chars");  // 72 pixels
        const QString thirteen = QStringLiteral("Thirteen char");  // 78 pixels
        QVERIFY(beside.choice(twelve, 0, true).empty());
        QCOMPARE(kinds(beside.choice(thirteen, 0, true)),
                 QStringList{QStringLiteral("2:the choice text runs 4 pixels past the next choice's button (78 pixels wide, 74 fit beside its button)")});
        // The third text starts at 286 and ends at 364, well within 600. With followed false there
        // is no next button to stop at.
        QVERIFY(beside.choice(thirteen, 2, false).empty());  // the last one has the panel's room

        // Through the core's interface; without a choice picture the choices are not measured.
        std::vector<core::FitIssue> issues;
        beside.choiceText(thirteen.toStdString(), 0, true, issues);
        QCOMPARE(issues.size(), std::size_t(1));
        // Without this picture the look can still measure spoken texts, so measurable() stays true
        // and only choicesMeasurable() turns false. choiceText() then reports nothing, even for a
        // text that was too long just before.
        c.choiceUp = "";
        const render::PanelLook noChoice = render::loadPanelLook(c);
        QVERIFY(noChoice.measurable() && !noChoice.choicesMeasurable());
        // Emptied so that the check below sees only what the second call adds.
        issues.clear();
        render::PanelFit(noChoice).choiceText(thirteen.toStdString(), 0, true, issues);
        QVERIFY(issues.empty());
    }

    void choicesBelowThePanelOrIntoTheNextChoice()
    {
        // Glyph sheet lines 8 high, 16 x 16 buttons from (20, 4): the text of choice k at
        // y = 4 + k * DY + 4.
        const struct {
            const char* name;
            int panelHeight;
            int distanceY;
            // The button of choice k covers 16 rows from 4 + k * distanceY. For k = 2 at distance
            // 20 these are rows 44 to 59: the end of a 60-pixel panel, and one row too many for
            // 59. For k = 3 the button starts at 64, wholly outside.
            int k;
            // May be empty: the button is drawn all the same, so its position is still checked.
            const char* text;
            // Whether another choice comes after this one; only then can the text run into
            // something below it. The text of choice 0 covers rows 8 to 15. At distance 6 the next
            // button starts at row 10, so 6 rows overlap; at distance 12 it starts at 16 and none
            // do.
            bool followed;
            QStringList expected;
        } rows[] = {
            {"the last button ends on the panel's last row", 60, 20, 2, "Fits", false, {}},
            {"the button one pixel below", 59, 20, 2, "Fits", false,
             {QStringLiteral("4:the choice runs 1 pixel below the panel (the panel is 59 pixels high)")}},
            {"an empty choice's button below too", 59, 20, 2, "", false,
             {QStringLiteral("4:the choice runs 1 pixel below the panel (the panel is 59 pixels high)")}},
            {"a choice wholly below", 60, 20, 3, "Unseen", false,
             {QStringLiteral("4:the choice lies wholly below the panel (64 pixels down, the panel is 60 pixels high)")}},
            {"lines closer than their height", 200, 6, 0, "Yes", true,
             {QStringLiteral("5:the choice text runs 6 pixels into the next choice's button and row (its line is 8 pixels high)")}},
            {"lines just as far apart as they are high", 200, 12, 0, "Yes", true, {}},
            {"the last choice has no next one", 200, 6, 2, "Yes", false, {}},
        };
        for (const auto& row : rows) {
            Folder f;
            core::PanelConfig c = f.config(QSize(600, row.panelHeight), f.sheet());
            c.decisionLeft = 20;
            c.decisionTop = 4;
            c.decisionDistanceY = row.distanceY;
            const render::PanelLook look = render::loadPanelLook(c);
            // Without a measurable choice button no marks would be made, and the rows that expect
            // none would pass without testing anything.
            QVERIFY2(look.choicesMeasurable(), row.name);
            const QStringList found = kinds(render::PanelFit(look).choice(QString::fromLatin1(row.text), row.k, row.followed));
            // The name of the row and the marks found go into the message, as all rows share this
            // one test function.
            QVERIFY2(found == row.expected, qPrintable(QString::fromLatin1(row.name) + QStringLiteral(": ") + found.join(QLatin1Char('|'))));
        }
    }

    void emptyTrailingLinesAreNotBelowThePanel()
    {
        Folder f;
        core::PanelConfig c = f.config(QSize(600, 4 + 2 * 8), f.sheet());  // holds two lines
        c.textTop = 4;
        const render::PanelLook look = render::loadPanelLook(c);
        const render::PanelFit fit(look);
        // Four lines in a box for two: the last two are empty, so nothing visible is lost and no
        // mark is made.
        QVERIFY(fit.spoken({QStringLiteral("one"), QStringLiteral("two"), QString(), QString()}, true).empty());
        QCOMPARE(kinds(fit.spoken({QStringLiteral("one"), QString(), QStringLiteral("three"), QString()}, true)),
                 QStringList{QStringLiteral("1:line 3 runs below the panel: the text box holds 2 lines of 8 pixels")});
    }

    // ------------------------------------------------------------------ drawing real texts

    void glyphSheetTextIsDrawnCellByCell()
    {
        // The cell size follows from the picture alone: 192 / 32 = 6 wide and 32 / 4 = 8 high.
        const render::PanelFont font = render::PanelFont::glyphSheet(codedSheet());
        QCOMPARE(font.cell(), QSize(6, 8));
        QImage panel = solid(100, 30, kPanel);
        // The point is the top left corner of the first cell, not a baseline. The checks below
        // read 2 to the right and 3 down in a cell, well inside its filled part.
        font.drawLine(panel, QPoint(10, 5), QStringLiteral("A\u00e9B"));
        QCOMPARE(panel.pixel(10 + 2, 5 + 3), cellColour('A'));
        // B stands in the third cell, 12 pixels on: the character without a glyph moves the text
        // along like any other.
        QCOMPARE(panel.pixel(10 + 12 + 2, 5 + 3), cellColour('B'));
        QCOMPARE(panel.pixel(10, 5), kPanel);           // the black frame left out
        QCOMPARE(panel.pixel(10 + 6 + 2, 5 + 3), kPanel);  // no glyph for é: its cell stays empty
        QCOMPARE(panel.pixel(10 + 18 + 2, 5 + 3), kPanel);
        // The measured width counts the empty cell too, so that measuring and drawing agree on
        // where a line ends.
        QCOMPARE(font.width(QStringLiteral("A\u00e9B"), &panel), 18);
        QCOMPARE(font.missingGlyphs(QStringLiteral("A\u00e9B\u00e9")), QStringLiteral("\u00e9"));
    }

    void spokenLinesStandALineHeightApart()
    {
        const render::PanelFont font = render::PanelFont::glyphSheet(codedSheet());
        core::PanelConfig c;
        c.textLeft = 3;
        c.textTop = 2;
        QImage panel = solid(60, 40, kPanel);
        // The empty middle line draws nothing but keeps its 8 rows, which puts "b" at 2 + 16.
        render::drawSpokenText(panel, font, render::PanelLayout(c), {QStringLiteral("a"), QString(), QStringLiteral("b")});
        QCOMPARE(panel.pixel(3 + 2, 2 + 3), cellColour('a'));
        QCOMPARE(panel.pixel(3 + 2, 2 + 8 + 3), kPanel);
        QCOMPARE(panel.pixel(3 + 2, 2 + 16 + 3), cellColour('b'));
    }

    // ------------------------------------------------------------------ composing a play

    void dialogPanelWithTheSpeakersFontNameAndAvatar()
    {
        Folder f;
        core::PanelConfig c = f.config(QSize(200, 60), f.sheet());
        const QImage otherSheet = codedSheet().transformed(QTransform().scale(2, 2));  // cells 12 x 16
        // The entity gets cells of twice the size, so the place and frame of a glyph tell which
        // font drew it. transformed() scales without smoothing by default, which keeps the cell
        // colours exact.
        c.entityFont = f.bmp(QStringLiteral("big.bmp"), otherSheet).toStdString();
        c.characterNameEnabled = true;
        // Required once names are enabled: without a font for them the config cannot be drawn at
        // all.
        c.characterTextBoxFont = c.playerFont;
        c.nameLeft = 100;
        c.nameTop = 2;
        c.textLeft = 10;
        c.textTop = 20;
        c.avatarEnabled = true;
        c.playerImage = f.bmp(QStringLiteral("p.bmp"), solid(8, 8, qRgb(0, 255, 0))).toStdString();
        c.entityImage = f.bmp(QStringLiteral("e.bmp"), solid(8, 8, qRgb(255, 0, 255))).toStdString();
        c.avatarLeft = 180;
        c.avatarTop = 40;
        const render::PanelLook look = render::loadPanelLook(c);
        QVERIFY2(look.usable(), qPrintable(look.unusable));
        render::PanelTexts texts;
        // The entity speaks: both its font and its avatar have to be chosen by this one flag.
        texts.player = false;
        texts.name = QStringLiteral("Ab");
        texts.lines = QStringList{QStringLiteral("x")};
        const QImage scene = solid(300, 100, qRgb(10, 10, 10));
        const render::ComposedPanel composed = render::composePanel(look, texts, scene, Qt::gray);
        // The panel stands at the bottom of the scene: 100 - 60 = 40. Every y below adds these 40,
        // because the buttons and the picture use the scene's coordinates.
        QCOMPARE(composed.panelAt, QPoint(0, 40));
        QCOMPARE(composed.buttons, QVector<QRect>{QRect(0, 40, 20, 12)});
        const QImage shown = composed.picture(look);
        QCOMPARE(shown.size(), QSize(300, 100));
        QCOMPARE(shown.pixel(100 + 2, 40 + 2 + 3), cellColour('A'));      // the name in the name font
        // In a 12 x 16 cell the black frame is 2 pixels wide. The point (4, 6) lies in the filled
        // part and matches (2, 3) in a small cell; the x offset of 1 in the next check still lies
        // on the frame.
        QCOMPARE(shown.pixel(10 + 4, 40 + 20 + 6), cellColour('x'));      // the text, cells 12 x 16
        QCOMPARE(shown.pixel(10 + 1, 40 + 20 + 6), kPanel);              // the big cell's frame, left out
        QCOMPARE(shown.pixel(184, 40 + 44), qRgb(255, 0, 255));           // the entity's avatar
        QCOMPARE(shown.pixel(5, 45), qRgb(200, 0, 0));                    // the next button
        QCOMPARE(shown.pixel(250, 10), qRgb(10, 10, 10));                 // the scene

        // Only the flag changes. The same look then gives the player's avatar and the player's
        // small cells at the same places.
        texts.player = true;
        const QImage player = render::composePanel(look, texts, scene, Qt::gray).picture(look);
        QCOMPARE(player.pixel(184, 40 + 44), qRgb(0, 255, 0));
        QCOMPARE(player.pixel(10 + 2, 40 + 20 + 3), cellColour('x'));
    }

    void decisionPanelWithAnyNumberOfChoicesAndButtonStates()
    {
        Folder f;
        core::PanelConfig c = f.config(QSize(200, 120), f.sheet());
        c.choiceOver = f.bmp(QStringLiteral("over.bmp"), solid(16, 16, qRgb(0, 200, 0))).toStdString();
        c.choiceDown = f.bmp(QStringLiteral("down.bmp"), solid(16, 16, qRgb(200, 200, 0))).toStdString();
        // The panel now goes where panelLeft and panelTop put it, here partly beyond the 100 x 100
        // scene.
        c.placeOnBottom = false;
        c.panelLeft = 30;
        c.panelTop = 5;
        c.decisionLeft = 4;
        c.decisionTop = 4;
        c.decisionDistanceY = 22;
        const render::PanelLook look = render::loadPanelLook(c);
        render::PanelTexts texts;
        texts.panel = render::PanelTexts::Panel::Decision;
        texts.choices = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                    QStringLiteral("e")};
        const render::ComposedPanel composed = render::composePanel(look, texts, solid(100, 100, qRgb(10, 10, 10)), Qt::gray);
        QCOMPARE(composed.buttons.size(), 5);
        // The fifth button is placed like the first, with four more steps of 22 pixels, and in the
        // scene's coordinates.
        QCOMPARE(composed.buttons[4], QRect(30 + 4, 5 + 4 + 4 * 22, 16, 16));
        QCOMPARE(composed.base.size(), QSize(230, 125));  // as far as the panel reaches
        // The state applies to button 3 alone. Button 2, read in the next check but one, still
        // shows its normal picture. One composition serves for several states without composing
        // again.
        const QImage over = composed.picture(look, 3, render::ComposedPanel::ButtonState::Over);
        QCOMPARE(over.pixel(40, 5 + 4 + 3 * 22 + 8), qRgb(0, 200, 0));
        QCOMPARE(over.pixel(40, 5 + 4 + 2 * 22 + 8), qRgb(0, 0, 200));
        QCOMPARE(composed.picture(look, 3, render::ComposedPanel::ButtonState::Down).pixel(40, 5 + 4 + 3 * 22 + 8),
                 qRgb(200, 200, 0));
        // Choice text 5 beside its button: x = 4 + 16 + 10, centred on the 16 pixels.
        QCOMPARE(over.pixel(30 + 30 + 2, 5 + 4 + 4 * 22 + 4 + 3), cellColour('e'));
    }

    // A panel placed far away (or its button) is composed only up to 4,096 pixels each way, and
    // the composition says that the rest is not drawn; a panel within reach says nothing.
    void farPanelIsCutOffAndSaysSo_data()
    {
        QTest::addColumn<int>("panelLeft");
        QTest::addColumn<int>("panelTop");
        QTest::addColumn<int>("nextLeft");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("cutOff");
        // The two numbers are the right and bottom ends of all that should be drawn, scene
        // included. At 8000, 8000 the 200 x 60 panel reaches to 8200, 8060.
        const QString cut = QStringLiteral("The panel lies outside what can be drawn: it reaches to %1, %2, and only "
                                           "4096 x 4096 pixels are drawn.");
        // 3800 + 200 = 4000 stays under the limit. The height is the scene's 100, since the panel
        // ends at 30 + 60 = 90. An empty cutOff means that nothing was left out.
        QTest::newRow("within reach") << 3800 << 30 << 0 << QSize(4000, 100) << QString();
        QTest::newRow("8000, 8000") << 8000 << 8000 << 0 << QSize(4096, 4096) << cut.arg(8200).arg(8060);
        QTest::newRow("beyond what an image can hold") << 2000000000 << 5 << 0 << QSize(4096, 100)
                                                       << cut.arg(2000000200).arg(100);
        // The panel itself is near, but its button ends at 10 + 50000 + 20 = 50030, and that alone
        // is enough to cut the picture off.
        QTest::newRow("the button alone") << 10 << 10 << 50000 << QSize(4096, 100) << cut.arg(50030).arg(100);
        // Sums of the largest positions are held short of the end of int, with room for a picture.
        QTest::newRow("the largest positions") << std::numeric_limits<int>::max() << 5 << std::numeric_limits<int>::max()
                                               << QSize(4096, 100) << cut.arg(render::kFarthestPlace + 200).arg(100);
    }
    void farPanelIsCutOffAndSaysSo()
    {
        QFETCH(int, panelLeft);
        QFETCH(int, panelTop);
        QFETCH(int, nextLeft);
        QFETCH(QSize, size);
        QFETCH(QString, cutOff);
        Folder f;
        core::PanelConfig c = f.config(QSize(200, 60), f.sheet());
        // Otherwise the panel would be put at the bottom of the scene and the positions of the row
        // would not count.
        c.placeOnBottom = false;
        c.panelLeft = panelLeft;
        c.panelTop = panelTop;
        c.nextLeft = nextLeft;
        const render::PanelLook look = render::loadPanelLook(c);
        QVERIFY2(look.usable(), qPrintable(look.unusable));
        render::PanelTexts texts;
        texts.lines = QStringList{QStringLiteral("x")};
        const render::ComposedPanel composed = render::composePanel(look, texts, solid(100, 100, qRgb(10, 10, 10)), Qt::gray);
        QCOMPARE(composed.base.size(), size);
        QCOMPARE(composed.cutOff, cutOff);
        QCOMPARE(composed.picture(look).size(), size);
        // Every row puts the panel at x = 10 or further right, so this point always shows the
        // scene itself.
        QCOMPARE(composed.base.pixel(5, 95), qRgb(10, 10, 10));  // the scene is there
    }

    void reasonsAPanelConfigCannotBeDrawn_data()
    {
        // A keyword that tells the test function below which single setting to spoil.
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<QString>("reason");  // its start
        QTest::newRow("no background") << "bg" << "Background image file does not exist!";
        QTest::newRow("unreadable background") << "bgbroken" << "Cannot read the picture \"";
        QTest::newRow("names without a font") << "name" << "Character name font not defined!";
        QTest::newRow("avatars without the player's") << "avatar" << "Avatar image file does not exist!";
        QTest::newRow("no next picture") << "next" << "Next image file does not exist!";
        QTest::newRow("no player font") << "font" << "Player font is not defined!";
        QTest::newRow("player font of no form") << "fontform" << "The player font \"Arial 12\" is neither a TrueType font";
        QTest::newRow("unreadable glyph sheet") << "sheet" << "Cannot read the picture \"";
        QTest::newRow("no choice picture") << "choice" << "Choice image file does not exist!";
    }
    void reasonsAPanelConfigCannotBeDrawn()
    {
        QFETCH(QString, breaks);
        QFETCH(QString, reason);
        Folder f;
        // Starts from a config that can be drawn, with names and avatars off. Each row breaks one
        // thing, so the reason found has to be the one for that setting.
        core::PanelConfig c = f.config(QSize(100, 50), QStringLiteral("DejaVu Sans#10"));
        const QString broken = QDir::toNativeSeparators(f.dir.filePath(QStringLiteral("broken.bmp")));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists and begins with the letters of a BMP, but has no header after them. It
        // gets past the check for existence and fails when it is read.
        file.write("BM no picture");
        // Closing writes out the buffered bytes; the loader has to find them on disk.
        file.close();
        if (breaks == QLatin1String("bg"))
            c.bgImage = "C:\\";
        if (breaks == QLatin1String("bgbroken"))
            c.bgImage = broken.toStdString();
        if (breaks == QLatin1String("name"))
            c.characterNameEnabled = true;
        if (breaks == QLatin1String("avatar"))
            c.avatarEnabled = true;
        if (breaks == QLatin1String("next"))
            c.nextUp.clear();
        if (breaks == QLatin1String("font"))
            c.playerFont.clear();
        // The text lacks the "#" that stands between face and size in the other fonts here, and it
        // is no path to a sheet either.
        if (breaks == QLatin1String("fontform"))
            c.playerFont = "Arial 12";
        // The path was given the system's separators above, so that Windows takes it for a glyph
        // sheet and the failure comes from reading it.
        if (breaks == QLatin1String("sheet"))
            c.playerFont = broken.toStdString();
        if (breaks == QLatin1String("choice"))
            c.choiceUp = f.dir.filePath(QStringLiteral("none.bmp")).toStdString();
        const render::PanelLook look = render::loadPanelLook(c);
        QVERIFY(!look.usable());
        // Compares only the start, as some reasons go on with a path in the temporary directory.
        QVERIFY2(look.unusable.startsWith(reason), qPrintable(look.unusable));

        // A config file that is missing is reported the same way, through unusable, so a caller
        // has one place to look.
        const render::PanelLook missing = render::loadPanelLookFile(f.dir.filePath(QStringLiteral("none.ini")));
        QCOMPARE(missing.unusable, QStringLiteral("The PanelConfig \"%1\" does not exist.").arg(f.dir.filePath(QStringLiteral("none.ini"))));
    }

    void fontsThatCannotBeUsedLeaveTheirTextsToThePlayerFont()
    {
        Folder f;
        // "Arial" has no size and so cannot be used as a font. For the entity this costs only a
        // note, whereas the same mistake in the player font makes the panel unusable.
        core::PanelConfig c = f.config(QSize(100, 50), QStringLiteral("DejaVu Sans#10"), QStringLiteral("Arial"));
        c.characterNameEnabled = true;
        // Names a font whose file is not there. That is milder than naming none at all, which
        // stops the panel when names are enabled.
        c.characterTextBoxFont = f.dir.filePath(QStringLiteral("gone.bmp")).toStdString();
        c.avatarEnabled = true;
        // The player's avatar is the required one; leaving out the entity's gives the third note.
        c.playerImage = f.bmp(QStringLiteral("p.bmp"), solid(4, 4, qRgb(1, 2, 3))).toStdString();
        const render::PanelLook look = render::loadPanelLook(c);
        QVERIFY2(look.usable(), qPrintable(look.unusable));
        QCOMPARE(look.entityFont.font(), look.playerFont.font());
        QCOMPARE(look.nameFont.font(), look.playerFont.font());
        // The notes come in a fixed order: entity font, name font, avatar. The checks below rely
        // on these indexes.
        QCOMPARE(look.notes.size(), 3);
        QVERIFY(look.notes[0].endsWith(QStringLiteral(": the player font draws the entity's texts.")));
        QVERIFY(look.notes[1].endsWith(QStringLiteral(": the player font draws the names.")));
        QCOMPARE(look.notes[2], QStringLiteral("The entity avatar file does not exist: no avatar is drawn for the entity."));
    }
};

// Creates the application object before any slot runs, which Qt needs for fonts. The .moc file is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(RenderTest)
#include "RenderTest.moc"
