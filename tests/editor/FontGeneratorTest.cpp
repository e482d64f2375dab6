// SPDX-License-Identifier: GPL-3.0-or-later
// The font generator window: controls and their initial values, the render triggers, the
// font and colour dialogs, Preview, Save, missing files and accessibility.
#include "FontTestSupport.h"

#include "editor/GlyphSheet.h"
#include "editor/PFont.h"
#include "ui/ScriptedPrompts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace convoria;
using namespace fonttest;
using ui::PromptRecord;

namespace {

// Converts the label's pixmap to a fixed format, because QImage's equality also looks at the
// format. The images compared with it are therefore either converted to RGB32 too or come straight
// from the renderer.
QImage shownPreview(const TForm5& form)
{
    return form.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// A spin box keeps its text field as a child widget. The tests reach it here to click into the
// field or to set text that setValue could not express, such as an empty string.
QLineEdit* editOf(QSpinBox* spin) { return spin->findChild<QLineEdit*>(); }

// Cell width and height out of the font definition line.
QSize cellOf(const QString& line)
{
    // Expects text after the first '>' that ends in one closing character, which chopped(1) drops;
    // that call needs at least one character there. From ", 12, 20" the split skips the empty
    // piece before the first comma and leaves " 12" and " 20", which gives QSize(12, 20).
    const QStringList parts = line.section(QLatin1Char('>'), 1).chopped(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Returns an invalid QSize (-1, -1) when there are not exactly two numbers, so a caller can
    // tell a malformed line by isValid().
    if (parts.size() != 2)
        return {};
    return QSize(parts[0].trimmed().toInt(), parts[1].trimmed().toInt());
}

QString accessibleName(QWidget* w)
{
    // Reads the name the way assistive technology gets it, so a name derived from a buddy label
    // counts as well as one set directly. A widget without an interface gives an empty string, and
    // the comparison fails instead of crashing.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// Tests of TForm5 against real files. Every test that opens the window creates the ProgramFolder
// first, then the ScriptedPrompts, then the form. That order matters: the form already renders,
// reads its measuring file and may report an error while it is constructed, so the folder and the
// prompts must be in place by then. Each test has its own set, so none depends on files or answers
// left by another.
class FontGeneratorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all test functions, not just this one. The font tests
        // choose this family by name and compare it with the label, so a substituted font would
        // make them fail for no good reason.
        if (dejaVuFamily().isEmpty())
            QSKIP("DejaVu Sans (fonts-dejavu-core) is not installed");
    }

    void controlsAndInitialValues()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Font generator"));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

        // Controls are looked up by object name, so renaming one in the form breaks this table as
        // well as the members used elsewhere.
        const struct { const char* name; const char* text; } labels[] = {
            {"Label5", "MS Sans Serif"}, {"Label6", "8"}, {"Label7", "NO"}, {"Label8", "NO"},
            {"Label9", "Outline only works with true type fonts!"}};
        for (const auto& l : labels) {
            auto* label = form.findChild<QLabel*>(QLatin1String(l.name));
            // Stops the test before a null pointer is used, and prints the name of the control
            // that was not found.
            QVERIFY2(label, l.name);
            QCOMPARE(label->text(), QLatin1String(l.text));
            QVERIFY(label->font().bold());
        }
        const struct { const char* name; const char* text; } buttons[] = {
            {"Button1", "Change"}, {"Button6", "Preview"}, {"Button4", "Save"}, {"Button5", "Close"},
            {"CheckBox3", "Only true type fonts"}, {"CheckBox1", "Shadow"}, {"CheckBox2", "Outline"}};
        for (const auto& b : buttons) {
            // QAbstractButton is the common base of push buttons and check boxes, so one table
            // serves both.
            auto* button = form.findChild<QAbstractButton*>(QLatin1String(b.name));
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QLatin1String(b.text));
        }
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"})
            QVERIFY(!form.findChild<QCheckBox*>(QLatin1String(name))->isChecked());
        const struct { const char* name; int low, high, value; } spins[] = {
            {"SpinEdit1", 1, 50, 1}, {"SpinEdit2", 1, 50, 1}, {"SpinEdit3", 0, 100, 2}, {"SpinEdit4", 0, 100, 2}};
        for (const auto& s : spins) {
            auto* spin = form.findChild<QSpinBox*>(QLatin1String(s.name));
            QVERIFY2(spin, s.name);
            QCOMPARE(spin->minimum(), s.low);
            QCOMPARE(spin->maximum(), s.high);
            QCOMPARE(spin->value(), s.value);
        }
        const struct { const char* name; QColor colour; } panels[] = {
            {"Panel1", Qt::white}, {"Panel2", Qt::black}, {"Panel3", Qt::black}, {"Panel4", Qt::red}};
        for (const auto& p : panels) {
            auto* panel = form.findChild<ColourPanel*>(QLatin1String(p.name));
            QVERIFY2(panel, p.name);
            QCOMPARE(panel->colour(), p.colour);
            QCOMPARE(panel->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(form.findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), QStringLiteral(" Font "));
        QCOMPARE(form.findChild<QGroupBox*>(QStringLiteral("GroupBox2"))->title(), QStringLiteral(" Properties "));
        QCOMPARE(form.findChild<QGroupBox*>(QStringLiteral("GroupBox3"))->title(), QStringLiteral(" Preview "));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("AaBbCcWWW123!:?"));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), QStringLiteral("My_Font"));
        QVERIFY(form.findChild<QLabel*>(QStringLiteral("Image1")));
        QCOMPARE(form.Image1->size(), QSize(449, 73));
        QCOMPARE(form.MyFont.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.MyFont.pointSize(), 8);

        // FormCreate: the preview and the definition line already hold a rendering.
        QVERIFY(prompts.records.isEmpty());
        // The expected line is built from the form's current settings through the same glyph
        // functions, so the check holds whatever cell size the installed fonts give.
        const GlyphSettings s = form.settings();
        QCOMPARE(form.Edit4->text(), glyphs::fontDefinitionLine(QStringLiteral("My_Font"), glyphs::maxwidth(s),
                                                                glyphs::maxheight(s)));
        QVERIFY(QFileInfo::exists(folder.path(QStringLiteral("prev.bmp"))));
        // Creation renders the preview only. The full sheet, temp.bmp, is written by Preview and
        // Save.
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("Fonts/temp.bmp"))));
        QCOMPARE(shownPreview(form), glyphs::renderPreview(s, form.Edit2->text()).image);
        QCOMPARE(QImage(folder.path(QStringLiteral("prev.bmp"))).convertToFormat(QImage::Format_RGB32),
                 shownPreview(form));
        // After a successful start the save dialog is to open in the Fonts folder. The value stays
        // empty when the first rendering fails, as missingMeasuringFile() checks, and becomes the
        // chosen file after a save.
        QCOMPARE(form.saveInitialDir(), ui::programPath(QStringLiteral("Fonts")));
    }

    void accessibilityAndTabOrder()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        // Two size fields share the name "Size:" and two panels share "Color", as their visible
        // labels do. The name alone does not tell the panels apart, so their descriptions are
        // checked as well.
        const struct { QWidget* w; const char* name; } named[] = {
            {form.SpinEdit3, "Character space x:"}, {form.SpinEdit4, "Character space y:"},
            {form.SpinEdit1, "Size:"}, {form.SpinEdit2, "Size:"},
            {form.Edit2, "Preview text:"}, {form.Edit3, "Font name:"}, {form.Edit4, "WDL Code:"},
            {form.Panel1, "Foreground"}, {form.Panel2, "Background"}, {form.Panel3, "Color"}, {form.Panel4, "Color"}};
        for (const auto& n : named)
            QCOMPARE(accessibleName(n.w), QLatin1String(n.name));
        QCOMPARE(form.Panel3->accessibleDescription(), QStringLiteral("Shadow colour"));
        QCOMPARE(form.Panel4->accessibleDescription(), QStringLiteral("Outline colour"));

        QWidget* expected[] = {form.Edit2, form.Button6, form.Edit4, form.Button4, form.Button5, form.Edit3};
        // Compares neighbours, so six controls give five steps, beginning with Edit2 to Button6.
        for (std::size_t i = 1; i < std::size(expected); ++i) {
            QWidget* next = expected[i - 1]->nextInFocusChain();
            // The focus chain also holds widgets that take no focus, such as labels. They are
            // passed over, because the Tab key does not stop at them.
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next, expected[i]);
        }
    }

    // Each row gives the four style flags of the chosen font and the two label texts expected for
    // them.
    void fontLabels_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::addColumn<QString>("boldLabel");
        QTest::addColumn<QString>("italicLabel");
        QTest::newRow("regular") << false << false << false << false << "NO" << "NO";
        QTest::newRow("bold") << true << false << false << false << "YES" << "NO";
        QTest::newRow("italic") << false << true << false << false << "NO" << "YES";
        QTest::newRow("bold italic") << true << true << false << false << "YES" << "YES";
        // Underline or strike-out turns both labels to "NO", even for a bold or italic font: bold
        // alone shows "YES", bold with underline shows "NO". The labels report the plain style
        // combinations, not the separate flags.
        QTest::newRow("bold underline") << true << false << true << false << "NO" << "NO";
        QTest::newRow("italic strike-out") << false << true << false << true << "NO" << "NO";
        QTest::newRow("bold italic underline") << true << true << true << false << "NO" << "NO";
    }
    void fontLabels()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(bool, strikeOut);
        QFETCH(QString, boldLabel);
        QFETCH(QString, italicLabel);
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        QFont chosen(dejaVuFamily(), 14);
        chosen.setBold(bold);
        chosen.setItalic(italic);
        chosen.setUnderline(underline);
        chosen.setStrikeOut(strikeOut);
        // The answer has to be queued before Button1Click(), since the scripted dialog answers at
        // once and an empty queue means Cancel.
        prompts.fontAnswers.push_back(chosen);
        const QImage before = shownPreview(form);
        form.Button1Click();
        QCOMPARE(form.Label5->text(), dejaVuFamily());
        QCOMPARE(form.Label6->text(), QStringLiteral("14"));
        QCOMPARE(form.Label7->text(), boldLabel);
        QCOMPARE(form.Label8->text(), italicLabel);
        // The whole font is kept, underline and strike-out included, even in the rows where the
        // labels say "NO".
        QCOMPARE(form.MyFont, chosen);
        QVERIFY(shownPreview(form) != before);
        // A single record shows that the font dialog was the only prompt, so the new rendering
        // raised no error box.
        QCOMPARE(prompts.records.size(), 1);
        QCOMPARE(prompts.records[0].kind, PromptRecord::Font);
    }

    void cancelledFontDialogChangesNothing()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        const QFont font = form.MyFont;
        // Kept for the last check of this test: the file must have had contents before its
        // removal, or its absence afterwards would prove nothing.
        const QByteArray preview = readBytes(folder.path(QStringLiteral("prev.bmp")));
        // The deleted file serves as a marker. Any rendering of the preview would write it again,
        // which comparing pictures could not show, as an unchanged font renders the same picture.
        QFile::remove(folder.path(QStringLiteral("prev.bmp")));
        form.Button1Click();  // no answer queued: cancelled
        QCOMPARE(form.MyFont, font);
        QCOMPARE(form.Label5->text(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.Label7->text(), QStringLiteral("NO"));
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("prev.bmp"))));  // not rendered
        QVERIFY(!preview.isEmpty());
    }

    // Ticking "Only true type fonts" keeps the font; the next dialog lists scalable fonts only.
    void trueTypeOnly()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        const QFont font = form.MyFont;
        QTest::mouseClick(form.CheckBox3, Qt::LeftButton);
        QVERIFY(form.CheckBox3->isChecked());
        QCOMPARE(form.MyFont, font);
        // No answer is queued, so both dialogs of this test are cancelled. The prompt is recorded
        // all the same, and its extra field tells which fonts were offered.
        form.Button1Click();
        QTest::mouseClick(form.CheckBox3, Qt::LeftButton);
        form.Button1Click();
        QCOMPARE(prompts.records.size(), 2);
        QCOMPARE(prompts.records[0].extra, QStringList{QStringLiteral("scalable")});
        QCOMPARE(prompts.records[1].extra, QStringList{QStringLiteral("all")});
    }

    // Blue background renders at once; the next colour dialog, from any panel, starts at blue.
    void colourPanels()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        prompts.colorAnswers.push_back(QColor(Qt::blue));
        QTest::mouseClick(form.Panel2, Qt::LeftButton);
        QCOMPARE(form.Panel2->colour(), QColor(Qt::blue));
        // The corner pixel belongs to the background, so it shows the new colour whatever the
        // glyphs look like. The file is checked as well as the label, because one rendering has to
        // update both.
        QCOMPARE(shownPreview(form).pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(QImage(folder.path(QStringLiteral("prev.bmp"))).pixel(0, 0), qRgb(0, 0, 255));

        prompts.colorAnswers.push_back(std::nullopt);  // cancelled: nothing changes
        QTest::mouseClick(form.Panel4, Qt::LeftButton);
        QCOMPARE(form.Panel4->colour(), QColor(Qt::red));
        prompts.colorAnswers.push_back(QColor(Qt::green));
        // Another panel than the one that set blue, to show that the starting colour is shared by
        // the panels rather than kept for each.
        form.Panel1Click();
        QCOMPARE(form.Panel1->colour(), QColor(Qt::green));
        QCOMPARE(form.lastColour(), QColor(Qt::green));
        // The recorded texts are the colours the three dialogs started with. The first is black;
        // the second is blue from Panel2; the third is blue again, because the cancelled dialog on
        // Panel4 left the shared colour alone. Green from the last answer appears in lastColour()
        // only.
        QCOMPARE(prompts.texts(PromptRecord::Color),
                 (QStringList{QStringLiteral("#000000"), QStringLiteral("#0000ff"), QStringLiteral("#0000ff")}));
    }

    // The size fields render when clicked into, not when their value changes.
    void sizeFieldsRenderOnClick()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Shadow and background both start black, so without this the shadow size could change and
        // the preview would still look the same.
        form.Panel3->setColour(Qt::blue);                     // a shadow that shows
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);  // shadow on: renders
        QVERIFY(form.CheckBox1->isChecked());
        const QImage withSizeOne = shownPreview(form);
        // Goes from 1 to 3 by steps, as the arrows do, without a click into the text field. The
        // preview must stay as it was.
        form.SpinEdit1->stepBy(2);
        QCOMPARE(form.SpinEdit1->value(), 3);
        QCOMPARE(shownPreview(form), withSizeOne);

        // Save and Preview use the new size all the same.
        form.Button6Click();
        // settings() reads the controls at the time of the call, so it already holds size 3 while
        // the preview on screen still shows size 1.
        GlyphSettings expected = form.settings();
        QCOMPARE(expected.shadowSize, 3);
        QCOMPARE(QImage(folder.path(QStringLiteral("Fonts/temp.bmp"))).convertToFormat(QImage::Format_RGB32),
                 glyphs::renderSheet(expected).image);

        // The click goes to the inner text field, because a click on the spin box itself would not
        // arrive there. Now the preview catches up with the size set before.
        QTest::mouseClick(editOf(form.SpinEdit1), Qt::LeftButton);
        QCOMPARE(shownPreview(form), glyphs::renderPreview(expected, form.Edit2->text()).image);
        QVERIFY(shownPreview(form) != withSizeOne);

        // Outline size likewise.
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
        const QImage outlined = shownPreview(form);
        // The outline goes from 1 to 6, a change large enough to show in the preview once it is
        // rendered.
        form.SpinEdit2->setValue(6);
        QCOMPARE(shownPreview(form), outlined);
        QTest::mouseClick(editOf(form.SpinEdit2), Qt::LeftButton);
        QVERIFY(shownPreview(form) != outlined);
    }

    // The character space fields render at every change; text that is no number counts as 0.
    void characterSpaceFields()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        // The cell at the initial spaces of 2 and 2 is the base for all sums below, so the test
        // needs no fixed font measurements.
        const QSize cell = cellOf(form.Edit4->text());
        QVERIFY(cell.isValid());
        form.SpinEdit3->setValue(10);
        // Space x goes from 2 to 10, so the cell grows by 8 in width and keeps its height.
        QCOMPARE(cellOf(form.Edit4->text()), cell + QSize(8, 0));
        form.SpinEdit4->setValue(0);
        // Space y goes from 2 to 0, which takes 2 off the height; the 8 gained in width remain.
        QCOMPARE(cellOf(form.Edit4->text()), cell + QSize(8, -2));
        // An empty field counts as 0, although the spin box may still hold its former value of 10.
        // The width is then 2 below the base, not 8 above it.
        editOf(form.SpinEdit3)->setText(QString());
        QCOMPARE(cellOf(form.Edit4->text()), cell + QSize(-2, -2));
        QCOMPARE(form.settings().spaceX, 0);
        editOf(form.SpinEdit4)->setText(QStringLiteral("1"));  // typed digits count at once
        // Space y is now 1, one less than the initial 2, so the height is 1 below the base.
        QCOMPARE(cellOf(form.Edit4->text()), cell + QSize(-2, -1));
    }

    // Typing renders each new character; only a sheet rendering writes temp.bmp.
    void previewTextTyping()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        form.Edit2->clear();
        // An empty preview text is valid input: it renders an empty preview and raises no error.
        QCOMPARE(shownPreview(form), glyphs::renderPreview(form.settings(), QString()).image);
        // Sends one key event per character, so the form renders for "H" and again for "Hi". The
        // comparison sees the last of the two.
        QTest::keyClicks(form.Edit2, QStringLiteral("Hi"));
        QCOMPARE(shownPreview(form), glyphs::renderPreview(form.settings(), QStringLiteral("Hi")).image);
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("Fonts/temp.bmp"))));
        QVERIFY(prompts.records.isEmpty());
    }

    void previewOpensSheet()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.Edit3->setText(QStringLiteral("Title"));
        form.Button6Click();
        const QString sheet = QDir::toNativeSeparators(folder.path(QStringLiteral("Fonts/temp.bmp")));
        QCOMPARE(prompts.texts(PromptRecord::OpenWithSystem), QStringList{sheet});
        const QSize cell = cellOf(form.Edit4->text());
        // The name typed in Edit3 replaces only the first word of the line; the bitmap name in the
        // angle brackets does not follow it.
        QVERIFY(form.Edit4->text().startsWith(QStringLiteral("Title <My_Font_Name.bmp>, ")));
        // The sheet is a grid of 32 columns and 4 rows, 128 cells in all. A cell of 12 by 20
        // pixels would give an image of 384 by 80.
        QCOMPARE(QImage(sheet).size(), QSize(32 * cell.width(), 4 * cell.height()));
    }

    void previewWithoutPictureViewer()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A picture viewer takes the sheet: no window of our own.
        form.Button6Click();
        QCOMPARE(prompts.texts(PromptRecord::OpenWithSystem).size(), 1);
        auto* view = form.findChild<QDialog*>(QStringLiteral("SheetView"));
        // The window may be missing or merely hidden; both are accepted, as long as the user does
        // not see it.
        QVERIFY(!view || !view->isVisible());
        // None is registered: the sheet shows in the font generator's own window.
        prompts.systemOpenResult = false;
        form.CheckBox1->setChecked(true);  // a shadow: another sheet than the first
        form.Button6Click();
        const QString sheet = QDir::toNativeSeparators(folder.path(QStringLiteral("Fonts/temp.bmp")));
        // The system is asked first each time, so the second click leaves a second record before
        // the form falls back to its own window.
        QCOMPARE(prompts.texts(PromptRecord::OpenWithSystem), (QStringList{sheet, sheet}));
        view = form.findChild<QDialog*>(QStringLiteral("SheetView"));
        QVERIFY(view);
        // Waits with a running event loop, since the window may appear a little after the click
        // handler returns.
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->parentWidget(), &form);
        auto* picture = view->findChild<QLabel*>(QStringLiteral("SheetPicture"));
        QVERIFY(picture);
        QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 QImage(sheet).convertToFormat(QImage::Format_RGB32));
        QVERIFY(prompts.texts(PromptRecord::Error).isEmpty());
        // Preview again: the same window shows the new sheet.
        form.CheckBox1->setChecked(false);
        form.Button6Click();
        // The dialog is reused rather than created again. The picture pointer taken earlier
        // therefore stays valid and can be compared with the new sheet below.
        QCOMPARE(form.findChildren<QDialog*>(QStringLiteral("SheetView")).size(), 1);
        QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 QImage(sheet).convertToFormat(QImage::Format_RGB32));
    }

    void save_data()
    {
        QTest::addColumn<QString>("answer");   // relative to the program folder
        QTest::addColumn<QString>("written");  // relative; empty: nothing
        QTest::newRow("no extension gets .bmp") << "Fonts/title" << "Fonts/title.bmp";
        // The extension does not choose the format: sheet.png receives the same bytes as temp.bmp.
        QTest::newRow("other extension kept") << "Fonts/sheet.png" << "Fonts/sheet.png";
        // A trailing dot counts as an extension, if an empty one, so nothing is added.
        QTest::newRow("trailing dot kept") << "Fonts/odd." << "Fonts/odd.";
        // Only the last part of the path decides. The dot in "my.folder" does not count, so
        // "title" still gets ".bmp".
        QTest::newRow("dot in a folder name only") << "my.folder/title" << "my.folder/title.bmp";
    }
    void save()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        ProgramFolder folder;
        // The folder has to exist beforehand, because saving into a missing folder is an error, as
        // saveIntoMissingFolderReports() shows.
        QDir().mkpath(folder.path(QStringLiteral("my.folder")));
        ui::ScriptedPrompts prompts;
        TForm5 form;
        prompts.fileAnswers.push_back(folder.path(answer));
        form.Button4Click();
        QVERIFY(prompts.texts(PromptRecord::Error).isEmpty());
        // Save renders the sheet to temp.bmp and copies that file, so the two must match byte for
        // byte.
        const QByteArray sheet = readBytes(folder.path(QStringLiteral("Fonts/temp.bmp")));
        QVERIFY(!sheet.isEmpty());
        QCOMPARE(readBytes(folder.path(written)), sheet);
        // The dialog opened in the Fonts folder and keeps the name with its extension.
        QCOMPARE(prompts.records[0].extra,
                 (QStringList{QStringLiteral("*.bmp (*.bmp)"), ui::programPath(QStringLiteral("Fonts"))}));
        // No answer is left, so this second dialog is cancelled. It is opened just to record the
        // path it starts with.
        form.Button4Click();
        QCOMPARE(prompts.records.last().extra.value(1), folder.path(written));
    }

    // Saving onto an existing name leaves that file as it was and shows nothing; Cancel does nothing.
    void saveNeverOverwrites()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        folder.write(QStringLiteral("Fonts/title.bmp"), "keep me");
        // The answer has no extension, so the clash with title.bmp exists only once ".bmp" is
        // added. The test for an existing file must look at the completed name.
        prompts.fileAnswers.push_back(folder.path(QStringLiteral("Fonts/title")));
        form.Button4Click();
        QCOMPARE(readBytes(folder.path(QStringLiteral("Fonts/title.bmp"))), QByteArray("keep me"));
        QVERIFY(QFileInfo::exists(folder.path(QStringLiteral("Fonts/temp.bmp"))));  // rendered all the same
        // The one record is the save dialog itself, so no error box followed.
        QCOMPARE(prompts.records.size(), 1);

        // Removed so that the next check can tell whether the cancelled save rendered a sheet.
        // Rendering comes only after a name has been chosen.
        QFile::remove(folder.path(QStringLiteral("Fonts/temp.bmp")));
        form.Button4Click();  // cancelled
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("Fonts/temp.bmp"))));
        QCOMPARE(prompts.records.size(), 2);
    }

    // A copy that fails for another reason is reported rather than passed over.
    void saveIntoMissingFolderReports()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        const QString target = folder.path(QStringLiteral("gone/title.bmp"));
        prompts.fileAnswers.push_back(target);
        form.Button4Click();
        const QStringList errors = prompts.texts(PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        // Only the start of the message and its full stop are compared, since the reason in
        // between comes from the system and its wording may differ.
        QVERIFY2(errors[0].startsWith(QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(target))),
                 qPrintable(errors[0]));
        QVERIFY(errors[0].endsWith(QLatin1Char('.')));
        QVERIFY(!QFileInfo::exists(target));
    }

    // No measuring file: the error box at creation, the window goes on without a rendering.
    void missingMeasuringFile_data()
    {
        QTest::addColumn<bool>("fontsFolder");
        QTest::newRow("measuring file missing") << true;
        QTest::newRow("Fonts folder missing") << false;
    }
    void missingMeasuringFile()
    {
        QFETCH(bool, fontsFolder);
        ProgramFolder folder(fontsFolder);
        // In the second row the whole Fonts folder is absent already. Both rows expect the same
        // message.
        folder.remove(QStringLiteral("Fonts/dummy_font.txt"));
        ui::ScriptedPrompts prompts;
        TForm5 form;
        const QString path = QDir::toNativeSeparators(folder.path(QStringLiteral("Fonts/dummy_font.txt")));
        QCOMPARE(prompts.texts(PromptRecord::Error),
                 QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path)});
        // A failed first rendering leaves the line, the picture and the save folder empty rather
        // than half filled.
        QVERIFY(form.Edit4->text().isEmpty());
        QVERIFY(form.Image1->pixmap().isNull());
        QVERIFY(form.saveInitialDir().isEmpty());

        prompts.clear();
        form.Button6Click();
        prompts.fileAnswers.push_back(folder.path(QStringLiteral("out")));
        form.Button4Click();
        // One error from Preview and one from Save: each tries the rendering anew and reports its
        // own failure. Nothing is opened or copied after it.
        QCOMPARE(prompts.texts(PromptRecord::Error).size(), 2);
        QVERIFY(prompts.texts(PromptRecord::OpenWithSystem).isEmpty());
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("out.bmp"))));
    }

    // No row file: the sheet fails (nothing opened, nothing saved), the preview goes on working.
    void missingRowFile()
    {
        ProgramFolder folder;
        folder.remove(QStringLiteral("Fonts/dummy_font3.txt"));
        ui::ScriptedPrompts prompts;
        TForm5 form;
        // Creation needs the measuring file but not the row file, so it stays silent here and
        // fills in the definition line.
        QVERIFY(prompts.records.isEmpty());
        QVERIFY(!form.Edit4->text().isEmpty());
        form.Button6Click();
        QVERIFY(prompts.texts(PromptRecord::OpenWithSystem).isEmpty());
        QCOMPARE(prompts.texts(PromptRecord::Error).size(), 1);
        QVERIFY(prompts.texts(PromptRecord::Error)[0].contains(QStringLiteral("dummy_font3.txt")));
        form.Edit2->setText(QStringLiteral("still"));
        // Still one error, the one from Preview: changing the text renders the preview only, which
        // does not read the missing file.
        QCOMPARE(prompts.texts(PromptRecord::Error).size(), 1);
        QCOMPARE(shownPreview(form), glyphs::renderPreview(form.settings(), QStringLiteral("still")).image);
    }

    // A huge font with large spaces: a clear message, the window goes on.
    void sheetTooLarge()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        QFont huge(dejaVuFamily());
        // The sheet multiplies the cell by 32 across and 4 down. A cell of 3100 by 3600 pixels,
        // for example, would need an image of 99200 by 14400.
        huge.setPixelSize(3000);
        prompts.fontAnswers.push_back(huge);
        form.Button1Click();
        form.SpinEdit3->setValue(100);
        form.SpinEdit4->setValue(100);
        // The preview and the definition line still work at this size; only the sheet is too
        // large.
        QVERIFY(prompts.texts(PromptRecord::Error).isEmpty());
        // Taken after the spaces are set, since each change of them rewrites the line. The failed
        // sheet must then leave it as it is.
        const QString line = form.Edit4->text();
        form.Button6Click();
        const QStringList errors = prompts.texts(PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Not enough memory for an image of ")), qPrintable(errors[0]));
        QCOMPARE(form.Edit4->text(), line);
        QVERIFY(prompts.texts(PromptRecord::OpenWithSystem).isEmpty());
    }

    // Closing and reopening shows the same settings, preview and definition line.
    void settingsSurviveReopening()
    {
        ProgramFolder folder;
        ui::ScriptedPrompts prompts;
        TForm5 form;
        form.show();
        form.Edit2->setText(QStringLiteral("xyz"));
        form.SpinEdit3->setValue(7);
        form.CheckBox2->setChecked(true);
        // setChecked() does not emit clicked(), so the handler is called by hand to render the
        // outline before the preview is captured.
        form.CheckBox2Click();
        const QImage preview = shownPreview(form);
        const QString line = form.Edit4->text();
        // Close must only hide the window. The form lives on the stack here, so a form that
        // deleted itself on closing would break the test.
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        form.show();
        QCOMPARE(form.Edit2->text(), QStringLiteral("xyz"));
        QCOMPARE(form.SpinEdit3->value(), 7);
        QVERIFY(form.CheckBox2->isChecked());
        // Showing the window again must not run the start-up again, or the line and the preview
        // would fall back to the initial values.
        QCOMPARE(form.Edit4->text(), line);
        QCOMPARE(shownPreview(form), preview);
    }
};

// Creates the application object that widgets need and runs the private slots. The moc include
// after it is required because a class with Q_OBJECT is declared in a source file.
QTEST_MAIN(FontGeneratorTest)
#include "FontGeneratorTest.moc"
