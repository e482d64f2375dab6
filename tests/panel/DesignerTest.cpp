// SPDX-License-Identifier: GPL-3.0-or-later
// The panel designer window: its controls and fresh values, saving and loading PanelConfig
// files, the pickers and font buttons, and start-up with an argument or recent.dat.
#include "PanelFixtures.h"

#include "core/PanelConfig.h"
#include "render/PanelRender.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QScopeGuard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using fixtures::Designer;
using vistrel::TForm1;

namespace {

// A configuration in which every entry differs from its fresh value.
core::PanelConfig sample(const QString& folder)
{
    // Paths are built under the caller's folder, so the entries are absolute and hold on whatever
    // system runs the test. The lambda keeps a reference to folder, which is fine because it does
    // not outlive this call.
    const auto p = [&folder](const char* name) { return QDir(folder).filePath(QLatin1String(name)).toStdString(); };
    core::PanelConfig c;
    c.playerImage = p("player.bmp");
    c.entityImage = p("entity.bmp");
    c.avatarEnabled = true;
    c.avatarOverlay = true;
    c.avatarLeft = 5;
    // A negative offset, so the round trip through the file and the spin box also proves that the
    // sign survives.
    c.avatarTop = -6;
    c.characterNameEnabled = true;
    c.nameLeft = 7;
    c.nameTop = 8;
    // The start mode has to be one that ComboBox2 lists. "Scan" is its second entry; an unlisted
    // text would load as "Click" and the comparison after loading would fail.
    c.startOn = "Scan";
    c.bgImage = p("panel.bmp");
    c.panelTransparent = true;
    c.panelOverlay = true;
    // A fresh window saves true here, so false is the value that shows a real change.
    c.placeOnBottom = false;
    c.panelLeft = 15;
    c.panelTop = 16;
    c.nextUp = p("nu.bmp");
    c.nextOver = p("no.bmp");
    c.nextDown = p("nd.bmp");
    c.nextLeft = 20;
    c.nextTop = 21;
    c.choiceUp = p("cu.bmp");
    c.choiceOver = p("co.bmp");
    c.choiceDown = p("cd.bmp");
    c.decisionLeft = 25;
    c.decisionTop = 26;
    c.decisionDistanceX = 27;
    c.decisionDistanceY = 28;
    c.textLeft = 29;
    c.textTop = 30;
    // A font descriptor is the face, "#", the point size, then "b" for bold and "i" for italic.
    // This one means DejaVu Sans, 12 points, bold italic.
    c.playerFont = "DejaVu Sans#12bi";
    c.entityFont = "DejaVu Serif#9i";
    // A bitmap path in a font field instead of a descriptor. Loading it must build no QFont, which
    // loadPutsEveryValueIntoItsControl checks through CharNameFont.
    c.characterTextBoxFont = p("sheet.bmp");
    return c;
}

// Every entry side by side, so a failure says which one differs.
QStringList entries(const core::PanelConfig& c)
{
    const auto s = [](const std::string& v) { return QString::fromStdString(v); };
    const auto n = [](long long v) { return QString::number(v); };
    // Flags go through n and appear as 0 or 1. The position in the list is what a failed QCOMPARE
    // reports, so the order must stay the same for both sides. An entry added to PanelConfig has
    // to be added here and in sample, or a difference in it goes unnoticed.
    return {s(c.playerImage), s(c.entityImage), n(c.avatarEnabled), n(c.avatarOverlay), n(c.avatarLeft),
            n(c.avatarTop), n(c.characterNameEnabled), n(c.nameLeft), n(c.nameTop), s(c.startOn),
            s(c.bgImage), n(c.panelTransparent), n(c.panelOverlay), n(c.placeOnBottom), n(c.panelLeft),
            n(c.panelTop), s(c.nextUp), s(c.nextOver), s(c.nextDown), n(c.nextLeft), n(c.nextTop),
            s(c.choiceUp), s(c.choiceOver), s(c.choiceDown), n(c.decisionLeft), n(c.decisionTop),
            n(c.decisionDistanceX), n(c.decisionDistanceY), n(c.textLeft), n(c.textTop),
            s(c.playerFont), s(c.entityFont), s(c.characterTextBoxFont)};
}

// Finds the caption of a field by its buddy link instead of by position, so moving controls in the
// layout does not disturb the tests.
QString labelOf(QWidget* field)
{
    // The search starts at the top-level window because a field on one tab page has its label
    // somewhere below that window, not among its own children.
    for (QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text();
    // A field without a buddy label gives a null string, which then fails the comparison with the
    // expected caption.
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. The tests share no members: those that need
// a window build their own Designer, so the order in which they run does not matter.
class DesignerTest : public QObject {
    Q_OBJECT
private slots:
    void windowAndFreshValues()
    {
        Designer d;
        TForm1& f = *d.form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Vistrel"));
        // 313 x 654 where the texts fit (textsKeepTheWindowFont); wider where they need it.
        QCOMPARE(f.height(), 654);
        QVERIFY(f.width() >= 313);
        // Equal minimum and maximum sizes are what makes the window impossible to resize.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QCOMPARE(f.PageControl1->tabText(f.PageControl1->currentIndex()), QStringLiteral("Texts"));
        QCOMPARE(f.PageControl1->count(), 3);
        QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("Main"));
        QCOMPARE(f.PageControl1->tabText(1), QStringLiteral("Appearance"));
        QCOMPARE(f.Image2->size(), QSize(f.width(), 105));
        QVERIFY(!f.Image2->pixmap().isNull());
        QVERIFY(f.Form2 && f.Form2->isHidden());
        QCOMPARE(f.Form2->windowTitle(), QStringLiteral("Preview"));

        // Saving the fresh window writes the documented fresh values.
        const QStringList fresh = entries(f.currentConfig());
        // The defaults of the struct serve as the expected values. The three font entries are set
        // by hand, so for them the check does not depend on those defaults.
        core::PanelConfig expected;
        expected.playerFont = expected.entityFont = expected.characterTextBoxFont = "";
        QCOMPARE(fresh, entries(expected));
        // RadioButton1 stands for placeOnBottom being true and RadioButton2 for false; the load
        // test checks both directions.
        QVERIFY(f.RadioButton1->isChecked() && !f.RadioButton2->isChecked());
        QCOMPARE(f.ComboBox2->count(), 2);
        QCOMPARE(f.ComboBox2->itemText(1), QStringLiteral("Scan"));
        // A fixed list keeps other start modes from being typed in; odd ones can still arrive from
        // a file.
        QVERIFY(!f.ComboBox2->isEditable());
    }

    void controlsAreNamedAndLabelled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // Captions such as "Left:" and "Top:" occur several times, so the object name identifies a
        // row and also serves as its tag. The line break in "Background\nimage:" is part of the
        // label's text and must match too.
        const char* rows[][2] = {
            {"Edit3", "Player avatar:"},   {"Edit4", "Entity avatar:"}, {"Edit5", "Background\nimage:"},
            {"Edit6", "Next up:"},         {"Edit7", "Next over:"},     {"Edit8", "Next down:"},
            {"Edit9", "Choice up:"},       {"Edit10", "Choice over:"},  {"Edit11", "Choice down:"},
            {"Edit12", "Player font:"},    {"Edit13", "Entity font:"},  {"Edit14", "Char font:"},
            {"ComboBox2", "Start on:"},    {"SpinEdit6", "Left:"},      {"SpinEdit5", "Top:"},
            {"SpinEdit7", "Left:"},        {"SpinEdit8", "Top:"},       {"SpinEdit2", "Left:"},
            {"SpinEdit1", "Top:"},         {"SpinEdit4", "Left:"},      {"SpinEdit3", "Top:"},
            {"SpinEdit9", "Left:"},        {"SpinEdit10", "Top:"},      {"SpinEdit11", "Left dist:"},
            {"SpinEdit12", "Top dist:"},   {"SpinEdit13", "Left:"},     {"SpinEdit14", "Top:"}};
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void controlsAreNamedAndLabelled()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        Designer d;
        // findChild searches all levels, so the tab a control sits on does not matter. The check
        // below must come before labelOf, which dereferences the pointer.
        auto* field = d.form->findChild<QWidget*>(name);
        QVERIFY2(field, qPrintable(name));
        QCOMPARE(labelOf(field), label);
    }

    void buttonsCarryCaptionsAndNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("accessible");
        // Many buttons show the same "...", so the accessible name puts the field's label in
        // front: "Player avatar:" and "..." become "Player avatar: ...".
        QTest::newRow("Button1") << "Button1" << "..." << "Player avatar: ...";
        QTest::newRow("Button3") << "Button3" << "..." << "Background image: ...";
        QTest::newRow("Button9") << "Button9" << "..." << "Choice down: ...";
        QTest::newRow("Button11") << "Button11" << "tt" << "Player font: TrueType font...";
        QTest::newRow("Button15") << "Button15" << "img" << "Char font: glyph sheet picture...";
        QTest::newRow("Button16") << "Button16" << "Save cfg" << "";
        QTest::newRow("Button17") << "Button17" << "Load cfg" << "";
        QTest::newRow("Button18") << "Button18" << "Exit" << "";
        QTest::newRow("Button19") << "Button19" << "Load background image" << "";
        QTest::newRow("Button20") << "Button20" << "Start dialog preview" << "";
        QTest::newRow("Button21") << "Button21" << "Start decision preview" << "";
    }
    void buttonsCarryCaptionsAndNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, accessible);
        Designer d;
        auto* button = d.form->findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        // Rows without an accessible text compare the caption alone; their captions already say
        // what the button does.
        if (!accessible.isEmpty()) {
            QCOMPARE(button->accessibleName(), accessible);
            QCOMPARE(button->toolTip(), accessible);
        }
    }

    void iniExtensionRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // The rule: ".ini" is appended unless the name already ends in exactly that, in lower
        // case. Another extension is kept and not replaced, so "panel.txt" becomes
        // "panel.txt.ini".
        QTest::newRow("no extension") << "/d/panel" << "/d/panel.ini";
        QTest::newRow("other extension") << "/d/panel.txt" << "/d/panel.txt.ini";
        QTest::newRow("upper case") << "/d/panel.INI" << "/d/panel.INI.ini";
        QTest::newRow("already .ini") << "/d/panel.ini" << "/d/panel.ini";
        // Dots in folder names must not count as an extension, whichever separator the path uses.
        QTest::newRow("dot in the folder only") << "/d/v1.2/panel" << "/d/v1.2/panel.ini";
        QTest::newRow("backslash folder") << "C:\\a.b\\panel" << "C:\\a.b\\panel.ini";
    }
    void iniExtensionRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(TForm1::withIniExtension(chosen), written);
    }

    void saveWritesIniAndRecent()
    {
        Designer d;
        d.form->Edit3->setText(d.path(QStringLiteral("avatar.bmp")));
        // A negative number that is read back from the file below as decisionLeft.
        d.form->SpinEdit9->setValue(-42);
        // The answer must be queued before the click, because the click runs the whole save,
        // dialog included, before it returns.
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("panel.txt")));
        d.form->Button16->click();

        const QString written = d.path(QStringLiteral("panel.txt.ini"));
        QVERIFY(QFileInfo::exists(written));
        // The name as chosen must not appear on disk: the extension is added before anything is
        // written.
        QVERIFY(!QFileInfo::exists(d.path(QStringLiteral("panel.txt"))));
        // recent.dat holds the path actually written, extension included, as a single line ended
        // by CR LF. Start-up relies on that form.
        QCOMPARE(d.recent(), written + QStringLiteral("\r\n"));
        QVERIFY(d.prompts.texts(ui::PromptRecord::Confirm).isEmpty());
        // For file dialogs the record's first extra is the filter and the second the folder the
        // dialog starts in. Comparing as QDir avoids a failure over mere spelling, such as a
        // trailing slash.
        QCOMPARE(d.prompts.records.first().extra.value(0), QStringLiteral("*.ini (*.ini)"));
        QCOMPARE(QDir(d.prompts.records.first().extra.value(1)), QDir(d.dir.path()));

        // Reading with core::load_config checks the file itself, without going through the
        // window's own loading.
        const core::PanelConfig back = core::load_config(written.toStdString());
        QCOMPARE(QString::fromStdString(back.playerImage), d.path(QStringLiteral("avatar.bmp")));
        QCOMPARE(back.decisionLeft, -42);
        QCOMPARE(back.placeOnBottom, true);
        // Nothing touched this field, so its fresh text is written as it stands.
        QCOMPARE(QString::fromStdString(back.nextUp), QStringLiteral("C:\\"));
    }

    void overwriteQuestion()
    {
        Designer d;
        const QString target = d.path(QStringLiteral("panel.ini"));
        // The content has nothing in common with a panel file, so any rewriting of it would show
        // in the byte comparison.
        fixtures::writeFile(target, "[Keep]\r\nx=1\r\n");

        // No: nothing is written, recent.dat stays as it was.
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("panel")));
        // The name chosen was "panel" while the file on disk is "panel.ini". The question
        // therefore has to be decided on the name after the extension was added, or the existing
        // file would be overwritten unasked.
        d.prompts.confirmAnswers.push_back(false);
        d.form->Button16->click();
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Confirm), QStringList{QStringLiteral("File exists! Save anyway?")});
        QCOMPARE(fixtures::readFile(target), QByteArray("[Keep]\r\nx=1\r\n"));
        QVERIFY(!QFileInfo::exists(d.path(QStringLiteral("recent.dat"))));

        // Yes: saved over, recent.dat names it.
        d.form->SpinEdit13->setValue(77);
        d.prompts.fileAnswers.push_back(target);
        d.prompts.confirmAnswers.push_back(true);
        d.form->Button16->click();
        QCOMPARE(core::load_config(target.toStdString()).textLeft, 77);
        QCOMPARE(d.recent(), target + QStringLiteral("\r\n"));

        // Cancelled dialog: nothing asked, nothing written.
        d.prompts.clear();
        // No file answer is queued, which the fixture treats as a cancelled dialog.
        d.form->Button16->click();
        // The one record is the save dialog itself; a question or an error message would make it
        // two.
        QCOMPARE(d.prompts.records.size(), 1);
    }

    void saveFailureShowsErrorAndKeepsRecent()
    {
        Designer d;
        // The folders in this path do not exist, so opening the file for writing fails.
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("no/such/folder/panel")));
        d.form->Button16->click();
        const QStringList errors = d.prompts.texts(ui::PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to write to")), qPrintable(errors.first()));
        // recent.dat is touched after a successful save, so a failed one cannot make the next
        // start look for a file that was not written.
        QVERIFY(!QFileInfo::exists(d.path(QStringLiteral("recent.dat"))));
    }

    void loadPutsEveryValueIntoItsControl()
    {
        Designer d;
        const QString file = d.path(QStringLiteral("full.ini"));
        const core::PanelConfig config = sample(d.dir.path());
        core::save_config(config, file.toStdString());

        // The preview is shown first so that the check after loading means something: loading a
        // configuration hides it.
        d.form->Form2->show();
        d.prompts.fileAnswers.push_back(file);
        d.form->Button17->click();
        QVERIFY(d.form->Form2->isHidden());
        // The values have gone from the file into the controls and are now read back out of them.
        // An entry lost or put into the wrong control shows as a difference at its place in the
        // list.
        QCOMPARE(entries(d.form->currentConfig()), entries(config));
        // Loading records the file as the recent one, just as saving does.
        QCOMPARE(d.recent(), file + QStringLiteral("\r\n"));
        QCOMPARE(d.prompts.records.first().extra.value(0), QStringLiteral("*.ini (*.ini)"));

        // The font objects follow the TrueType descriptors; the bitmap one builds none.
        QVERIFY(d.form->PlayerTextFont && d.form->EntityTextFont);
        QCOMPARE(d.form->PlayerTextFont->family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(d.form->PlayerTextFont->pointSize(), 12);
        QVERIFY(d.form->PlayerTextFont->bold() && d.form->PlayerTextFont->italic());
        QCOMPARE(d.form->EntityTextFont->pointSize(), 9);
        QVERIFY(!d.form->EntityTextFont->bold() && d.form->EntityTextFont->italic());
        // The descriptor for this font is the path of sheet.bmp, so no font object comes into
        // being.
        QVERIFY(!d.form->CharNameFont);

        // Exactly one placement after each load, as the file says.
        core::PanelConfig bottom = config;
        bottom.placeOnBottom = true;
        core::save_config(bottom, file.toStdString());
        // Called directly, load_config opens no dialog, so no answer needs to be queued.
        d.form->load_config(file);
        QVERIFY(d.form->RadioButton1->isChecked() && !d.form->RadioButton2->isChecked());
        // There is no such file, yet the placement moves from RadioButton1 to RadioButton2.
        // Calling load_config on a missing path is thus not without effect, unlike startUp, which
        // leaves the fresh values in that case.
        d.form->load_config(d.path(QStringLiteral("missing.ini")));
        QVERIFY(!d.form->RadioButton1->isChecked() && d.form->RadioButton2->isChecked());
        // A font field that turned into a bitmap path leaves its font object as it was.
        QCOMPARE(d.form->PlayerTextFont->pointSize(), 12);
    }

    void bitmapFontLeavesFontObjectUntouched()
    {
        Designer d;
        // A face and size that occur nowhere in the file, so both overwriting and clearing the
        // font object would be noticed.
        d.form->PlayerTextFont = QFont(QStringLiteral("DejaVu Serif"), 20);
        core::PanelConfig c;
        c.playerFont = d.path(QStringLiteral("small.bmp")).toStdString();
        // No letters after the size means neither bold nor italic, and the last check relies on
        // it.
        c.characterTextBoxFont = "DejaVu Sans#8";
        core::save_config(c, d.path(QStringLiteral("b.ini")).toStdString());
        d.form->load_config(d.path(QStringLiteral("b.ini")));
        QCOMPARE(d.form->PlayerTextFont->family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(d.form->PlayerTextFont->pointSize(), 20);
        QVERIFY(d.form->CharNameFont);
        QCOMPARE(d.form->CharNameFont->pointSize(), 8);
        QVERIFY(!d.form->CharNameFont->bold() && !d.form->CharNameFont->italic());
    }

    void pickersFillTheirFields_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        // Edit12 to Edit14 have two buttons each. Button10, Button14 and Button15 pick a bitmap
        // for them, as listed here, while Button11 to Button13 open the font dialog.
        const char* rows[][2] = {{"Button1", "Edit3"},   {"Button2", "Edit4"},   {"Button3", "Edit5"},
                                 {"Button4", "Edit6"},   {"Button5", "Edit7"},   {"Button6", "Edit8"},
                                 {"Button7", "Edit9"},   {"Button8", "Edit10"},  {"Button9", "Edit11"},
                                 {"Button10", "Edit12"}, {"Button14", "Edit13"}, {"Button15", "Edit14"}};
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void pickersFillTheirFields()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        Designer d;
        auto* edit = d.form->findChild<QLineEdit*>(field);
        // Compared with the stored text instead of a fixed one, since the fields do not all start
        // with the same content.
        const QString before = edit->text();
        d.form->findChild<QPushButton*>(button)->click();  // cancelled
        QCOMPARE(edit->text(), before);
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("Images/pick.bmp")));
        d.form->findChild<QPushButton*>(button)->click();
        // The field shows the path in the platform's own form: with backslashes on Windows,
        // unchanged elsewhere.
        QCOMPARE(edit->text(), QDir::toNativeSeparators(d.path(QStringLiteral("Images/pick.bmp"))));
        const ui::PromptRecord& record = d.prompts.records.last();
        QCOMPARE(record.kind, ui::PromptRecord::OpenFile);
        QCOMPARE(record.extra.value(0), QStringLiteral("*.bmp (*.bmp)"));
        // The picker opens in the Images folder below the test's folder, although the field did
        // not point there before.
        QCOMPARE(QDir(record.extra.value(1)), QDir(d.path(QStringLiteral("Images"))));
    }

    void fontButtonsWriteDescriptors()
    {
        Designer d;
        QFont chosen(QStringLiteral("DejaVu Sans"), 14);
        chosen.setBold(true);
        chosen.setItalic(true);
        // The descriptor has no letter for underline. The checks below show both sides: the text
        // ends in "bi" alone, while the font object keeps the underline of the font picked.
        chosen.setUnderline(true);
        d.prompts.fontAnswers.push_back(chosen);
        d.form->Button11->click();
        QCOMPARE(d.form->Edit12->text(), QStringLiteral("DejaVu Sans#14bi"));
        QVERIFY(d.form->PlayerTextFont && d.form->PlayerTextFont->underline());
        // The dialog starts with MS Sans Serif 8 points the first time.
        QVERIFY(d.prompts.records.last().text.startsWith(QStringLiteral("MS Sans Serif,8")));

        // A regular font gives a descriptor that ends with the size, "#9", with no letters behind
        // it.
        QFont plain(QStringLiteral("DejaVu Serif"), 9);
        d.prompts.fontAnswers.push_back(plain);
        d.form->Button12->click();
        QCOMPARE(d.form->Edit13->text(), QStringLiteral("DejaVu Serif#9"));
        QFont bold(QStringLiteral("DejaVu Sans Mono"), 11);
        bold.setBold(true);
        d.prompts.fontAnswers.push_back(bold);
        d.form->Button13->click();
        QCOMPARE(d.form->Edit14->text(), QStringLiteral("DejaVu Sans Mono#11b"));
        QCOMPARE(d.form->CharNameFont->family(), QStringLiteral("DejaVu Sans Mono"));

        // Cancel changes nothing.
        d.form->Button11->click();
        // The three queued fonts were used up by the clicks above, so this fourth dialog counted
        // as cancelled.
        QCOMPARE(d.form->Edit12->text(), QStringLiteral("DejaVu Sans#14bi"));
        // Text typed by hand changes no font object.
        d.form->Edit12->setText(QStringLiteral("DejaVu Serif#30"));
        // Still the 14 points picked in the dialog, not the 30 just typed. The field and the font
        // object can therefore differ until a file is loaded or a font is picked.
        QCOMPARE(d.form->PlayerTextFont->pointSize(), 14);
    }

    void startUpWithArgumentIgnoresRecent()
    {
        Designer d;
        // The two files differ in textLeft, so the number in SpinEdit13 tells which of them was
        // loaded: 11 for the argument, 22 for recent.dat.
        core::PanelConfig a, b;
        a.textLeft = 11;
        b.textLeft = 22;
        core::save_config(a, d.path(QStringLiteral("a.ini")).toStdString());
        core::save_config(b, d.path(QStringLiteral("b.ini")).toStdString());
        const QByteArray recent = (d.path(QStringLiteral("b.ini")) + QStringLiteral("\r\n")).toUtf8();
        fixtures::writeFile(d.path(QStringLiteral("recent.dat")), recent);

        d.form->startUp({d.path(QStringLiteral("a.ini"))});
        QCOMPARE(d.form->SpinEdit13->value(), 11);
        // Starting with an argument leaves recent.dat byte for byte as it was; loading with the
        // button would have named the new file there.
        QCOMPARE(fixtures::readFile(d.path(QStringLiteral("recent.dat"))), recent);

        // A missing file as argument leaves the fresh values, silently.
        Designer e;
        // The line names b.ini in the first Designer's folder, a file that was really saved.
        // Falling back to recent.dat would show 22 instead of the fresh 0.
        fixtures::writeFile(e.path(QStringLiteral("recent.dat")), recent);
        e.form->startUp({e.path(QStringLiteral("gone.ini"))});
        QCOMPARE(e.form->SpinEdit13->value(), 0);
        QCOMPARE(e.form->Edit3->text(), QStringLiteral("C:\\"));
        QVERIFY(e.prompts.records.isEmpty());
    }

    void startUpFromRecent_data()
    {
        QTest::addColumn<QByteArray>("recent");  // %1 stands for the configuration's path
        QTest::addColumn<int>("expected");
        // recent.dat counts when it holds exactly one line, with or without a line end. Two lines
        // are ignored even if both name the same good file, and the fresh 0 stays.
        QTest::newRow("one line") << QByteArray("%1\r\n") << 33;
        QTest::newRow("one line without line end") << QByteArray("%1") << 33;
        QTest::newRow("two lines") << QByteArray("%1\r\n%1\r\n") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        // A null array, unlike the empty one above, tells the test to create no recent.dat at all.
        QTest::newRow("missing") << QByteArray() << 0;
    }
    void startUpFromRecent()
    {
        QFETCH(QByteArray, recent);
        QFETCH(int, expected);
        Designer d;
        core::PanelConfig c;
        c.textLeft = 33;
        const QString file = d.path(QStringLiteral("last.ini"));
        core::save_config(c, file.toStdString());
        // isNull, not isEmpty: an empty array must still produce an empty file, or the rows
        // "empty" and "missing" would test the same thing.
        if (!recent.isNull())
            fixtures::writeFile(d.path(QStringLiteral("recent.dat")), QString::fromUtf8(recent).replace(QStringLiteral("%1"), file).toUtf8());
        d.form->startUp({});
        QCOMPARE(d.form->SpinEdit13->value(), expected);
        // None of the unusable forms of recent.dat may bring up a message at start-up.
        QVERIFY(d.prompts.records.isEmpty());
    }

    void loadThenRestartShowsThatFile()
    {
        Designer d;
        core::PanelConfig c;
        c.nextLeft = 123;
        const QString file = d.path(QStringLiteral("earlier.ini"));
        core::save_config(c, file.toStdString());
        d.prompts.fileAnswers.push_back(file);
        d.form->Button17->click();
        // The old window is destroyed before the new one is made, as in a real restart. Assigning
        // the new one directly would construct it while the old one still exists. The Designer
        // itself stays, and with it the folder and recent.dat.
        d.form.reset();
        d.form = std::make_unique<TForm1>();
        d.form->startUp({});
        QCOMPARE(d.form->SpinEdit4->value(), 123);
    }

    void spinTextThatIsNoIntegerCountsAsZero()
    {
        Designer d;
        // Starting from 50 makes a difference visible: if the last valid number were still used,
        // the result would be 50 and not 0.
        d.form->SpinEdit2->setValue(50);
        // setValue cannot leave a spin box without a number, so the line edit inside it is changed
        // directly.
        d.form->SpinEdit2->findChild<QLineEdit*>()->setText(QString());
        QCOMPARE(TForm1::spinValue(d.form->SpinEdit2), 0);
        // The configuration read from the window must follow the same rule, or a saved file would
        // hold the old 50.
        QCOMPARE(d.form->currentConfig().panelLeft, 0);
    }

    void loadedDescriptorGivesExactlyItsFont_data()
    {
        QTest::addColumn<QString>("earlier");  // what the font picked with "tt" had besides face and size
        // Apart from bold and italic, a descriptor can express none of these attributes. A load
        // that changed the old font object instead of replacing it would carry them over
        // unnoticed.
        QTest::newRow("style name") << "style";
        QTest::newRow("underline") << "underline";
        QTest::newRow("strike-out") << "strikeout";
        QTest::newRow("bold italic") << "bolditalic";
        QTest::newRow("letter spacing and capitals") << "spacing";
    }
    void loadedDescriptorGivesExactlyItsFont()
    {
        QFETCH(QString, earlier);
        Designer d;
        // Face and size also differ from the descriptor loaded later, DejaVu Serif 20 against
        // DejaVu Sans 12, so the checks below cannot pass on the old font.
        QFont picked(QStringLiteral("DejaVu Serif"), 20);
        // In Qt a style name takes precedence over weight and slant when a font is matched. If it
        // stayed behind, the text could be drawn bold although bold() says false.
        if (earlier == QLatin1String("style"))
            picked.setStyleName(QStringLiteral("Bold"));
        if (earlier == QLatin1String("underline"))
            picked.setUnderline(true);
        if (earlier == QLatin1String("strikeout"))
            picked.setStrikeOut(true);
        if (earlier == QLatin1String("bolditalic")) {
            picked.setBold(true);
            picked.setItalic(true);
        }
        if (earlier == QLatin1String("spacing")) {
            picked.setLetterSpacing(QFont::AbsoluteSpacing, 3);
            picked.setCapitalization(QFont::AllUppercase);
        }
        // One answer for each of the three clicks that follow; with fewer, the last dialog would
        // count as cancelled and leave its font object unset.
        for (int i = 0; i < 3; ++i)
            d.prompts.fontAnswers.push_back(picked);
        d.form->Button11->click();
        d.form->Button12->click();
        d.form->Button13->click();
        QVERIFY(d.form->PlayerTextFont && d.form->EntityTextFont && d.form->CharNameFont);

        core::PanelConfig c;
        // Without letters the descriptor asks for a regular font, so bold and italic must be
        // switched off and not merely left alone.
        c.playerFont = "DejaVu Sans#12";
        c.entityFont = "DejaVu Sans#12";
        c.characterTextBoxFont = "DejaVu Sans#12";
        const QString file = d.path(QStringLiteral("regular.ini"));
        core::save_config(c, file.toStdString());
        d.form->load_config(file);

        // The list holds copies of the three font objects, so the loop only examines them.
        for (const std::optional<QFont>& font : {d.form->PlayerTextFont, d.form->EntityTextFont, d.form->CharNameFont}) {
            QVERIFY(font);
            QCOMPARE(font->family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(font->pointSize(), 12);
            QVERIFY(!font->bold());
            QVERIFY(!font->italic());
            QCOMPARE(font->weight(), QFont::Normal);
            QVERIFY(font->styleName().isEmpty());
            QVERIFY(!font->underline());
            QVERIFY(!font->strikeOut());
            QCOMPARE(font->letterSpacing(), 0.0);
            QCOMPARE(font->capitalization(), QFont::MixedCase);
            // It draws as the descriptor's font made afresh.
            QImage drawn(200, 40, QImage::Format_RGB32), fresh(200, 40, QImage::Format_RGB32);
            // A new QImage has undefined pixels. Both must be filled alike before drawing, or the
            // comparison would fail at random.
            drawn.fill(Qt::white);
            fresh.fill(Qt::white);
            render::drawText(drawn, *font, QPoint(2, 2), QStringLiteral("Testtext"));
            render::drawText(fresh, QFont(QStringLiteral("DejaVu Sans"), 12), QPoint(2, 2), QStringLiteral("Testtext"));
            // Comparing pixels also catches leftovers that none of the getters above would reveal.
            QCOMPARE(drawn, fresh);
        }
    }

    void fontDialogsOfferTheTextColour()
    {
        Designer d;
        // The table holds pointers to the colour members, so each check reads the value as it is
        // after the click. Three different colours would expose a button that sets its neighbour's
        // colour.
        const struct {
            QPushButton* button;
            QColor* colour;
            QColor chosen;
        } rows[] = {{d.form->Button11, &d.form->PlayerTextColor, QColor(255, 0, 0)},
                    {d.form->Button12, &d.form->EntityTextColor, QColor(0, 128, 0)},
                    {d.form->Button13, &d.form->CharNameColor, QColor(0, 0, 255)}};
        for (const auto& row : rows) {
            QCOMPARE(*row.colour, QColor(Qt::black));  // black until chosen
            d.prompts.clear();
            // Cancelled: no colour either.
            d.prompts.fontColorAnswers.push_back(row.chosen);
            // With a colour queued but no font, the dialog is cancelled, and the colour must then
            // be dropped as well.
            row.button->click();
            QCOMPARE(*row.colour, QColor(Qt::black));
            // The third extra is the colour the dialog starts with, written as a colour name;
            // black is "#000000".
            QCOMPARE(d.prompts.records.constLast().extra,
                     (QStringList{QStringLiteral("all"), QStringLiteral("colour"), QStringLiteral("#000000")}));
            // The queue is emptied first, so the accepted dialog below finds one colour, matching
            // its one font.
            d.prompts.fontColorAnswers.clear();
            d.prompts.fontAnswers.push_back(QFont(QStringLiteral("DejaVu Sans"), 10));
            d.prompts.fontColorAnswers.push_back(row.chosen);
            row.button->click();
            QCOMPARE(*row.colour, row.chosen);
            // The next dialog starts at the colour chosen.
            row.button->click();
            // The answers were used up, so this dialog was cancelled and its record is what
            // matters. For the first row the starting colour is now "#ff0000".
            QCOMPARE(d.prompts.records.constLast().extra.value(2), row.chosen.name());
        }
        // The descriptor holds no colour: the colours last for the run, loads included.
        const QString file = d.path(QStringLiteral("any.ini"));
        core::save_config(core::PanelConfig(), file.toStdString());
        QVERIFY(!fixtures::readFile(file).contains("#ff0000"));
        d.form->load_config(file);
        QCOMPARE(d.form->PlayerTextColor, QColor(255, 0, 0));
        QCOMPARE(d.form->CharNameColor, QColor(0, 0, 255));
    }

    void unsavedFieldsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("how");       // exit, close, load
        QTest::addColumn<bool>("edited");       // a field differs from the file last loaded
        QTest::addColumn<int>("answer");        // ui::Answer
        QTest::addColumn<bool>("saveChosen");   // the save dialog of Yes gets a name
        QTest::addColumn<bool>("goesOn");       // the window closes / the file loads
        for (const char* how : {"exit", "close", "load"}) {
            // The queued answer is Cancel on purpose: if the question came up although nothing had
            // changed, the action would stop and goesOn would not hold.
            QTest::addRow("%s, unchanged", how) << how << false << int(ui::Answer::Cancel) << false << true;
            QTest::addRow("%s, changed, Cancel", how) << how << true << int(ui::Answer::Cancel) << false << false;
            QTest::addRow("%s, changed, No", how) << how << true << int(ui::Answer::No) << false << true;
            QTest::addRow("%s, changed, Yes", how) << how << true << int(ui::Answer::Yes) << true << true;
            // Yes followed by a cancelled save dialog stops the whole action, since going on would
            // lose the edited values.
            QTest::addRow("%s, changed, Yes, save cancelled", how) << how << true << int(ui::Answer::Yes) << false << false;
        }
    }
    void unsavedFieldsAreAskedAbout()
    {
        QFETCH(QString, how);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, saveChosen);
        QFETCH(bool, goesOn);
        Designer d;
        TForm1& f = *d.form;
        core::PanelConfig first, second;
        first.textLeft = 11;
        second.textLeft = 22;
        const QString firstFile = d.path(QStringLiteral("first.ini"));
        const QString secondFile = d.path(QStringLiteral("second.ini"));
        core::save_config(first, firstFile.toStdString());
        core::save_config(second, secondFile.toStdString());
        const QByteArray firstBytes = fixtures::readFile(firstFile);
        // Loading at start-up sets the state that configChanged compares with, so the window
        // begins as unchanged.
        f.startUp({firstFile});
        f.show();
        // The window must really be on screen, as the mouse click needs it and the final checks go
        // by its visibility.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.configChanged());
        if (edited) {
            // SpinEdit14 is textTop, which neither file sets. The edit thus stays distinguishable
            // from textLeft, which tells the two files apart.
            f.SpinEdit14->setValue(99);
            QVERIFY(f.configChanged());
        }
        const QString savedAs = d.path(QStringLiteral("saved.ini"));
        // The queue order has to follow the dialogs: loading asks for the file first, then about
        // the changes, and the save dialog of Yes comes last. Swapping the two pushes would save
        // into second.ini.
        if (how == QLatin1String("load"))
            d.prompts.fileAnswers.push_back(secondFile);
        if (saveChosen)
            d.prompts.fileAnswers.push_back(savedAs);
        d.prompts.confirmOrCancelAnswers = {ui::Answer(answer)};

        if (how == QLatin1String("exit"))
            QTest::mouseClick(f.Button18, Qt::LeftButton);
        else if (how == QLatin1String("close"))
            f.close();
        else
            f.Button17->click();

        QCOMPARE(d.prompts.texts(ui::PromptRecord::ConfirmOrCancel),
                 edited ? QStringList{QStringLiteral("Save changes to the panel configuration?")} : QStringList());
        // When loading, record 0 is the open dialog and the question follows at 1; when closing,
        // the question comes first.
        if (edited)
            QCOMPARE(d.prompts.records.at(how == QLatin1String("load") ? 1 : 0).caption, QStringLiteral("Confirm"));
        // A new file is expected only if there was a change, the answer was Yes and a name was
        // given; in the other rows saved.ini must not exist.
        const bool saved = edited && answer == int(ui::Answer::Yes) && saveChosen;
        QCOMPARE(QFileInfo::exists(savedAs), saved);
        if (saved)
            QCOMPARE(core::load_config(savedAs.toStdString()).textTop, 99);
        QCOMPARE(fixtures::readFile(firstFile), firstBytes);  // never written behind the author's back
        if (how == QLatin1String("load")) {
            QVERIFY(f.isVisible());
            // 22 comes from second.ini and shows that the load went through; 11 shows that
            // first.ini is still in the window.
            QCOMPARE(f.SpinEdit13->value(), goesOn ? 22 : 11);
            // After a load, textTop is the 0 of second.ini. After a refused one the edit must
            // still be there, so 99.
            QCOMPARE(f.SpinEdit14->value(), goesOn ? 0 : (edited ? 99 : 0));
            if (goesOn)
                QVERIFY(!f.configChanged());
        } else {
            // For exit and close the window stays visible exactly when the action was stopped.
            QCOMPARE(f.isVisible(), !goesOn);
        }
    }

    void savingOrLoadingMakesTheFieldsUnchanged()
    {
        Designer d;
        TForm1& f = *d.form;
        QVERIFY(!f.configChanged());  // the fresh values
        f.Edit5->setText(QStringLiteral("/pictures/panel.bmp"));
        QVERIFY(f.configChanged());
        // The change is judged by comparing values, not by remembering that something was edited.
        // Putting the old text back therefore makes the window unchanged again.
        f.Edit5->setText(QStringLiteral("C:\\"));
        QVERIFY(!f.configChanged());  // back to what it was
        f.RadioButton2->setChecked(true);
        QVERIFY(f.configChanged());
        d.prompts.fileAnswers.push_back(d.path(QStringLiteral("saved")));
        f.Button16->click();
        QVERIFY(QFileInfo::exists(d.path(QStringLiteral("saved.ini"))));
        // A save makes the values just written the new state to compare with.
        QVERIFY(!f.configChanged());
        // A start mode the list does not hold loads as "Click" and counts as unchanged.
        const QString odd = d.path(QStringLiteral("odd.ini"));
        fixtures::writeFile(odd, "[Main]\r\nStarton=Sometimes\r\n");
        f.load_config(odd);
        QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("Click"));
        // The comparison has to start from what the controls show after loading. Against the
        // file's own "Sometimes" the window would count as changed although nobody had touched it.
        QVERIFY(!f.configChanged());
        f.close();
        QVERIFY(d.prompts.texts(ui::PromptRecord::ConfirmOrCancel).isEmpty());
    }

    void textsKeepTheWindowFont_data()
    {
        QTest::addColumn<QString>("face");  // what the window's font becomes; empty: as installed
        QTest::addColumn<bool>("wider");    // the window must grow
        QTest::addColumn<bool>("stored");   // every text fits the stored layout: 313 wide exactly
        QTest::newRow("narrow font") << QStringLiteral("DejaVu Sans Condensed") << false << true;
        // Neither flag is set, because the width needed depends on the font the system supplies;
        // the general checks below still apply.
        QTest::newRow("installed font") << QString() << false << false;
        QTest::newRow("wide font") << QStringLiteral("DejaVu Sans Mono") << true << false;
    }
    void textsKeepTheWindowFont()
    {
        QFETCH(QString, face);
        QFETCH(bool, wider);
        QFETCH(bool, stored);
#ifdef Q_OS_WIN
        if (face == QLatin1String("DejaVu Sans Condensed"))
            QSKIP("the Windows test run's font database names the condensed face by its typographic "
                  "family, \"DejaVu Sans\"; fontconfig by its own name");
#endif
        // The form asks for this face, so a substitution decides which font it really gets. It has
        // to be in place before the Designer is built, whose window then takes its width from the
        // texts.
        const QString windowFace = QStringLiteral("MS Sans Serif");
        if (!face.isEmpty())
            QFont::insertSubstitution(windowFace, face);
        // Substitutions hold for the whole process. The guard removes them even when a failed
        // check leaves the function early, so later rows and tests start clean.
        auto restore = qScopeGuard([&] { QFont::removeSubstitutions(windowFace); });
        Designer d;
        TForm1& f = *d.form;
        // QFontInfo reports the font really in use, whereas the family of f.font() would still be
        // the name requested.
        if (!face.isEmpty())
            QCOMPARE(QFontInfo(f.font()).family(), face);
        // Still one fixed size, as tall as stored, at least as wide as stored.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QCOMPARE(f.height(), 654);
        QVERIFY(f.width() >= 313);
        if (wider)
            QVERIFY(f.width() > 313);
        if (stored)
            QCOMPARE(f.size(), QSize(313, 654));
        QCOMPARE(f.PageControl1->width(), f.width());
        QCOMPARE(f.Image2->width(), f.width());

        const qreal windowPoints = f.font().pointSizeF();
        // The central widget and each tab page are examined one by one. Geometry is relative to
        // the parent, so positions can be compared only among the direct children of one area.
        QList<QWidget*> areas{f.centralWidget()};
        for (int i = 0; i < f.PageControl1->count(); ++i)
            areas << f.PageControl1->widget(i);
        for (QWidget* area : areas) {
            const QList<QWidget*> controls = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* control : controls) {
                const auto* label = qobject_cast<QLabel*>(control);
                const auto* button = qobject_cast<QAbstractButton*>(control);
                // Controls without text of their own, such as edits and the picture, are not
                // measured. They still take part as neighbours in the inner loop, except for those
                // left out there.
                if ((!label || label->text().isEmpty()) && !button)
                    continue;
                const QString name = label ? label->text() : button->text();
                // A text may not be made to fit by giving its control a smaller font than the
                // window's.
                QVERIFY2(control->font().pointSizeF() >= windowPoints, qPrintable(name));
                const QFontMetrics metrics = control->fontMetrics();
                if (label) {
                    // A label such as "Background\nimage:" is measured line by line, since its
                    // longest line decides the width it needs.
                    for (const QString& line : label->text().split(QLatin1Char('\n')))
                        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(name));
                } else if (qobject_cast<const QPushButton*>(button)) {
                    // The caption must leave at least 4 pixels of the button's width free. A
                    // caption 30 pixels wide thus needs a button of at least 34.
                    QVERIFY2(metrics.horizontalAdvance(button->text()) + 4 <= button->width(), qPrintable(name));
                } else {
                    // For radio buttons and check boxes the size hint includes the indicator
                    // beside the text, which the text width alone would miss.
                    QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
                }
                // Inside the window, and clear of the other controls of its row.
                QVERIFY2(control->geometry().right() < f.width(), qPrintable(name));
                for (QWidget* other : controls) {
                    // The picture and the tab control are as wide as the window, so comparing
                    // against them as neighbours in a row would tell nothing.
                    if (other == control || other == f.Image2 || other == f.PageControl1 || control == f.Image2
                        || control == f.PageControl1)
                        continue;
                    const QRect a = control->geometry(), b = other->geometry();
                    // QRect::bottom() is the last row inside, hence the + 1. Spans 10 to 29 and 20
                    // to 39 share 29 - 20 + 1 = 10 rows; without overlap the result is zero or
                    // negative.
                    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
                    // Two controls are in one row if they share more than half the height of the
                    // lower one. With both 20 high, 10 shared rows still mean different rows and
                    // 11 the same one.
                    if (shared * 2 <= std::min(a.height(), b.height()))
                        continue;  // another row
                    // right() is the last column inside, so a strict comparison allows controls to
                    // touch but not to share a column.
                    QVERIFY2(a.right() < b.left() || b.right() < a.left(),
                             qPrintable(name + QStringLiteral(" / ") + other->objectName()));
                }
            }
        }
    }

    void exitClosesTheProgramWindow()
    {
        Designer d;
        d.form->show();
        // The preview is opened as well, because Exit has to close it together with the main
        // window. No field was edited, so no question gets in the way.
        d.form->Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.form.get()));
        QTest::mouseClick(d.form->Button18, Qt::LeftButton);
        QVERIFY(!d.form->isVisible());
        QVERIFY(!d.form->Form2->isVisible());
    }
};

// Since the Qt Widgets module is in use, this macro creates the QApplication that the windows need
// before it runs the slots. The include after it brings in the meta-object code, which is needed
// here because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DesignerTest)
#include "DesignerTest.moc"
