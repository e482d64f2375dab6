// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands of the main window and the placement dialog, messages and all.
#include "EditorFixture.h"

#include "core/NodeGrammar.h"
#include "editor/SpinEdit.h"

using namespace editortest;

namespace {
// Compared character for character with the recorded prompt, so the wording, the spacing and the
// order of the line break characters all count. A change to the message in the editor needs the
// same change here.
const QString kWrongType = QStringLiteral(
    "The variable seems to have the wrong type!\n\r\n\rexpamles:\n\r Char: a\n\r  Short: 123\n\r Float: 123.001\n\r"
    " String: This is a test");
// All four action handlers must give this text, both with nothing selected and with a selected
// node that is no dialog.
const QString kSelectDialog = QStringLiteral("Please select a bold dialog node first!");
const QString kFunctionOnChoice = QStringLiteral("You can only add a function to a Dialog! Not to a choice!");
} // namespace

// Each slot builds its own Windows object, so no tree, choice table or prompt record carries over
// from one test to the next. The tests mostly call the button handlers directly and then read
// three things: the node tree, the recorded prompts and the state of the fields. Questions take
// their answers from confirmAnswers, which are used up one by one; with none left the answer is
// No. Node positions count the whole tree in document order from 0 at the root, and a spoken
// dialog takes four of them: itself, type, speaker and text.
class EditingTest : public QObject {
    Q_OBJECT
private slots:
    void addDialogJoinsLinesAndNumbers();
    void choiceTableButtonsAndEnter();
    void addDecisionFailures();
    void placementList();
    void placementIntoChoice();
    void placementBeforeDialogNumber();
    void placementFailuresKeepTheWindowOpen();
    void placementNumberFieldBounds();
    void placementThroughTheModalWindow();
    void actionFailureRows();
    void variableOperation();
    void functionCallGotoAndDelete();
    void deletePageChoiceField();
    void updateRows();
    void deleteRowsAndQuestions();
    void searchStepping();
    void searchWithTheEnterKey();
};

// Adds a dialog through the real memo after three others, so it must become Dialog4. The line
// break typed with Return has to arrive in the node as a backslash followed by the letter n, which
// keeps the text on one line.
void EditingTest::addDialogJoinsLinesAndNumbers()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(3);
    f.RadioButton2->setChecked(true);
    f.Memo1->setFocus();
    f.Memo1->clear();
    QTest::keyClicks(f.Memo1, QStringLiteral("Hello"));
    QTest::keyClick(f.Memo1, Qt::Key_Return);
    QTest::keyClicks(f.Memo1, QStringLiteral("World"));
    f.SpeedButton7Click();
    QCOMPARE(f.document().addMode(), QStringLiteral("dialog"));
    core::DialogNode* d4 = w.find("Dialog4");
    QVERIFY(d4);
    // Image 1 marks a spoken dialog; the decisions in the later tests carry image 2.
    QCOMPARE(d4->imageIndex(), 1);
    // The order of the children is fixed: type at 0, speaker at 1, text at 2. Other tests rely on
    // it when they read actions from child 3 onwards.
    QCOMPARE(d4->childAt(0)->text(), std::string("Type = Text"));
    QCOMPARE(d4->childAt(1)->text(), std::string("Speaker = Entity"));
    QCOMPARE(d4->childAt(2)->text(), std::string("Text = Hello\\nWorld"));
    // The joined form is written back into the memo as well, so the field shows what the node
    // holds and no longer has two lines.
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("Hello\\nWorld"));
    QCOMPARE(f.document().model()->data(w.indexOf("Dialog4"), Qt::FontRole).value<QFont>().bold(), true);
    // An empty memo is accepted without a message. The node keeps the full prefix with its
    // trailing space, and the counter still rises to 5.
    f.Memo1->clear();
    f.SpeedButton7Click();
    QCOMPARE(w.find("Dialog5")->childAt(2)->text(), std::string("Text = "));
    QCOMPARE(w.tree().dialogCounter(), 5);
    QVERIFY(w.prompts.records.isEmpty());
}

// Follows the choice table from typing to the finished decisions. The row captions matter most,
// because they become the choice numbers in the tree.
void EditingTest::choiceTableButtonsAndEnter()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    // The window must be really shown here, as the test sends keys to a field that needs the
    // focus.
    w.showAndWait();
    f.Edit5->setFocus();
    QTest::keyClicks(f.Edit5, QStringLiteral("Yes"));
    QTest::keyClick(f.Edit5, Qt::Key_Return);  // released in the field: a row, text selected
    QCOMPARE(f.ListView1->topLevelItemCount(), 1);
    QCOMPARE(f.ListView1->topLevelItem(0)->text(1), QStringLiteral("Yes"));
    QCOMPARE(f.Edit5->selectedText(), QStringLiteral("Yes"));
    QTest::keyClicks(f.Edit5, QStringLiteral("No"));  // typing replaces it
    QCOMPARE(f.Edit5->text(), QStringLiteral("No"));
    f.SpeedButton8Click();  // the button leaves the field as it is
    QVERIFY(f.Edit5->selectedText().isEmpty());
    f.Edit5->clear();
    // This makes the third row. The table now holds Yes, No and an empty text under the captions
    // 1, 2 and 3.
    f.SpeedButton8Click();  // an empty text is fine
    QCOMPARE(f.ListView1->topLevelItemCount(), 3);
    // Remove the second: asked even without a selection; No keeps the table.
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    // No answer is queued, so the question counts as answered No and all three rows must stay.
    f.SpeedButton9Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm), QStringList{QStringLiteral("Delete selected choice?")});
    QCOMPARE(f.ListView1->topLevelItemCount(), 3);
    w.prompts.confirmAnswers = {true};
    f.SpeedButton9Click();
    QCOMPARE(f.ListView1->topLevelItemCount(), 2);
    // A new caption is the row count plus one, and the remaining rows are not renumbered after a
    // removal. With rows 1 and 3 left, the new row is again called 3, so the captions read 1, 3,
    // 3.
    f.SpeedButton8Click();
    QStringList captions;
    for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i)
        captions << f.ListView1->topLevelItem(i)->text(0);
    QCOMPARE(captions, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("3")}));
    // Two decisions from the same table, each with its own choices.
    w.spoken(1);
    f.SpeedButton11Click();
    f.SpeedButton11Click();
    QCOMPARE(f.document().addMode(), QStringLiteral("choice"));
    // The choices take the row captions as their numbers, so Choice = 3 appears twice in each
    // decision. Both decisions have the same content but separate nodes, which shows that the
    // first one did not use up the table.
    QCOMPARE(dump(w.tree()),
             std::string("Root\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = t1\n"
                         "Dialog2\n  Choice = 1\n    Text = Yes\n  Choice = 3\n    Text = \n  Choice = 3\n    Text = \n"
                         "Dialog3\n  Choice = 1\n    Text = Yes\n  Choice = 3\n    Text = \n  Choice = 3\n    Text = \n"));
    QCOMPARE(w.find("Dialog2")->imageIndex(), 2);
    QCOMPARE(f.ListView1->topLevelItemCount(), 3);  // kept
    // Clear: no question.
    w.prompts.clear();
    f.SpeedButton10Click();
    QCOMPARE(f.ListView1->topLevelItemCount(), 0);
    QVERIFY(w.prompts.records.isEmpty());
}

// Two conditions stop a decision, and they are met in this order: the tree needs a dialog as its
// first item, and the choice table needs at least one row. Neither failure may add a node.
void EditingTest::addDecisionFailures()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.choices({QStringLiteral("a")});
    f.CheckBox3->setChecked(false);  // the placement dialog would block if it were shown
    f.SpeedButton11Click();
    // The configuration node goes below the root, so the tree grows to two nodes but still has no
    // dialog. The second attempt must fail exactly like the first.
    w.tree().addChild(w.tree().firstTopLevel(), core::grammar::configText("/c.ini"));
    f.SpeedButton11Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
             QStringList(2, QStringLiteral("First Item must be a dialog!")));
    // The refusal comes before the add mode is set. With an empty table it is different:
    // placementFailuresKeepTheWindowOpen depends on the mode being set in that case.
    QVERIFY(f.document().addMode().isEmpty());
    QCOMPARE(w.tree().count(), 2);
    f.CheckBox3->setChecked(true);
    w.spoken(1);
    // Empties the table, so that only the second condition can fail now that Dialog1 exists.
    f.SpeedButton10Click();
    w.prompts.clear();
    f.SpeedButton11Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Please create a choice first!")});
    // Root, the configuration node and the four nodes of Dialog1 make 6; a half-built decision
    // would show up as a higher count.
    QCOMPARE(w.tree().count(), 6);
    QCOMPARE(w.tree().dialogCounter(), 1);
}

// Checks what the placement dialog offers when a dialog is added: the upper bound of the number
// field and one row for each choice in the tree. Both are read without opening the window.
void EditingTest::placementList()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(1);
    f.SpeedButton7Click();
    QVERIFY(w.place->rows().empty());
    QCOMPARE(w.place->SpinEdit1->maxBound(), 1);  // the counter before this addition
    w.choices({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    f.SpeedButton11Click();
    f.SpeedButton7Click();
    // Dialog1, Dialog2 and the decision Dialog3 exist before this click, hence 3, although the
    // click itself adds a fourth.
    QCOMPARE(w.place->SpinEdit1->maxBound(), 3);
    const QAbstractItemModel* m = w.place->ListView1->model();
    QCOMPARE(m->rowCount(), 3);
    // The columns are choice number, node position and choice text. Root is 0, Dialog1 starts at
    // 1, Dialog2 at 5 and the decision at 9, so its choices stand at 10, 12 and 14 with a text
    // node after each. Number and text keep the space that follows the equals sign.
    const QStringList expected[] = {
        {QStringLiteral(" 1"), QStringLiteral("10"), QStringLiteral(" first")},
        {QStringLiteral(" 2"), QStringLiteral("12"), QStringLiteral(" second")},
        {QStringLiteral(" 3"), QStringLiteral("14"), QStringLiteral(" third")},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(m->data(m->index(r, c)).toString(), expected[r][c]);
}

// Places first a spoken dialog and then a decision into an existing choice. Numbers follow
// document order, so a dialog inside Dialog1 is counted before the top-level dialogs that come
// after it.
void EditingTest::placementIntoChoice()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    // Root, a decision Dialog1 with two choices, then Dialog2 and Dialog3.
    w.spoken(1);
    w.choices({QStringLiteral("a"), QStringLiteral("b")});
    f.SpeedButton11Click();
    // Moves the decision in front of the spoken dialog. The two swap numbers: the decision becomes
    // Dialog1 and the dialog with t1 becomes Dialog2.
    core::dropDialog(w.tree(), w.find("Dialog2"), w.find("Dialog1"));
    f.Memo1->setPlainText(QStringLiteral("t2"));
    f.SpeedButton7Click();
    QCOMPARE(w.dialogOf("Choice = 1"), std::string("Dialog1"));
    QCOMPARE(w.dialogOf("Text = t2"), std::string("Dialog3"));
    // A spoken dialog into choice 2 of Dialog1.
    f.CheckBox3->setChecked(false);
    f.Memo1->setPlainText(QStringLiteral("placed"));
    w.place->RadioButton2->setChecked(true);
    // The timer has to be set before the click, because the click does not return until the window
    // closes. The lambda then runs inside the window's own event loop; without it the test would
    // hang.
    QTimer::singleShot(0, w.place.get(), [&] {
        // Rows count from 0, so row 1 is choice 2.
        w.place->ListView1->selectRow(1);
        w.place->Button1Click();
    });
    f.SpeedButton7Click();
    QVERIFY(!w.place->isVisible());
    core::DialogNode* placed = w.find("Text = placed")->parent();
    // The placed dialog sits inside Dialog1 and so takes number 2. This pushes t1 from 2 to 3 and
    // t2 from 3 to 4.
    QCOMPARE(placed->text(), std::string("Dialog2"));
    QCOMPARE(placed->parent(), w.find("Choice = 2"));
    QCOMPARE(placed->parent()->lastChild(), placed);
    QCOMPARE(w.dialogOf("Text = t1"), std::string("Dialog3"));
    QCOMPARE(w.dialogOf("Text = t2"), std::string("Dialog4"));
    QCOMPARE(w.tree().dialogCounter(), 4);
    // A decision into choice 2 goes after what the choice already holds.
    QTimer::singleShot(0, w.place.get(), [&] {
        w.place->ListView1->selectRow(1);
        w.place->Button1Click();
    });
    f.SpeedButton11Click();
    core::DialogNode* choice2 = w.find("Choice = 2");
    // The three children are the choice's own text, the spoken Dialog2 and the new decision
    // Dialog3. The text node must stay first, and Dialog2 keeps its number because the decision
    // comes after it.
    QCOMPARE(choice2->childCount(), 3);
    QCOMPARE(choice2->lastChild()->text(), std::string("Dialog3"));
    QCOMPARE(choice2->lastChild()->imageIndex(), 2);
    QCOMPARE(placed->text(), std::string("Dialog2"));
    QCOMPARE(w.dialogOf("Text = t2"), std::string("Dialog5"));
    QVERIFY(allExpanded(f));
    QVERIFY(f.document().changed());  // placing is an edit like any other
}

// Placing before a given number inserts the new dialog as a sibling of the one that has this
// number, at whatever depth that one stands. The new dialog takes over the number and the later
// ones move up by one.
void EditingTest::placementBeforeDialogNumber()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(3);
    f.Memo1->setPlainText(QStringLiteral("new"));
    w.placeWith(false, [&] {
        w.place->RadioButton3->setChecked(true);
        w.place->SpinEdit1->setValue(1);
    });
    QVERIFY(!w.place->isVisible());
    // Position 1 comes directly after the root, so the new dialog really is the first one, and t3
    // moves from Dialog3 to Dialog4.
    QCOMPARE(w.tree().nodeAt(1), w.find("Text = new")->parent());
    QCOMPARE(w.tree().nodeAt(1)->text(), std::string("Dialog1"));
    QCOMPARE(w.dialogOf("Text = t3"), std::string("Dialog4"));
    // Before a dialog that stands inside a choice: into that choice.
    w.choices({QStringLiteral("a")});
    f.SpeedButton11Click();  // Dialog5
    f.Memo1->setPlainText(QStringLiteral("inner"));
    w.placeWith(false, [&] {
        w.place->RadioButton2->setChecked(true);
        w.place->ListView1->selectRow(0);
    });
    QCOMPARE(w.dialogOf("Text = inner"), std::string("Dialog6"));
    f.Memo1->setPlainText(QStringLiteral("before inner"));
    w.placeWith(false, [&] {
        w.place->RadioButton3->setChecked(true);
        // Number 6 belongs to the dialog inside the choice at this point. The new one becomes
        // Dialog6 in the same choice and the old one Dialog7.
        w.place->SpinEdit1->setValue(6);
    });
    core::DialogNode* added = w.find("Text = before inner")->parent();
    QCOMPARE(added->parent(), w.find("Choice = 1"));
    QCOMPARE(added->text(), std::string("Dialog6"));
    QCOMPARE(w.dialogOf("Text = inner"), std::string("Dialog7"));
    // A decision placed before dialog 2.
    w.placeWith(true, [&] { w.place->SpinEdit1->setValue(2); });
    // Dialog1 fills positions 1 to 4, so Dialog2 starts at 5. Its first child is a choice, which
    // proves that the decision landed there and not a spoken dialog.
    QCOMPARE(w.tree().nodeAt(5)->text(), std::string("Dialog2"));
    QCOMPARE(w.tree().nodeAt(5)->firstChild()->text(), std::string("Choice = 1"));
    // Three dialogs at the start plus five additions, nested ones included, make 8.
    QCOMPARE(w.tree().dialogCounter(), 8);
    QVERIFY(w.prompts.records.isEmpty());
}

// Drives the placement window without its modal loop, so that several refusals can follow one
// another on the same open window. A wrong number or a missing row leaves it open for another try;
// an empty choice table closes it.
void EditingTest::placementFailuresKeepTheWindowOpen()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    // This addition is only there to set the add mode, which Button1Click needs to know what to
    // build. The dialog is removed again at once, and the tree is back to the root alone.
    f.SpeedButton7Click();
    w.tree().remove(w.tree().lastTopLevel());
    w.tree().refreshlist();
    w.place->show();
    // No dialogs: every number is refused, 0 included.
    w.place->RadioButton3->setChecked(true);
    // The value is set from code, which the field does not check against its bounds, so 1 and 5
    // reach the handler as they are.
    for (int n : {0, 1, 5}) {
        w.place->SpinEdit1->setValue(n);
        w.place->Button1Click();
    }
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
             (QStringList{QStringLiteral("Dialog 0 does not exist!"), QStringLiteral("Dialog 1 does not exist!"),
                          QStringLiteral("Dialog 5 does not exist!")}));
    QVERIFY(w.place->isVisible());
    // Into a choice without a selected row, or with an empty list.
    w.prompts.clear();
    w.place->RadioButton2->setChecked(true);
    w.place->Button1Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Please select a choice first!")});
    QVERIFY(w.place->isVisible());
    // Only the root is left in the tree: none of the four refused attempts added a node.
    QCOMPARE(w.tree().count(), 1);
    // A decision with an empty choice table: the message, nothing moved, the window closes.
    w.spoken(2);
    f.SpeedButton11Click();  // sets the add mode; table empty
    w.prompts.clear();
    w.place->RadioButton3->setChecked(true);
    // Dialog 1 exists now, so the number is valid and the empty table is the only possible reason
    // for the message.
    w.place->SpinEdit1->setValue(1);
    const std::string before = dump(w.tree());
    w.place->Button1Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Please create a choice first!")});
    QCOMPARE(dump(w.tree()), before);
    QVERIFY(!w.place->isVisible());
    // Cancel changes nothing.
    w.place->show();
    w.place->Button2Click();
    QVERIFY(!w.place->isVisible());
    QCOMPARE(dump(w.tree()), before);
}

// The bounds of the number field apply when stepping and when the focus leaves, but not when a
// value is set. Equal bounds switch the check off altogether.
void EditingTest::placementNumberFieldBounds()
{
    Windows w;
    convoria::SpinEdit* spin = w.place->SpinEdit1;
    w.form->SpeedButton7Click();  // counter 0: bounds 0..0
    QCOMPARE(spin->maxBound(), 0);
    spin->setValue(7);
    spin->stepBy(1);
    QCOMPARE(spin->value(), 8);  // equal bounds accept any value
    w.spoken(3);
    w.form->SpeedButton7Click();
    // One dialog from the first click and three more make 4; the dialog added by this second click
    // is not counted yet.
    QCOMPARE(spin->maxBound(), 4);
    spin->setValue(9);
    QCOMPARE(spin->value(), 9);  // typing is not checked
    spin->stepBy(1);
    QCOMPARE(spin->value(), 4);  // arrows pull back to the nearer bound
    spin->setValue(-3);
    // From -3 the step leads to -4, which is below the lower bound, so the value becomes 0.
    spin->stepBy(-1);
    QCOMPARE(spin->value(), 0);
    QCOMPARE(spin->checkValue(12), 4);
    // Losing the focus applies the bounds too.
    w.place->show();
    // Focus changes need a window that is really on screen, so the test waits for it before moving
    // the focus.
    QVERIFY(QTest::qWaitForWindowExposed(w.place.get()));
    spin->setFocus();
    spin->setValue(11);
    w.place->Button1->setFocus();
    QCOMPARE(spin->value(), 4);
}

// Uses real mouse clicks on both buttons of the placement window, which shows that they are
// connected to their handlers and that each of them ends the modal loop.
void EditingTest::placementThroughTheModalWindow()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(2);
    f.CheckBox3->setChecked(false);
    bool shown = false;
    QTimer::singleShot(0, w.place.get(), [&] {
        // The state is carried out in a variable and checked later, because a QVERIFY inside the
        // lambda would only leave the lambda and not the test.
        shown = w.place->isVisible();
        w.place->RadioButton3->setChecked(true);
        w.place->SpinEdit1->setValue(2);
        QTest::mouseClick(w.place->Button1, Qt::LeftButton);
    });
    f.Memo1->setPlainText(QStringLiteral("modal"));
    f.SpeedButton7Click();
    QVERIFY(shown);
    // The new dialog takes number 2 and moves t2 to 3, so three dialogs exist before the cancelled
    // attempt.
    QCOMPARE(w.dialogOf("Text = modal"), std::string("Dialog2"));
    QCOMPARE(w.dialogOf("Text = t2"), std::string("Dialog3"));
    // Cancel by its button.
    QTimer::singleShot(0, w.place.get(), [&] { QTest::mouseClick(w.place->Button2, Qt::LeftButton); });
    f.SpeedButton7Click();
    QCOMPARE(w.tree().dialogCounter(), 3);
}

// Runs the four action handlers through every kind of unsuitable selection. Each must answer with
// exactly one message and leave the tree as it was.
void EditingTest::actionFailureRows()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(1);
    w.choices({QStringLiteral("a")});
    f.SpeedButton11Click();
    const std::string before = dump(w.tree());
    using Handler = void (convoria::TForm1::*)();
    const Handler handlers[] = {&convoria::TForm1::SpeedButton1Click, &convoria::TForm1::SpeedButton2Click,
                                &convoria::TForm1::SpeedButton3Click, &convoria::TForm1::SpeedButton4Click};
    // Nothing selected, then a node that is no dialog.
    for (const std::string& selected : {std::string(), std::string("Text = t1"), std::string("Root")}) {
        if (!selected.empty())
            w.select(selected);
        w.prompts.clear();
        for (Handler h : handlers)
            (f.*h)();
        QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList(4, kSelectDialog));
    }
    // A decision takes no actions.
    w.select("Dialog2");
    w.prompts.clear();
    for (Handler h : handlers)
        (f.*h)();
    // The order follows the handlers array: the variable operation has its own wording and the
    // other three share one text.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
             (QStringList{QStringLiteral("You can only add a variable operation to a Dialog! Not to a choice!"),
                          kFunctionOnChoice, kFunctionOnChoice, kFunctionOnChoice}));
    QCOMPARE(dump(w.tree()), before);
}

// Checks values against the chosen type. Each accepted value adds one action to Dialog1, and each
// refused one gives the wrong type message and adds nothing.
void EditingTest::variableOperation()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(1);
    w.select("Dialog1");
    // Empty values pass for Short and String. A Float may start or end with its point, but a
    // second point or a comma is refused, and so is a minus sign for Short.
    struct Case {
        const char* type;
        const char* value;
        bool fits;
    } cases[] = {
        {"Short", "-5", false}, {"Short", "", true},     {"Float", "3.14", true}, {"Float", ".5", true},
        {"Float", "7.", true},  {"Float", "1.2.3", false}, {"Float", "1,5", false}, {"String", "", true},
        {"String", "any text", true},
    };
    QStringList expectedChildren;
    for (const Case& c : cases) {
        w.prompts.clear();
        f.ComboBox1->setEditText(QStringLiteral("counter"));
        f.ComboBox3->setCurrentText(QString::fromLatin1(c.type));
        f.Edit7->setText(QString::fromLatin1(c.value));
        f.SpeedButton1Click();
        if (c.fits) {
            QVERIFY(w.prompts.records.isEmpty());
            // Collected in the same order as the handler adds the nodes, so the comparison below
            // also checks that new actions go to the end.
            expectedChildren << QStringLiteral("Set %1 counter = %2").arg(QString::fromLatin1(c.type), QString::fromLatin1(c.value));
        } else {
            QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{kWrongType});
        }
    }
    QStringList children;
    // Children 0 to 2 are type, speaker and text; the actions start at child 3.
    for (const core::DialogNode* n = w.find("Dialog1")->childAt(3); n; n = n->nextSibling())
        children << QString::fromStdString(std::string(n->text()));
    QCOMPARE(children, expectedChildren);
    // Six of the nine cases fit, so the name is listed six times. Refused values leave no entry.
    QCOMPARE(f.ComboBox1->count(), expectedChildren.size());  // one entry per addition, duplicates kept
    QCOMPARE(f.ComboBox1->itemText(0), QStringLiteral("counter"));
}

// Builds up a list of actions on Dialog1 and compares it as a whole near the end, so both the
// format and the order of the entries count.
void EditingTest::functionCallGotoAndDelete()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(2);
    w.choices({QStringLiteral("a")});
    f.SpeedButton11Click();  // Dialog3, a decision
    w.select("Dialog1");
    f.ComboBox2->setEditText(QStringLiteral("MyFunction, 1, 2"));
    f.SpeedButton2Click();
    f.ComboBox2->setEditText(QString());
    f.SpeedButton2Click();  // empty is fine
    QCOMPARE(f.ComboBox2->count(), 2);
    // Goto: one per dialog, the number is not checked.
    f.SpinEdit1->setValue(42);
    f.SpeedButton3Click();
    f.SpeedButton3Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
             QStringList{QStringLiteral("There is already a goto defined in this dialog!")});
    // The limit of one goto holds per dialog, so Dialog2 accepts its own with the same number.
    w.select("Dialog2");
    f.SpeedButton3Click();
    QVERIFY(w.find("Dialog2")->lastChild()->text() == "Goto = 42");
    // Delete: a spoken target, a decision target whatever the field's state, and no target.
    w.select("Dialog1");
    // SpinEdit3 names the dialog to delete and SpinEdit2 the choice in it. Dialog2 is spoken, so
    // the 4 is ignored and the action reads Delete = 2.
    f.SpinEdit2->setValue(4);
    f.SpinEdit3->setValue(2);
    f.SpeedButton4Click();
    f.SpinEdit3->setValue(3);
    // Dialog3 is a decision, so the choice is written even though its field is disabled: the
    // handler goes by the target and not by the state of the field.
    f.SpinEdit2->setEnabled(false);
    f.SpeedButton4Click();
    w.prompts.clear();
    f.SpinEdit3->setValue(9);
    // There is no Dialog9, so the click does nothing: no message, and no further entry in the list
    // below.
    f.SpeedButton4Click();
    QVERIFY(w.prompts.records.isEmpty());
    QStringList actions;
    for (const core::DialogNode* n = w.find("Dialog1")->childAt(3); n; n = n->nextSibling())
        actions << QString::fromStdString(std::string(n->text()));
    QCOMPARE(actions, (QStringList{QStringLiteral("Call = MyFunction, 1, 2"), QStringLiteral("Call = "),
                                   QStringLiteral("Goto = 42"), QStringLiteral("Delete = 2"),
                                   QStringLiteral("Delete = 4 from 3")}));
    // Renumbering leaves the numbers in actions alone.
    w.select("Dialog2");
    w.prompts.confirmAnswers = {true};
    f.SpeedButton14Click();
    // Two calls and the goto fill children 3 to 5, so the delete actions stand at 6 and 7. They
    // keep their numbers although a dialog they refer to has just been deleted.
    QCOMPARE(w.find("Dialog1")->childAt(6)->text(), std::string("Delete = 2"));
    QCOMPARE(QString::fromStdString(std::string(w.find("Dialog1")->childAt(7)->text())), QStringLiteral("Delete = 4 from 3"));
}

// The choice field is enabled while the dialog number names a decision and disabled while it names
// a spoken dialog. Here Dialog1 is spoken and Dialog2 is a decision.
void EditingTest::deletePageChoiceField()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(1);
    w.choices({QStringLiteral("a")});
    f.SpeedButton11Click();
    f.SpinEdit3->setValue(2);
    QVERIFY(f.SpinEdit2->isEnabled());
    f.SpinEdit3->setValue(5);  // no such dialog: the state stays
    QVERIFY(f.SpinEdit2->isEnabled());
    f.SpinEdit3->setValue(1);
    QVERIFY(!f.SpinEdit2->isEnabled());
    // Typed into the field.
    f.SpinEdit3->selectAll();
    // The selection makes the typed digit replace the old 1; otherwise the field would hold a
    // two-digit number without a matching dialog.
    QTest::keyClicks(f.SpinEdit3, QStringLiteral("2"));
    QVERIFY(f.SpinEdit2->isEnabled());
}

// Runs the update button through its refusals first, then through the updates it accepts. A node
// that is the first among its siblings is refused, which covers the type nodes, the first choice
// and the text of a choice.
void EditingTest::updateRows()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.tree().addChild(w.tree().firstTopLevel(), core::grammar::configText("/c.ini"));
    w.spoken(1);
    w.choices({QStringLiteral("a"), QStringLiteral("b")});
    f.SpeedButton11Click();
    const QString notAllowed = QStringLiteral("Changing root or dialog items is not allowed");
    struct Case {
        std::string node;
        QString text;
        QString message;
    } cases[] = {
        {"", QStringLiteral("x"), QStringLiteral("Select an element you want to update!")},
        {"Root", QStringLiteral("x"), notAllowed},
        {"Config = /c.ini", QStringLiteral("x"), notAllowed},
        {"Type = Text", QStringLiteral("x"), notAllowed},
        {"Dialog1", QStringLiteral("x"), notAllowed},
        {"Choice = 1", QStringLiteral("x"), notAllowed},
        {"Text = b", QStringLiteral("x"), notAllowed},
        {"Speaker = Player", QString(), QStringLiteral("Field is empty!")},
    };
    const std::string before = dump(w.tree());
    for (const Case& c : cases) {
        if (!c.node.empty())
            w.select(c.node);
        w.prompts.clear();
        f.Edit1->setText(c.text);
        f.SpeedButton13Click();
        QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{c.message});
    }
    QCOMPARE(dump(w.tree()), before);
    // The speaker changes; whatever the field holds becomes the text.
    w.prompts.clear();
    w.select("Speaker = Player");
    f.Edit1->setText(QStringLiteral("Speaker = Entity"));
    f.SpeedButton13Click();
    w.select("Choice = 2");
    f.Edit1->setText(QStringLiteral("Root"));
    f.SpeedButton13Click();  // a further choice can be updated, to anything
    QVERIFY(w.prompts.records.isEmpty());
    QCOMPARE(w.find("Dialog1")->childAt(1)->text(), std::string("Speaker = Entity"));
    QCOMPARE(w.find("Dialog2")->childAt(1)->text(), std::string("Root"));
    // A node reading "Root" that is no first sibling.
    w.form->selectNode(w.find("Dialog2")->childAt(1));
    f.Edit1->setText(QStringLiteral("Choice = 2"));
    f.SpeedButton13Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Root element cannot be changed!")});
    // No renumbering follows an update.
    w.select("Text = t1");
    f.Edit1->setText(QStringLiteral("Dialog99"));
    f.SpeedButton13Click();
    // The name stays as typed; a renumbering would have turned the second node of that kind, now
    // Dialog2, and this one back into a plain sequence or left no trace of the difference.
    QVERIFY(w.find("Dialog99"));
}

// Goes through the delete button by kind of node. The order matters, since each step works on the
// tree left by the one before and names dialogs by their new numbers.
void EditingTest::deleteRowsAndQuestions()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.tree().addChild(w.tree().firstTopLevel(), core::grammar::configText("/c.ini"));
    w.spoken(3);
    w.choices({QStringLiteral("a"), QStringLiteral("b")});
    f.SpeedButton11Click();  // Dialog4
    const QString rootRefused = QStringLiteral("Root can not be deleted!");
    // Nothing selected: nothing at all.
    f.SpeedButton14Click();
    QVERIFY(w.prompts.records.isEmpty());
    // The root.
    w.select("Root");
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{rootRefused});
    // The configuration node: the question names Root, then the refusal.
    w.prompts.clear();
    w.prompts.confirmAnswers = {true};
    w.select("Config = /c.ini");
    // The node hangs below the root, so the root is what would be deleted. Even a Yes ends in the
    // refusal, and it uses up the queued answer.
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("The dialog you need to delete is Root\r\nDo you want to delete it?")});
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{rootRefused});
    QVERIFY(w.find("Config = /c.ini"));
    // Every question answered No deletes nothing.
    const std::string before = dump(w.tree());
    // No answers are queued any more, so each question in this loop is answered No.
    for (const std::string node : {"Dialog1", "Type = Text", "Choice = 2", "Text = b"}) {
        w.select(node);
        f.SpeedButton14Click();
    }
    QCOMPARE(dump(w.tree()), before);
    // The type node of Dialog3: the question names Dialog3; Yes removes it and renumbers.
    w.prompts.clear();
    w.prompts.confirmAnswers = {true};
    // Reached through its text node, because every spoken dialog has a type node with the same
    // text.
    w.form->selectNode(w.find("Text = t3")->parent()->firstChild());
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("The dialog you need to delete is Dialog3\r\nDo you want to delete it?")});
    QVERIFY(!w.find("Text = t3"));
    // The decision moves up from Dialog4 to Dialog3 once the spoken one is gone.
    QCOMPARE(w.dialogOf("Choice = 1"), std::string("Dialog3"));
    // An action goes at once.
    w.select("Dialog1");
    f.ComboBox2->setEditText(QStringLiteral("f"));
    f.SpeedButton2Click();
    w.prompts.clear();
    w.select("Call = f");
    f.SpeedButton14Click();
    QVERIFY(w.prompts.records.isEmpty());
    QVERIFY(!w.find("Call = f"));
    // A choice: the whole decision after the question.
    w.prompts.confirmAnswers = {true};
    w.select("Choice = 2");
    // Deleting one choice takes all its siblings with it, so choice 1 disappears too and only the
    // two spoken dialogs remain.
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("You will delete an entire choice\n\rContinue?")});
    QVERIFY(!w.find("Choice = 1"));
    QCOMPARE(w.tree().dialogCounter(), 2);
    // A dialog placed in a choice goes alone.
    f.SpeedButton11Click();  // Dialog3
    f.Memo1->setPlainText(QStringLiteral("inside"));
    w.placeWith(false, [&] {
        w.place->RadioButton2->setChecked(true);
        w.place->ListView1->selectRow(0);
    });
    QCOMPARE(w.find("Text = inside")->parent()->parent(), w.find("Choice = 1"));
    w.prompts.confirmAnswers = {true};
    w.select("Text = inside");
    f.SpeedButton14Click();
    QVERIFY(!w.find("Text = inside"));
    // The deletion goes up only to the nearest dialog; the choice around it and its own text stay.
    QVERIFY(w.find("Choice = 1") && w.find("Text = a"));
    // A dialog node with the Delete key asks the dialog question.
    w.prompts.clear();
    w.select("Dialog2");
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("Do you really want to delete this dialog?")});

    // A dialog renamed in place is still a whole dialog: the dialog question, then it goes
    // with its children. The root renamed in place stays.
    QVERIFY(f.document().model()->setData(w.indexOf("Dialog1"), QStringLiteral("Greeting")));
    w.prompts.clear();
    w.prompts.confirmAnswers = {true};
    w.select("Greeting");
    f.SpeedButton14Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("Do you really want to delete this dialog?")});
    QVERIFY(w.prompts.texts(ui::PromptRecord::Message).isEmpty());
    QVERIFY(!w.find("Greeting") && !w.find("Text = t1"));
    // The former Dialog2 now follows the root and has been renumbered to 1.
    QCOMPARE(w.tree().firstTopLevel()->nextSibling()->text(), std::string("Dialog1"));
    QVERIFY(f.document().model()->setData(w.indexOf("Root"), QStringLiteral("Start")));
    w.prompts.clear();
    w.select("Start");
    f.SpeedButton14Click();
    // The root is recognised by its place in the tree, since its text is now Start.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{rootRefused});
    w.prompts.confirmAnswers = {true};
    w.select("Config = /c.ini");
    f.SpeedButton14Click();
    // The prompts were not cleared in between, so the first refusal is still in the list before
    // the second.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), (QStringList{rootRefused, rootRefused}));
    QVERIFY(w.find("Start") && w.find("Config = /c.ini"));
}

// The search position is the place where the next step starts: one past the last hit, or -1 for a
// start at the top. Upper and lower case make no difference.
void EditingTest::searchStepping()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(1);
    f.RadioButton2->setChecked(true);
    w.spoken(1);
    f.RadioButton1->setChecked(true);
    w.spoken(1);
    // "player" is in the speaker nodes of Dialog1 and Dialog3 only.
    f.Edit3->setText(QStringLiteral("player"));
    QCOMPARE(f.document().searchPosition(), -1);
    f.SpeedButton12Click();
    QCOMPARE(f.selectedNode(), w.find("Dialog1")->childAt(1));
    // The speaker node of Dialog1 stands at 3, so the search goes on from 4. The one of Dialog3
    // stands at 11 and gives 12.
    QCOMPARE(f.document().searchPosition(), 4);
    QVERIFY(f.document().changed());
    f.SpeedButton12Click();
    QCOMPARE(f.selectedNode(), w.find("Dialog3")->childAt(1));
    QCOMPARE(f.document().searchPosition(), 12);
    f.SpeedButton12Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Reached end of file!")});
    QCOMPARE(f.document().searchPosition(), -1);
    // After the end message the position is back at -1, so the same text is found again from the
    // top.
    f.SpeedButton12Click();
    QCOMPARE(f.selectedNode(), w.find("Dialog1")->childAt(1));
    // A match on the selected node counts; changing the text starts at the top again.
    f.Edit3->setText(QStringLiteral("PLAYER"));
    QCOMPARE(f.document().searchPosition(), -1);
    f.SpeedButton12Click();
    QCOMPARE(f.selectedNode(), w.find("Dialog1")->childAt(1));
    QCOMPARE(f.document().searchPosition(), 4);
    // Selecting by hand starts at the top again, not at the selection.
    w.select("Dialog3");
    QCOMPARE(f.document().searchPosition(), -1);
    f.SpeedButton12Click();
    QCOMPARE(f.selectedNode(), w.find("Dialog1")->childAt(1));
    // An empty text reports the end at once.
    w.prompts.clear();
    f.Edit3->clear();
    f.SpeedButton12Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Reached end of file!")});
    // After deletions the position never sticks past the end.
    f.Edit3->setText(QStringLiteral("dialog3"));
    f.SpeedButton12Click();
    // Dialog3 itself stands at 9, after the root and two dialogs of four nodes each.
    QCOMPARE(f.document().searchPosition(), 10);
    w.prompts.clear();
    w.prompts.confirmAnswers = {true};
    // Removed directly from the tree, without the delete button. Five nodes are left, so position
    // 10 would lie past the end, and the next step must still finish with the normal message.
    w.tree().remove(w.find("Dialog3"));
    w.tree().remove(w.find("Dialog2"));
    f.SpeedButton12Click();
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Message), QStringList{QStringLiteral("Reached end of file!")});
    QCOMPARE(f.document().searchPosition(), -1);
}

// Enter in the search field moves the focus to the tree along with the selection, so a second
// Enter no longer reaches the field.
void EditingTest::searchWithTheEnterKey()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    w.spoken(2);
    // hasFocus is only true in an active window, so the window has to be shown before any focus is
    // checked.
    w.showAndWait();
    f.Edit3->setFocus();
    QTest::keyClicks(f.Edit3, QStringLiteral("dialog"));
    QTest::keyClick(f.Edit3, Qt::Key_Return);
    QCOMPARE(f.selectedNode(), w.find("Dialog1"));
    QVERIFY(f.TreeView1->hasFocus());
    // The next Enter goes to the tree, the button goes on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.selectedNode(), w.find("Dialog1"));
    QTest::mouseClick(f.SpeedButton12, Qt::LeftButton);
    QCOMPARE(f.selectedNode(), w.find("Dialog2"));
    // Dialog2 stands at 5, after the root and the four nodes of Dialog1, so the next start is 6.
    QCOMPARE(f.document().searchPosition(), 6);
}

// Creates the application object and runs the private slots in the order of their declaration. The
// moc file has to be included after it, because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
