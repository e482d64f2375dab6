// SPDX-License-Identifier: GPL-3.0-or-later
// References in the main window: what goto and delete nodes show, Check conversation and
// its problems panel, the question before a save that would cut or change texts, and
// keeping references on their dialogs.
#include "EditorFixture.h"

#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "editor/POptions.h"
#include "editor/ProblemsDock.h"
#include "editor/ProgramSettings.h"
#include "editor/SpinEdit.h"

#include <QAccessible>
#include <QAccessibleTableInterface>

#include <functional>
#include <set>

using namespace editortest;
using convoria::DialogTreeModel;
using ui::PromptRecord;

namespace {

const QString kArrow = QStringLiteral("\u2192 ");

// Dialog1 "Halt! Who goes there?", Dialog2 a decision (choices "A friend", "Nobody"),
// Dialog3 "Pass." - built through the window's own commands.
void guardPost(Windows& w)
{
    w.form->Memo1->setPlainText(QStringLiteral("Halt! Who goes there?"));
    w.form->SpeedButton7Click();
    w.choices({QStringLiteral("A friend"), QStringLiteral("Nobody")});
    w.form->SpeedButton11Click();
    w.form->Memo1->setPlainText(QStringLiteral("Pass."));
    w.form->SpeedButton7Click();
}

// Adds an action to a dialog the way the author does: select it, fill the page, click.
void addGoto(Windows& w, const std::string& dialog, int target)
{
    w.select(dialog);
    w.form->SpinEdit1->setValue(target);
    w.form->SpeedButton3Click();
}

// Adds "Delete = choice from dialog" to a dialog through the Delete page.
void addDeleteChoice(Windows& w, const std::string& to, int dialog, int choice)
{
    w.select(to);
    w.form->SpinEdit3->setValue(dialog);
    w.form->SpinEdit2->setValue(choice);
    w.form->SpeedButton4Click();
}

// References kept on their dialogs; on the guard post, Dialog3 gets "Goto = 1", then
// Dialog1 is deleted, so the goto names a dialog that is gone.
void deleteTheTargetOfAKeptGoto(Windows& w)
{
    convoria::settings::setKeepReferences(true);
    guardPost(w);
    addGoto(w, "Dialog3", 1);
    w.prompts.confirmAnswers = {true};
    w.select("Dialog1");
    w.form->SpeedButton14Click();
}

QString targetOf(Windows& w, const std::string& text)
{
    return w.form->document().model()->data(w.indexOf(text), DialogTreeModel::TargetRole).toString();
}
bool problemAt(Windows& w, const std::string& text)
{
    return w.form->document().model()->data(w.indexOf(text), DialogTreeModel::TargetProblemRole).toBool();
}

std::set<std::string> kinds(const std::vector<core::Problem>& problems)
{
    std::set<std::string> out;
    for (const core::Problem& p : problems)
        out.insert(core::problemKindName(p.kind));
    return out;
}

std::vector<std::string> referenceTexts(core::DialogTree& tree)
{
    std::vector<std::string> out;
    tree.forEach([&](const core::DialogNode* n) {
        if (core::parseReference(n->text()))
            out.emplace_back(n->text());
    });
    return out;
}

// Pixels in a row of the tree display that are clearly red-orange (the warning colour).
int warningPixels(const QImage& image, const QRect& row)
{
    int count = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                ++count;
        }
    return count;
}

// The rightmost column of a row that is not background.
int inkEnd(const QImage& image, const QRect& row, const QColor& background)
{
    int end = -1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (image.pixelColor(x, y) != background)
                end = std::max(end, x);
    return end;
}

} // namespace

class ReferencesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { convoria::settings::setKeepReferences(false); }

    void targetsFollowTheTree();
    void targetsArePaintedAfterTheTextAndReadToScreenReaders();
    void checkConversationListsEveryKind();
    void activatingAProblemSelectsItsNode();
    void thePanelRefreshesAfterEachCommandAndChangesNothing();
    void saveQuestion_data();
    void saveQuestion();
    void saveQuestionNamesTheFirstNodes();
    void filesWithinTheFormatSaveWithoutAQuestion();
    void keepReferencesSetting();
    void keptReferences_data();
    void keptReferences();
    void referenceToADeletedDialogShowsAsAProblem();
    void undoingTheDeleteTakesTheMarkAway();
    void undoAndRedoRestoreTheMarksOfTheirState();
};

void ReferencesWindowTest::targetsFollowTheTree()
{
    Windows w;
    guardPost(w);
    addGoto(w, "Dialog3", 1);
    addGoto(w, "Dialog1", 12);
    addDeleteChoice(w, "Dialog3", 2, 3);  // the decision has two choices
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("Dialog1: \"Halt! Who goes there?\""));
    QVERIFY(!problemAt(w, "Goto = 1"));
    QCOMPARE(targetOf(w, "Goto = 12"), kArrow + QStringLiteral("no Dialog 12"));
    QVERIFY(problemAt(w, "Goto = 12"));
    QCOMPARE(targetOf(w, "Delete = 3 from 2"), kArrow + QStringLiteral("Dialog2 has no choice 3"));
    QVERIFY(problemAt(w, "Delete = 3 from 2"));
    // Only goto and delete nodes carry a target; the stored text stays the text.
    QVERIFY(w.form->document().model()->data(w.indexOf("Text = Pass."), DialogTreeModel::TargetRole).isNull());
    QCOMPARE(w.form->document().model()->data(w.indexOf("Goto = 1"), Qt::DisplayRole).toString(), QStringLiteral("Goto = 1"));
    QCOMPARE(w.form->document().model()->data(w.indexOf("Goto = 1"), Qt::EditRole).toString(), QStringLiteral("Goto = 1"));

    // The target's text changes: the description follows.
    w.select("Text = Halt! Who goes there?");
    w.form->Edit1->setText(QStringLiteral("Text = Stop right there"));
    w.form->SpeedButton13Click();
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("Dialog1: \"Stop right there\""));
    // Dialog1 goes: the number stays as entered (the plain rule) and names the former Dialog2.
    w.prompts.confirmAnswers = {true};
    w.select("Dialog1");
    w.form->SpeedButton14Click();
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("Dialog1: \"A friend\""));
    // A dialog renamed in place away from its number no longer counts.
    w.form->document().model()->setData(w.indexOf("Dialog1"), QStringLiteral("Intro"));
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("no Dialog 1"));
}

void ReferencesWindowTest::targetsArePaintedAfterTheTextAndReadToScreenReaders()
{
    Windows w;
    guardPost(w);
    addGoto(w, "Dialog1", 3);
    addGoto(w, "Dialog3", 9);
    w.select("Dialog2");
    w.showAndWait();
    QTreeView* view = w.form->treeView();
    const QImage image = view->viewport()->grab().toImage();
    const QColor background = view->palette().color(QPalette::Base);
    const QRect good = view->visualRect(w.indexOf("Goto = 3"));
    const QRect broken = view->visualRect(w.indexOf("Goto = 9"));
    const QRect plain = view->visualRect(w.indexOf("Speaker = Player"));
    const QFontMetrics metrics = view->fontMetrics();
    // Something is drawn well after the text of a goto, and nothing after a plain node's.
    QVERIFY(inkEnd(image, good, background) > good.left() + metrics.horizontalAdvance(QStringLiteral("Goto = 3")) + 40);
    QVERIFY(inkEnd(image, plain, background) < plain.left() + metrics.horizontalAdvance(QStringLiteral("Speaker = Player")) + 20);
    // A missing target in the warning colour, a present one not.
    QVERIFY(warningPixels(image, broken) > 20);
    QCOMPARE(warningPixels(image, good), 0);

    // Screen readers hear the same words.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view);
    QVERIFY(tree && tree->tableInterface());
    QAccessibleInterface* cell = tree->tableInterface()->cellAt(view->model()->rowCount() - 1, 0);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Goto = 9 ") + kArrow + QStringLiteral("no Dialog 9"));
    QCOMPARE(cell->text(QAccessible::Description), kArrow + QStringLiteral("no Dialog 9"));
}

void ReferencesWindowTest::checkConversationListsEveryKind()
{
    QTemporaryDir files;
    auto path = [&](const char* name) { return files.filePath(QString::fromLatin1(name)); };
    {
        QFile ini(path("panel.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Appearance]\r\nbgimage=" + path("missing.bmp").toUtf8() + "\r\n");
    }
    Windows w;
    w.prompts.fileAnswers = {path("panel.ini")};
    w.form->Edit4Click();
    guardPost(w);
    core::DialogTree& t = w.tree();
    t.addChild(w.find("Dialog1"), "Goto = 12");                        // missing-target
    t.addChild(w.find("Dialog1"), "Delete = 3 from 2");                // missing-choice
    t.addChild(w.find("Dialog3"), "Delete = 1 from 1");                // choice-from-spoken
    t.setText(w.find("Text = Pass."), "Text = " + std::string(300, 'x'));  // text-too-long
    t.setText(w.find("Text = Nobody"), "Text = \xE4\xB8\xAD");         // unstorable-characters
    t.setText(w.find("Text = A friend"), "Text = ");                   // choice-without-text
    core::DialogNode* silent = core::addSpokenDialog(t, nullptr, "x", true);
    t.remove(silent->lastChild());                                    // spoken-without-text
    core::DialogNode* empty = t.addTopLevel("Dialog");
    t.setImageIndex(empty, core::grammar::kDecisionImage);            // decision-without-choices
    t.refreshlist();

    QVERIFY(!w.form->problemsDock());
    QCOMPARE(w.form->CheckConversation1->shortcut(), QKeySequence(Qt::Key_F7));
    QCOMPARE(w.form->CheckConversation1->text(), QStringLiteral("&Check conversation"));
    w.form->CheckConversation1->trigger();
    convoria::ProblemsDock* dock = w.form->problemsDock();
    QVERIFY(dock && dock->isVisibleTo(w.form.get()));
    QCOMPARE(w.form->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QCOMPARE(kinds(dock->problems()),
             (std::set<std::string>{"missing-target", "missing-choice", "choice-from-spoken", "text-too-long",
                                    "unstorable-characters", "choice-without-text", "spoken-without-text",
                                    "decision-without-choices", "missing-project-file"}));
    QCOMPARE(dock->ProblemList->model()->rowCount(), static_cast<int>(dock->problems().size()));
    QCOMPARE(dock->Summary->text(), QStringLiteral("%1 problems:").arg(dock->problems().size()));
    // Row: node, dialog, message.
    const QAbstractItemModel* rows = dock->ProblemList->model();
    bool sawGoto = false;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->index(r, 2).data().toString() == QStringLiteral("Goto = 12: there is no Dialog12")) {
            sawGoto = true;
            QCOMPARE(rows->index(r, 0).data().toString(),
                     QString::number(t.treeIndexOf(w.find("Goto = 12"))));
            QCOMPARE(rows->index(r, 1).data().toString(), QStringLiteral("Dialog1"));
        }
    QVERIFY(sawGoto);

    // A PanelConfig that is not there, then no configuration node at all.
    t.setText(t.nodeAt(1), "Config = " + path("gone.ini").toStdString());
    QTest::qWait(1);
    QVERIFY(kinds(dock->problems()).count("missing-panel-config"));
    t.remove(t.nodeAt(1));
    QTest::qWait(1);
    QVERIFY(kinds(dock->problems()).count("no-configuration"));
}

void ReferencesWindowTest::activatingAProblemSelectsItsNode()
{
    Windows w;
    guardPost(w);
    addGoto(w, "Dialog2", 1);  // refused: a decision takes no actions
    addGoto(w, "Dialog3", 12);
    w.showAndWait();
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->treeView()->setFocus();
    QTest::keyClick(w.form->treeView(), Qt::Key_F7);
    convoria::ProblemsDock* dock = w.form->problemsDock();
    QVERIFY(dock && dock->isVisible());
    QCOMPARE(kinds(dock->problems()),
             (std::set<std::string>{"no-configuration", "missing-project-file", "missing-target"}));
    w.select("Dialog1");
    w.form->document().setChanged(false);
    QTreeView* list = dock->ProblemList;
    QModelIndex row;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 2).data().toString().startsWith(QStringLiteral("Goto = 12")))
            row = list->model()->index(r, 0);
    QVERIFY(row.isValid());
    list->setCurrentIndex(row);
    // A double click, as the mouse sends it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QCOMPARE(w.form->selectedNode(), w.find("Goto = 12"));
    QVERIFY(w.form->document().changed());  // an author's selection
    QVERIFY(w.form->treeView()->hasFocus());
    // The keyboard: Enter on a row.
    w.select("Dialog1");
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.form->selectedNode(), w.tree().nodeAt(dock->problems().front().index));
}

void ReferencesWindowTest::thePanelRefreshesAfterEachCommandAndChangesNothing()
{
    Windows w;
    w.prompts.fileAnswers = {QStringLiteral("/nowhere/panel.ini")};
    w.form->Edit4Click();
    guardPost(w);
    w.form->CheckConversation1Click();
    convoria::ProblemsDock* dock = w.form->problemsDock();
    const auto count = [&] { return dock->problems().size(); };
    const std::size_t before = count();
    const std::string tree = dump(w.tree());
    dock->refresh();
    QCOMPARE(dump(w.tree()), tree);
    QCOMPARE(count(), before);

    addGoto(w, "Dialog1", 40);
    QTest::qWait(1);
    QCOMPARE(count(), before + 1);
    w.select("Goto = 40");
    w.form->SpeedButton14Click();  // an action node goes at once
    QTest::qWait(1);
    QCOMPARE(count(), before);
    // Closed, it does no work; opened again, it is up to date.
    dock->close();
    addGoto(w, "Dialog1", 41);
    QTest::qWait(1);
    QCOMPARE(count(), before);
    w.form->CheckConversation1Click();
    QCOMPARE(count(), before + 1);
}

// ------------------------------------------------------------------ the save question

void ReferencesWindowTest::saveQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");
    for (const char* command : {"Save", "Save As", "New", "Generate Project"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Yes").arg(QLatin1String(command)))) << QString::fromLatin1(command) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, No").arg(QLatin1String(command)))) << QString::fromLatin1(command) << false;
    }
}

void ReferencesWindowTest::saveQuestion()
{
    QFETCH(QString, command);
    QFETCH(bool, yes);
    struct ProgramFolderBack {
        ~ProgramFolderBack() { ui::setProgramFolder(testProgramFolder.dir.path()); }
    } back;
    QTemporaryDir dir;
    // A program folder with the runtime and a PanelConfig whose pictures all exist.
    QDir program(dir.path());
    QVERIFY(program.mkpath(QStringLiteral("kit/bin")) && program.mkpath(QStringLiteral("kit/Projects")));
    ui::setProgramFolder(program.filePath(QStringLiteral("kit")));
    QByteArray ini("[Appearance]\r\n");
    for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
        const QString picture = program.filePath(QString::fromLatin1(key) + QStringLiteral(".bmp"));
        QFile file(picture);
        file.open(QIODevice::WriteOnly);
        file.write("BM");  // the generator copies only files that begin as pictures
        file.close();
        ini += QByteArray(key) + "=" + picture.toUtf8() + "\r\n";
    }
    for (const char* runtime : {"kit/bin/Dialog.dll", "kit/bin/PanelEvent.wdl"})
        QFile(program.filePath(QString::fromLatin1(runtime))).open(QIODevice::WriteOnly);
    const QString config = program.filePath(QStringLiteral("panel.ini"));
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    const QString file = program.filePath(QStringLiteral("talk.dlg"));
    const QString written = command == QLatin1String("Generate Project")
                                ? program.filePath(QStringLiteral("kit/Projects/talk/talk.dlg"))
                                : file;

    Windows w;
    w.prompts.fileAnswers = {config};
    w.form->Edit4Click();
    w.form->Memo1->setPlainText(QStringLiteral("\u4E2D"));  // a character Windows-1252 lacks
    w.form->SpeedButton7Click();
    if (command == QLatin1String("Generate Project")) {
        w.prompts.fileAnswers = {file};
        w.prompts.confirmAnswers = {true};
        w.form->Save1Click();  // the document needs a name for the generator's copy
        QVERIFY(QFile::exists(file));
        QFile::remove(file);
    }
    w.form->document().setChanged(true);
    const std::string tree = dump(w.tree());
    w.prompts.clear();
    w.prompts.fileAnswers = {file};
    w.prompts.inputAnswers = {QStringLiteral("talk")};
    if (command == QLatin1String("New")) {
        w.prompts.confirmAnswers = {true, yes};  // save first? then: save anyway?
        w.form->New1Click();
    } else {
        w.prompts.confirmAnswers = {yes};
        if (command == QLatin1String("Save"))
            w.form->Save1Click();
        else if (command == QLatin1String("Save As"))
            w.form->SaveAs1Click();
        else
            w.form->SpeedButton6Click();
    }
    const QStringList questions = w.prompts.texts(PromptRecord::Confirm);
    QCOMPARE(questions.size(), command == QLatin1String("New") ? 2 : 1);
    QVERIFY2(questions.last().startsWith(QStringLiteral("1 text will be shortened or changed when saved:")),
             qPrintable(questions.last()));
    QVERIFY(questions.last().endsWith(QStringLiteral("Save anyway?")));
    // Enter keeps the texts: No is the default button.
    for (auto r = w.prompts.records.crbegin(); r != w.prompts.records.crend(); ++r) {
        if (r->kind == PromptRecord::Confirm) {
            QCOMPARE(r->defaultAnswer, ui::Answer::No);
            break;
        }
    }
    QCOMPARE(QFile::exists(written), yes);
    if (!yes) {
        // Nothing written, nothing asked after, the document as it was.
        QVERIFY(w.prompts.texts(PromptRecord::SaveFile).isEmpty());
        QVERIFY(w.prompts.texts(PromptRecord::Input).isEmpty());
        QVERIFY(!QDir(program.filePath(QStringLiteral("kit/Projects/talk"))).exists());
        QVERIFY(w.form->document().changed());
        QCOMPARE(dump(w.tree()), tree);
    } else if (command != QLatin1String("Generate Project")) {
        QCOMPARE(w.form->document().changed(), false);
    }
}

void ReferencesWindowTest::saveQuestionNamesTheFirstNodes()
{
    QTemporaryDir dir;
    Windows w;
    for (int i = 0; i < 5; ++i) {
        w.form->Memo1->setPlainText(QString(260 + i, QLatin1Char('a' + i)));
        w.form->SpeedButton7Click();
    }
    w.form->Memo1->setPlainText(QStringLiteral("\u4E2D and more"));
    w.form->SpeedButton7Click();
    w.prompts.fileAnswers = {dir.filePath(QStringLiteral("x.dlg"))};
    w.form->Save1Click();  // No: the queue is empty
    const QStringList asked = w.prompts.texts(PromptRecord::Confirm);
    QCOMPARE(asked.size(), 1);
    // Each named by its tree index, its dialog and its first 40 characters.
    const QString line = QStringLiteral("- node %1 in Dialog%2: \"Text = %3\u2026\" (cut to 255 characters)\n");
    QCOMPARE(asked.first(), QStringLiteral("6 texts will be shortened or changed when saved:\n")
                                + line.arg(4).arg(1).arg(QString(33, QLatin1Char('a')))
                                + line.arg(8).arg(2).arg(QString(33, QLatin1Char('b')))
                                + line.arg(12).arg(3).arg(QString(33, QLatin1Char('c')))
                                + QStringLiteral("- and 3 more\nSave anyway?"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.dlg"))));
    QVERIFY(w.form->document().path().isEmpty());
}

void ReferencesWindowTest::filesWithinTheFormatSaveWithoutAQuestion()
{
    QTemporaryDir dir;
    Windows w;
    guardPost(w);
    // "Text = " and 248 characters, every one of them in Windows-1252: 255 in all.
    w.form->Memo1->setPlainText(QStringLiteral("Caf\u00E9, 5 \u20AC, ") + QString(237, QLatin1Char('z')));
    w.form->SpeedButton7Click();
    const QString file = dir.filePath(QStringLiteral("ok.dlg"));
    w.prompts.fileAnswers = {file};
    w.form->SaveAs1Click();
    QVERIFY(w.prompts.texts(PromptRecord::Confirm).isEmpty());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray::fromStdString(core::serializeDialog(w.tree(), w.form->treeDisplaySize())));
}

// ------------------------------------------------------------------ keeping references

void ReferencesWindowTest::keepReferencesSetting()
{
    QVERIFY(!convoria::settings::keepReferences());
    {
        convoria::TForm8 options;
        QVERIFY(options.CheckBox1);
        QVERIFY(!options.CheckBox1->isChecked());
        QTest::mouseClick(options.CheckBox1, Qt::LeftButton, {}, QPoint(6, options.CheckBox1->height() / 2));
        QVERIFY(options.CheckBox1->isChecked());
    }
    QVERIFY(convoria::settings::keepReferences());
    QSettings stored(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Convoria"), QStringLiteral("Convoria"));
    QCOMPARE(stored.value(QStringLiteral("Editing/KeepReferencesOnDialogs")).toBool(), true);
    convoria::TForm8 again;
    again.show();
    QVERIFY(again.CheckBox1->isChecked());
}

void ReferencesWindowTest::keptReferences_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("references");
    // Dialog1 "Halt!" Goto = 3, Dialog2 decision, Dialog3 "Pass." Goto = 1, Delete = 2 from 2.
    // Off: every number stays as entered (the drag only changes their order in the tree).
    const QStringList plain{"Goto = 3", "Goto = 1", "Delete = 2 from 2"};
    QTest::newRow("place into choice, off") << QStringLiteral("place into choice") << false << plain;
    QTest::newRow("place before Dialog1, off") << QStringLiteral("place before Dialog1") << false << plain;
    QTest::newRow("delete Dialog1, off") << QStringLiteral("delete Dialog1") << false
                                         << QStringList{"Goto = 1", "Delete = 2 from 2"};
    QTest::newRow("drag Dialog3 to the top, off") << QStringLiteral("drag Dialog3 to the top") << false
                                                  << QStringList{"Goto = 1", "Delete = 2 from 2", "Goto = 3"};
    // Into choice 1 of Dialog2: the new dialog is Dialog3, "Pass." becomes Dialog4.
    QTest::newRow("place into choice, on") << QStringLiteral("place into choice") << true
                                           << QStringList{"Goto = 4", "Goto = 1", "Delete = 2 from 2"};
    QTest::newRow("place before Dialog1, on") << QStringLiteral("place before Dialog1") << true
                                              << QStringList{"Goto = 4", "Goto = 2", "Delete = 2 from 3"};
    // Dialog1 goes: its own goto with it; Dialog3's goto to it is left as it was.
    QTest::newRow("delete Dialog1, on") << QStringLiteral("delete Dialog1") << true
                                        << QStringList{"Goto = 1", "Delete = 2 from 1"};
    QTest::newRow("drag Dialog3 to the top, on") << QStringLiteral("drag Dialog3 to the top") << true
                                                 << QStringList{"Goto = 2", "Delete = 2 from 3", "Goto = 1"};
}

void ReferencesWindowTest::keptReferences()
{
    QFETCH(QString, command);
    QFETCH(bool, keep);
    QFETCH(QStringList, references);
    convoria::settings::setKeepReferences(keep);
    Windows w;
    guardPost(w);
    addGoto(w, "Dialog1", 3);
    addGoto(w, "Dialog3", 1);
    addDeleteChoice(w, "Dialog3", 2, 2);
    QCOMPARE(referenceTexts(w.tree()), (std::vector<std::string>{"Goto = 3", "Goto = 1", "Delete = 2 from 2"}));
    const std::string before = dump(w.tree());

    w.form->Memo1->setPlainText(QStringLiteral("new"));
    if (command == QLatin1String("place into choice")) {
        w.placeWith(false, [&] {
            w.place->RadioButton2->setChecked(true);
            w.place->ListView1->selectRow(0);
        });
    } else if (command == QLatin1String("place before Dialog1")) {
        w.placeWith(false, [&] {
            w.place->RadioButton3->setChecked(true);
            w.place->SpinEdit1->setValue(1);
        });
    } else if (command == QLatin1String("delete Dialog1")) {
        w.prompts.confirmAnswers = {true};
        w.select("Dialog1");
        w.form->SpeedButton14Click();
    } else {
        w.select("Dialog3");
        w.form->TreeView1DragDrop(w.indexOf("Dialog1"));
    }
    std::vector<std::string> expected;
    for (const QString& r : references)
        expected.push_back(r.toStdString());
    QCOMPARE(referenceTexts(w.tree()), expected);
    // The rewritten numbers belong to the command's undo step: one undo takes back both.
    const std::string after = dump(w.tree());
    w.form->Undo1Click();
    QCOMPARE(dump(w.tree()), before);
    QCOMPARE(w.tree().dialogCounter(), 3);
    w.form->Redo1Click();
    QCOMPARE(dump(w.tree()), after);
    QCOMPARE(referenceTexts(w.tree()), expected);
    if (keep && command != QLatin1String("delete Dialog1")) {
        // The gotos name the dialogs they named before, under their new numbers.
        const QModelIndex toPass = w.form->document().model()->indexOf(w.find("Text = Halt! Who goes there?")->parent()->lastChild());
        QVERIFY(toPass.data(DialogTreeModel::TargetRole).toString().endsWith(QStringLiteral(": \"Pass.\"")));
        const QModelIndex toHalt = w.form->document().model()->indexOf(w.find("Text = Pass.")->parent()->childAt(3));
        QVERIFY(toHalt.data(DialogTreeModel::TargetRole).toString().endsWith(QStringLiteral(": \"Halt! Who goes there?\"")));
    }
}

void ReferencesWindowTest::referenceToADeletedDialogShowsAsAProblem()
{
    Windows w;
    deleteTheTargetOfAKeptGoto(w);
    // "Goto = 1" stays, though Dialog1 is now the former Dialog2: it shows as a problem.
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("its dialog was deleted"));
    QVERIFY(problemAt(w, "Goto = 1"));
    w.form->CheckConversation1Click();
    QVERIFY(kinds(w.form->problemsDock()->problems()).count("deleted-target"));
    // A later renumbering leaves it alone: "Pass." moves to the top.
    w.select("Dialog2");
    w.form->TreeView1DragDrop(w.indexOf("Dialog1"));
    QCOMPARE(w.dialogOf("Goto = 1"), std::string("Dialog1"));
    QVERIFY(problemAt(w, "Goto = 1"));
    // Confirming the same text changes nothing; once the author corrects it, it is an
    // ordinary reference again.
    w.form->document().model()->setData(w.indexOf("Goto = 1"), QStringLiteral("Goto = 1"));
    QVERIFY(problemAt(w, "Goto = 1"));
    w.form->document().model()->setData(w.indexOf("Goto = 1"), QStringLiteral("Goto = 2"));
    QVERIFY(!problemAt(w, "Goto = 2"));
    QCOMPARE(targetOf(w, "Goto = 2"), kArrow + QStringLiteral("Dialog2: \"A friend\""));
}

void ReferencesWindowTest::undoingTheDeleteTakesTheMarkAway()
{
    Windows w;
    deleteTheTargetOfAKeptGoto(w);
    QVERIFY(problemAt(w, "Goto = 1"));
    // The dialog is back: the goto names it again and is no problem.
    w.form->Undo1Click();
    QVERIFY(!problemAt(w, "Goto = 1"));
    QCOMPARE(targetOf(w, "Goto = 1"), kArrow + QStringLiteral("Dialog1: \"Halt! Who goes there?\""));
}

void ReferencesWindowTest::undoAndRedoRestoreTheMarksOfTheirState()
{
    // After the delete that leaves "Goto = 1" marked, each row runs its commands; the mark is
    // then there or not, in the tree display and in the check.
    using Step = std::function<void(Windows&)>;
    const Step addDialog = [](Windows& w) {
        w.form->Memo1->setPlainText(QStringLiteral("Later."));
        w.form->SpeedButton7Click();
    };
    const Step undo = [](Windows& w) { w.form->Undo1Click(); };
    const Step redo = [](Windows& w) { w.form->Redo1Click(); };
    const Step editGoto = [](Windows& w) { w.form->document().model()->setData(w.indexOf("Goto = 1"), QStringLiteral("Goto = 2")); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool marked;
    } rows[] = {
        {"an add undone", {addDialog, undo}, true},
        {"an add undone and redone", {addDialog, undo, redo}, true},
        {"two adds undone", {addDialog, addDialog, undo, undo}, true},
        {"the delete undone", {undo}, false},
        {"the delete undone and redone", {undo, redo}, true},
        {"the delete undone, redone, and an add undone", {undo, redo, addDialog, undo}, true},
        {"the goto changed by the author", {editGoto}, false},
        {"the author's change undone", {editGoto, undo}, true},
        {"the author's change undone and redone", {editGoto, undo, redo}, false},
    };
    for (const auto& row : rows) {
        Windows w;
        deleteTheTargetOfAKeptGoto(w);
        QVERIFY(problemAt(w, "Goto = 1"));
        for (const Step& step : row.steps)
            step(w);
        const core::DialogNode* reference = nullptr;
        w.tree().forEach([&](const core::DialogNode* n) {
            if (core::grammar::startsWith(n->text(), "Goto = "))
                reference = n;
        });
        QVERIFY2(reference, row.name);
        const QModelIndex index = w.form->document().model()->indexOf(reference);
        const bool shownDeleted = w.form->document().model()->data(index, DialogTreeModel::TargetRole).toString()
                                  == kArrow + QStringLiteral("its dialog was deleted");
        QVERIFY2(shownDeleted == row.marked, row.name);
        w.form->CheckConversation1Click();
        QVERIFY2(kinds(w.form->problemsDock()->problems()).count("deleted-target") == (row.marked ? 1u : 0u), row.name);
    }
}

QTEST_MAIN(ReferencesWindowTest)
#include "ReferencesWindowTest.moc"
