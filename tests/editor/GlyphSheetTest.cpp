// SPDX-License-Identifier: GPL-3.0-or-later
// Glyph sheet rendering: character files, cell measuring, glyph placement and effects,
// the sheet and preview images, BMP output and the font definition line.
#include "FontTestSupport.h"

#ifndef Q_OS_WIN
#include "../core/ChildProcess.h"
#include "../core/MemoryLimit.h"
#endif
#include "../core/ScratchFolder.h"
#include "core/Failure.h"
#include "editor/GlyphSheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>

using namespace convoria;
using namespace fonttest;

namespace {

const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128),
           blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);

GlyphSettings plainSettings(int pixelSize)
{
    GlyphSettings s;
    s.font = testFont(pixelSize);
    return s;
}

QString failureText(const std::function<void()>& step)
{
    try {
        step();
    } catch (const core::Failure& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

QImage drawOne(const GlyphSettings& s, const QString& c, int cellWidth, int cx, int y, QSize size, QRgb ground)
{
    QImage image = glyphs::newCanvas(size.width(), size.height(), QColor::fromRgb(ground));
    QPainter p(&image);
    glyphs::drawGlyph(p, s, c, cellWidth, cx, y);
    p.end();
    return image;
}

quint32 le32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

} // namespace

class GlyphSheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (dejaVuFamily().isEmpty())
            QSKIP("DejaVu Sans (fonts-dejavu-core) is not installed");
        QVERIFY(glyphs::hasOutlines(testFont(20)));
    }

    // The shipped character files: rows of codes 32-63, 64-95 and 96-127 without line
    // breaks, and the measuring set holding all of them.
    void shippedCharacterFiles()
    {
        for (const QString& folder : {QStringLiteral(KIT_SOURCE_DIR "/data/Fonts"), QStringLiteral(KIT_PROGRAM_DIR "/Fonts")}) {
            if (!QFileInfo::exists(folder) && folder.startsWith(QStringLiteral(KIT_PROGRAM_DIR)))
                continue;  // the program folder is laid out by the build
            QByteArray all;
            for (int r = 1; r <= 3; ++r) {
                const QByteArray row = readBytes(folder + QStringLiteral("/dummy_font%1.txt").arg(r));
                QCOMPARE(row.size(), 32);
                for (int c = 0; c < 32; ++c)
                    QCOMPARE(int(quint8(row[c])), 32 * r + c);
                all += row;
            }
            QCOMPARE(readBytes(folder + QStringLiteral("/dummy_font.txt")), all);
        }
    }

    void characterFileIsReadByteByByte()
    {
        ProgramFolder folder;
        folder.write(QStringLiteral("Fonts/chars.txt"), QByteArray("A\x80\xe9\r\n\x7f", 6));
        const QString text = glyphs::readCharacterFile(folder.path(QStringLiteral("Fonts/chars.txt")));
        QCOMPARE(text, QStringLiteral("A\u20ac\u00e9\r\n\u007f"));

        const QString missing = folder.path(QStringLiteral("Fonts/none.txt"));
        const QString message = failureText([&] { glyphs::readCharacterFile(missing); });
        QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(missing)), qPrintable(message));
    }

    void cellSize_data()
    {
        QTest::addColumn<QByteArray>("measuringSet");
        QTest::addColumn<int>("space");
        QTest::addColumn<QString>("widest");  // empty: no character
        QTest::newRow("one wide character, no space") << QByteArray("W") << 0 << "W";
        QTest::newRow("widest of several, space 3") << QByteArray("i.W,l") << 3 << "W";
        QTest::newRow("narrow only") << QByteArray("il") << 2 << "i";
        QTest::newRow("empty set gives the space alone") << QByteArray() << 5 << "";
    }
    void cellSize()
    {
        QFETCH(QByteArray, measuringSet);
        QFETCH(int, space);
        QFETCH(QString, widest);
        ProgramFolder folder;
        folder.write(QStringLiteral("Fonts/dummy_font.txt"), measuringSet);
        GlyphSettings s = plainSettings(20);
        s.spaceX = space;
        s.spaceY = space + 1;
        const QFontMetrics fm(s.font);
        QVERIFY(fm.horizontalAdvance(QStringLiteral("W")) > fm.horizontalAdvance(QStringLiteral("l")));
        int expectedWidth = space;
        for (const char c : measuringSet)
            expectedWidth = qMax(expectedWidth, fm.horizontalAdvance(QString(QLatin1Char(c))) + space);
        QCOMPARE(glyphs::maxwidth(s), expectedWidth);
        if (!widest.isEmpty())
            QCOMPARE(glyphs::maxwidth(s), fm.horizontalAdvance(widest) + space);
        QCOMPARE(glyphs::maxheight(s), measuringSet.isEmpty() ? space + 1 : fm.height() + space + 1);
    }

    // A measuring file of 48 MB is measured in pieces, each different character once: the child
    // may use 32 MB beyond what it has.
    void longMeasuringFileCostsAPiece()
    {
#ifdef _WIN32
        QSKIP("runs part of the test in a child process (fork) with a memory limit; Windows has neither");
#else
        ProgramFolder folder;
        QByteArray set(48 << 20, 'i');
        set[24 << 20] = 'W';
        set[set.size() - 1] = '.';
        folder.write(QStringLiteral("Fonts/dummy_font.txt"), set);
        set.clear();
        set.squeeze();
        GlyphSettings s = plainSettings(20);
        s.spaceX = 2;
        s.spaceY = 3;
        const QFontMetrics fm(s.font);
        const std::string expected = std::to_string(fm.horizontalAdvance(QStringLiteral("W")) + 2) + " " +
                                     std::to_string(fm.height() + 3);
        const std::string result = childprocess::run([&] {
            if (!memorylimit::allowOnly(std::size_t(32) << 20))
                return std::string("<cannot limit memory>");
            return std::to_string(glyphs::maxwidth(s)) + " " + std::to_string(glyphs::maxheight(s));
        });
        QCOMPARE(QString::fromStdString(result), QString::fromStdString(expected));
#endif
    }

    // A cell of 10 by 14: the sheet measures 320 by 56 and the definition line names the cell.
    void sheetSizeAndDefinitionLine()
    {
        ProgramFolder folder;
        folder.write(QStringLiteral("Fonts/dummy_font.txt"), "i");
        GlyphSettings s = plainSettings(11);
        const QFontMetrics fm(s.font);
        s.spaceX = 10 - fm.horizontalAdvance(QStringLiteral("i"));
        s.spaceY = 14 - fm.height();
        QVERIFY(s.spaceX >= 0 && s.spaceY >= 0);
        const GlyphRendering sheet = glyphs::renderSheet(s);
        QCOMPARE(sheet.cellWidth, 10);
        QCOMPARE(sheet.cellHeight, 14);
        QCOMPARE(sheet.image.size(), QSize(320, 56));
        QCOMPARE(glyphs::fontDefinitionLine(QStringLiteral("My_Font"), sheet.cellWidth, sheet.cellHeight),
                 QStringLiteral("My_Font <My_Font_Name.bmp>, 10, 14;"));
    }

    void definitionLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("line");
        QTest::newRow("example") << "My_Font" << 12 << 16 << "My_Font <My_Font_Name.bmp>, 12, 16;";
        QTest::newRow("empty name") << "" << 3 << 100 << " <My_Font_Name.bmp>, 3, 100;";
        QTest::newRow("name with blanks") << "big font" << 131 << 152 << "big font <My_Font_Name.bmp>, 131, 152;";
    }
    void definitionLine()
    {
        QFETCH(QString, name);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, line);
        QCOMPARE(glyphs::fontDefinitionLine(name, w, h), line);
    }

    // Without effects the glyph stands on an opaque box in the background colour whose left
    // edge is the centring formula's x and whose top is the text top.
    void glyphPlacementAndOpaqueBox_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("y");
        QTest::newRow("W in its own width") << 20 << "W" << 22 << 0 << 0;
        QTest::newRow("i in a wide cell") << 20 << "i" << 31 << 40 << 7;
        QTest::newRow("odd widths") << 17 << "m" << 25 << 25 << 3;
        QTest::newRow("glyph wider than the cell") << 30 << "W" << 10 << 50 << 0;
    }
    void glyphPlacementAndOpaqueBox()
    {
        QFETCH(int, pixelSize);
        QFETCH(QString, character);
        QFETCH(int, cellWidth);
        QFETCH(int, cx);
        QFETCH(int, y);
        const GlyphSettings s = plainSettings(pixelSize);
        const QFontMetrics fm(s.font);
        const int w = fm.horizontalAdvance(character);
        const QImage image = drawOne(s, character, cellWidth, cx, y, QSize(120, 60), grey);
        QCOMPARE(boxOf(image, black), QRect(cx + cellWidth / 2 - w / 2, y, w, fm.height()));
        QVERIFY(count(image, white) > 0);
        QCOMPARE(boxOfAllBut(image, grey), boxOf(image, black));  // the glyph stays inside its box
    }

    // A character of width 6 in a cell of width 11 starts 2 pixels right of the cell's edge.
    void centringExample()
    {
        int size = 0;
        QString character;
        for (int px = 6; px <= 30 && size == 0; ++px)
            for (const char* c : {"i", "l", "t", "r", "f", "j", "I", "1", "s", "c"})
                if (QFontMetrics(testFont(px)).horizontalAdvance(QLatin1String(c)) == 6) {
                    size = px;
                    character = QLatin1String(c);
                    break;
                }
        QVERIFY2(size > 0, "no DejaVu Sans character of width 6");
        const QImage image = drawOne(plainSettings(size), character, 11, 30, 0, QSize(60, 40), grey);
        QCOMPARE(boxOf(image, black).left(), 32);
        QCOMPARE(glyphs::glyphLeft(30, 11, 6), 32);

        // Each half is rounded down on its own: an odd character in an even cell.
        const QFont font = testFont(20);
        QString odd;
        for (const char* c : {"i", "l", "t", "r", "f", "a", "e", "o", "n", "s"})
            if (QFontMetrics(font).horizontalAdvance(QLatin1String(c)) % 2 == 1) {
                odd = QLatin1String(c);
                break;
            }
        QVERIFY2(!odd.isEmpty(), "no DejaVu Sans character of odd width");
        const int w = QFontMetrics(font).horizontalAdvance(odd);
        const QImage evenCell = drawOne(plainSettings(20), odd, 30, 10, 0, QSize(60, 40), grey);
        QCOMPARE(boxOf(evenCell, black).left(), 10 + 15 - w / 2);
        QVERIFY(10 + 15 - w / 2 != 10 + (30 - w) / 2);
    }

    // Shadow size 3: the shadow lies 3 pixels right and below, under the glyph.
    void shadowOffset()
    {
        GlyphSettings s = plainSettings(30);
        s.shadowColor = Qt::blue;
        const QImage plain = drawOne(s, QStringLiteral("H"), 40, 0, 0, QSize(60, 60), black);
        s.shadow = true;
        s.shadowSize = 3;
        const QImage shadowed = drawOne(s, QStringLiteral("H"), 40, 0, 0, QSize(60, 60), black);
        const QRect glyph = boxOf(plain, white);
        QVERIFY(!glyph.isEmpty());
        QCOMPARE(boxOf(shadowed, white), glyph);
        const QRect shadow = boxOf(shadowed, blue);
        QCOMPARE(shadow.bottomRight(), glyph.bottomRight() + QPoint(3, 3));
        int covered = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const bool ink = plain.pixel(x, y) == white;
                const bool shadowHere = x >= 3 && y >= 3 && plain.pixel(x - 3, y - 3) == white;
                QRgb expected = ink ? white : shadowHere ? blue : black;
                QCOMPARE(shadowed.pixel(x, y) & 0xffffff, expected & 0xffffff);
                covered += ink && shadowHere;
            }
        QVERIFY(covered > 0);  // partly covered by the glyph
        // With the shadow the text background is transparent: no box on another ground.
        const QImage onGrey = drawOne(s, QStringLiteral("H"), 40, 0, 0, QSize(60, 60), grey);
        QCOMPARE(count(onGrey, black), 0);
    }

    // Shadow and outline: the shadow first, then the filled and stroked glyph unshifted.
    void shadowUnderOutline()
    {
        GlyphSettings s = plainSettings(34);
        s.outline = true;
        s.outlineSize = 2;
        s.outlineColor = Qt::red;
        s.shadowColor = Qt::blue;
        const QImage outlined = drawOne(s, QStringLiteral("O"), 40, 0, 0, QSize(60, 60), black);
        QVERIFY(count(outlined, red) > 0);
        QVERIFY(count(outlined, white) > 0);
        s.shadow = true;
        s.shadowSize = 4;
        const QImage both = drawOne(s, QStringLiteral("O"), 40, 0, 0, QSize(60, 60), black);
        QVERIFY(count(both, blue) > 0);
        for (int y = 0; y < both.height(); ++y)
            for (int x = 0; x < both.width(); ++x)
                if (outlined.pixel(x, y) != black)
                    QCOMPARE(both.pixel(x, y), outlined.pixel(x, y));
                else
                    QVERIFY(both.pixel(x, y) == black || both.pixel(x, y) == blue);
        QVERIFY(boxOf(both, blue).bottom() > boxOf(outlined, red).bottom());
    }

    // The outlined glyph has no background box, and DrawOutlinedText leaves brush and pen set.
    void outlineHasNoBoxAndLeavesPainterState()
    {
        GlyphSettings s = plainSettings(30);
        s.outline = true;
        const QImage image = drawOne(s, QStringLiteral("A"), 40, 0, 0, QSize(60, 60), grey);
        QCOMPARE(count(image, black), 0);
        QVERIFY(count(image, red) > 0);

        QImage canvas = glyphs::newCanvas(60, 60, Qt::black);
        QPainter p(&canvas);
        p.setFont(testFont(40));
        glyphs::DrawOutlinedText(p, 2, 2, QStringLiteral("O"), Qt::green, Qt::magenta, 3);
        QCOMPARE(p.brush().style(), Qt::SolidPattern);
        QCOMPARE(p.brush().color(), QColor(Qt::green));
        QCOMPARE(p.pen().color(), QColor(Qt::magenta));
        QCOMPARE(p.pen().width(), 3);
        p.end();
        // Filled ring, stroked contours, and the counter of the O left as it was.
        QVERIFY(count(canvas, qRgb(0, 255, 0)) > 0);
        QVERIFY(count(canvas, qRgb(255, 0, 255)) > 0);
        const QRect ink = boxOfAllBut(canvas, black);
        QCOMPARE(canvas.pixel(ink.center()) & 0xffffff, black & 0xffffff);
    }

    // Row 0 stays empty; the 5th character of row 2 lands in column 4 with its top at 2 x cell height.
    void sheetPlacement()
    {
        ProgramFolder folder;
        folder.write(QStringLiteral("Fonts/dummy_font1.txt"), "");
        folder.write(QStringLiteral("Fonts/dummy_font2.txt"), "abcdW");
        folder.write(QStringLiteral("Fonts/dummy_font3.txt"), "");
        GlyphSettings s = plainSettings(16);
        s.shadow = true;  // transparent text: only the glyphs differ from the ground
        s.shadowColor = Qt::blue;
        s.shadowSize = 2;
        const GlyphRendering sheet = glyphs::renderSheet(s);
        const int cw = sheet.cellWidth, ch = sheet.cellHeight;
        QCOMPARE(sheet.image.size(), QSize(32 * cw, 4 * ch));
        QImage expected = glyphs::newCanvas(32 * cw, 4 * ch, Qt::black);
        {
            QPainter p(&expected);
            int k = 0;
            for (const char* c : {"a", "b", "c", "d", "W"})
                glyphs::drawGlyph(p, s, QLatin1String(c), cw, (k++) * cw, 2 * ch);
        }
        QCOMPARE(sheet.image, expected);
        const QRect ink = boxOfAllBut(sheet.image, black);
        QVERIFY(ink.top() >= 2 * ch && ink.bottom() < 3 * ch + 2);
        const QRect w = boxOfAllBut(sheet.image.copy(4 * cw, 0, cw, sheet.image.height()), black);
        QVERIFY(!w.isEmpty());
        QVERIFY(w.top() >= 2 * ch);
    }

    // With the shipped files: row 0 empty, rows 1 to 3 inked, nothing beyond the sheet.
    void shippedSheetRowZeroEmpty()
    {
        ProgramFolder folder;
        const GlyphRendering sheet = glyphs::renderSheet(plainSettings(14));
        QCOMPARE(sheet.image.size(), QSize(32 * sheet.cellWidth, 4 * sheet.cellHeight));
        const QImage row0 = sheet.image.copy(0, 0, sheet.image.width(), sheet.cellHeight);
        QCOMPARE(count(row0, black), row0.width() * row0.height());
        for (int r = 1; r <= 3; ++r)
            QVERIFY(count(sheet.image.copy(0, r * sheet.cellHeight, sheet.image.width(), sheet.cellHeight), white) > 0);
        // 'A' (code 65) is the second character of row 2: column 1.
        const QImage cellA = sheet.image.copy(sheet.cellWidth, 2 * sheet.cellHeight, sheet.cellWidth, sheet.cellHeight);
        QVERIFY(count(cellA, white) > 0);
    }

    // A row file of 34 characters: the 33rd and 34th leave no mark.
    void charactersBeyondTheRowAreClipped()
    {
        ProgramFolder folder;
        const QByteArray row = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
        folder.write(QStringLiteral("Fonts/dummy_font1.txt"), row);
        GlyphSettings s = plainSettings(14);
        const GlyphRendering exact = glyphs::renderSheet(s);
        folder.write(QStringLiteral("Fonts/dummy_font1.txt"), row + "WW");
        const GlyphRendering longer = glyphs::renderSheet(s);
        QCOMPARE(longer.image.size(), QSize(32 * exact.cellWidth, 4 * exact.cellHeight));
        QCOMPARE(longer.image, exact.image);
        QVERIFY(count(longer.image.copy(31 * exact.cellWidth, exact.cellHeight, exact.cellWidth, exact.cellHeight), white) > 0);
    }

    // The preview: cells side by side, vertically centred, characters past the edge clipped.
    void previewLayout()
    {
        ProgramFolder folder;
        GlyphSettings s = plainSettings(18);
        s.background = Qt::darkGreen;
        const GlyphRendering preview = glyphs::renderPreview(s, QStringLiteral("Ab1"));
        QCOMPARE(preview.image.size(), QSize(449, 73));
        QImage expected = glyphs::newCanvas(449, 73, Qt::darkGreen);
        {
            QPainter p(&expected);
            const int y = (73 - preview.cellHeight) / 2;
            int k = 0;
            for (const char* c : {"A", "b", "1"})
                glyphs::drawGlyph(p, s, QLatin1String(c), preview.cellWidth, (k++) * preview.cellWidth, y);
        }
        QCOMPARE(preview.image, expected);

        const GlyphRendering many = glyphs::renderPreview(s, QString(2000, QLatin1Char('W')));
        QCOMPARE(many.image.size(), QSize(449, 73));
        QVERIFY(count(many.image.copy(440, 0, 9, 73), white) > 0);  // the last visible cell is drawn
    }

    // An uncompressed 24-bit BMP that other tools read.
    void bmpFile()
    {
        ProgramFolder folder;
        const GlyphRendering sheet = glyphs::renderSheet(plainSettings(12));
        const QString path = folder.path(QStringLiteral("Fonts/sheet.bmp"));
        glyphs::writeBmp(sheet.image, path);
        const QByteArray bytes = readBytes(path);
        QVERIFY(bytes.size() > 54);
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(int(le32(bytes, 18)), sheet.image.width());
        QCOMPARE(int(qint32(le32(bytes, 22))), sheet.image.height());  // positive: stored bottom-up
        QCOMPARE(int(le16(bytes, 28)), 24);                             // bits per pixel
        QCOMPARE(int(le32(bytes, 30)), 0);                              // BI_RGB: uncompressed
        const int rowBytes = (sheet.image.width() * 3 + 3) / 4 * 4;
        QCOMPARE(bytes.size(), int(le32(bytes, 10)) + rowBytes * sheet.image.height());
        QImage back(path, "BMP");
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), sheet.image);

        const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
        if (identify.isEmpty())
            QSKIP("ImageMagick's identify is not installed");
        QProcess tool;
        tool.start(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h %[compression]"), path});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        // BMP3: the Windows 3 header every reader knows.
        QCOMPARE(out.section(QLatin1Char(' '), 0, 2),
                 QStringLiteral("BMP3 %1 %2").arg(sheet.image.width()).arg(sheet.image.height()));
        QVERIFY2(!out.contains(QStringLiteral("RLE")), qPrintable(out));
    }

    void bmpIntoMissingFolderFails()
    {
        ProgramFolder folder;
        const QString path = folder.path(QStringLiteral("nowhere/x.bmp"));
        const QString message = failureText([&] { glyphs::writeBmp(glyphs::newCanvas(4, 4, Qt::black), path); });
        QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\"").arg(path)), qPrintable(message));
    }

    // The sheet and preview pictures are written like every other file of the kit: a picture
    // the author may not write is refused with the system's reason and left as it was; in a
    // folder closed to the author, a writable picture is written in place. Runs as nobody in a
    // child process, since permission checks do not apply to root.
    void bmpOverPicturesTheAuthorMayNotReplace_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("written");
        QTest::newRow("read-only picture") << 0444 << 0755 << false;
        QTest::newRow("writable picture in a closed folder") << 0644 << 0555 << true;
        QTest::newRow("new picture in a closed folder") << -1 << 0555 << false;
    }
    void bmpOverPicturesTheAuthorMayNotReplace()
    {
#ifdef Q_OS_WIN
        QSKIP("needs POSIX file modes and a child process (fork) that drops root's rights; Windows has neither");
#else
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, written);
        scratch::ScratchFolder top;  // below the temporary folder, open to every user
        const QString folder = QString::fromStdString(top.file("Fonts"));
        const QString path = folder + QStringLiteral("/temp.bmp");
        const QByteArray old("old picture");
        QVERIFY(QDir().mkpath(folder));
        if (fileMode >= 0) {
            writeBytes(path, old);
            QCOMPARE(::chown(path.toLocal8Bit().constData(), childprocess::childUser(), childprocess::childGroup()), 0);
            QCOMPARE(::chmod(path.toLocal8Bit().constData(), mode_t(fileMode)), 0);
        }
        QCOMPARE(::chown(folder.toLocal8Bit().constData(), childprocess::childUser(), childprocess::childGroup()), 0);
        QCOMPARE(::chmod(folder.toLocal8Bit().constData(), mode_t(folderMode)), 0);

        const std::string outcome = childprocess::run(
            [&] {
                const QString message = failureText([&] { glyphs::writeBmp(glyphs::newCanvas(4, 4, Qt::black), path); });
                return message.isEmpty() ? std::string("written") : message.toStdString();
            },
            {/*unprivileged=*/true});
        ::chmod(folder.toLocal8Bit().constData(), 0755);
        const QByteArray after = QFile::exists(path) ? readBytes(path) : QByteArray();
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        if (written) {
            QCOMPARE(QString::fromStdString(outcome), QStringLiteral("written"));
            QCOMPARE(after.left(2), QByteArray("BM"));
        } else {
            QCOMPARE(QString::fromStdString(outcome),
                     QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path));
            QCOMPARE(after, fileMode >= 0 ? old : QByteArray());
        }
        QCOMPARE(left, fileMode >= 0 || written ? QStringList{QStringLiteral("temp.bmp")} : QStringList());
#endif
    }

    // Files that are missing stop the rendering with the file's name in the message.
    void missingFiles_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("previewFails");
        QTest::newRow("measuring set") << "Fonts/dummy_font.txt" << true;
        QTest::newRow("row 2") << "Fonts/dummy_font2.txt" << false;
    }
    void missingFiles()
    {
        QFETCH(QString, missing);
        QFETCH(bool, previewFails);
        ProgramFolder folder;
        folder.remove(missing);
        const GlyphSettings s = plainSettings(12);
        const QString sheetError = failureText([&] { glyphs::renderSheet(s); });
        QVERIFY2(sheetError.startsWith(QStringLiteral("Cannot open file")), qPrintable(sheetError));
        QVERIFY(sheetError.contains(QDir::toNativeSeparators(folder.path(missing))));
        const QString previewError = failureText([&] { glyphs::renderPreview(s, QStringLiteral("abc")); });
        QCOMPARE(previewError.isEmpty(), !previewFails);
    }

    // Large fonts and character spaces: a sheet too large to allocate is refused with a message.
    void tooLargeSheet()
    {
        ProgramFolder folder;
        GlyphSettings s = plainSettings(3000);
        s.spaceX = 100;
        s.spaceY = 100;
        const QString message = failureText([&] { glyphs::renderSheet(s); });
        QVERIFY2(message.startsWith(QStringLiteral("Not enough memory for an image of ")), qPrintable(message));
        QVERIFY(message.contains(QString::number(32 * glyphs::maxwidth(s))));
        // The preview has a fixed size and still renders.
        const GlyphRendering preview = glyphs::renderPreview(s, QStringLiteral("W"));
        QCOMPARE(preview.image.size(), QSize(449, 73));

        QVERIFY(failureText([] { glyphs::newCanvas(0, 10, Qt::black); }).startsWith(QStringLiteral("Cannot create an image")));
    }

    // The cell reaches its neighbours when a wider character is not in the measuring set.
    void characterSpaceZero()
    {
        ProgramFolder folder;
        folder.write(QStringLiteral("Fonts/dummy_font.txt"), "i");
        folder.write(QStringLiteral("Fonts/dummy_font1.txt"), " W");
        folder.write(QStringLiteral("Fonts/dummy_font2.txt"), "");
        folder.write(QStringLiteral("Fonts/dummy_font3.txt"), "");
        GlyphSettings s = plainSettings(20);
        s.spaceX = 0;
        s.shadow = true;  // transparent text, so only ink shows
        const GlyphRendering sheet = glyphs::renderSheet(s);
        QCOMPARE(sheet.cellWidth, QFontMetrics(s.font).horizontalAdvance(QStringLiteral("i")));
        const QRect ink = boxOf(sheet.image, white);
        QVERIFY(ink.left() < sheet.cellWidth);          // into the first cell
        QVERIFY(ink.right() >= 2 * sheet.cellWidth);    // and into the third
    }
};

QTEST_MAIN(GlyphSheetTest)
#include "GlyphSheetTest.moc"
