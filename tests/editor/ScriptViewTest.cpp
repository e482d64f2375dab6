// SPDX-License-Identifier: GPL-3.0-or-later
// The script view and what comes with it: the rows of a conversation read as a script, the
// rows following every kind of edit, typing lines with the keyboard in the real window, the
// decision commands with their undo and the delete actions they list or rewrite, the
// warning about references that a renumbering sends elsewhere, and the lists of dialogs of
// the goto and delete pages.
#include "EditorFixture.h"

#include "core/NodeGrammar.h"
#include "editor/ProgramSettings.h"
#include "editor/ReferenceMemory.h"
#include "editor/ScriptFeatures.h"
#include "editor/ScriptModel.h"
#include "editor/ScriptView.h"
#include "editor/SpinEdit.h"

using namespace editortest;
using convoria::ScriptFeatures;
using convoria::ScriptModel;
using core::DialogNode;
namespace grammar = core::grammar;

namespace {

// The rows as the view shows them: the text with two blanks per level in front.
QStringList rowsOf(const QAbstractItemModel& model)
{
    // The model is a flat list: a row's depth comes only from LevelRole, so the indentation in the
    // expected strings is made here. A row at level 2 that reads "3  Entity  Forty coins." comes
    // back with four blanks in front.
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r, 0);
        rows.append(QString(2 * i.data(ScriptModel::LevelRole).toInt(), QLatin1Char(' ')) + i.data().toString());
    }
    return rows;
}

// The rows a new script model reads from the tree as it stands.
QStringList freshRows(convoria::TForm1& form)
{
    // This model has seen none of the earlier edits, so it serves as the yardstick for one that
    // had to follow them. The strings are copied out before it goes away.
    ScriptModel fresh(*form.document().model());
    return rowsOf(fresh);
}

// Without into the dialog stands at the top level; with a choice node it is placed in that choice.
// The new node is returned so that callers can hang actions on it.
DialogNode* spoken(core::DialogTree& tree, const char* text, bool player, DialogNode* into = nullptr)
{
    return core::addSpokenDialog(tree, nullptr, text, player, into);
}

DialogNode* decision(core::DialogTree& tree, const QStringList& texts, DialogNode* into = nullptr)
{
    // The choices are numbered from 1 in the order of texts, because the size is read before the
    // row is added: {"North", "South"} gives "1" and "2".
    std::vector<core::ChoiceRow> rows;
    for (const QString& t : texts)
        rows.push_back({std::to_string(rows.size() + 1), t.toStdString()});
    return core::addDecisionDialog(tree, nullptr, rows, into);
}

// The example's shape: a greeting, a decision whose choices hold a dialog each, a goto back.
void example(core::DialogTree& tree)
{
    // Dialogs are numbered in tree order, so the result is Dialog1 the greeting, Dialog2 the
    // decision, Dialog3 to Dialog5 the ones placed in its choices and Dialog6 the payment. The
    // tests below select by these names and count on nine rows, so an added or moved dialog here
    // changes many expectations.
    spoken(tree, "Halt! Who goes there?", false);
    DialogNode* ask = decision(tree, {"A friend", "Nobody", "Bye"});
    // The choices are the decision's direct children, so childAt(0) is choice 1.
    DialogNode* fare = spoken(tree, "Forty coins.", false, ask->childAt(0));
    tree.addChild(fare, grammar::variableText("Short", "fare", "40"));
    spoken(tree, "Then leave.", false, ask->childAt(1));
    DialogNode* bye = spoken(tree, "Suit yourself.", false, ask->childAt(2));
    tree.addChild(bye, grammar::gotoText(1));
    DialogNode* pay = spoken(tree, "Here are your coins.", true);
    // This reads "Delete = 2 from 2": choice 2 of Dialog2, which is "Nobody". It must stay the
    // last child of its dialog, since decisionCommands() finds it with lastChild().
    tree.addChild(pay, grammar::deleteChoiceText(2, 2));
}

ScriptFeatures& features(Windows& w) { return *ScriptFeatures::of(*w.form); }

} // namespace

// Each test builds its own Windows and conversation, so no tree or undo history passes from one
// test to the next. The program settings are not part of a Windows, which is why init() has to
// reset the one used here.
class ScriptViewTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row. Without it a row that keeps
    // references would leave the setting on for the tests after it, and those that expect stale
    // numbers, such as followAndUndo(), would find them rewritten.
    void init() { convoria::settings::setKeepReferences(false); }

    void rows_data();
    void rows();
    void rowsFollowEdits();
    void typingLines();
    void editingInPlace();
    void decisionCommands_data();
    void decisionCommands();
    void drift_data();
    void drift();
    void followAndUndo();
    void dialogLists();
    void namesUsedBefore();
    void viewsShareSelectionAndSize();
    void placementNamesDecisions();
    void tabRunsFromTheTreeToThePage();
};

// The first column is the case number that build() takes. Case 3 has no label there and leaves the
// tree unfilled, which shows that the root gives no row of its own.
void ScriptViewTest::rows_data()
{
    QTest::addColumn<int>("conversation");
    QTest::addColumn<QStringList>("expected");
    // A dialog row holds its number, its speaker and its words. A choice row has the choice's
    // number within its decision instead, and a dialog's actions follow its words in brackets,
    // with a goto or delete resolved to the dialog it leads to.
    QTest::newRow("spoken lines") << 0 << QStringList{"1  Entity  Hello.", "2  Player  Hi.", "3  Entity  Bye."};
    QTest::newRow("decision with placed dialogs and actions")
        << 1
        << QStringList{"1  Entity  Halt! Who goes there?",
                       "2  Decision",
                       "  1  A friend",
                       "    3  Entity  Forty coins.   [Set Short fare = 40]",
                       "  2  Nobody",
                       "    4  Entity  Then leave.",
                       "  3  Bye",
                       "    5  Entity  Suit yourself.   [Goto = 1 → Dialog1: \"Halt! Who goes there?\"]",
                       "6  Player  Here are your coins.   [Delete = 2 from 2 → Dialog2, choice 2: \"Nobody\"]"};
    // Rows come depth first, so "South" appears only after all that stands in "North". Each
    // nesting adds a level for the choice and one for the dialog in it: Dialog4 is at level 4 and
    // gets eight blanks.
    QTest::newRow("decision placed in a choice")
        << 2
        << QStringList{"1  Entity  Where to?", "2  Decision", "  1  North", "    3  Decision", "      1  Walk",
                       "        4  Player  I walk.", "      2  Ride", "  2  South"};
    QTest::newRow("root alone") << 3 << QStringList{};
}

namespace {
void build(core::DialogTree& tree, int conversation)
{
    switch (conversation) {
    case 0:
        spoken(tree, "Hello.", false);
        spoken(tree, "Hi.", true);
        spoken(tree, "Bye.", false);
        break;
    case 1:
        example(tree);
        break;
    // The braces end the scope of d and inner before the default label; a jump to that label past
    // their initialisation would not compile.
    case 2: {
        spoken(tree, "Where to?", false);
        DialogNode* d = decision(tree, {"North", "South"});
        DialogNode* inner = decision(tree, {"Walk", "Ride"}, d->childAt(0));
        spoken(tree, "I walk.", true, inner->childAt(0));
        break;
    }
    default:
        break;
    }
}
} // namespace

void ScriptViewTest::rows()
{
    QFETCH(int, conversation);
    QFETCH(QStringList, expected);
    Windows w;
    // The conversation goes straight into the tree and not through the window's commands, so this
    // checks the reading alone; rowsFollowEdits() covers the commands.
    build(w.tree(), conversation);
    QCOMPARE(rowsOf(*features(w).scriptView()->model()), expected);
    // The same rows when the view was there before the conversation was loaded.
    QCOMPARE(freshRows(*w.form), expected);
}

void ScriptViewTest::rowsFollowEdits()
{
    // Whatever changes the tree, the rows the view holds are those a new view would read.
    Windows w;
    example(w.tree());
    // The reference is bound once and used after every step, so the view's model object has to
    // live through them all, New included.
    const QAbstractItemModel& live = *features(w).scriptView()->model();
    // QFAIL returns from the lambda only: the failure is recorded with the name of the step, and
    // the steps after it still run.
    auto same = [&](const char* step) {
        const QStringList now = rowsOf(live);
        if (now != freshRows(*w.form))
            QFAIL(qPrintable(QStringLiteral("after ") + QLatin1String(step) + QStringLiteral(": ") + now.join(" | ")));
    };
    w.form->Memo1->setPlainText(QStringLiteral("Before all."));
    // The callback fills in the placement fields: RadioButton3 with the number 1 puts the new
    // dialog before Dialog1. It becomes Dialog1 itself and the others move up by one, so the
    // greeting is now Dialog2 and the decision Dialog3.
    w.placeWith(false, [&] {
        w.place->RadioButton3->setChecked(true);
        w.place->SpinEdit1->setValue(1);
    });
    QCOMPARE(live.index(0, 0).data().toString(), QStringLiteral("1  Player  Before all."));
    same("a dialog placed before the first");
    w.select("Dialog3");
    // The delete asks for confirmation; the answer is laid out beforehand so that no message box
    // waits for a user.
    w.prompts.confirmAnswers = {true};
    w.form->SpeedButton14Click();
    same("a decision deleted");
    w.form->Undo1Click();
    same("undo of the delete");
    w.form->Redo1Click();
    same("redo of the delete");
    // The decision has to be back before the drop, because TreeView1DragDrop() is given only the
    // target and moves whatever node is selected.
    w.form->Undo1Click();
    w.form->TreeView1DragDrop(w.indexOf("Dialog1"));  // the selected Dialog3 before Dialog1
    same("a drop");
    w.form->Undo1Click();
    same("undo of the drop");
    // Changing a text adds and removes no node, yet it can change what a node counts as, so the
    // model must follow text edits as well as changes of structure.
    w.select("Text = Then leave.");
    w.form->Edit1->setText(QStringLiteral("Dialog9"));  // a line that turns into a dialog's name
    w.form->SpeedButton13Click();
    same("a text that names a dialog");
    w.form->Undo1Click();
    same("undo of the text");
    w.form->New1Click();
    same("New");
}

void ScriptViewTest::typingLines()
{
    Windows w;
    spoken(w.tree(), "Halt! Who goes there?", false);
    // Shortcuts and typed keys need an active window with the keyboard focus, so showing it is not
    // enough here.
    w.showActive();
    QTest::keyClick(w.form.get(), Qt::Key_2, Qt::ControlModifier);
    convoria::ScriptView* view = features(w).scriptView();
    QVERIFY(view->isVisible());
    QVERIFY(!w.form->treeView()->isVisible());
    QTRY_VERIFY(view->hasFocus());
    // New lines go after the current row, so the starting row has to be set before the first
    // Enter.
    view->setCurrentIndex(view->model()->index(0, 0));
    // Taken after the setup, so that the later comparison counts only the steps that typing makes.
    const std::size_t stepsBefore = w.form->document().history().position();

    // Enter: the other party; Ctrl+Enter: the same speaker; typing ends with Enter, Escape on
    // the empty line after the last takes that line back.
    QTest::keyClick(view, Qt::Key_Return);
    // The line editor opens through the event loop. The keys below go to whatever widget has the
    // focus, so the test must first see the editor there; otherwise they would reach the view
    // itself.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A friend."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Three rows are the greeting, the line just typed and the empty one that Enter opened for the
    // next. The count is awaited before the focus because every line editor has the same object
    // name, so the focus alone could not tell the new editor from the one just finished.
    QTRY_COMPARE(view->model()->rowCount(), 3);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Come closer."));
    // The modifier decides the speaker of the next line, not of the one being finished: "Come
    // closer." is the Entity's, so "Slowly." becomes the Entity's too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(view->model()->rowCount(), 4);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Slowly."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(view->model()->rowCount(), 5);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    // The fifth row is still empty, so Escape removes it and four rows are left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(view->model()->rowCount(), 4);
    QCOMPARE(rowsOf(*view->model()), (QStringList{"1  Entity  Halt! Who goes there?", "2  Player  A friend.",
                                                   "3  Entity  Come closer.", "4  Entity  Slowly."}));
    // One step per line, the line with its text.
    QCOMPARE(w.form->document().history().position(), stepsBefore + 3);
    QCOMPARE(w.form->Undo1->text(), QStringLiteral("&Undo Add line"));
    w.form->Undo1Click();
    QCOMPARE(view->model()->rowCount(), 3);

    // A line added in the middle stands right after the current one, and the dialogs after it
    // are numbered on.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Answer me!"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Three rows were left after the undo; "Answer me!" and the new empty line after it make five.
    QTRY_COMPARE(view->model()->rowCount(), 5);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Not typed to its end"));
    // Escape drops a new line even when words have been typed in it, so the count falls back to
    // four and only "Answer me!" remains of the two.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // Escape: the new line goes
    QTRY_COMPARE(view->model()->rowCount(), 4);
    QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("2  Entity  Answer me!"));
    QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("3  Player  A friend."));

    // Ctrl+T: the other speaker, one step.
    view->setCurrentIndex(view->model()->index(2, 0));
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("3  Entity  A friend."));
    w.form->Undo1Click();
    QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("3  Player  A friend."));

    // Ctrl+1: back to the node view, on the same node.
    QTest::keyClick(w.form.get(), Qt::Key_1, Qt::ControlModifier);
    // Row 2 of the script was current and stands for Dialog3, so that is the node the tree must
    // have selected after the switch.
    QVERIFY(w.form->treeView()->isVisible());
    QCOMPARE(w.form->selectedNode()->text(), std::string_view("Dialog3"));
}

void ScriptViewTest::editingInPlace()
{
    Windows w;
    example(w.tree());
    w.showActive();
    features(w).showScript(true);
    convoria::ScriptView* view = features(w).scriptView();
    // F2 on a spoken line, then on a choice.
    for (const auto& [row, typed, expected] :
         {std::tuple{0, "Stop right there!", "1  Entity  Stop right there!"}, std::tuple{2, "A good friend", "  1  A good friend"}}) {
        // Row 0 is the greeting and row 2 is choice 1, since the decision itself takes row 1.
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_F2);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "ScriptLineEditor");
        // Selecting everything first makes the typed words replace the old ones and not join them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The level is put in front as rowsOf() does it, so that the expected text of the choice
        // can carry its two blanks.
        QTRY_COMPARE(QString(2 * view->model()->index(row, 0).data(ScriptModel::LevelRole).toInt(), ' ')
                         + view->model()->index(row, 0).data().toString(),
                     QString::fromUtf8(expected));
    }
    // Nine is six dialogs and three choices. Enter in an editor opened with F2 only finishes the
    // edit, unlike Enter while lines are being added.
    QCOMPARE(view->model()->rowCount(), 9);  // an edit adds no line
    QCOMPARE(w.find("Choice = 1")->firstChild()->text(), std::string_view("Text = A good friend"));
    // Undo runs backwards: the first call restores the choice, the second the greeting.
    w.form->Undo1Click();
    w.form->Undo1Click();
    QCOMPARE(w.find("Dialog1")->childAt(2)->text(), std::string_view("Text = Halt! Who goes there?"));
    QCOMPARE(w.find("Choice = 1")->firstChild()->text(), std::string_view("Text = A friend"));
}

void ScriptViewTest::decisionCommands_data()
{
    // The last character of a command is the number of the choice it acts on, as in "remove1" or
    // "up2"; "add" has none.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("choices");   // the decision's rows after the command
    QTest::addColumn<QString>("deleteAction");  // the text of Dialog6's delete action after it
    QTest::addColumn<bool>("listed");           // the question listed the delete action
    QTest::newRow("add") << "add" << false << QStringList{"1  A friend", "2  Nobody", "3  Bye", "4  Who asks?"}
                         << "Delete = 2 from 2" << false;
    // With choice 1 gone "Nobody" moves from 2 to 1. When references are kept the action follows
    // it and reads "Delete = 1 from 2"; in the next row it stays at 2 and so names "Bye". The
    // question lists the action in both cases.
    QTest::newRow("remove the first, keeping numbers")
        << "remove1" << true << QStringList{"1  Nobody", "2  Bye"} << "Delete = 1 from 2" << true;
    QTest::newRow("remove the first, numbers as they were")
        << "remove1" << false << QStringList{"1  Nobody", "2  Bye"} << "Delete = 2 from 2" << true;
    // The choice that the action names is itself removed, so there is nothing to follow: the text
    // stays as it is even with references kept, but the question still lists it.
    QTest::newRow("remove the named choice")
        << "remove2" << true << QStringList{"1  A friend", "2  Bye"} << "Delete = 2 from 2" << true;
    // Removing choice 3 leaves numbers 1 and 2 alone, so the action is neither rewritten nor
    // listed.
    QTest::newRow("remove the last") << "remove3" << true << QStringList{"1  A friend", "2  Nobody"}
                                     << "Delete = 2 from 2" << false;
    QTest::newRow("move up, keeping numbers")
        << "up2" << true << QStringList{"1  Nobody", "2  A friend", "3  Bye"} << "Delete = 1 from 2" << true;
    QTest::newRow("move up, numbers as they were")
        << "up2" << false << QStringList{"1  Nobody", "2  A friend", "3  Bye"} << "Delete = 2 from 2" << true;
    // Moving choice 1 down is the same swap as moving choice 2 up, so the outcome matches that of
    // "up2" with references kept.
    QTest::newRow("move down, keeping numbers")
        << "down1" << true << QStringList{"1  Nobody", "2  A friend", "3  Bye"} << "Delete = 1 from 2" << true;
}

void ScriptViewTest::decisionCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, keep);
    QFETCH(QStringList, choices);
    QFETCH(QString, deleteAction);
    QFETCH(bool, listed);
    convoria::settings::setKeepReferences(keep);
    Windows w;
    example(w.tree());
    ScriptFeatures& f = features(w);
    const std::string before = dump(w.tree());
    const std::size_t stepsBefore = w.form->document().history().position();
    // Picks the rows at exactly level 1, with two blanks but not four, and strips the blanks. This
    // leaves out the dialogs placed in the choices, and it works because the decision stands at
    // the top level.
    auto choiceRows = [&] {
        QStringList rows;
        for (const QString& r : rowsOf(*f.scriptView()->model()))
            if (r.startsWith(QStringLiteral("  ")) && !r.startsWith(QStringLiteral("    ")))
                rows.append(r.mid(2));
        return rows;
    };
    // For "add" the last character is no digit and this gives 0, which that branch does not use.
    const int number = command.right(1).toInt();
    if (command == QLatin1String("add")) {
        w.select("Dialog2");
        w.prompts.inputAnswers = {QStringLiteral("Who asks?")};
        f.AddChoice1->trigger();
    } else {
        w.select("Choice = " + std::to_string(number));
        w.prompts.confirmAnswers = {true};
        if (command.startsWith(QLatin1String("remove")))
            f.RemoveChoice1->trigger();
        else
            (command.startsWith(QLatin1String("up")) ? f.MoveChoiceUp1 : f.MoveChoiceDown1)->trigger();
    }
    QCOMPARE(choiceRows(), choices);
    // Removing a choice takes the dialog placed in it along, so the payment dialog moves from
    // Dialog6 to Dialog5; adding and moving choices leave it at 6.
    QCOMPARE(QString::fromStdString(std::string(w.find("Dialog" + std::to_string(6 - (command.startsWith("remove") ? 1 : 0)))->lastChild()->text())),
             deleteAction);
    const QStringList asked = w.prompts.texts(ui::PromptRecord::Confirm);
    QCOMPARE(!asked.isEmpty() && asked.first().contains(QStringLiteral("Delete = 2 from 2")), listed);
    // A removal asks exactly once, even when no action is affected, as with "remove3".
    if (command.startsWith(QLatin1String("remove")))
        QVERIFY(asked.size() == 1 && asked.first().startsWith(QStringLiteral("Remove choice ")));
    // One step, undone whole.
    QCOMPARE(w.form->document().history().position(), stepsBefore + 1);
    // The change to the choices and the rewritten action must come back together, hence the
    // comparison of the whole tree with its earlier dump.
    w.form->Undo1Click();
    QCOMPARE(dump(w.tree()), before);
    w.form->Redo1Click();
    QCOMPARE(choiceRows(), choices);
}

void ScriptViewTest::drift_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("warnings");
    // A dialog put before the first makes the greeting Dialog2 and the decision Dialog3. The
    // unchanged "Goto = 1" then meets the new dialog, and "Delete = 2 from 2" meets the greeting.
    const QString gotoMoved = QStringLiteral("Goto = 1 led to 'Halt! Who goes there?'; it now leads to 'Before all.'");
    const QString deleteMoved =
        QStringLiteral("Delete = 2 from 2 led to 'A friend / Nobody / Bye'; it now leads to 'Halt! Who goes there?'");
    QTest::newRow("placed before, numbers as they were") << "place" << false << QStringList{gotoMoved, deleteMoved};
    // With references kept, the edit itself rewrites the numbers, so the check finds nothing that
    // leads elsewhere.
    QTest::newRow("placed before, numbers kept") << "place" << true << QStringList{};
    // Here the numbers shrink: the decision becomes Dialog1 and "Forty coins." moves from 3 to 2.
    QTest::newRow("first deleted, numbers as they were")
        << "delete" << false
        << QStringList{"Goto = 1 led to 'Halt! Who goes there?'; it now leads to 'A friend / Nobody / Bye'",
                       "Delete = 2 from 2 led to 'A friend / Nobody / Bye'; it now leads to 'Forty coins.'"};
    // Dialog6 moves to the front and becomes Dialog1, so the greeting is 2 and the decision 3.
    QTest::newRow("dragged, numbers as they were")
        << "drag" << false
        // In tree order: the dragged dialog with its delete action now stands first.
        << QStringList{"Delete = 2 from 2 led to 'A friend / Nobody / Bye'; it now leads to 'Halt! Who goes there?'",
                       "Goto = 1 led to 'Halt! Who goes there?'; it now leads to 'Here are your coins.'"};
    QTest::newRow("dragged, numbers kept") << "drag" << true << QStringList{};
    QTest::newRow("nothing renumbered") << "none" << false << QStringList{};
}

void ScriptViewTest::drift()
{
    QFETCH(QString, change);
    QFETCH(bool, keep);
    QFETCH(QStringList, warnings);
    Windows w;
    example(w.tree());
    convoria::settings::setKeepReferences(keep);
    if (change == QLatin1String("place")) {
        w.form->Memo1->setPlainText(QStringLiteral("Before all."));
        w.placeWith(false, [&] {
            w.place->RadioButton3->setChecked(true);
            w.place->SpinEdit1->setValue(1);
        });
    } else if (change == QLatin1String("delete")) {
        w.select("Dialog1");
        w.prompts.confirmAnswers = {true};
        w.form->SpeedButton14Click();
    } else if (change == QLatin1String("drag")) {
        w.select("Dialog6");
        w.form->TreeView1DragDrop(w.indexOf("Dialog1"));
    }
    // The edit may have asked questions of its own; clearing them leaves only those of the check
    // to compare.
    w.prompts.clear();
    w.form->CheckConversation1->trigger();
    // Each stale reference gives one question, and the comparison includes their order, which is
    // that of the tree.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Choose), warnings);
    for (const ui::PromptRecord& r : w.prompts.records)
        if (r.kind == ui::PromptRecord::Choose)
            QCOMPARE(r.extra, (QStringList{"Follow the dialog", "Keep the number"}));
}

void ScriptViewTest::followAndUndo()
{
    Windows w;
    example(w.tree());
    w.form->Memo1->setPlainText(QStringLiteral("Before all."));
    w.placeWith(false, [&] {
        w.place->RadioButton3->setChecked(true);
        w.place->SpinEdit1->setValue(1);
    });
    // Follow the goto, keep the delete's number.
    w.prompts.chooseAnswers = {0, 1};
    w.form->CheckConversation1->trigger();
    // The greeting is Dialog2 since the placement, so following it turns "Goto = 1" into "Goto =
    // 2".
    QVERIFY(w.find("Goto = 2"));
    QVERIFY(w.find("Delete = 2 from 2"));
    w.prompts.clear();
    w.form->CheckConversation1->trigger();
    // No question comes back for the delete either: a number once kept counts as meant.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Choose), QStringList{});
    // Undoing the rewrite brings its warning back.
    w.form->Undo1Click();
    QVERIFY(w.find("Goto = 1"));
    w.form->CheckConversation1->trigger();
    // Only the goto is asked about again; the undo does not revive the question about the delete.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Choose),
             QStringList{"Goto = 1 led to 'Halt! Who goes there?'; it now leads to 'Before all.'"});
    // A goto written now is remembered as written.
    w.prompts.clear();
    w.select("Dialog1");
    // SpinEdit1 of the main window holds the goto's number, unlike the field of the same name in
    // w.place. SpeedButton3 then writes the goto into the selected dialog.
    w.form->SpinEdit1->setValue(3);
    w.form->SpeedButton3Click();
    w.form->CheckConversation1->trigger();
    // The one warning is that of the old "Goto = 1". The new goto was written after the
    // renumbering, so 3 means the decision that has this number now, and it adds no warning.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Choose).size(), 1);
}

void ScriptViewTest::dialogLists()
{
    Windows w;
    example(w.tree());
    ScriptFeatures& f = features(w);
    // The list is read from the tree when it opens, so the test opens and closes it before looking
    // at its entries.
    f.GotoList->showPopup();
    f.GotoList->hidePopup();
    QCOMPARE(f.GotoList->itemText(0), QStringLiteral("1 · Entity: Halt! Who goes there?"));
    QCOMPARE(f.GotoList->itemText(1), QStringLiteral("2 · Decision: A friend / Nobody / Bye"));
    QCOMPARE(f.GotoList->count(), 6);
    // Picked by its words, the number follows.
    f.GotoList->setCurrentIndex(f.GotoList->findText(QStringLiteral("5 · Entity: Suit yourself.")));
    QCOMPARE(w.form->SpinEdit1->value(), 5);
    f.DeleteList->showPopup();
    f.DeleteList->hidePopup();
    // Entries follow the dialog numbers from 1, so index 1 is Dialog2.
    f.DeleteList->setCurrentIndex(1);
    QCOMPARE(w.form->SpinEdit3->value(), 2);
    QVERIFY(w.form->SpinEdit2->isEnabled());  // a decision: the choice field opens, as for a typed number
    // After a change the list reads the tree again.
    w.select("Dialog1");
    w.prompts.confirmAnswers = {true};
    w.form->SpeedButton14Click();
    f.GotoList->showPopup();
    f.GotoList->hidePopup();
    QCOMPARE(f.GotoList->count(), 5);
    QCOMPARE(f.GotoList->itemText(0), QStringLiteral("1 · Decision: A friend / Nobody / Bye"));
    // The searchable list matches words anywhere in the entry.
    QCOMPARE(f.GotoList->completer()->filterMode(), Qt::MatchContains);
}

void ScriptViewTest::namesUsedBefore()
{
    Windows w;
    example(w.tree());
    // A call in the conversation gives the list on the second page something to offer; the example
    // has none.
    w.tree().addChild(w.find("Dialog1"), grammar::callText("OpenGate, 1"));
    w.form->ComboBox1->addItem(QStringLiteral("gold"));
    w.showActive();
    // A field on a hidden page cannot take the focus, so its page is brought to the front first.
    // Getting the focus is what fills the list.
    w.form->PageControl1->setCurrentIndex(0);
    w.form->ComboBox1->setFocus();
    QTRY_VERIFY(w.form->ComboBox1->hasFocus());
    QCOMPARE(w.form->ComboBox1->count(), 2);
    QCOMPARE(w.form->ComboBox1->itemText(0), QStringLiteral("gold"));  // the window's own first
    // This name comes from the variable action that example() puts under Dialog3.
    QCOMPARE(w.form->ComboBox1->itemText(1), QStringLiteral("fare"));
    w.form->PageControl1->setCurrentIndex(1);
    w.form->ComboBox2->setFocus();
    QTRY_VERIFY(w.form->ComboBox2->hasFocus());
    QCOMPARE(w.form->ComboBox2->count(), 1);
    QCOMPARE(w.form->ComboBox2->itemText(0), QStringLiteral("OpenGate, 1"));
}

void ScriptViewTest::viewsShareSelectionAndSize()
{
    Windows w;
    example(w.tree());
    w.showAndWait();
    const core::TreeDisplaySize size = w.form->treeDisplaySize();
    ScriptFeatures& f = features(w);
    w.select("Speaker = Entity");  // a line of Dialog1
    // "Speaker = Entity" has no row in the script, so the view settles on the dialog that holds
    // it.
    f.showScript(true);
    QCOMPARE(f.scriptView()->currentNode()->text(), std::string_view("Dialog1"));
    // The rows before it are the greeting, the decision, choice 1 and the dialog placed in it.
    f.scriptView()->setCurrentIndex(f.scriptView()->model()->index(4, 0));  // choice 2
    QCOMPARE(w.form->selectedNode()->text(), std::string_view("Choice = 2"));
    // The stored size of the tree display stays the node view's.
    w.form->resize(w.form->width() + 120, w.form->height() + 40);
    // Lets the resize reach the layout before the sizes are compared; otherwise the check could
    // pass without anything having changed.
    QCoreApplication::processEvents();
    QCOMPARE(w.form->treeDisplaySize().width, size.width);
    QCOMPARE(w.form->treeDisplaySize().height, size.height);
    // Delete in the script view is the window's Delete selected: a choice asks for the decision.
    w.prompts.confirmAnswers = {false};
    f.scriptView()->setFocus();
    QTest::keyClick(f.scriptView(), Qt::Key_Delete);
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm), QStringList{"You will delete an entire choice\n\rContinue?"});
}

void ScriptViewTest::placementNamesDecisions()
{
    // Every choice, with or without dialogs placed in it, and the decision it belongs to.
    Windows w;
    example(w.tree());
    // Six dialogs come before it, so this decision is Dialog7. Its choices are empty and its
    // numbers start at 1 again, so only the last column tells its choice 1 from that of Dialog2.
    decision(w.tree(), {"Yes", "No"});
    w.place->refreshchoices();
    const QAbstractItemModel* list = w.place->ListView1->model();
    QCOMPARE(list->columnCount(), 4);
    QCOMPARE(list->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Decision"));
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows.append(list->index(r, 0).data().toString() + ' ' + list->index(r, 2).data().toString() + " / "
                    + list->index(r, 3).data().toString());
    QCOMPARE(rows, (QStringList{" 1  A friend / Dialog2", " 2  Nobody / Dialog2", " 3  Bye / Dialog2",
                                " 1  Yes / Dialog7", " 2  No / Dialog7"}));
}

void ScriptViewTest::tabRunsFromTheTreeToThePage()
{
    Windows w;
    w.showActive();
    convoria::TForm1& f = *w.form;
    // Each entry gives a page and the object names that Tab must reach from the tree, in order.
    // Memo1 ends every list because it lies outside the pages and shows that Tab leaves them.
    const struct {
        int page;
        QStringList fields;
    } pages[] = {
        {0, {"ComboBox1", "ComboBox3", "Edit7", "SpeedButton1", "Memo1"}},
        {1, {"ComboBox2", "SpeedButton2", "Memo1"}},
        {2, {"SpinEdit1", "GotoList", "SpeedButton3", "Memo1"}},
        {3, {"SpinEdit2", "SpinEdit3", "DeleteList", "SpeedButton4", "Memo1"}},
    };
    // Tab passes over a disabled field, so the choice field has to be on for the last page to
    // start with it.
    f.SpinEdit2->setEnabled(true);
    // With no node selected the update field is off: after the page comes the Add dialog box.
    for (const auto& p : pages) {
        f.PageControl1->setCurrentIndex(p.page);
        // Every page starts again from the tree, so a wrong stop on one page cannot shift the
        // order seen on the next.
        f.TreeView1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.TreeView1->hasFocus());
        QStringList reached;
        for (int i = 0; i < p.fields.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, p.fields);
    }
}

// Supplies main() with a QApplication, as widgets need. The .moc file after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ScriptViewTest)
#include "ScriptViewTest.moc"
