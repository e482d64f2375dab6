// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo in the main window: every command is one step that restores the tree
// exactly, the Edit menu names the steps, the keys work where they should, and documents
// start with an empty history.
#include "EditorFixture.h"

#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "editor/SpinEdit.h"

#include <random>
#include <tuple>

using namespace editortest;
using core::DialogNode;

namespace {

// Everything a node shows or stores, the node object itself, and the dialog counter.
struct TreeState {
    // The node's address is part of the state, so undo has to bring back the very same objects;
    // equal copies would fail the comparison. The addresses are compared and not followed, which
    // keeps a snapshot usable after its nodes have left the tree. Tree order together with the
    // level in each tuple fixes the shape of the tree.
    std::vector<std::tuple<const DialogNode*, std::string, bool, int, std::int32_t>> nodes;
    // Compared separately because the number of the last dialog could be wrong while all nodes are
    // right, and the next added dialog would then get a wrong number.
    std::int32_t counter = 0;
    bool operator==(const TreeState& o) const { return nodes == o.nodes && counter == o.counter; }
};

TreeState stateOf(const core::DialogTree& t)
{
    TreeState s;
    t.forEach([&](const DialogNode* n) {
        // Texts are copied into the tuple, so later edits of the node do not reach a snapshot
        // already taken.
        s.nodes.emplace_back(n, n->text(), n->bold(), core::DialogTree::levelOf(n), n->imageIndex());
    });
    s.counter = t.dialogCounter();
    return s;
}

// The tree's index and the view's rows agree with the tree order.
bool indexesAgree(Windows& w)
{
    const core::DialogTree& t = w.tree();
    convoria::DialogTreeModel* model = w.form->document().model();
    // Compared before the walk, because the loop below follows the tree's nodes and would not
    // notice surplus rows at the end of the model.
    if (model->rowCount() != t.count())
        return false;
    int i = 0;
    bool ok = true;
    t.forEach([&](DialogNode* n) {
        // Checks both directions, position to node and node to position, and the row in the model.
        // After the first mismatch the && skips further lookups, although forEach still runs to
        // the end.
        ok = ok && t.nodeAt(i) == n && t.treeIndexOf(n) == i && model->node(model->index(i, 0)) == n;
        ++i;
    });
    return ok;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be read from an empty one. Two failed reads would still
    // compare equal, so the randomized test also requires more than 100 bytes of the saved file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A conversation to start from: a spoken dialog, a decision with a dialog in a choice, a
// dialog with actions, and a configuration node.
void writeStart(const QString& path)
{
    core::DialogTree t;
    core::DialogNode* root = t.addTopLevel(core::grammar::rootText());
    t.addChild(root, core::grammar::configText("/tmp/first.ini"));
    core::addSpokenDialog(t, nullptr, "hello", true);
    core::DialogNode* decision = core::addDecisionDialog(t, nullptr, {{"1", "yes"}, {"2", "no"}});
    // The last child of the decision is its second choice, and the first child of that is the "no"
    // text. The dialog goes under this text node, so the start document already has a dialog
    // nested inside another.
    core::addSpokenDialog(t, decision->lastChild()->firstChild(), "inner", false);
    core::DialogNode* acting = core::addSpokenDialog(t, nullptr, "bye", false);
    t.addChild(acting, core::grammar::gotoText(1));
    t.addChild(acting, core::grammar::callText("f, 1"));
    core::save(t, path.toStdString());
}

std::vector<DialogNode*> dialogsOf(const core::DialogTree& t)
{
    std::vector<DialogNode*> out;
    // Goes by the text of each node, so dialogs nested in choices are found too, in tree order.
    t.forEach([&](DialogNode* n) {
        if (core::grammar::isDialog(n->text()))
            out.push_back(n);
    });
    return out;
}

} // namespace

// Each test opens its own window and so its own history. The two tests with a _data function run
// once per row: one applies long random sequences and compares whole tree states, the other takes
// each command alone and also checks its name and the node selected afterwards. The remaining ones
// cover keys, focus, scrolling and the loading of documents.
class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void randomCommandsUndoAndRedoExactly_data();
    void randomCommandsUndoAndRedoExactly();
    void everyCommandIsOneNamedStep_data();
    void everyCommandIsOneNamedStep();
    void menuAndKeys();
    void textFieldsKeepTheirOwnUndo();
    void inPlaceEditorWithNothingTypedGivesWayToTheTree();
    void undoSelectsAndScrollsToTheNode();
    void documentsStartWithAnEmptyHistory();
};

// ------------------------------------------------------------------ the randomized round

void UndoTest::randomCommandsUndoAndRedoExactly_data()
{
    QTest::addColumn<unsigned>("seed");
    // Fixed seeds make a failure repeatable: the seed and the command number in the failure
    // message lead back to the same step.
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

void UndoTest::randomCommandsUndoAndRedoExactly()
{
    QFETCH(unsigned, seed);
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, and 0 without drawing a number when n is 0 or less. The modulo is
    // deliberate in its effect: std::mt19937 yields the same numbers with every standard library,
    // which the standard distributions do not promise. Adding or removing one call shifts all
    // later choices of the round, and with them the commands that get their turn.
    auto pick = [&](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("start.dlg"));
    writeStart(start);
    Windows w(start);
    convoria::TForm1& f = *w.form;
    QCOMPARE(f.document().history().size(), std::size_t(0));

    // at[i] is the tree after i steps and at[0] the loaded document, so the list is one longer
    // than the history. Undo and redo are checked by looking up the state at the new position.
    std::vector<TreeState> at{stateOf(w.tree())};  // the tree at each position of the history
    // QMap keeps its keys sorted, which the comparison with a fixed list after the loop relies on.
    QMap<QString, int> kinds;                       // commands that made a step, by name
    auto randomNode = [&] { return w.tree().nodeAt(pick(w.tree().count())); };
    // Null when no dialog is left; the commands below are then run with nothing chosen.
    auto randomDialog = [&]() -> DialogNode* {
        const std::vector<DialogNode*> dialogs = dialogsOf(w.tree());
        return dialogs.empty() ? nullptr : dialogs[static_cast<std::size_t>(pick(static_cast<int>(dialogs.size())))];
    };
    auto text = [&](const char* stem) {
        const int k = pick(8);
        if (k == 0)
            return QStringLiteral("Di%1").arg(pick(99));  // counts as a dialog at the next renumbering
        if (k == 1)
            return QStringLiteral("Root");
        return QStringLiteral("%1 %2").arg(QLatin1String(stem)).arg(pick(1000));
    };

    for (int command = 0; command < 400; ++command) {
        // The outcome of a command is judged by how the position moves from here: one back for
        // undo, one on for redo or a new step, and unchanged for a command that did nothing.
        const std::size_t before = f.document().history().position();
        bool undo = false, redo = false;
        // Assigned anew on every turn, so a confirmation that was used up is replaced and unused
        // ones do not pile up.
        w.prompts.confirmAnswers = {true};
        // Draws 0 to 16. Placing into a choice and deleting have two labels each and so come up
        // twice as often; 16 has no label and reaches default, the redo.
        switch (pick(17)) {
        case 0:
            f.CheckBox3->setChecked(true);
            f.Memo1->setPlainText(pick(3) ? text("line") : QStringLiteral("two\nlines"));
            (pick(2) ? f.RadioButton1 : f.RadioButton2)->setChecked(true);
            f.SpeedButton7Click();
            break;
        case 1:
            f.SpeedButton10Click();
            // pick(3) is 0 to 2 and the loop counts down to 0 inclusive, so one to three answers
            // are added and the decision is never left without a choice.
            for (int c = pick(3); c >= 0; --c)
                w.choices({text("answer")});
            f.CheckBox3->setChecked(true);
            f.SpeedButton11Click();
            break;
        case 2:
        case 3: {
            // Into a choice, through the placement dialog.
            const bool decision = pick(2) == 1;
            // Below this size no decision is tried. The turn ends without a step, which the last
            // branch after the switch accepts as long as the tree is unchanged.
            if (decision && w.tree().count() < core::kMinimumNodesForDecision)
                break;
            // The rows are the places the dialog can offer. When there are none, the first radio
            // button is taken instead and no row is selected.
            const int rows = static_cast<int>(core::placementRows(w.tree()).size());
            const int row = pick(rows);
            f.Memo1->setPlainText(text("placed"));
            w.placeWith(decision, [&] {
                (rows ? w.place->RadioButton2 : w.place->RadioButton1)->setChecked(true);
                if (rows)
                    w.place->ListView1->selectRow(row);
            });
            break;
        }
        case 4: {
            // Before a dialog number.
            const bool decision = pick(2) == 1;
            if (decision && w.tree().count() < core::kMinimumNodesForDecision)
                break;
            const int dialogs = w.tree().dialogCounter();
            // With four dialogs this gives 1 to 4. Without any dialog pick returns 0 and the
            // number is 1, but then the first radio button is chosen instead of the one for a
            // dialog number.
            const int number = 1 + pick(dialogs);
            w.placeWith(decision, [&] {
                (dialogs ? w.place->RadioButton3 : w.place->RadioButton1)->setChecked(true);
                w.place->SpinEdit1->setValue(number);
            });
            break;
        }
        case 5:
            // Three times out of four a dialog is selected and otherwise any node, so that the
            // command also meets selections it has no use for.
            f.selectNode(pick(4) ? randomDialog() : randomNode());
            f.ComboBox1->setEditText(text("var"));
            f.ComboBox3->setCurrentIndex(pick(3));
            f.Edit7->setText(QString::number(pick(50)));
            f.SpeedButton1Click();
            break;
        case 6:
            f.selectNode(randomDialog());
            f.ComboBox2->setEditText(text("call"));
            f.SpeedButton2Click();
            break;
        case 7:
            f.selectNode(randomDialog());
            f.SpinEdit1->setValue(1 + pick(9));
            f.SpeedButton3Click();
            break;
        case 8:
            f.selectNode(randomDialog());
            // Reaches one past the last dialog: with a counter of 4 the value lies between 1 and
            // 5.
            f.SpinEdit3->setValue(1 + pick(w.tree().dialogCounter() + 1));
            f.SpinEdit2->setValue(1 + pick(3));
            f.SpeedButton4Click();
            break;
        case 9:
            f.selectNode(randomNode());
            f.Edit1->setText(pick(5) ? text("Text =") : QString());
            f.SpeedButton13Click();
            break;
        case 10:
            // Writes through the model instead of opening an editor; the step it makes is named
            // "Edit", unlike the "Update" of the button in the case above.
            f.document().model()->setData(f.document().model()->indexOf(randomNode()), text("Text = typed"));
            break;
        case 11:
        case 12:
            f.selectNode(randomNode());
            f.SpeedButton14Click();
            break;
        case 13:
            f.selectNode(pick(5) ? randomDialog() : randomNode());
            // Source and target are drawn independently, so they can be the same node or lie
            // inside one another. Either the move makes a step or the tree must be left exactly as
            // it was.
            f.TreeView1DragDrop(f.document().model()->indexOf(pick(5) ? randomDialog() : randomNode()));
            break;
        case 14:
            w.prompts.fileAnswers = {dir.filePath(QStringLiteral("config%1.ini").arg(pick(3)))};
            f.Edit4Click();
            break;
        case 15:
            // Read before the trigger, because the undo itself may disable the action. If nothing
            // could be undone, undo stays false and the turn is judged as a command that made no
            // step.
            undo = f.Undo1->isEnabled();
            // Cleared so that the changed() check after the switch can only be met by the undo
            // itself marking the document.
            f.document().setChanged(false);
            f.Undo1->trigger();
            break;
        default:
            redo = f.Redo1->isEnabled();
            f.document().setChanged(false);
            f.Redo1->trigger();
            break;
        }
        const std::size_t now = f.document().history().position();
        if (undo) {
            QCOMPARE(now, before - 1);
            QVERIFY2(stateOf(w.tree()) == at[now], qPrintable(QStringLiteral("undo, command %1").arg(command)));
            QVERIFY(f.document().changed());
            // Undoing an addition takes a node out of the tree; the selection must not stay on it.
            QVERIFY(w.tree().contains(f.selectedNode()));
        } else if (redo) {
            QCOMPARE(now, before + 1);
            QVERIFY2(stateOf(w.tree()) == at[now], qPrintable(QStringLiteral("redo, command %1").arg(command)));
            QVERIFY(f.document().changed());
            QVERIFY(w.tree().contains(f.selectedNode()));
        } else if (now == before + 1) {
            // A new step discards the steps that could have been redone, and the list of states
            // has to follow. With 10 steps, 3 of them undone, a command moves the position from 7
            // to 8: the 11 states are cut to at[0] to at[7], and the new one becomes at[8].
            at.resize(now);
            at.push_back(stateOf(w.tree()));
            const QString name = QString::fromStdString(f.document().history().undoName());
            const QString verb = name.section(QLatin1Char(' '), 0, 0);
            // Names starting with Add or Change are kept whole, being a fixed set. The others
            // carry the text of a node, so "Delete Dialog2" is counted as "Delete".
            ++kinds[verb == QLatin1String("Add") || verb == QLatin1String("Change") ? name : verb];
        } else {
            // A command that made no step changed nothing.
            QCOMPARE(now, before);
            QVERIFY2(stateOf(w.tree()) == at[now], qPrintable(QStringLiteral("unrecorded change, command %1").arg(command)));
        }
        // Holds after every outcome. It would fail if one command recorded two steps or if steps
        // waiting for redo outlived a new command.
        QCOMPARE(f.document().history().size(), at.size() - 1);
        QVERIFY(indexesAgree(w));
    }
    qInfo("steps kept: %d, made by: %s", int(f.document().history().size()),
          qPrintable(QStringList(kinds.keys()).join(QStringLiteral(", "))));
    // Every kind of command made steps.
    QCOMPARE(QStringList(kinds.keys()),
             (QStringList{QStringLiteral("Add decision"), QStringLiteral("Add delete"), QStringLiteral("Add dialog"),
                          QStringLiteral("Add function call"), QStringLiteral("Add goto"),
                          QStringLiteral("Add variable operation"), QStringLiteral("Change config file"),
                          QStringLiteral("Delete"), QStringLiteral("Edit"), QStringLiteral("Move"),
                          QStringLiteral("Update")}));

    // The end, saved; all undone gives the start; all redone gives the end and the same bytes.
    const QString end = dir.filePath(QStringLiteral("end.dlg"));
    w.prompts.fileAnswers = {end};
    f.SaveAs1Click();
    const QByteArray saved = bytesOf(end);
    QVERIFY(saved.size() > 100);
    QVERIFY(!f.document().changed());
    const TreeState last = stateOf(w.tree());
    QVERIFY(f.document().history().canUndo());  // saving keeps the history
    // Runs past the point of the save back to the loaded document, so saving must not have cut the
    // history.
    while (f.Undo1->isEnabled())
        f.Undo1->trigger();
    QVERIFY(stateOf(w.tree()) == at.front());
    QVERIFY(indexesAgree(w));
    // The file on disk holds the end state, so the tree as first loaded now counts as unsaved.
    QVERIFY(f.document().changed());
    while (f.Redo1->isEnabled())
        f.Redo1->trigger();
    QVERIFY(stateOf(w.tree()) == last);
    QVERIFY(indexesAgree(w));
    f.Save1Click();
    QCOMPARE(bytesOf(end), saved);

    // The tree goes on as any tree: the renumbering after the round matches a fresh load.
    f.CheckBox3->setChecked(true);
    f.SpeedButton7Click();
    core::DialogTree fresh;
    // A second tree is loaded from the saved file and gets the same dialog through the core
    // function, with text and speaker read from the window's own fields.
    core::load(fresh, end.toStdString());
    core::addSpokenDialog(fresh, nullptr, f.Memo1->toPlainText().toStdString(), f.RadioButton1->isChecked());
    // The two trees have different node objects, so stateOf would never match here; the text dumps
    // and the counters are compared instead.
    QCOMPARE(dump(w.tree()), dump(fresh));
    QCOMPARE(w.tree().dialogCounter(), fresh.dialogCounter());
}

// ------------------------------------------------------------------ each command

void UndoTest::everyCommandIsOneNamedStep_data()
{
    // The number selects a case of the switch in the test, so rows and cases have to be changed
    // together.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");  // the node selected after undo, then after redo
    QTest::newRow("add dialog") << 0 << "Add dialog" << "Dialog3|Dialog4";
    QTest::newRow("add decision") << 1 << "Add decision" << "Dialog3|Dialog4";
    // The new dialog lies inside Dialog1 and follows it in tree order, so it becomes Dialog2 and
    // the dialogs after it move up by one.
    QTest::newRow("dialog placed into a choice") << 2 << "Add dialog" << "Text = yes|Dialog2";
    QTest::newRow("decision placed before Dialog1") << 3 << "Add decision" << "Dialog3|Dialog1";
    QTest::newRow("variable operation") << 4 << "Add variable operation" << "Text = t2|Set Short v = 5";
    QTest::newRow("function call") << 5 << "Add function call" << "Text = t2|Call = f";
    QTest::newRow("goto") << 6 << "Add goto" << "Text = t2|Goto = 1";
    QTest::newRow("delete action") << 7 << "Add delete" << "Text = t2|Delete = 1 from 1";
    // The step keeps the text from before the change: undo shows "Speaker = Player" again and redo
    // shows "Speaker = Entity".
    QTest::newRow("update") << 8 << "Update Speaker = Player" << "Speaker = Player|Speaker = Entity";
    QTest::newRow("in-place edit") << 9 << "Edit Dialog2" << "Dialog2|Disco";
    // Both halves read the same but mean different nodes: after undo it is the restored dialog,
    // after redo the former Dialog3, which has taken the number 2.
    QTest::newRow("delete a dialog") << 10 << "Delete Dialog2" << "Dialog2|Dialog2";
    // The command is given on "Choice = 2", yet the step is named after the dialog that holds the
    // choice.
    QTest::newRow("delete a choice") << 11 << "Delete Dialog1" << "Dialog1|Dialog1";
    QTest::newRow("delete an action") << 12 << "Delete Goto = 1" << "Goto = 1|Text = t1";
    // Dropped on Dialog2, the dragged dialog lands before it and takes its number; undo gives it
    // the number 3 back.
    QTest::newRow("drag") << 13 << "Move Dialog3" << "Dialog3|Dialog2";
    // The configuration node names the PanelConfig with the system's separators.
    QTest::newRow("change config file") << 14 << "Change config file"
                                        << QStringLiteral("Root|Config = ") + QDir::toNativeSeparators(QStringLiteral("/tmp/panel.ini"));
}

void UndoTest::everyCommandIsOneNamedStep()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Windows w;
    convoria::TForm1& f = *w.form;
    // Root, a decision Dialog1 (choices yes/no), Dialog2 with a goto, Dialog3.
    w.choices({QStringLiteral("yes"), QStringLiteral("no")});
    w.spoken(1);
    f.SpeedButton11Click();
    w.prompts.confirmAnswers = {true};
    w.select("Dialog1");
    f.SpeedButton14Click();  // the spoken Dialog1 goes, the decision becomes Dialog1
    w.spoken(2);
    w.select("Dialog2");
    f.SpinEdit1->setValue(1);
    f.SpeedButton3Click();
    // Pins the starting tree, since the names and selections expected in the table refer to these
    // numbers and texts.
    QCOMPARE(dump(w.tree()), std::string("Root\nDialog1\n  Choice = 1\n    Text = yes\n  Choice = 2\n    Text = no\n"
                                         "Dialog2\n  Type = Text\n  Speaker = Player\n  Text = t1\n  Goto = 1\n"
                                         "Dialog3\n  Type = Text\n  Speaker = Player\n  Text = t2\n"));
    // Building the tree left steps of its own. With them gone, a history size of 1 after the
    // command means that it made exactly one step.
    f.document().history().clear();
    const TreeState before = stateOf(w.tree());
    const std::string beforeDump = dump(w.tree());
    // Refilled because the setup already used a confirmation; the deleting cases need one of their
    // own.
    w.prompts.confirmAnswers = {true};
    f.Memo1->setPlainText(QStringLiteral("new"));
    switch (command) {
    case 0: f.SpeedButton7Click(); break;
    case 1: f.SpeedButton11Click(); break;
    case 2:
        w.placeWith(false, [&] {
            w.place->RadioButton2->setChecked(true);
            w.place->ListView1->selectRow(0);
        });
        break;
    case 3:
        w.placeWith(true, [&] {
            w.place->RadioButton3->setChecked(true);
            w.place->SpinEdit1->setValue(1);
        });
        break;
    case 4:
        w.select("Dialog3");
        f.ComboBox1->setEditText(QStringLiteral("v"));
        f.Edit7->setText(QStringLiteral("5"));
        f.SpeedButton1Click();
        break;
    case 5:
        w.select("Dialog3");
        f.ComboBox2->setEditText(QStringLiteral("f"));
        f.SpeedButton2Click();
        break;
    // SpinEdit1 still holds the 1 from the setup, which gives the "Goto = 1" the table expects.
    case 6: w.select("Dialog3"); f.SpeedButton3Click(); break;
    case 7:
        w.select("Dialog3");
        f.SpinEdit3->setValue(1);
        f.SpeedButton4Click();
        break;
    case 8:
        w.select("Speaker = Player");
        f.Edit1->setText(QStringLiteral("Speaker = Entity"));
        f.SpeedButton13Click();
        break;
    case 9: f.document().model()->setData(w.indexOf("Dialog2"), QStringLiteral("Disco")); break;
    case 10: w.select("Dialog2"); f.SpeedButton14Click(); break;
    case 11: w.select("Choice = 2"); f.SpeedButton14Click(); break;
    case 12: w.select("Goto = 1"); f.SpeedButton14Click(); break;
    case 13:
        w.select("Dialog3");
        f.TreeView1DragDrop(w.indexOf("Dialog2"));
        break;
    case 14:
        w.prompts.fileAnswers = {QStringLiteral("/tmp/panel.ini")};
        f.Edit4Click();
        break;
    }
    // One step even when the command also renumbers other dialogs, as deleting Dialog2 does with
    // Dialog3.
    QCOMPARE(f.document().history().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(f.document().history().undoName()), name);
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo ") + name);
    QVERIFY(f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());
    QCOMPARE(f.Redo1->text(), QStringLiteral("&Redo"));
    const TreeState after = stateOf(w.tree());
    const std::string afterDump = dump(w.tree());
    QVERIFY(afterDump != beforeDump);

    f.Undo1->trigger();
    QCOMPARE(dump(w.tree()), beforeDump);
    // The dump compares the visible structure; the state adds the identity of the nodes, their
    // bold and image settings and the dialog counter.
    QVERIFY(stateOf(w.tree()) == before);
    QCOMPARE(QString::fromStdString(std::string(f.selectedNode()->text())), shown.section(QLatin1Char('|'), 0, 0));
    QVERIFY(!f.Undo1->isEnabled());
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo"));
    QCOMPARE(f.Redo1->text(), QStringLiteral("&Redo ") + name);
    f.Redo1->trigger();
    QCOMPARE(dump(w.tree()), afterDump);
    QVERIFY(stateOf(w.tree()) == after);
    // The second part of the column is the selection after redo, the first part the one after
    // undo.
    QCOMPARE(QString::fromStdString(std::string(f.selectedNode()->text())), shown.section(QLatin1Char('|'), 1, 1));
    QVERIFY(indexesAgree(w));
}

// ------------------------------------------------------------------ real keys and menu

void UndoTest::menuAndKeys()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.showAndWait();
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());
    w.spoken(4);
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Add dialog"));
    w.clickNode("Dialog4");
    f.TreeView1->setFocus();
    w.prompts.confirmAnswers = {true};
    QTest::keyClick(f.TreeView1, Qt::Key_Delete);
    QVERIFY(!w.find("Text = t4"));
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Delete Dialog4"));

    // Cleared here so that the undo by key has to mark the document as changed again.
    f.document().setChanged(false);
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.find("Text = t4"));
    QVERIFY(f.document().changed());
    QCOMPARE(f.Redo1->text(), QStringLiteral("&Redo Delete Dialog4"));
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Add dialog"));
    QTest::keyClick(f.TreeView1, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!w.find("Text = t4"));
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    // The first press takes back the deletion of Dialog4, the second the step that added it, so
    // the dialog is gone for a different reason than before.
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.find("Dialog4"));
    // The second key for redo. One press adds Dialog4 again, text included, and leaves its
    // deletion as the next step to redo.
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.find("Text = t4"));
    QCOMPARE(f.Redo1->text(), QStringLiteral("&Redo Delete Dialog4"));

    // Undo through the menu itself: open Edit with its access key, take Undo with its own.
    QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier);
    // The menu opens through the event loop, so the test waits for it before sending the next key.
    QTRY_VERIFY(f.EditMenu->isVisible());
    QTest::keyClick(f.EditMenu, Qt::Key_U);
    QTRY_VERIFY(!w.find("Dialog4"));
    QVERIFY(!f.EditMenu->isVisible());

    // Everything undone: both greyed out or only redo left, and the keys do nothing more.
    while (f.Undo1->isEnabled())
        QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    // Root belongs to the new document and is not a step, so it remains when everything is undone.
    QCOMPARE(dump(w.tree()), std::string("Root\n"));
    QCOMPARE(w.tree().dialogCounter(), 0);
    QCOMPARE(f.Redo1->text(), QStringLiteral("&Redo Add dialog"));
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dump(w.tree()), std::string("Root\n"));
    // Ampersands in node texts show as such in the menu.
    f.Redo1->trigger();
    w.select("Text = t1");
    f.Edit1->setText(QStringLiteral("Text = salt & pepper"));
    f.SpeedButton13Click();
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Update Text = t1"));
    w.select("Text = salt & pepper");
    f.Edit1->setText(QStringLiteral("Text = t1"));
    f.SpeedButton13Click();
    // A single ampersand in a Qt menu text marks an access key and is not shown, so the one in the
    // node's text has to be doubled. The step is again named after the old text.
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Update Text = salt && pepper"));
}

void UndoTest::textFieldsKeepTheirOwnUndo()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.showAndWait();
    w.spoken(2);
    const std::string two = dump(w.tree());

    // Wraps three different widget classes behind the same two questions, what is the text and can
    // the field undo, so that one loop can test them all.
    struct Field {
        QWidget* widget;
        std::function<QString()> text;
        std::function<bool()> canUndo;
    };
    const Field fields[] = {
        {f.Memo1, [&] { return f.Memo1->toPlainText(); }, [&] { return f.Memo1->document()->isUndoAvailable(); }},
        {f.Edit3, [&] { return f.Edit3->text(); }, [&] { return f.Edit3->isUndoAvailable(); }},
        {f.ComboBox2, [&] { return f.ComboBox2->currentText(); }, [&] { return f.ComboBox2->lineEdit()->isUndoAvailable(); }},
    };
    // The expected dialog counter. The decrement and the increment inside the comparisons below
    // move it along with the tree, 2 to 1 and back to 2 for each field.
    int dialogs = 2;
    for (const Field& field : fields) {
        field.widget->setFocus();
        QTRY_VERIFY(field.widget->hasFocus());
        const QString was = field.text();
        QTest::keyClicks(field.widget, QStringLiteral("typed"));
        QVERIFY(field.text() != was);
        QVERIFY(field.canUndo());
        // The field's own typing goes first, the tree stays.
        auto undoTyping = [&] {
            // How many presses the typing takes depends on how the widget groups it, so the loop
            // asks the field. The limit of 10 keeps a field that always claims to have something
            // left from hanging the test.
            for (int presses = 0; field.canUndo() && presses < 10; ++presses)
                QTest::keyClick(field.widget, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(field.text(), was);
            QCOMPARE(w.tree().dialogCounter(), dialogs);
        };
        undoTyping();
        // Redo keys redo the typing while the field has it to redo, whatever the platform's scheme.
        QTest::keyClick(field.widget, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(field.text().contains(QStringLiteral("typed")));
        QCOMPARE(w.tree().dialogCounter(), dialogs);
        // Undone a second time so that the typing is waiting to be redone when the tree's step is
        // undone next; the redo order further down depends on that.
        undoTyping();
        // Nothing left of its own: the key undoes the tree's last step.
        QTest::keyClick(field.widget, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.tree().dialogCounter(), --dialogs);
        QCOMPARE(field.text(), was);
        // Redo: the field's own typing first, then the tree's step.
        QTest::keyClick(field.widget, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(field.text().contains(QStringLiteral("typed")));
        QCOMPARE(w.tree().dialogCounter(), dialogs);
        // The typing was redone by the press before, so the field has nothing left to redo and the
        // key passes to the tree.
        QTest::keyClick(field.widget, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.tree().dialogCounter(), ++dialogs);
        QCOMPARE(dump(w.tree()), two);
    }
    // After Add dialog the text box has nothing of its own to undo: Ctrl+Z takes the dialog back.
    f.Memo1->clear();
    f.Memo1->setFocus();
    QTest::keyClicks(f.Memo1, QStringLiteral("third"));
    QTest::mouseClick(f.SpeedButton7, Qt::LeftButton);
    QCOMPARE(w.tree().dialogCounter(), 3);
    // Clicking the button leaves the focus in the text box, so the next Ctrl+Z arrives there and
    // has to find its way to the tree.
    QVERIFY(f.Memo1->hasFocus());
    QTest::keyClick(f.Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dump(w.tree()), two);
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("third"));
}

void UndoTest::inPlaceEditorWithNothingTypedGivesWayToTheTree()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.showAndWait();
    w.spoken(2);
    f.treeView()->edit(w.indexOf("Text = t2"));
    // The view gives the focus to the editor it opens, which is how the test gets hold of it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("!"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);  // the editor's own typing
    QCOMPARE(editor->text(), QStringLiteral("Text = t2"));
    QVERIFY(f.treeView()->isEditing());
    QCOMPARE(w.tree().dialogCounter(), 2);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);  // nothing left: the tree's step
    // Waits, because the view may remove the editor only once the event loop runs. The tree's last
    // step was adding the dialog whose text was being edited, so that node is gone as well.
    QTRY_VERIFY(!f.treeView()->isEditing());
    QCOMPARE(w.tree().dialogCounter(), 1);
    QVERIFY(!w.find("Text = t2"));
    // Confirming an edit is a step of its own.
    f.treeView()->edit(w.indexOf("Text = t1"));
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("Text = edited"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.treeView()->isEditing());
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo Edit Text = t1"));
    QTest::keyClick(f.TreeView1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.find("Text = t1"));
    QCOMPARE(f.selectedNode(), w.find("Text = t1"));
}

void UndoTest::undoSelectsAndScrollsToTheNode()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.showAndWait();
    // Enough dialogs to overflow the view; otherwise each node would be visible anyway and the
    // scrolling would not be tested.
    w.spoken(200);
    w.prompts.confirmAnswers = {true};
    w.select("Dialog3");
    f.SpeedButton14Click();
    DialogNode* last = w.tree().lastTopLevel();
    // Selection and scroll position are moved to the far end, so undo has to bring both back to
    // Dialog3.
    f.selectNode(last);
    f.treeView()->scrollToBottom();
    QApplication::processEvents();
    f.Edit3->setText(QStringLiteral("t1"));
    f.SpeedButton12Click();  // a search under way
    // Makes sure that a search really is in progress, so that the -1 after the undo is a reset and
    // not the value it had all along.
    QVERIFY(f.document().searchPosition() > 0);

    f.Undo1->trigger();
    // Found by its text, because the dialog numbers shift with each deletion while "t3" stays with
    // its dialog.
    DialogNode* back = w.find("Text = t3")->parent();
    QCOMPARE(f.selectedNode(), back);
    QCOMPARE(back->text(), std::string("Dialog3"));
    // Lets pending layout and scrolling finish before positions in the view are read.
    QApplication::processEvents();
    const QRect shown = f.treeView()->visualRect(f.document().model()->indexOf(back));
    QVERIFY(f.treeView()->viewport()->rect().intersects(shown));
    QCOMPARE(f.document().searchPosition(), -1);  // a new selection: the search starts at the top again

    // Scrolls away once more, so that the redo has to scroll by itself.
    f.treeView()->scrollToBottom();
    f.Redo1->trigger();
    // Its place: the dialog that now stands where it stood.
    QCOMPARE(f.selectedNode(), w.find("Text = t4")->parent());
    QCOMPARE(f.selectedNode()->text(), std::string("Dialog3"));
    QApplication::processEvents();
    QVERIFY(f.treeView()->viewport()->rect().intersects(f.treeView()->visualRect(f.treeView()->currentIndex())));
}

void UndoTest::documentsStartWithAnEmptyHistory()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.dlg"));
    const QString b = dir.filePath(QStringLiteral("b.dlg"));
    writeStart(a);
    writeStart(b);
    Windows w(a);  // the start-up load
    convoria::TForm1& f = *w.form;
    QVERIFY(!f.Undo1->isEnabled());
    // Adds one dialog, so that there is a history to lose before each way of opening a document is
    // tried.
    auto edit = [&] {
        f.CheckBox3->setChecked(true);
        f.SpeedButton7Click();
        QVERIFY(f.Undo1->isEnabled());
    };
    edit();
    w.prompts.fileAnswers = {b};
    // Answers the question about the unsaved dialog with yes; the new document further down is
    // made with no.
    w.prompts.confirmAnswers = {true};
    f.Open1Click();
    QCOMPARE(f.document().path(), QDir::toNativeSeparators(b));
    QVERIFY(!f.Undo1->isEnabled());
    QCOMPARE(f.Undo1->text(), QStringLiteral("&Undo"));
    QVERIFY(!f.document().changed());

    edit();
    f.Save1Click();
    QVERIFY(f.Undo1->isEnabled());  // saving keeps the history
    QVERIFY(!f.document().changed());
    f.Undo1->trigger();
    QVERIFY(f.document().changed());  // an undo after saving is unsaved work
    QVERIFY(f.Redo1->isEnabled());

    w.prompts.confirmAnswers = {false};  // do not save
    f.New1Click();
    QCOMPARE(dump(w.tree()), std::string("Root\n"));
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());

    edit();
    const int entry = f.recentPaths().indexOf(a);
    QVERIFY(entry >= 0);
    w.prompts.confirmAnswers = {true};
    // The actions are listed in the order of recentPaths(), so the index found for the path picks
    // the entry that opens it.
    QList<QAction*>{f.N4, f.empty1, f.empty2, f.empty3, f.empty4}.at(entry)->trigger();
    QCOMPARE(f.document().path(), a);
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());

    // A failed open keeps the document and its history.
    edit();
    w.prompts.fileAnswers = {dir.filePath(QStringLiteral("missing.dlg"))};
    w.prompts.confirmAnswers = {true};
    f.Open1Click();
    // The path still being the old one shows that the failed open did not replace the document,
    // and the step made just before can still be undone.
    QCOMPARE(f.document().path(), a);
    QVERIFY(f.Undo1->isEnabled());
}

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
