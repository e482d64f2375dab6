// SPDX-License-Identifier: GPL-3.0-or-later
// The previews pixel for pixel: each case builds a preview and compares the whole preview
// window with a reference picture in tests/data/previews/ (made from the previews as they
// were drawn before their drawing moved into the renderer both programs share). With
// KIT_WRITE_PREVIEW_REFERENCES=1 in the environment the pictures are written instead.
// The panel that Convoria's play composes from the same PanelConfig, with the sample texts,
// must be the same picture.
#include "PanelFixtures.h"

#include "render/BuiltInScene.h"
#include "render/PanelLook.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QPushButton>
#include <QRadioButton>

using namespace fixtures;

namespace {

const QString kReferences = QStringLiteral(KIT_TEST_DATA_DIR "/previews/");

bool writing() { return qEnvironmentVariableIntValue("KIT_WRITE_PREVIEW_REFERENCES") == 1; }

// A small scene with something to see through a keyed panel.
QImage scene()
{
    QImage image(360, 260, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 360, 260);
    g.setColorAt(0, QColor(30, 60, 120));
    g.setColorAt(1, QColor(200, 120, 60));
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(40, 150, 30, 90), QColor(20, 90, 30));
    return image;
}

// A panel with a key colour in its bottom-left corner and in a window through it.
QImage panel()
{
    QImage image(320, 110, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 110);
    g.setColorAt(0, QColor(235, 225, 200));
    g.setColorAt(1, QColor(200, 185, 150));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(110, 80, 40));
    p.drawRect(2, 2, 315, 105);
    p.fillRect(QRect(0, 100, 12, 10), QColor(255, 0, 255));
    p.fillRect(QRect(280, 20, 20, 20), QColor(255, 0, 255));
    return image;
}

// A button on black: a ring and a cross in the face colour.
QImage button(int w, int h, QRgb face)
{
    QImage image = solid(w, h, qRgb(0, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(face));
    p.setBrush(QColor(face).darker(140));
    p.drawEllipse(QRect(1, 1, w - 3, h - 3));
    p.drawLine(w / 2, 3, w / 2, h - 4);
    p.drawLine(3, h / 2, w - 4, h / 2);
    return image;
}

QImage avatar()
{
    QImage image = solid(30, 36, qRgb(0, 0, 0));
    QPainter p(&image);
    p.fillRect(QRect(8, 4, 14, 14), QColor(210, 170, 130));
    p.fillRect(QRect(4, 20, 22, 16), QColor(70, 90, 140));
    return image;
}

// A glyph sheet of 32 x 4 cells of 7 x 9 pixels: on black, every cell holds a bar whose
// length follows its column and whose colour follows its row.
QImage glyphSheet()
{
    QImage sheet = solid(32 * 7, 4 * 9, qRgb(0, 0, 0));
    const QRgb rows[4] = {qRgb(250, 250, 250), qRgb(230, 40, 40), qRgb(40, 200, 60), qRgb(60, 80, 230)};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 32; ++c)
            for (int y = 1; y < 8; ++y)
                for (int x = 1; x <= 1 + c % 5; ++x)
                    sheet.setPixel(c * 7 + x, r * 9 + y, (x + y) % 3 ? rows[r] : qRgb(255, 255, 255));
    return sheet;
}

// The number of differing pixels, and the first of them.
int differences(const QImage& a, const QImage& b, QPoint& first)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    return differing;
}

} // namespace

class PreviewPixelsTest : public QObject {
    Q_OBJECT
private slots:
    void previewsAreUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("decision");
        QTest::addColumn<bool>("bitmap");     // glyph sheets for the player and the name font
        QTest::addColumn<bool>("bottom");     // place on bottom, else free
        QTest::addColumn<bool>("extras");     // names and avatar shown, panel keyed
        QTest::addColumn<bool>("builtInScene");
        QTest::newRow("dialog, TrueType, bottom, names and avatar")
            << "dialog-truetype-bottom" << false << false << true << true << false;
        QTest::newRow("dialog, TrueType, free, plain") << "dialog-truetype-free" << false << false << false << false << false;
        QTest::newRow("dialog, bitmap fonts, free, names and avatar")
            << "dialog-bitmap-free" << false << true << false << true << false;
        QTest::newRow("dialog, bitmap fonts, bottom, plain") << "dialog-bitmap-bottom" << false << true << true << false << false;
        QTest::newRow("decision, TrueType, bottom, keyed") << "decision-truetype-bottom" << true << false << true << true << false;
        QTest::newRow("decision, TrueType, free") << "decision-truetype-free" << true << false << false << false << false;
        QTest::newRow("decision, bitmap font, free, keyed") << "decision-bitmap-free" << true << true << false << true << false;
        QTest::newRow("dialog over the built-in scene") << "dialog-builtin-scene" << false << false << true << true << true;
        QTest::newRow("decision over the built-in scene") << "decision-builtin-scene" << true << true << true << false << true;
    }
    void previewsAreUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(bool, decision);
        QFETCH(bool, bitmap);
        QFETCH(bool, bottom);
        QFETCH(bool, extras);
        QFETCH(bool, builtInScene);
#ifdef Q_OS_WIN
        if (!bitmap)
            QSKIP("the reference pictures hold DejaVu as Linux's fontconfig renders it; the Windows test "
                  "run's font database renders TrueType faces with FreeType's own hinting");
#endif
        Designer d;
        vistrel::TForm1& f = *d.form;
        if (!builtInScene)
            f.Form2->setScene(scene());
        f.Edit5->setText(writeBmp(d.path(QStringLiteral("panel.bmp")), panel()));
        f.Edit6->setText(writeBmp(d.path(QStringLiteral("next.bmp")), button(24, 16, qRgb(240, 200, 60))));
        f.Edit9->setText(writeBmp(d.path(QStringLiteral("choice.bmp")), button(18, 18, qRgb(90, 160, 230))));
        f.Edit3->setText(writeBmp(d.path(QStringLiteral("avatar.bmp")), avatar()));
        const QString sheet = writeBmp(d.path(QStringLiteral("sheet.bmp")), glyphSheet());
        f.Edit12->setText(bitmap ? sheet : QStringLiteral("DejaVu Sans#11"));
        f.Edit14->setText(bitmap ? sheet : QStringLiteral("DejaVu Serif#10b"));
        if (!bitmap && !extras) {
            // Fonts chosen with the "tt" dialogs, each with its text colour.
            d.prompts.fontAnswers.push_back(QFont(QStringLiteral("DejaVu Sans"), 11));
            d.prompts.fontColorAnswers.push_back(QColor(160, 20, 20));
            f.Button11->click();
            d.prompts.fontAnswers.push_back(QFont(QStringLiteral("DejaVu Sans Mono"), 9, QFont::Bold));
            d.prompts.fontColorAnswers.push_back(QColor(20, 40, 160));
            f.Button13->click();
            d.prompts.records.clear();
        }
        f.CheckBox1->setChecked(extras);
        f.CheckBox4->setChecked(extras);
        f.CheckBox5->setChecked(extras || !bitmap);
        f.CheckBox3->setChecked(extras);
        (bottom ? f.RadioButton1 : f.RadioButton2)->setChecked(true);
        f.SpinEdit2->setValue(18);   // panel, when free
        f.SpinEdit1->setValue(26);
        f.SpinEdit4->setValue(284);  // next button
        f.SpinEdit3->setValue(84);
        f.SpinEdit6->setValue(10);   // avatar
        f.SpinEdit5->setValue(30);
        f.SpinEdit7->setValue(60);   // name
        f.SpinEdit8->setValue(8);
        f.SpinEdit13->setValue(60);  // text box
        f.SpinEdit14->setValue(30);
        f.SpinEdit9->setValue(60);   // choices
        f.SpinEdit10->setValue(12);
        f.SpinEdit11->setValue(decision && !bitmap ? 4 : 0);
        f.SpinEdit12->setValue(30);
        (decision ? f.Button21 : f.Button20)->click();
        QVERIFY2(d.prompts.records.isEmpty(), qPrintable(d.prompts.allTexts().join(QLatin1Char('|'))));

        const QImage shown = f.Form2->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString file = kReferences + name + QStringLiteral(".png");
        if (writing()) {
            QDir().mkpath(kReferences);
            QVERIFY(shown.save(file, "PNG"));
            return;
        }
        const QImage reference = QImage(file).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!reference.isNull(), qPrintable(file));
        QCOMPARE(shown.size(), reference.size());
        QPoint first(-1, -1);
        const int differing = differences(shown, reference, first);
        if (differing > 0) {
            const QString actual = QDir::temp().filePath(name + QStringLiteral("-actual.png"));
            shown.save(actual, "PNG");
            QFAIL(qPrintable(QStringLiteral("%1 pixels differ, the first at %2,%3; the preview is in %4")
                                 .arg(differing)
                                 .arg(first.x())
                                 .arg(first.y())
                                 .arg(actual)));
        }

        // The same panel composed for a play from the PanelConfig (which holds no text colours:
        // only the cases whose fonts come from descriptors).
        if (!bitmap && !extras)
            return;
        const render::PanelLook look = render::loadPanelLook(f.currentConfig());
        render::PanelTexts texts;
        texts.panel = decision ? render::PanelTexts::Panel::Decision : render::PanelTexts::Panel::Dialog;
        texts.sample = true;
        const render::ComposedPanel composed = render::composePanel(
            look, texts, builtInScene ? render::builtInScene() : scene(), f.Form2->palette().color(f.Form2->backgroundRole()));
        const QImage played = composed.picture(look).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(played.size(), reference.size());
        const int composedDiffering = differences(played, reference, first);
        if (composedDiffering > 0) {
            const QString actual = QDir::temp().filePath(name + QStringLiteral("-composed.png"));
            played.save(actual, "PNG");
            QFAIL(qPrintable(QStringLiteral("composed: %1 pixels differ, the first at %2,%3; the picture is in %4")
                                 .arg(composedDiffering)
                                 .arg(first.x())
                                 .arg(first.y())
                                 .arg(actual)));
        }
    }
};

QTEST_MAIN(PreviewPixelsTest)
#include "PreviewPixelsTest.moc"
