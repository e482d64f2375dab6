// SPDX-License-Identifier: GPL-3.0-or-later
// The PCX reader: files written by ImageMagick and netpbm at every depth, read both through
// the decoder and through Qt's picture loaders by extension; damaged files give errors.
#include "ui/PcxReader.h"
#include "tests/core/FifoWatch.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks ui::decodePcx on raw bytes, ui::loadPicture on paths, and Qt's own loaders on the same
// pictures. Good input comes from fixture files: readAll() hands their bytes to the decoder, and
// difference() compares the result with a PNG of the same picture. Damaged input is either a
// fixture that was cut or patched, or a header() followed by a few hand-written data bytes. Error
// texts are mostly matched by a fragment, so those fragments are part of what the reader promises.
// QImageReader's allocation limit is shared by the whole process, so the test that lowers it puts
// it back.
QString fixture(const QString& name) { return QStringLiteral(KIT_TEST_DATA_DIR "/pcx/") + name; }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which the decoder then reports as "too
    // short".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// First differing pixel as text, or empty when the pictures match.
QString difference(const QImage& actual, const QImage& expected)
{
    // Sizes come first so that the loops below stay inside both pictures. Two null pictures have
    // equal sizes and count as a match, so a caller has to rule out a null expected picture
    // itself.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    // pixel() resolves palette indexes to colours, so an indexed picture can be compared with an
    // RGB one. The mask drops the alpha byte.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel %1,%2 is %3, expected %4")
                    .arg(x).arg(y).arg(actual.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
    return {};
}

// A minimal header for hand-made damaged files.
QByteArray header(int encoding, int bpp, int planes, int width, int height, int bytesPerLine)
{
    // Bytes not set below stay zero, the 16-colour palette inside the header among them.
    QByteArray h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = char(encoding);
    h[3] = char(bpp);
    // Header numbers are 16 bits with the low byte first: 512 is stored as 00 02.
    const auto put = [&h](int at, int v) { h[at] = char(v & 0xFF); h[at + 1] = char((v >> 8) & 0xFF); };
    put(4, 0);
    put(6, 0);
    // The header holds the last column and row, not the size: with the left edge at 0, a width of
    // 3 is stored as 2.
    put(8, width - 1);
    put(10, height - 1);
    h[65] = char(planes);
    // This length is for one plane, so a line of a 3-plane picture takes three times as many
    // bytes.
    put(66, bytesPerLine);
    return h;
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name.
class PcxTest : public QObject {
    Q_OBJECT
private slots:
    void formatIsRegistered()
    {
        QVERIFY(QImageReader::supportedImageFormats().contains("pcx"));
        QImageReader reader(fixture(QStringLiteral("magick8.pcx")));
        QCOMPARE(reader.format(), QByteArray("pcx"));
        QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
    }

    void readsFilesOfOtherTools_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("depth");  // bits per pixel of the PCX layout
        QTest::newRow("1 bit black and white, netpbm") << "mono1.pcx" << "mono.png" << 1;
        QTest::newRow("1 bit, two colours in the header palette") << "duo1.pcx" << "duo.png" << 1;
        // This row and the next hold the same picture in two layouts: four planes of 1 bit, and
        // one plane of 4 bits. Both must give the same 16-colour result.
        QTest::newRow("4 bits in 4 planes, netpbm") << "planar4.pcx" << "colours16.png" << 4;
        QTest::newRow("4 bits packed, netpbm") << "packed4.pcx" << "colours16.png" << 4;
        QTest::newRow("8 bits with palette, netpbm") << "netpbm8.pcx" << "colours16.png" << 8;
        QTest::newRow("8 bits with palette, ImageMagick") << "magick8.pcx" << "colours16.png" << 8;
        QTest::newRow("8 bits uncompressed, ImageMagick") << "magick8raw.pcx" << "colours16.png" << 8;
        QTest::newRow("24 bits in 3 planes, ImageMagick") << "magick24.pcx" << "truecolour.png" << 24;
        QTest::newRow("24 bits uncompressed, ImageMagick") << "magick24raw.pcx" << "truecolour.png" << 24;
        QTest::newRow("24 bits in 3 planes, netpbm") << "netpbm24.pcx" << "truecolour.png" << 24;
    }
    void readsFilesOfOtherTools()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(int, depth);
        const QImage expected(fixture(source));
        // Without this check a missing PNG could match a picture that failed to load, since
        // difference() finds two null pictures equal.
        QVERIFY(!expected.isNull());

        const ui::PcxResult decoded = ui::decodePcx(readAll(fixture(file)));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.format(), depth == 24 ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        // The colour table has the full length for the depth, however few colours the picture
        // uses: 2, 16 or 256 entries for 1, 4 or 8 bits.
        if (depth != 24)
            QCOMPARE(decoded.image.colorCount(), 1 << depth);
        const QString diff = difference(decoded.image, expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // Qt's own loaders find the format by the extension.
        const QImage viaQImage(fixture(file));
        QVERIFY2(difference(viaQImage, expected).isEmpty(), qPrintable(difference(viaQImage, expected)));
        const QPixmap viaPixmap(fixture(file));
        QVERIFY(difference(viaPixmap.toImage(), expected).isEmpty());
    }

    void contentIsRecognisedWithoutExtension()
    {
        QTemporaryDir dir;
        // The extension .dat names no picture format, so the reader has to recognise the file by
        // its first bytes.
        const QString path = dir.filePath(QStringLiteral("picture.dat"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("magick24.pcx")), path));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("pcx"));
        QVERIFY(difference(reader.read(), QImage(fixture(QStringLiteral("truecolour.png")))).isEmpty());
    }

    void eightBitsWithoutPaletteAreGrey()
    {
        // Uncompressed, 3 pixels wide but 4 bytes a line: the fourth byte below is padding and
        // must not become a pixel. No palette follows, so the byte 80 is read as grey level 128.
        QByteArray bytes = header(0, 8, 1, 3, 1, 4);
        bytes += QByteArray::fromHex("00 80 ff 00");
        const ui::PcxResult r = ui::decodePcx(bytes);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(r.image.pixel(1, 0), qRgb(128, 128, 128));
        QCOMPARE(r.image.pixel(2, 0), qRgb(255, 255, 255));
    }

    void runCrossingTheLineEndAndTrailingBytes()
    {
        // One run of 6 covers two 3-byte lines; a long run at the end is cut off.
        QByteArray bytes = header(1, 8, 1, 3, 2, 3);
        // The two top bits of c6 mark a run and the low six give its length: c6 & 3f = 6, the 2 ×
        // 3 bytes of the picture. Every pixel gets index 7.
        bytes += QByteArray::fromHex("c6 07");
        // A 256-colour palette is a marker byte and 256 × 3 colour bytes, 769 in all, at the end
        // of the file.
        QByteArray pal(769, '\0');
        pal[0] = 0x0C;
        // The red byte of entry 7, at 1 + 21 = 22. Pixel 2,1 is the last one of the run, so its
        // colour shows that the run went on into the second line.
        pal[1 + 7 * 3] = char(200);
        bytes += pal;
        const ui::PcxResult r = ui::decodePcx(bytes);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.pixel(2, 1), qRgb(200, 0, 0));

        QByteArray surplus = header(1, 8, 1, 2, 1, 2);
        // ff is a run of 63 where the picture needs 2 bytes; the other 61 are dropped without an
        // error.
        surplus += QByteArray::fromHex("ff 05");
        const ui::PcxResult s = ui::decodePcx(surplus);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QCOMPARE(s.image.size(), QSize(2, 1));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A fragment that the decoder's message must contain.
        QTest::addColumn<QString>("error");
        const QByteArray good = readAll(fixture(QStringLiteral("magick8.pcx")));
        QByteArray notPcx = good;
        notPcx[0] = 'B';
        QByteArray badEncoding = good;
        badEncoding[2] = 7;
        QByteArray badVersion = good;
        badVersion[1] = 9;
        // The header starts with a right edge of 3; the two patches make the left edge 5 and the
        // right edge 0.
        QByteArray upsideDown = header(1, 8, 1, 4, 4, 4);
        upsideDown[8] = 0;
        upsideDown[4] = 5;

        QTest::newRow("empty") << QByteArray() << "too short";
        // 100 bytes are fewer than the 128 of the header.
        QTest::newRow("header cut") << good.left(100) << "too short";
        QTest::newRow("not PCX") << notPcx << "not a PCX";
        QTest::newRow("unknown encoding") << badEncoding << "not a PCX";
        QTest::newRow("unknown version") << badVersion << "not a PCX";
        QTest::newRow("right edge left of left edge") << upsideDown << "invalid size";
        // The 64 data bytes after the header leave the layout as the reason to refuse the file.
        QTest::newRow("8 bits in 2 planes") << header(1, 8, 2, 4, 4, 4) + QByteArray(64, '\1')
                                            << "not a supported PCX layout";
        QTest::newRow("3 bits") << header(1, 3, 1, 4, 4, 4) + QByteArray(64, '\1') << "not a supported";
        // Ten pixels of 8 bits need 10 bytes, but the header promises 4 a line.
        QTest::newRow("line too short") << header(1, 8, 1, 10, 2, 4) + QByteArray(64, '\1') << "too short for";
        QTest::newRow("no line length") << header(1, 8, 1, 1, 1, 0) + QByteArray(8, 1) << "too short for";
        // The header takes 128 of the 140 bytes, which leaves 12 bytes of run-length data.
        QTest::newRow("run-length data cut") << good.left(140) << "truncated";
        // 8 lines of 3 planes with 8 bytes each need 192 bytes; 100 are there.
        QTest::newRow("uncompressed data cut") << header(0, 8, 3, 8, 8, 8) + QByteArray(100, '\1') << "truncated";
        QTest::newRow("run without its value") << header(1, 8, 1, 4, 1, 4) + QByteArray::fromHex("c3") << "truncated";
        QTest::newRow("huge size, few bytes") << header(1, 8, 3, 65535, 65535, 65535) + QByteArray(1000, '\xff')
                                              << "too large";
        // 1000 bytes make 500 runs of 63, so 31,500 bytes at most, where 16000 × 16000 =
        // 256,000,000 are needed. The lack of data must be reported here, not the size.
        QTest::newRow("large size, few bytes") << header(1, 8, 1, 16000, 16000, 16000) + QByteArray(1000, '\xff')
                                               << "truncated";
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ui::PcxResult r = ui::decodePcx(bytes);
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(error), qPrintable(r.error));

        // Through Qt's loaders the damaged file is a null picture, never a crash.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // A buffer has no file name to go by, so the format is named.
        QImageReader reader(&buffer, "pcx");
        QVERIFY(reader.read().isNull());
    }

    void loadPictureNamesTheFile()
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("broken.pcx"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The header and 22 bytes of pixel data: enough to be recognised, too little for the
        // picture.
        f.write(readAll(fixture(QStringLiteral("magick24.pcx"))).left(150));
        f.close();
        QString error;
        QVERIFY(ui::loadPicture(damaged, &error).isNull());
        // The message shows the path with the platform's own separators, so the expected path is
        // converted too.
        QVERIFY2(error.contains(QDir::toNativeSeparators(damaged)) && error.contains(QLatin1String("truncated")),
                 qPrintable(error));

        const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
        QVERIFY(ui::loadPicture(missing, &error).isNull());
        QVERIFY2(error.contains(QLatin1String("missing.bmp")) && error.contains(QLatin1String("does not exist")),
                 qPrintable(error));

        // Glyph sheets and avatars are read as BMP only: a PCX file is refused even with
        // a ".bmp" name.
        const QString disguised = dir.filePath(QStringLiteral("sheet.bmp"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("magick24.pcx")), disguised));
        QVERIFY(ui::loadPicture(disguised, &error, "bmp").isNull());
        QVERIFY(error.contains(QLatin1String("sheet.bmp")));
        QVERIFY(!ui::loadPicture(disguised, &error).isNull());  // by content otherwise
    }

    // The decoder keeps to QImageReader's allocation limit, as Qt's own readers do: a
    // 16384 by 16384 picture in 8.5 MB of run-length data needs 256 MB for its pixels.
    void allocationLimitIsHonoured()
    {
        const int limit = QImageReader::allocationLimit();
        // A limit of 0 would switch Qt's check off, and the rest of the test would prove nothing.
        QVERIFY(limit > 0);
        QByteArray huge = header(1, 8, 1, 16384, 16384, 16384);
        // 268,435,456 / 63 is 4,260,880 with 16 pixels left over, so one more run covers them. The
        // data is complete and cannot be refused as truncated.
        const qint64 runs = qint64(16384) * 16384 / 63 + 1;
        huge.reserve(int(128 + 2 * runs));
        // The length is passed along because the run's value is a zero byte, which would otherwise
        // end the string.
        for (qint64 i = 0; i < runs; ++i)
            huge.append("\xFF\x00", 2);
        const ui::PcxResult r = ui::decodePcx(huge);
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(QLatin1String("too large")) && r.error.contains(QString::number(limit)),
                 qPrintable(r.error));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.pcx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(huge) == huge.size());
        f.close();
        QVERIFY(QImageReader(path).read().isNull());
        QString error;
        QVERIFY(ui::loadPicture(path, &error).isNull());
        QVERIFY2(error.contains(QLatin1String("huge.pcx")) && error.contains(QLatin1String("too large")),
                 qPrintable(error));

        // A lower limit holds as well; within it the picture reads.
        QImageReader::setAllocationLimit(1);
        // Qt counts four bytes a pixel: 512 by 512 is the most 1 MB allows.
        const QByteArray justOver = header(0, 8, 1, 513, 512, 514) + QByteArray(514 * 512, '\x01');
        // 512 × 512 × 4 is 1,048,576 bytes, exactly 1 MB, and still allowed. The picture above
        // needs 1,050,624.
        const QByteArray within = header(0, 8, 1, 512, 512, 512) + QByteArray(512 * 512, '\x01');
        const ui::PcxResult over = ui::decodePcx(justOver);
        const ui::PcxResult fits = ui::decodePcx(within);
        // Put back before the checks, since a failing check leaves the function and later tests
        // would run with the limit of 1 MB.
        QImageReader::setAllocationLimit(limit);
        QVERIFY2(over.error.contains(QLatin1String("too large")), qPrintable(over.error));
        QVERIFY2(fits.ok(), qPrintable(fits.error));
        QCOMPARE(fits.image.size(), QSize(512, 512));
    }

    void loadPictureOpensRegularFilesOnly()
    {
#ifdef Q_OS_WIN
        QSKIP(fifowatch::noFifoReason);
#endif
        QTemporaryDir dir;
        // Declared after dir, so it is destroyed before the folder is removed.
        fifowatch::FifoWatch fifo(dir.filePath(QStringLiteral("pipe.pcx")).toStdString());
        QVERIFY(fifo.made());
        // Opening a pipe that has no writer would block, and /dev/zero has no end; both have to be
        // refused by their file type.
        for (const QString& path : {QString::fromStdString(fifo.path()), QStringLiteral("/dev/zero")}) {
            QString error;
            QVERIFY(ui::loadPicture(path, &error, "bmp").isNull());
            QCOMPARE(error, QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path));
        }
        QString error;
        QVERIFY(ui::loadPicture(dir.path(), &error).isNull());
        QCOMPARE(error, QStringLiteral("Cannot open file \"%1\". Is a directory").arg(QDir::toNativeSeparators(dir.path())));
        // Asked last, after every load above has been tried.
        QVERIFY(!fifo.openedForReading());
    }

    void jpegThroughQt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scene.jpg"));
        QImage scene(40, 30, QImage::Format_RGB32);
        scene.fill(qRgb(200, 100, 50));
        QVERIFY(scene.save(path, "JPG"));
        QString error;
        const QImage loaded = ui::loadPicture(path, &error);
        QVERIFY2(!loaded.isNull(), qPrintable(error));
        QCOMPARE(loaded.size(), QSize(40, 30));
        // JPEG is lossy, so the red value may be off by up to 7.
        QVERIFY(qAbs(qRed(loaded.pixel(20, 15)) - 200) < 8);
    }
};

QTEST_MAIN(PcxTest)
#include "PcxTest.moc"
