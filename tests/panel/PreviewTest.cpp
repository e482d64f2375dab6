// SPDX-License-Identifier: GPL-3.0-or-later
// The panel previews: placement of the panel and buttons, transparency, texts from TrueType
// fonts and glyph sheets, the avatar, the checks and messages of both preview buttons, and
// the scene picture.
#include "PanelFixtures.h"

#include "render/PanelRender.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

using namespace fixtures;
using vistrel::PictureBox;

namespace {

// The threshold works on qGray, which weighs red by 11/32, so pure red gives 255 * 11 / 32 = 87
// and counts as dark, as does pure blue with 39, while pure green with 127 does not. A check that
// has to tell black from red needs a further look at the red channel.
bool dark(QRgb c) { return qGray(c) < 100; }

// The bounding box of dark pixels inside area of picture.
QRect darkBox(const QImage& picture, const QRect& area)
{
    // Starts as a null rectangle, and uniting a null rectangle with another yields the other. An
    // area without a dark pixel therefore returns a rectangle that is not valid and compares equal
    // to QRect(), and the callers use both properties.
    QRect box;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops. The area must lie within the picture, because pixel() has no meaningful
    // result outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(picture.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A 512 by 64 glyph sheet (cells 16 by 16): rows 0..3 red, green, blue, white; the first
// column of every cell black.
QImage glyphSheet()
{
    QImage sheet(512, 64, QImage::Format_RGB32);
    // Indexed by glyph row: pixel rows 0..15 are white, 16..31 red, 32..47 green and 48..63 blue.
    // The colour found on a panel thus tells which glyph row it was copied from.
    const QRgb rows[4] = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    // The black column at x % 16 == 0 marks where a cell begins, so the tests can check both the
    // left-out black and the horizontal cell spacing.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 512; ++x)
            sheet.setPixel(x, y, x % 16 == 0 ? qRgb(0, 0, 0) : rows[y / 16]);
    return sheet;
}

// Counts only boxes that are direct children of the preview window. isVisible() also depends on
// the parent, so a hidden preview gives 0 whatever the state of its boxes.
int visibleImages(vistrel::TForm2* preview)
{
    int n = 0;
    for (PictureBox* box : preview->findChildren<PictureBox*>(QString(), Qt::FindDirectChildrenOnly))
        n += box->isVisible() ? 1 : 0;
    return n;
}

} // namespace

// Every test function that checks something builds its own ReadyDesigner, so no state passes from
// one to the next. Button20 starts the dialog preview with NextImage, Button21 the decision
// preview with the three choice images, and both put the panel into BgImage. Pixels of shown() are
// in window coordinates, those of BgImage->picture() in panel coordinates, so the same spot has
// different numbers in the two as soon as the panel is not at 0, 0.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void placeOnBottomOverBuiltInScene()
    {
        ReadyDesigner d;
        d.form->Button20->click();
        QVERIFY(d.prompts.records.isEmpty());
        QVERIFY(d.form->Form2->isVisible());
        QCOMPARE(d.form->Form2->Image1->size(), QSize(800, 600));
        // The panel picture is 200 pixels high, so on the bottom of a 600 pixel scene it starts at
        // 600 - 200 = 400. Row 399 checked below is the last one that still shows the scene.
        QCOMPARE(d.form->BgImage->geometry(), QRect(0, 400, 800, 200));
        QCOMPARE(d.form->Form2->size(), QSize(800, 600));
        const QImage shown = d.shown();
        QCOMPARE(shown.pixel(10, 410), kPanel);
        QCOMPARE(shown.pixel(10, 399), vistrel::TForm2::builtInScene().pixel(10, 399));
    }

    void placeFreeIgnoresScenePosition()
    {
        ReadyDesigner d;
        d.form->RadioButton2->setChecked(true);
        // SpinEdit2 is the x and SpinEdit1 the y of the free panel; the next button has its x in
        // SpinEdit4 and its y in SpinEdit3.
        d.form->SpinEdit2->setValue(10);
        d.form->SpinEdit1->setValue(20);
        d.form->SpinEdit4->setValue(30);  // next button on the panel
        d.form->SpinEdit3->setValue(40);
        d.form->Button20->click();
        QCOMPARE(d.form->BgImage->pos(), QPoint(10, 20));
        // The button's position counts from the panel's corner, while the box is placed in the
        // window: 10 + 30 = 40 and 20 + 40 = 60.
        QCOMPARE(d.form->NextImage->geometry(), QRect(40, 60, 20, 10));
        const QImage shown = d.shown();
        QCOMPARE(shown.pixel(10, 20), kPanel);
        QCOMPARE(shown.pixel(9, 19), vistrel::TForm2::builtInScene().pixel(9, 19));
        // The next picture: black border left out, its colour inside.
        QCOMPARE(shown.pixel(40, 60), kPanel);
        QCOMPARE(shown.pixel(45, 65), kNextUp);
        // The window grows to hold the panel that reaches past the scene.
        QCOMPARE(d.form->Form2->size(), QSize(810, 600));
    }

    void panelTransparencyTakesBottomLeftPixel()
    {
        for (const bool ticked : {true, false}) {
            ReadyDesigner d;
            QImage panel = solid(100, 50, kPanel);
            const QRgb key = qRgb(255, 0, 255);
            // One pixel in the bottom-left corner is enough to choose the key colour; the square
            // painted next shows that the same colour is left out elsewhere too.
            panel.setPixel(0, 49, key);
            // The temporary painter is destroyed at the end of the statement, so painting is
            // finished before the image is written to the file.
            QPainter(&panel).fillRect(50, 10, 10, 10, QColor(key));
            d.form->Edit5->setText(writeBmp(d.path(QStringLiteral("keyed.bmp")), panel));
            d.form->CheckBox3->setChecked(ticked);
            d.form->Button20->click();
            const QImage shown = d.shown();
            const QImage scene = vistrel::TForm2::builtInScene();
            QCOMPARE(d.form->BgImage->pos(), QPoint(0, 550));
            // The panel starts at y 600 - 50 = 550, so window pixel 55, 565 is panel pixel 55, 15
            // inside the keyed square, and 0, 599 is the corner pixel 0, 49 itself. Unticked, the
            // key colour has to appear like any other colour.
            QCOMPARE(shown.pixel(55, 565), ticked ? scene.pixel(55, 565) : key);
            QCOMPARE(shown.pixel(0, 599), ticked ? scene.pixel(0, 599) : key);
            QCOMPARE(shown.pixel(20, 560), kPanel);
        }
    }

    void choicePositionsAndTexts()
    {
        ReadyDesigner d;
        d.form->RadioButton2->setChecked(true);
        d.form->SpinEdit2->setValue(100);
        d.form->SpinEdit1->setValue(50);
        d.form->SpinEdit9->setValue(20);
        d.form->SpinEdit10->setValue(30);
        d.form->SpinEdit11->setValue(0);
        d.form->SpinEdit12->setValue(40);
        d.form->Button21->click();
        QVERIFY(d.prompts.records.isEmpty());
        // Panel position plus choice position gives 100 + 20 = 120 and 50 + 30 = 80. SpinEdit12 is
        // the distance from one choice to the next, so the tops are 80, 120 and 160.
        QCOMPARE(d.form->ChoiceImage1->geometry(), QRect(120, 80, 32, 32));
        QCOMPARE(d.form->ChoiceImage2->geometry(), QRect(120, 120, 32, 32));
        QCOMPARE(d.form->ChoiceImage3->geometry(), QRect(120, 160, 32, 32));

        // The texts are painted into the panel picture, so the panel's offset of 100, 50 does not
        // enter the numbers below.
        const QImage panel = d.form->BgImage->picture();
        // The image serves only as a paint device for measuring the font. The height is measured
        // here instead of being written as a number, since it depends on the installed font.
        QImage probe(1, 1, QImage::Format_RGB32);
        const int h = render::textHeight(probe, render::fontFromDescriptor(QStringLiteral("DejaVu Sans#12"), QFont()));
        // A text is centred on its 32 pixel high choice picture, so its line starts (32 - h) / 2
        // below the picture's top. The search area spans just that picture's rows, which keeps a
        // neighbouring choice from widening the box.
        for (int k = 0; k < 3; ++k) {
            const int top = 30 + k * 40 + (32 - h) / 2;
            const QRect text = darkBox(panel, QRect(0, 30 + k * 40, 800, 32));
            QVERIFY2(text.isValid(), "no choice text drawn");
            // The text starts at 20 + 32 + 10 = 62: the choice's x, the picture's width and a gap
            // of 10. One more pixel is allowed because a glyph's first dark column can lie
            // slightly right of its origin.
            QVERIFY2(text.left() >= 62 && text.left() <= 63, qPrintable(QString::number(text.left())));
            QVERIFY(text.top() >= top && text.bottom() < top + h);
        }
        // Nothing of the texts lies left of the formula's x anywhere on the panel.
        QCOMPARE(darkBox(panel, QRect(0, 0, 62, 200)), QRect());

        // On the window: border left out, picture inside, panel beside.
        const QImage shown = d.shown();
        QCOMPARE(shown.pixel(120, 80), kPanel);
        // Row 135 lies in the second choice, which covers rows 120 to 151, at 15, 15 from that
        // picture's corner.
        QCOMPARE(shown.pixel(135, 135), kChoiceUp);
    }

    void bitmapPlayerFontInTextBox()
    {
        ReadyDesigner d;
        d.form->Edit12->setText(writeBmp(d.path(QStringLiteral("sheet.bmp")), glyphSheet()));
        d.form->SpinEdit13->setValue(5);
        d.form->SpinEdit14->setValue(6);
        d.form->Button20->click();
        QVERIFY(d.prompts.records.isEmpty());
        const QImage panel = d.form->BgImage->picture();
        // Rows 1..3 (48 pixels) stretched into 64.
        QCOMPARE(panel.pixel(6, 6), qRgb(255, 0, 0));
        // The 48 sheet rows fill 64 panel rows, so a glyph row becomes about 21 pixels high.
        // Offset 32 maps to 32 * 48 / 64 = 24, which is sheet row 16 + 24 = 40 and therefore
        // green; offset 63 maps to sheet row 63 and is blue.
        QCOMPARE(panel.pixel(6, 6 + 32), qRgb(0, 255, 0));
        QCOMPARE(panel.pixel(6, 6 + 63), qRgb(0, 0, 255));
        // The width is not stretched: 16 cells of 16 pixels give 256, so offset 255 is the last
        // column of the block and offset 256 already shows the panel.
        QCOMPARE(panel.pixel(5 + 255, 6 + 10), qRgb(255, 0, 0));
        // Black left out; nothing outside the 256 by 64 block.
        QCOMPARE(panel.pixel(5, 6 + 10), kPanel);
        // Offset 16 is the black first column of the second cell, which lets the panel through.
        QCOMPARE(panel.pixel(5 + 16, 6 + 40), kPanel);
        QCOMPARE(panel.pixel(5 + 256, 6 + 10), kPanel);
        QCOMPARE(panel.pixel(6, 6 + 64), kPanel);
        QCOMPARE(panel.pixel(6, 5), kPanel);
    }

    void bitmapCharFontAndChoiceTexts()
    {
        ReadyDesigner d;
        const QString sheet = writeBmp(d.path(QStringLiteral("sheet.bmp")), glyphSheet());
        d.form->Edit14->setText(sheet);
        d.form->CheckBox5->setChecked(true);
        d.form->SpinEdit7->setValue(300);
        d.form->SpinEdit8->setValue(10);
        d.form->Button20->click();
        QVERIFY(d.prompts.records.isEmpty());
        QImage panel = d.form->BgImage->picture();
        // Row 2, first 8 cells, doubled in height.
        QCOMPARE(panel.pixel(301, 10), qRgb(0, 255, 0));
        // The block is 8 * 16 = 128 wide and 2 * 16 = 32 high, so its last pixel is at offset 127,
        // 31, that is row 41. The next two checks step one pixel past it on either axis.
        QCOMPARE(panel.pixel(300 + 127, 41), qRgb(0, 255, 0));
        QCOMPARE(panel.pixel(300 + 128, 20), kPanel);
        QCOMPARE(panel.pixel(301, 42), kPanel);
        QCOMPARE(panel.pixel(300, 20), kPanel);

        // A bitmap player font draws the choice texts from the sheet's first glyph row.
        d.form->Edit12->setText(sheet);
        d.form->RadioButton2->setChecked(true);
        d.form->SpinEdit9->setValue(20);
        d.form->SpinEdit10->setValue(30);
        d.form->SpinEdit12->setValue(40);
        d.form->Button21->click();
        QVERIFY(d.prompts.records.isEmpty());
        panel = d.form->BgImage->picture();
        // The 16 pixel glyph row is drawn unscaled and centred on the 32 pixel choice picture,
        // which gives 30 + 8 = 38.
        const int y = 30 + (32 - 16) / 2;
        // Red is row 1 of the sheet; row 0, the white one, does not appear. Column 63 is the
        // second pixel of the first cell, which starts at 62 as the TrueType choice texts do.
        QCOMPARE(panel.pixel(63, y), qRgb(255, 0, 0));
        QCOMPARE(panel.pixel(63, y + 15), qRgb(255, 0, 0));
        QCOMPARE(panel.pixel(62, y), kPanel);  // the cell's black column
        QCOMPARE(panel.pixel(63, y + 16), kPanel);
        // The second choice's text sits one SpinEdit12 step of 40 further down.
        QCOMPARE(panel.pixel(63, y + 40), qRgb(255, 0, 0));
    }

    void avatarBlackLeftOutOnlyWithOverlay()
    {
        for (const bool overlay : {true, false}) {
            ReadyDesigner d;
            QImage avatar = solid(12, 12, qRgb(255, 255, 0));
            // The black square covers avatar pixels 4 to 7, so with the avatar at 600, 20 the
            // probe at 605, 25 falls inside it. The probe at 612, 25 is the first column past the
            // 12 pixel wide avatar.
            QPainter(&avatar).fillRect(4, 4, 4, 4, Qt::black);
            d.form->Edit3->setText(writeBmp(d.path(QStringLiteral("avatar.bmp")), avatar));
            d.form->CheckBox1->setChecked(true);
            d.form->CheckBox4->setChecked(overlay);
            d.form->SpinEdit6->setValue(600);
            d.form->SpinEdit5->setValue(20);
            d.form->Button20->click();
            QVERIFY(d.prompts.records.isEmpty());
            const QImage panel = d.form->BgImage->picture();
            QCOMPARE(panel.pixel(601, 21), qRgb(255, 255, 0));
            QCOMPARE(panel.pixel(605, 25), overlay ? kPanel : qRgb(0, 0, 0));
            QCOMPARE(panel.pixel(612, 25), kPanel);
        }
    }

    void textsAreDrawnInTheirChosenColours_data()
    {
        QTest::addColumn<QString>("preview");  // dialog or decision
        QTest::addColumn<QString>("text");     // the sample whose font got a colour
        QTest::newRow("text box") << "dialog" << "player";
        QTest::newRow("character name") << "dialog" << "name";
        QTest::newRow("choice texts") << "decision" << "player";
    }
    // Colours one sample through its font dialog and leaves the other alone, then checks that the
    // colour reaches the right sample and does not spill over to the other.
    void textsAreDrawnInTheirChosenColours()
    {
        QFETCH(QString, preview);
        QFETCH(QString, text);
        ReadyDesigner d;
        vistrel::TForm1& f = *d.form;
        f.CheckBox5->setChecked(true);  // names shown
        f.SpinEdit7->setValue(20);      // the name sample at 20, 20
        f.SpinEdit8->setValue(20);
        f.SpinEdit9->setValue(20);      // choices from 20, 100
        f.SpinEdit10->setValue(100);
        f.SpinEdit12->setValue(32);
        const QRgb red = qRgb(255, 0, 0);
        // The answers must be queued before the click, since the click opens the font dialog that
        // takes them. Button13 sets the name font, Button11 the font of the text box and the
        // choices.
        d.prompts.fontAnswers.push_back(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
        d.prompts.fontColorAnswers.push_back(QColor(red));
        (text == QLatin1String("name") ? f.Button13 : f.Button11)->click();
        (preview == QLatin1String("dialog") ? f.Button20 : f.Button21)->click();
        QVERIFY(d.prompts.texts(ui::PromptRecord::Error).isEmpty());
        const QImage panel = f.BgImage->picture();
        // Where the coloured sample lies, and where the other one (black) lies.
        QRect coloured, other;
        if (preview == QLatin1String("decision")) {
            // The choice texts start at x 20 + 32 + 10 = 62, and three steps of 32 from y 100 give
            // the height of 96. A decision preview has no second sample to compare with, so other
            // stays invalid and its check is skipped.
            coloured = QRect(62, 100, 500, 96);
        } else if (text == QLatin1String("name")) {
            coloured = QRect(20, 20, 200, 40);
            other = QRect(400, 120, 400, 80);
        } else {
            // This test leaves the text box where the fixture puts it, at 400, 120, well apart
            // from the name sample at 20, 20.
            coloured = QRect(400, 120, 400, 80);
            other = QRect(20, 20, 200, 40);
        }
        int redPixels = 0;
        for (int y = coloured.top(); y <= coloured.bottom(); ++y)
            for (int x = coloured.left(); x <= coloured.right(); ++x) {
                // Counts only pure red, that is fully covered pixels; smoothed glyph edges blend
                // with the panel colour and do not match.
                redPixels += panel.pixel(x, y) == red;
                // Red text passes dark() itself with its grey of 87, so a dark pixel is accepted
                // when its red channel is above 100. Black text would have a red value near 0 and
                // fail.
                QVERIFY(!dark(panel.pixel(x, y)) || qRed(panel.pixel(x, y)) > 100);  // nothing black
            }
        QVERIFY2(redPixels > 20, qPrintable(QString::number(redPixels)));
        if (other.isValid())
            QVERIFY(darkBox(panel, other).isValid());  // the other sample stays black
    }

    void trueTypeSampleWithoutFontObject()
    {
        // The descriptor in the field stands in for the absent font object.
        ReadyDesigner a;
        a.form->Edit12->setText(QStringLiteral("DejaVu Serif#20b"));
        a.form->Button20->click();
        ReadyDesigner b;
        b.form->Edit12->setText(QStringLiteral("DejaVu Serif#20b"));
        // Designer b gets the font object that a lacks, built from the same descriptor, so equal
        // pictures show that the field alone gives the same result.
        b.form->PlayerTextFont = render::fontFromDescriptor(QStringLiteral("DejaVu Serif#20b"), QFont());
        b.form->Button20->click();
        QCOMPARE(a.form->BgImage->picture(), b.form->BgImage->picture());
        const QRect text = darkBox(a.form->BgImage->picture(), QRect(0, 0, 800, 200));
        QVERIFY(text.isValid());
        // Dividing by 4 allows the first glyph to start anywhere from 400 to 403, which leaves
        // room for its side bearing.
        QCOMPARE(text.left() / 4, 400 / 4);
        QVERIFY(text.height() > 3 * 20);  // three lines of a 20-point font

        // A field of no TrueType form: the window's font draws the sample.
        ReadyDesigner c;
        // The field is neither empty nor a usable descriptor. Only an empty field is refused as
        // undefined, so this preview opens without a message.
        c.form->Edit12->setText(QStringLiteral("no descriptor"));
        c.form->Button20->click();
        QVERIFY(c.prompts.records.isEmpty());
        QVERIFY(darkBox(c.form->BgImage->picture(), QRect(0, 0, 800, 200)).isValid());
    }

    void dialogPreviewChecks_data()
    {
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<QString>("message");
        QTest::newRow("background") << "bg" << "Background image file does not exist!";
        QTest::newRow("background named C:\\") << "bgdefault" << "Background image file does not exist!";
        QTest::newRow("char font") << "charfont" << "Character name font not defined!";
        QTest::newRow("avatar") << "avatar" << "Avatar image file does not exist!";
        QTest::newRow("next") << "next" << "Next image file does not exist!";
        QTest::newRow("player font") << "playerfont" << "Player font is not defined!";
        // Both files are broken here, but the background is checked before the next picture, and
        // the checks stop at the first failure with a single message.
        QTest::newRow("first failing check wins") << "next+bg" << "Background image file does not exist!";
    }
    void dialogPreviewChecks()
    {
        QFETCH(QString, breaks);
        QFETCH(QString, message);
        ReadyDesigner d;
        vistrel::TForm1& f = *d.form;
        // The match is by substring, so bg, bgdefault and next+bg all end up here, and next+bg
        // also takes the branch for the next picture.
        if (breaks.contains(QLatin1String("bg")))
            f.Edit5->setText(breaks == QLatin1String("bgdefault") ? QStringLiteral("C:\\") : d.path(QStringLiteral("nope.bmp")));
        if (breaks == QLatin1String("charfont")) {
            // The name font and the avatar are checked only while their box is ticked, so those
            // cases tick it before breaking the field.
            f.CheckBox5->setChecked(true);
            f.Edit14->clear();
        }
        if (breaks == QLatin1String("avatar")) {
            f.CheckBox1->setChecked(true);
            f.Edit3->setText(d.path(QStringLiteral("noavatar.bmp")));
        }
        if (breaks.contains(QLatin1String("next")))
            f.Edit6->setText(d.dir.path());  // a folder is no file
        if (breaks == QLatin1String("playerfont"))
            f.Edit12->clear();
        f.Button20->click();
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Message), QStringList{message});
        QCOMPARE(d.prompts.records.size(), 1);
        QVERIFY(f.Form2->isHidden());
        // A failed check comes before any picture box is made, so both pointers are still null and
        // the window has not been shown.
        QVERIFY(!f.BgImage && !f.NextImage);
    }

    // The counterpart of the avatar and char font cases above: the same fields are broken, but
    // with their boxes left unticked the preview must open without a message.
    void dialogPreviewPassesWhenUnticked()
    {
        ReadyDesigner d;
        d.form->Edit3->setText(d.path(QStringLiteral("noavatar.bmp")));
        d.form->Edit14->clear();
        d.form->Button20->click();
        QVERIFY(d.prompts.records.isEmpty());
        QVERIFY(d.form->Form2->isVisible());
    }

    void decisionPreviewChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("background") << "Edit5" << "Background image file does not exist!";
        QTest::newRow("choice") << "Edit9" << "Choice image file does not exist!";
        QTest::newRow("player font") << "Edit12" << "Player font is not defined!";
    }
    void decisionPreviewChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        ReadyDesigner d;
        d.form->Edit6->setText(QStringLiteral("C:\\"));  // the next picture is not checked here
        // The row's text is the widget's object name. findChild returns null for a name that does
        // not exist, so a new row must name a real line edit.
        d.form->findChild<QLineEdit*>(field)->clear();
        d.form->Button21->click();
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Message), QStringList{message});
        QVERIFY(d.form->Form2->isHidden());
        QVERIFY(!d.form->ChoiceImage1);
    }

    void unreadablePicturesGiveErrorNamingTheFile_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("decision");
        QTest::newRow("background") << "Edit5" << false;
        QTest::newRow("next") << "Edit6" << false;
        QTest::newRow("glyph sheet") << "Edit12" << false;
        QTest::newRow("avatar") << "Edit3" << false;
        QTest::newRow("choice") << "Edit9" << true;
    }
    // These files exist, so they pass the existence checks and fail only when read. That gives an
    // Error record naming the file instead of the fixed Message texts of the checks.
    void unreadablePicturesGiveErrorNamingTheFile()
    {
        QFETCH(QString, field);
        QFETCH(bool, decision);
        ReadyDesigner d;
        // The avatar is read only when shown, so it is switched on for every row. It first gets a
        // readable file, which keeps it from causing the error in the rows that break another
        // field.
        d.form->CheckBox1->setChecked(true);
        d.form->Edit3->setText(writeBmp(d.path(QStringLiteral("avatar.bmp")), solid(4, 4, qRgb(1, 2, 3))));
        const QString broken = d.path(QStringLiteral("broken.bmp"));
        // The text begins with BM, the signature of a bitmap file, but no valid header follows.
        writeFile(broken, "BM this is no bitmap");
        d.form->findChild<QLineEdit*>(field)->setText(broken);
        (decision ? d.form->Button21 : d.form->Button20)->click();
        const QStringList errors = d.prompts.texts(ui::PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        // The message shows the path with the platform's separators, so the expected path is
        // converted before the search.
        QVERIFY2(errors.first().contains(QDir::toNativeSeparators(broken)), qPrintable(errors.first()));
        QVERIFY(d.form->Form2->isHidden());
    }

    void pcxPanelAndButtons()
    {
        ReadyDesigner d;
        d.form->Edit5->setText(QStringLiteral(KIT_TEST_DATA_DIR "/pcx/magick24.pcx"));
        d.form->Edit9->setText(QStringLiteral(KIT_TEST_DATA_DIR "/pcx/planar4.pcx"));
        d.form->Button21->click();
        QVERIFY2(d.prompts.records.isEmpty(), qPrintable(d.prompts.allTexts().join('|')));
        // Both PCX files are 13 by 7 pixels, and the boxes take their size from the picture read.
        QCOMPARE(d.form->BgImage->size(), QSize(13, 7));
        QCOMPARE(d.form->ChoiceImage1->size(), QSize(13, 7));
    }

    void secondStartReplacesThePanel()
    {
        ReadyDesigner d;
        d.form->Button21->click();
        // Scene, panel and three choices make five.
        QCOMPARE(visibleImages(d.form->Form2), 5);
        d.form->Button20->click();
        d.form->Button20->click();
        // Scene, panel and next button; the choices of the decision preview stay hidden.
        QCOMPARE(visibleImages(d.form->Form2), 3);
        // Counts hidden boxes too: scene, panel, next button and three choices. A box left behind
        // by one of the three starts would raise the number above six.
        QCOMPARE(d.form->Form2->findChildren<PictureBox*>().size(), 6);
        QVERIFY(d.form->ChoiceImage1 && d.form->ChoiceImage1->isHidden());
        d.form->Button21->click();
        // Hiding works in both directions: going back to the decision preview puts the next button
        // away.
        QVERIFY(d.form->NextImage->isHidden());
    }

    void loadBackgroundImage()
    {
        ReadyDesigner d;
        vistrel::TForm2* preview = d.form->Form2;
        // Cancelled: nothing changes.
        d.form->Button19->click();
        QCOMPARE(preview->Image1->size(), QSize(800, 600));

        // Unreadable: an error naming the file, the scene stays.
        const QString broken = d.path(QStringLiteral("scene.bmp"));
        writeFile(broken, "no picture");
        // Each queued answer serves one file dialog; the click above had none queued, which counts
        // as cancelling.
        d.prompts.fileAnswers.push_back(broken);
        d.form->Button19->click();
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Error).size(), 1);
        QVERIFY(d.prompts.texts(ui::PromptRecord::Error).first().contains(QStringLiteral("scene.bmp")));
        QCOMPARE(preview->Image1->size(), QSize(800, 600));

        // A JPEG scene: the window takes its size and is centred when next shown.
        QImage scene(300, 200, QImage::Format_RGB32);
        scene.fill(qRgb(10, 120, 30));
        QVERIFY(scene.save(d.path(QStringLiteral("small.jpg")), "JPG"));
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("small.jpg")));
        d.form->Button19->click();
        // The dialog's record is the last one and carries the filter in extra. The filter names
        // only bitmaps, yet the JPEG given as the answer is loaded.
        QCOMPARE(d.prompts.records[d.prompts.records.size() - 1].extra.value(0), QStringLiteral("*.bmp (*.bmp)"));
        // Loading a scene resizes the window but does not open it; only a preview button does.
        QVERIFY(preview->isHidden());
        QCOMPARE(preview->Image1->size(), QSize(300, 200));
        QCOMPARE(preview->size(), QSize(300, 200));

        // Moves the text box up so that it starts inside the panel, which is only 50 pixels high
        // here.
        d.form->SpinEdit14->setValue(10);
        d.form->Edit5->setText(writeBmp(d.path(QStringLiteral("small.bmp")), solid(300, 50, kPanel)));
        d.form->Button20->click();
        // The frame's position is dependable only once the window is on the screen, so the test
        // waits before measuring the centring.
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // The bottom placement follows the new scene height: 200 - 50 = 150.
        QCOMPARE(d.form->BgImage->pos(), QPoint(0, 150));
        const QRect area = preview->screen()->availableGeometry();
        // Centring halves whole pixel sizes, so a total deviation of 2 pixels over both axes is
        // accepted.
        QVERIFY2((preview->frameGeometry().center() - area.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(preview->frameGeometry().center().x()).arg(preview->frameGeometry().center().y())));
    }

    // Closing must only hide the window, not destroy it: the panel box survives, and the next
    // start shows the same window again.
    void closingThePreviewHidesIt()
    {
        ReadyDesigner d;
        d.form->Button20->click();
        QVERIFY(d.form->Form2->isVisible());
        d.form->Form2->close();
        QVERIFY(d.form->Form2->isHidden());
        QVERIFY(d.form->BgImage);
        d.form->Button20->click();
        QVERIFY(d.form->Form2->isVisible());
    }
};

// Generates a main() that runs the private slots, calling a test once per row where a matching
// _data slot exists. The moc file has to be included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
