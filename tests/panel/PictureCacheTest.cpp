// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the previews are read once per change: a mouse moving over the buttons
// reads no file again until a field names another file or the file itself changes.
#include "PanelFixtures.h"

#include "panel/PictureCache.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using fixtures::ReadyDesigner;
using fixtures::writeBmp;
using fixtures::framed;
using vistrel::PictureBox;
using vistrel::PictureCache;

namespace {

QRgb centre(const PictureBox* box) { return box->picture().pixel(box->width() / 2, box->height() / 2); }

// Whether area of picture holds the panel's colour alone.
bool plain(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != fixtures::kPanel)
                return false;
    return true;
}

// Gives the file a modification time of its own, a minute from now, as a save by another
// program later on would.
void touchLater(const QString& path, int minutes = 1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)
        || !f.setFileTime(QDateTime::currentDateTime().addSecs(60 * minutes), QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A designer with its decision or dialog preview open and exposed.
struct Open : ReadyDesigner {
    explicit Open(bool decision)
    {
        form->RadioButton2->setChecked(true);
        form->SpinEdit1->setValue(300);
        form->SpinEdit4->setValue(700);
        form->SpinEdit3->setValue(150);
        form->SpinEdit9->setValue(20);
        form->SpinEdit10->setValue(10);
        form->SpinEdit12->setValue(40);
        (decision ? form->Button21 : form->Button20)->click();
        if (!QTest::qWaitForWindowExposed(form->Form2))
            qFatal("preview not exposed");
    }
    int reads() const { return form->pictures().reads(); }
};

} // namespace

class PictureCacheTest : public QObject {
    Q_OBJECT
private slots:
    void movingTheMouseReadsEachPictureOnce()
    {
        Open d(true);
        const int afterStart = d.reads();
        QCOMPARE(afterStart, 2);  // the panel and "Choice up:"
        for (int round = 0; round < 5; ++round) {
            for (int x = 4; x < 28; x += 3) {
                QTest::mouseMove(d.form->ChoiceImage2, QPoint(x, 16));
                QCOMPARE(centre(d.form->ChoiceImage2), fixtures::kChoiceOver);
            }
            QTest::mousePress(d.form->ChoiceImage2, Qt::LeftButton, {}, QPoint(16, 16));
            QCOMPARE(centre(d.form->ChoiceImage2), fixtures::kChoiceDown);
            QTest::mouseRelease(d.form->ChoiceImage2, Qt::LeftButton, {}, QPoint(16, 16));
            QTest::mouseMove(d.form->BgImage, QPoint(400, 150));
            QCOMPARE(centre(d.form->ChoiceImage2), fixtures::kChoiceUp);
        }
        QCOMPARE(d.reads(), afterStart + 2);  // "Choice over:" and "Choice down:", once each
        QVERIFY(d.prompts.records.isEmpty());
    }

    void aReplacedFileIsReadAtTheNextEvent()
    {
        Open d(false);
        QTest::mouseMove(d.form->NextImage, QPoint(10, 5));
        QCOMPARE(centre(d.form->NextImage), fixtures::kNextOver);
        const int reads = d.reads();

        // The same name, another picture of the same size.
        const QString over = d.form->Edit7->text();
        writeBmp(over, framed(20, 10, qRgb(99, 98, 97)));
        touchLater(over);
        QTest::mouseMove(d.form->NextImage, QPoint(11, 5));
        QCOMPARE(centre(d.form->NextImage), qRgb(99, 98, 97));
        QCOMPARE(d.reads(), reads + 1);
        QTest::mouseMove(d.form->NextImage, QPoint(12, 5));
        QCOMPARE(d.reads(), reads + 1);
    }

    void anotherNameIsReadAtTheNextEvent()
    {
        Open d(false);
        QTest::mouseMove(d.form->NextImage, QPoint(10, 5));
        const int reads = d.reads();
        d.form->Edit7->setText(writeBmp(d.path(QStringLiteral("other.bmp")), framed(20, 10, qRgb(1, 2, 3))));
        QTest::mouseMove(d.form->NextImage, QPoint(11, 5));
        QCOMPARE(centre(d.form->NextImage), qRgb(1, 2, 3));
        QCOMPARE(d.reads(), reads + 1);
        // Back to the first name: still known, not read again.
        d.form->Edit7->setText(d.path(QStringLiteral("nextover.bmp")));
        QTest::mouseMove(d.form->NextImage, QPoint(12, 5));
        QCOMPARE(centre(d.form->NextImage), fixtures::kNextOver);
        QCOMPARE(d.reads(), reads + 1);
    }

    void aSecondStartReadsNoUnchangedPicture()
    {
        ReadyDesigner d;
        d.form->Button20->click();
        const int reads = d.form->pictures().reads();
        QCOMPARE(reads, 2);  // the panel and "Next up:"
        const QRect firstText(400, 120, 120, 60);  // where ReadyDesigner puts the sample lines
        QVERIFY(!plain(d.form->BgImage->picture(), firstText));
        // The texts elsewhere: the second start draws on a fresh copy of the panel picture, not
        // on the one the first start drew on.
        d.form->SpinEdit13->setValue(10);
        d.form->SpinEdit14->setValue(10);
        d.form->Button20->click();
        QCOMPARE(d.form->pictures().reads(), reads);
        QVERIFY(plain(d.form->BgImage->picture(), firstText));
        QVERIFY(!plain(d.form->BgImage->picture(), QRect(10, 10, 120, 60)));
        // A changed panel picture is read again.
        writeBmp(d.form->Edit5->text(), fixtures::solid(800, 200, qRgb(5, 6, 7)));
        touchLater(d.form->Edit5->text());
        d.form->Button20->click();
        QCOMPARE(d.form->pictures().reads(), reads + 1);
        QCOMPARE(d.form->BgImage->picture().pixel(10, 10), qRgb(5, 6, 7));
    }

    void unreadableFilesAreTriedOncePerChange()
    {
        QTemporaryDir dir;
        PictureCache cache;
        const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
        fixtures::writeFile(broken, "BM broken");
        QString error;
        for (int i = 0; i < 3; ++i) {
            error.clear();
            QVERIFY(cache.picture(broken, &error).isNull());
            QVERIFY2(error.contains(QStringLiteral("broken.bmp")), qPrintable(error));
        }
        QCOMPARE(cache.reads(), 1);
        // Repaired: read again.
        writeBmp(broken, fixtures::solid(3, 3, qRgb(1, 1, 1)));
        touchLater(broken);
        QCOMPARE(cache.picture(broken, &error).size(), QSize(3, 3));
        QCOMPARE(cache.reads(), 2);

        // A name that is no file says so every time; there is nothing to keep.
        const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
        for (int i = 0; i < 2; ++i) {
            error.clear();
            QVERIFY(cache.picture(missing, &error).isNull());
            QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
        }

        // The format is part of what is kept: a picture read as any format is read again as BMP.
        const QString png = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(fixtures::solid(4, 4, qRgb(9, 9, 9)).save(png, "PNG"));
        const int before = cache.reads();
        QCOMPARE(cache.picture(png, &error).size(), QSize(4, 4));
        QVERIFY(cache.picture(png, &error, "bmp").isNull());
        QCOMPARE(cache.reads(), before + 2);
    }

    void onlyTheLatestPicturesAreKept()
    {
        QTemporaryDir dir;
        PictureCache cache;
        QString error;
        const int count = PictureCache::kKept + 1;
        for (int i = 0; i < count; ++i)
            writeBmp(dir.filePath(QStringLiteral("p%1.bmp").arg(i)), fixtures::solid(2, 2, qRgb(i, i, i)));
        for (int i = 0; i < count; ++i)
            cache.picture(dir.filePath(QStringLiteral("p%1.bmp").arg(i)), &error);
        QCOMPARE(cache.reads(), count);
        // The newest are still there; the first went to make room.
        cache.picture(dir.filePath(QStringLiteral("p%1.bmp").arg(count - 1)), &error);
        QCOMPARE(cache.reads(), count);
        cache.picture(dir.filePath(QStringLiteral("p0.bmp")), &error);
        QCOMPARE(cache.reads(), count + 1);
    }
};

QTEST_MAIN(PictureCacheTest)
#include "PictureCacheTest.moc"
