// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: layout, start-up, tree view behaviour, click rule, changed flag.
#include "EditorFixture.h"

#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "editor/PFont.h"
#include "editor/SpinEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace editortest;

// Checks the editor's main window, its placement dialog and its font window through the real
// widgets, mostly by clicks, key presses and handler calls, and then reads back the document tree
// and the recorded prompts. Each slot builds its own Windows fixture, so no document state passes
// from one slot to the next. Answers for questions and file dialogs must be queued in the prompts
// before the action that asks. The document's changed flag is sticky, so the checks reset it
// before each step they judge. Slots ending in _data feed rows to the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void controlsCaptionsHintsAndInitialState();
    void labelsNameTheirFields();
    void menuEntriesShortcutsAndSeparators();
    void layoutKeepsCornersWhenTheWindowGrows();
    void startUpLoadsTheCommandLineFile();
    void startUpIgnoresAMissingFile();
    void startUpReportsAnUnreadableFile();
    void clickRuleFollowsRealClicks();
    void updateFieldShowsTheSelectedNode();
    void commandsActOnlyOnAShownSelection();
    void changedFlagRules();
    void nodesStayExpanded();
    void inPlaceEditingByClickingTheSelectedNode();
    void deleteKeyInTheTreeAndInTheEditor();
    void dragAndDropMovesDialogs();
    // Qt Test pairs this slot with the one below by its name: the rows added here are run one at a
    // time through the slot without the suffix. Renaming one without the other breaks the link.
    void aCurrentNodeTheAuthorDidNotChooseIsNoChange_data();
    void aCurrentNodeTheAuthorDidNotChooseIsNoChange();
    void treeDisplayHasTheStoredSizeAtTheStandardWindowSize();
    void windowsKeepTheirStoredClientSizes_data();
    void windowsKeepTheirStoredClientSizes();
    void pictureButtonsWorkFromTheKeyboard();
    void focusedPictureButtonShowsAFrame();
    void picturesSayWhatTheButtonsDo();
    void textBoxWrapsLongLines();
};

// Pins down the freshly built window before anything is shown or clicked. Most widgets are looked
// up by object name, so a renamed object fails here even if its caption is unchanged.
void MainWindowTest::controlsCaptionsHintsAndInitialState()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Convoria"));
    QCOMPARE(f.minimumSize(), QSize(800, 660));
    // The starting height equals the minimum height, so from the initial size the window can
    // shrink only in width, from 920 to 800.
    QCOMPARE(f.geometry().size(), QSize(920, 660));

    // The four action buttons share their hint with Add decision; a screen reader still
    // hears what each one does.
    const struct {
        const char* name;
        const char* hint;
        const char* accessible;
    } buttons[] = {
        {"SpeedButton13", "Update selected", "Update selected"},
        {"SpeedButton7", "Add dialog", "Add dialog"},
        {"SpeedButton8", "Add choice", "Add choice"},
        {"SpeedButton9", "Remove choice", "Remove choice"},
        {"SpeedButton10", "Clear choices", "Clear choices"},
        {"SpeedButton11", "Add decision", "Add decision"},
        {"SpeedButton1", "Add decision", "Add variable operation"},
        {"SpeedButton2", "Add decision", "Add function call"},
        {"SpeedButton3", "Add decision", "Add goto"},
        {"SpeedButton4", "Add decision", "Add delete action"},
        {"SpeedButton12", "Search", "Search"},
        {"SpeedButton14", "Delete selected", "Delete selected"},
        {"SpeedButton6", "Generate Project", "Generate Project"},
    };
    // Five buttons have the tool tip "Add decision", so the tips cannot tell them apart. The set
    // drops duplicates, and comparing its size with the table proves that all 13 accessible names
    // differ.
    QSet<QString> names;
    for (const auto& b : buttons) {
        auto* button = f.findChild<QToolButton*>(QString::fromLatin1(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->toolTip(), QString::fromLatin1(b.hint));
        QCOMPARE(button->accessibleName(), QString::fromLatin1(b.accessible));
        names.insert(button->accessibleName());
        QVERIFY2(!button->icon().isNull(), b.name);
        // A caption is tolerated only when the button style hides it, so the picture is what the
        // user sees either way.
        QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
    }
    QCOMPARE(names.size(), int(std::size(buttons)));
    // Checked apart from the table because it has a picture but deliberately no tool tip; its
    // accessible name is checked in labelsNameTheirFields.
    auto* exitButton = f.findChild<QToolButton*>(QStringLiteral("SpeedButton5"));
    QVERIFY(exitButton && exitButton->toolTip().isEmpty() && !exitButton->icon().isNull());

    // The spaces inside the quotes are part of the captions: the first title has one on both
    // sides, the second only at the end.
    QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), QStringLiteral(" Add dialog "));
    QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("GroupBox2"))->title(), QStringLiteral("Add decision "));
    QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("GroupBox3"))->title(), QStringLiteral(" Search "));
    auto* radio1 = f.findChild<QRadioButton*>(QStringLiteral("RadioButton1"));
    QCOMPARE(radio1->text(), QStringLiteral("Player speaking"));
    QVERIFY(radio1->isChecked());
    QCOMPARE(f.findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->text(), QStringLiteral("Entity speaking"));
    auto* atEnd = f.findChild<QCheckBox*>(QStringLiteral("CheckBox3"));
    QCOMPARE(atEnd->text(), QStringLiteral("Add always at the end"));
    QVERIFY(atEnd->isChecked());
    auto* choices = f.findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    QCOMPARE(choices->headerItem()->text(0), QStringLiteral("Choice"));
    QCOMPARE(choices->headerItem()->text(1), QStringLiteral("Text"));
    QCOMPARE(choices->columnWidth(1), 315);
    QCOMPARE(choices->topLevelItemCount(), 0);
    QVERIFY(f.findChild<QPlainTextEdit*>(QStringLiteral("Memo1")));
    QVERIFY(f.findChild<QLineEdit*>(QStringLiteral("Edit5")));

    auto* pages = f.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->currentIndex(), 0);
    const QStringList tabs{QStringLiteral("Variable operation"), QStringLiteral("Function call"),
                           QStringLiteral("Goto"), QStringLiteral("Delete")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pages->tabText(i), tabs[i]);
    // The titles are gathered first and compared as one list, so a mismatch in order fails as well
    // as a wrong text.
    QStringList groupTitles;
    for (const char* name : {"GroupBox4", "GroupBox5", "GroupBox6", "GroupBox7"})
        groupTitles << f.findChild<QGroupBox*>(QString::fromLatin1(name))->title();
    QCOMPARE(groupTitles, (QStringList{QStringLiteral(" Add variable operation "), QStringLiteral(" Add function call "),
                                       QStringLiteral(" Add Goto "), QStringLiteral(" Delete dialog / choice ")}));
    auto* var = f.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    // The variable name can be typed freely and starts with no suggestions, while the type below
    // can only be picked from its three entries.
    QVERIFY(var->isEditable());
    QCOMPARE(var->count(), 0);
    auto* type = f.findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    QVERIFY(!type->isEditable());
    QCOMPARE(type->count(), 3);
    QCOMPARE(type->currentText(), QStringLiteral("Short"));
    QCOMPARE(type->itemText(1), QStringLiteral("Float"));
    QCOMPARE(type->itemText(2), QStringLiteral("String"));
    QVERIFY(f.findChild<QLineEdit*>(QStringLiteral("Edit7")));
    auto* call = f.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    QVERIFY(call->isEditable());
    QCOMPARE(call->count(), 0);
    // The three number fields share the range 1 to 9999 and start at the lower bound, so the first
    // dialog or choice is what they name by default.
    for (const char* name : {"SpinEdit1", "SpinEdit2", "SpinEdit3"}) {
        auto* spin = f.findChild<convoria::SpinEdit*>(QString::fromLatin1(name));
        QVERIFY2(spin, name);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->minBound(), 1);
        QCOMPARE(spin->maxBound(), 9999);
    }
    // Only the choice number is locked at start; the dialog number next to it can be used right
    // away.
    QVERIFY(!f.SpinEdit2->isEnabled());
    QVERIFY(f.SpinEdit3->isEnabled());
    QVERIFY(f.Edit1->isEnabled());
    QVERIFY(f.SpeedButton13->isEnabled());
    QVERIFY(f.Edit1->text().isEmpty());
    QVERIFY(f.findChild<QLineEdit*>(QStringLiteral("Edit3")));

    // Document state at start-up.
    QCOMPARE(w.tree().count(), 1);
    // The root node is part of the tree's count but not a dialog, which is why the count is 1
    // while the dialog counter further down is 0.
    QCOMPARE(w.tree().firstTopLevel()->text(), std::string("Root"));
    QVERIFY(w.tree().firstTopLevel()->bold());
    QCOMPARE(w.tree().firstTopLevel()->imageIndex(), 3);
    // The same boldness is asked of the model, since the view draws from the font role and not
    // from the node itself.
    QCOMPARE(w.form->document().model()->data(w.indexOf("Root"), Qt::FontRole).value<QFont>().bold(), true);
    QCOMPARE(w.tree().dialogCounter(), 0);
    QVERIFY(!f.document().changed());
    // Minus one stands for no position yet; after a search that finds something the position is
    // zero or more.
    QCOMPARE(f.document().searchPosition(), -1);
    QVERIFY(f.document().addMode().isEmpty());
    QVERIFY(f.document().path().isEmpty());
    QVERIFY(f.configFolder().endsWith(QStringLiteral("Configs") + QDir::separator()));
    QCOMPARE(f.treeView()->indentation(), 19);
    QVERIFY(f.treeView()->dragEnabled());
    QVERIFY(w.prompts.records.isEmpty());

    // The placement dialog.
    convoria::TForm2& p = *w.place;
    QCOMPARE(p.windowTitle(), QStringLiteral("Place dialog / decision"));
    QVERIFY(p.RadioButton1->isChecked());
    QCOMPARE(p.RadioButton1->text(), QStringLiteral("Add new item at the end"));
    QCOMPARE(p.RadioButton2->text(), QStringLiteral("Add item into choice"));
    QCOMPARE(p.RadioButton3->text(), QStringLiteral("Add before dialog number"));
    QCOMPARE(p.Button1->text(), QStringLiteral("Add"));
    QCOMPARE(p.Button2->text(), QStringLiteral("Cancel"));
    QCOMPARE(p.SpinEdit1->value(), 0);
    QCOMPARE(p.ListView1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Choice"));
    QCOMPARE(p.ListView1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Item"));
    QCOMPARE(p.ListView1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Text"));
    QCOMPARE(p.ListView1->columnWidth(2), 128);
    QVERIFY(p.windowFlags() & Qt::WindowStaysOnTopHint);
    // Building the two windows must not show them. Tests that need real clicks or focus call
    // showAndWait or showActive first.
    QVERIFY(!p.isVisible() && !f.isVisible());
}

// Ties each label to its input through Qt's buddy link, which assistive tools use to announce the
// field and which also gives a label's mnemonic its target.
void MainWindowTest::labelsNameTheirFields()
{
    Windows w;
    QMap<QString, QString> expected{
        {QStringLiteral("Memo1"), QStringLiteral("Text")},
        {QStringLiteral("Edit5"), QStringLiteral("Text")},
        {QStringLiteral("Edit3"), QStringLiteral("Text")},
        {QStringLiteral("ComboBox1"), QStringLiteral("Var name:")},
        {QStringLiteral("ComboBox3"), QStringLiteral("Var type:")},
        {QStringLiteral("Edit7"), QStringLiteral("New value:")},
        {QStringLiteral("ComboBox2"), QStringLiteral("Function name: ")},
        {QStringLiteral("SpinEdit1"), QStringLiteral("Go to dialog")},
        {QStringLiteral("SpinEdit2"), QStringLiteral("Delete choice")},
        {QStringLiteral("SpinEdit3"), QStringLiteral("from dialog")},
    };
    // Maps the field's object name to the text of the label that points at it. Labels without a
    // buddy are passed over, as are buddies without a name.
    QMap<QString, QString> found;
    for (QLabel* label : w.form->findChildren<QLabel*>())
        if (label->buddy() && !label->buddy()->objectName().isEmpty())
            found[label->buddy()->objectName()] = label->text();
    // A field with no label yields an empty string from value() and so fails the comparison. The
    // check runs one way only: labelled fields outside the expected list are accepted.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(found.value(it.key()), it.value());
    // Fields without a visible label still carry a name.
    QVERIFY(!w.form->Edit1->accessibleName().isEmpty());
    QVERIFY(!w.form->TreeView1->accessibleName().isEmpty());
    QVERIFY(!w.form->SpeedButton5->accessibleName().isEmpty());
}

// Compares whole menus as lists, so an entry that is added, moved or dropped shows up here, along
// with a changed shortcut or separator.
void MainWindowTest::menuEntriesShortcutsAndSeparators()
{
    Windows w;
    QStringList menus;
    for (QAction* a : w.form->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                 QStringLiteral("O&ptions"), QStringLiteral("&Tools"), QStringLiteral("&About")}));
    // Turns a menu into comparable strings: a separator becomes "-", an entry becomes its text, a
    // bar and its shortcut. "&Save" with Ctrl+S gives "&Save|Ctrl+S", and an entry without a
    // shortcut ends in the bare bar.
    auto layout = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
        return out;
    };
    QMenu* file = w.form->menuBar()->actions().at(0)->menu();
    QCOMPARE(layout(file), (QStringList{QStringLiteral("&New...|Ctrl+N"), QStringLiteral("-"),
                                        QStringLiteral("&Open...|Ctrl+O"), QStringLiteral("Open &Recent|"),
                                        QStringLiteral("-"), QStringLiteral("&Save|Ctrl+S"),
                                        QStringLiteral("Save &As...|"), QStringLiteral("Export &map\u2026|"),
                                        QStringLiteral("&Translations|"),
                                        QStringLiteral("-"), QStringLiteral("&Close|")}));
    // The list constructor repeats its value, so this expects exactly five placeholders while no
    // recent file is known.
    QCOMPARE(layout(w.form->OpenRecent1), QStringList(5, QStringLiteral("empty|")));
    // The five texts are identical, so only the object names can show that the slots are in the
    // right order, with N4 first.
    QStringList recentNames;
    for (QAction* a : w.form->OpenRecent1->actions())
        recentNames << a->objectName();
    QCOMPARE(recentNames, (QStringList{QStringLiteral("N4"), QStringLiteral("empty1"), QStringLiteral("empty2"),
                                       QStringLiteral("empty3"), QStringLiteral("empty4")}));
    QMenu* edit = w.form->menuBar()->actions().at(1)->menu();
    QCOMPARE(layout(edit), (QStringList{QStringLiteral("&Undo|Ctrl+Z"), QStringLiteral("&Redo|Ctrl+Y"), QStringLiteral("-"),
                                        QStringLiteral("&Find and replace…|Ctrl+H"), QStringLiteral("-"),
                                        QStringLiteral("Add choice to decision|"), QStringLiteral("Remove this choice|"),
                                        QStringLiteral("Move choice up|Alt+Shift+Up"),
                                        QStringLiteral("Move choice down|Alt+Shift+Down")}));
    QMenu* view = w.form->menuBar()->actions().at(2)->menu();
    QCOMPARE(layout(view), (QStringList{QStringLiteral("&Node view|Ctrl+1"), QStringLiteral("&Script view|Ctrl+2")}));
    // The layout helper sees just the primary shortcut of an action, so the second key for Redo
    // needs this separate look at the full list.
    QCOMPARE(w.form->Redo1->shortcuts(),
             (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    QMenu* options = w.form->menuBar()->actions().at(3)->menu();
    QCOMPARE(layout(options), (QStringList{QStringLiteral("Change config file...|Ctrl+E"), QStringLiteral("-"),
                                           QStringLiteral("Program Options...|Ctrl+P")}));
    QMenu* tools = w.form->menuBar()->actions().at(4)->menu();
    QCOMPARE(layout(tools), (QStringList{QStringLiteral("&Font generator|Ctrl+F"),
                                         QStringLiteral("&Check conversation|F7"),
                                         QStringLiteral("&Play conversation|F5"),
                                         QStringLiteral("Play from selected &dialog|Shift+F5"),
                                         QStringLiteral("Conversation &map|F6"),
                                         QStringLiteral("Check &translation...|"), QStringLiteral("&Statistics…|")}));
    // Without a submenu, About acts straight from the menu bar when it is chosen.
    QVERIFY(!w.form->About1->menu());
}

// Measures the main widgets, grows the window by 200 by 150 pixels and checks which edges moved
// and which stayed.
void MainWindowTest::layoutKeepsCornersWhenTheWindowGrows()
{
    Windows w;
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    // Expresses a widget's place in window coordinates. The widgets sit in different parents, so
    // their own geometry() values could not be compared with each other.
    auto rect = [&](QWidget* widget) { return QRect(widget->mapTo(&f, QPoint(0, 0)), widget->size()); };
    const QSize before = f.size();
    const QRect tree0 = rect(f.TreeView1), add0 = rect(f.GroupBox1), search0 = rect(f.GroupBox3),
                exit0 = rect(f.SpeedButton5), edit0 = rect(f.Edit1);
    const core::TreeDisplaySize size0 = f.treeDisplaySize();
    // The size the form reports for the tree must be the widget's real width, because that figure
    // is also what goes into a saved file.
    QCOMPARE(size0.width, f.TreeView1->width());
    // Written to the test log for information only; nothing depends on it.
    qInfo("tree display at %dx%d: %dx%d", before.width(), before.height(), size0.width, size0.height);

    f.resize(before.width() + 200, before.height() + 150);
    // The window system may apply a resize later, so the new size is waited for before the widgets
    // are measured.
    QTRY_COMPARE(f.size(), QSize(before.width() + 200, before.height() + 150));
    // Lets the layout finish moving the children; without it the second set of rectangles could
    // still hold old positions.
    QApplication::processEvents();
    const QRect tree1 = rect(f.TreeView1), add1 = rect(f.GroupBox1), search1 = rect(f.GroupBox3),
                exit1 = rect(f.SpeedButton5), edit1 = rect(f.Edit1);
    // The tree grows both ways, the update field grows in width and follows the bottom.
    QCOMPARE(tree1.width(), tree0.width() + 200);
    // All of the extra height goes to the tree, which is why the field below it moves down by the
    // same 150 pixels without growing taller.
    QCOMPARE(tree1.height(), tree0.height() + 150);
    QCOMPARE(edit1.width(), edit0.width() + 200);
    QCOMPARE(edit1.top(), edit0.top() + 150);
    // The right column keeps the top right corner, the search group and buttons the bottom right.
    QCOMPARE(add1.topRight(), add0.topRight() + QPoint(200, 0));
    // An unchanged size together with the shifted corner means that the group moved by 200 pixels
    // and did not stretch.
    QCOMPARE(add1.size(), add0.size());
    QCOMPARE(search1.bottomRight(), search0.bottomRight() + QPoint(200, 150));
    QCOMPARE(exit1.bottomRight(), exit0.bottomRight() + QPoint(200, 150));
    // Nothing overlaps at the smallest size.
    f.resize(f.minimumSize());
    QTRY_COMPARE(f.size(), f.minimumSize());
    QApplication::processEvents();
    // QRect::bottom() is the last row inside the rectangle, so a strict comparison means that the
    // two groups do not share even one row of pixels.
    QVERIFY(rect(f.PageControl1).bottom() < rect(f.GroupBox3).top());
}

// Writes a conversation with the core functions alone and then starts the window with its path, so
// the loader is tested against a file that the editor did not produce itself.
void MainWindowTest::startUpLoadsTheCommandLineFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.dlg"));
    {
        core::DialogTree t;
        t.addTopLevel("Root");
        core::addSpokenDialog(t, nullptr, "Hello", true);
        core::DialogNode* d = core::addDecisionDialog(t, nullptr, {{"1", "a"}, {"2", "b"}});
        // Puts a dialog inside the decision, so that the load has to restore nesting and not just
        // a flat list.
        core::addSpokenDialog(t, d->firstChild()->firstChild(), "inner", false);
        core::save(t, path.toStdString());
    }
    Windows w(path);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Convoria [") + path + QLatin1Char(']'));
    QCOMPARE(w.form->document().path(), path);
    QVERIFY(!w.form->document().changed());
    // The count takes in every node at every level, Root included, while the counter below counts
    // the dialogs alone. The nested dialog is one of those 3.
    QCOMPARE(w.tree().count(), 14);
    QCOMPARE(w.tree().dialogCounter(), 3);
    QVERIFY(w.find("Dialog3")->bold());
    // Nodes that come from a file must be open as well, not only those added by commands.
    QVERIFY(allExpanded(*w.form));
    QVERIFY(w.prompts.records.isEmpty());
    // The placement dialog, created after the load, lists the choices.
    QCOMPARE(w.place->rows().size(), std::size_t(2));
}

// A path that leads to no regular file is dropped silently: the window comes up with the plain
// title, a lone root node and no message. Contrast this with a file that exists but cannot be
// parsed, which is reported.
void MainWindowTest::startUpIgnoresAMissingFile()
{
    QTemporaryDir dir;
    Windows w(dir.filePath(QStringLiteral("missing.dlg")));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Convoria"));
    QCOMPARE(w.tree().count(), 1);
    QVERIFY(w.form->document().path().isEmpty());
    QVERIFY(w.prompts.records.isEmpty());
    Windows folder(dir.path());  // a folder is no file either
    QCOMPARE(folder.tree().count(), 1);
    QVERIFY(folder.prompts.records.isEmpty());
}

// A file that exists but holds no conversation gives exactly one error message. The window then
// starts as if no file had been named, with no path attached to the document.
void MainWindowTest::startUpReportsAnUnreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.dlg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a conversation");
    // Closing flushes the buffered text to disk; otherwise the window could find an empty file.
    file.close();
    Windows w(path);
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Error).size(), 1);
    QCOMPARE(w.tree().count(), 1);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Convoria"));
    QVERIFY(w.form->document().path().isEmpty());
}

// The update field and its button are open for nodes such as a dialog's type or text, and locked
// for the root, dialogs and choices. The rule is driven by mouse first and then by keyboard.
void MainWindowTest::clickRuleFollowsRealClicks()
{
    Windows w;
    w.spoken(2);
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    w.clickNode("Dialog1");
    QCOMPARE(f.selectedNode(), w.find("Dialog1"));
    QVERIFY(!f.Edit1->isEnabled());
    QVERIFY(!f.SpeedButton13->isEnabled());
    w.clickNode("Text = t1");
    QVERIFY(f.Edit1->isEnabled());
    QVERIFY(f.SpeedButton13->isEnabled());
    QCOMPARE(f.Edit1->text(), QStringLiteral("Text = t1"));
    w.clickNode("Root");
    QVERIFY(!f.Edit1->isEnabled());
    // The keyboard runs the same rule.
    f.TreeView1->setFocus();
    // The click above left Root current and all nodes are expanded, so one press down reaches
    // Dialog1 and a second one its first child, "Type = Text".
    QTest::keyClick(f.TreeView1, Qt::Key_Down);
    QCOMPARE(f.selectedNode(), w.find("Dialog1"));
    QVERIFY(!f.Edit1->isEnabled());
    QTest::keyClick(f.TreeView1, Qt::Key_Down);
    QCOMPARE(f.selectedNode(), w.find("Type = Text"));
    QVERIFY(f.Edit1->isEnabled());
    QCOMPARE(f.Edit1->text(), QStringLiteral("Type = Text"));
    // Choices disable the field too.
    w.choices({QStringLiteral("a")});
    // Turns the rows of the choice table into a decision dialog, which supplies the "Choice = 1"
    // node clicked next.
    f.SpeedButton11Click();
    w.clickNode("Choice = 1");
    QVERIFY(!f.Edit1->isEnabled());
}

// Runs a table of ways to move the selection away from "Text = t1" and checks after each that the
// field has kept up. A stale field would make Update write one node's text into another.
void MainWindowTest::updateFieldShowsTheSelectedNode()
{
    // However the selection moves, the field holds the text of the node that Update changes,
    // and Update with that text leaves the tree as it is.
    struct Case {
        const char* how;
        // Performs the move on a fixture that already shows three spoken dialogs and has "Text =
        // t1" selected.
        std::function<void(Windows&)> move;
        const char* shown;  // the text in the field afterwards ("" for an empty field)
    };
    const Case cases[] = {
        {"arrow keys to the next dialog's speaker",
         [](Windows& w) {
             w.form->TreeView1->setFocus();
             // From "Text = t1" the three presses pass Dialog2 and "Type = Text" and stop at
             // "Speaker = Player" of the second dialog.
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(w.form->TreeView1, Qt::Key_Down);
         },
         "Speaker = Player"},
        {"search",
         [](Windows& w) {
             w.form->Edit3->setText(QStringLiteral("t2"));
             w.form->SpeedButton12Click();
         },
         "Text = t2"},
        {"selected by a command",
         [](Windows& w) { w.form->selectNode(w.find("Dialog2")->childAt(0)); },
         "Type = Text"},
        {"in-place edit with F2",
         [](Windows& w) {
             w.form->TreeView1->setFocus();
             QTest::keyClick(w.form->TreeView1, Qt::Key_F2);
             auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             // Inside a lambda a failed QVERIFY returns from the lambda only. The failure is
             // recorded, but the loop below still carries on with its own checks.
             QVERIFY(editor);
             editor->setText(QStringLiteral("Text = typed in place"));
             QTest::keyClick(editor, Qt::Key_Return);
             // Waits until the view has left its editing state, so the field is not read while the
             // editor is still open.
             QTRY_VERIFY(!w.form->treeView()->isEditing());
         },
         "Text = typed in place"},
        {"undo of an update",
         [](Windows& w) {
             w.form->Edit1->setText(QStringLiteral("Text = changed"));
             w.form->SpeedButton13Click();
             // Moving to another node first makes the case meaningful: the field can show "Text =
             // t1" again only if undo also brings the selection back to the restored node.
             w.form->selectNode(w.find("Dialog2"));
             w.form->Undo1->trigger();
         },
         "Text = t1"},
        {"deleting the selected dialog",
         [](Windows& w) {
             w.clickNode("Dialog1");
             // Queues a yes for the question that the deletion asks; with no answer queued, the
             // deletion counts as declined.
             w.prompts.confirmAnswers = {true};
             w.form->SpeedButton14Click();
         },
         "Dialog1"},  // the next dialog, renumbered, is selected
        {"the selection taken away with Ctrl+Space",
         [](Windows& w) {
             w.form->TreeView1->setFocus();
             QTest::keyClick(w.form->TreeView1, Qt::Key_Space, Qt::ControlModifier);
             // The toggle takes away the highlight but not the current index, so the fixture must
             // be in that state before the empty field means anything.
             QVERIFY(!w.form->treeView()->selectionModel()->isSelected(w.indexOf("Text = t1")));
         },
         ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh window, so the edits and deletions of one case cannot
        // reach the next.
        Windows w;
        w.spoken(3);
        w.showActive();
        convoria::TForm1& f = *w.form;
        w.clickNode("Text = t1");
        QCOMPARE(f.Edit1->text(), QStringLiteral("Text = t1"));
        c.move(w);
        // QVERIFY2 is used instead of QCOMPARE so that a failure prints which case it came from.
        QVERIFY2(f.Edit1->text() == QString::fromLatin1(c.shown), c.how);
        const std::string before = dump(w.tree());
        // Drops what the move itself has asked, such as the question before a deletion, so that
        // the message list below holds only what Update says.
        w.prompts.clear();
        // Called as a handler and not clicked, so it also runs for a dialog node, where the button
        // is disabled. Even then the tree must stay the same.
        f.SpeedButton13Click();
        QVERIFY2(dump(w.tree()) == before, c.how);
        // An empty expected text means that nothing is selected. Update must then explain itself
        // with a message instead of falling back on the current node.
        if (!*c.shown) {
            QVERIFY2(!f.selectedNode(), c.how);
            QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
                     QStringList{QStringLiteral("Select an element you want to update!")});
        }
    }
}

// Qt keeps a current index apart from the selection, and the two can differ. The commands must
// follow the highlighted row that the author can see.
void MainWindowTest::commandsActOnlyOnAShownSelection()
{
    Windows w;
    w.spoken(2);
    w.showActive();
    convoria::TForm1& f = *w.form;
    convoria::DialogTreeView* view = f.treeView();
    w.clickNode("Dialog1");
    f.ComboBox2->setEditText(QStringLiteral("Call"));
    // Adds a function call to the selected Dialog1, which creates the node "Call = Call" used
    // below.
    f.SpeedButton2Click();
    // A click on the empty space below the last node keeps the highlighted node, and the
    // commands still act on it.
    w.clickNode("Call = Call");
    // The last node in tree order is also the lowest row, because all nodes are expanded. Its
    // rectangle leads to a point that is surely below the tree's contents.
    const QRect last = view->visualRect(w.form->document().model()->indexOf(w.tree().nodeAt(w.tree().count() - 1)));
    const QPoint below(last.center().x(), last.bottom() + 40);
    // Makes sure that the point 40 pixels below the last row really hits no node; otherwise the
    // click would test an ordinary selection.
    QVERIFY(!view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(view->selectionModel()->isSelected(w.indexOf("Call = Call")));
    QCOMPARE(f.selectedNode(), w.find("Call = Call"));
    // Without a highlighted row, no command acts on the current node.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!view->selectionModel()->isSelected(w.indexOf("Call = Call")));
    // The current index is still on the node although its highlight is gone. That is exactly the
    // state in which selectedNode() must return null.
    QVERIFY(view->currentIndex() == w.indexOf("Call = Call"));
    QVERIFY(!f.selectedNode());
    const std::string before = dump(w.tree());
    // Several yes answers are ready on purpose: a command that wrongly went ahead would get its
    // confirmation and change the tree, so the comparison would catch it.
    w.prompts.confirmAnswers = {true, true, true};
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    f.SpeedButton14Click();
    f.Edit1->setText(QStringLiteral("Text = x"));
    f.SpeedButton13Click();
    f.SpeedButton3Click();
    QCOMPARE(dump(w.tree()), before);
    // The deletions must stop before asking; an unchanged tree alone would not show that.
    QVERIFY(w.prompts.texts(ui::PromptRecord::Confirm).isEmpty());
}

// Each step resets the flag, does one thing and reads the flag again. Without the reset an earlier
// edit would hide a step that fails to set it.
void MainWindowTest::changedFlagRules()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    QVERIFY(!f.document().changed());
    // Every edit counts as unsaved work, even without a new selection.
    w.spoken(3);  // adding at the end, never selecting
    QVERIFY(f.document().changed());
    f.document().setChanged(false);
    w.choices({QStringLiteral("a")});
    QVERIFY(!f.document().changed());  // the choice table is no part of the document
    f.SpeedButton11Click();
    QVERIFY(f.document().changed());
    // Selecting a node sets it.
    f.document().setChanged(false);
    // Selecting alone counts as a change, although no node's text is touched. Steps that need a
    // selection therefore make it before the flag is reset.
    w.select("Dialog1");
    QVERIFY(f.document().changed());
    // Actions, updates, deletions and placements set it.
    f.document().setChanged(false);
    f.ComboBox2->setEditText(QStringLiteral("f"));
    f.SpeedButton2Click();
    QVERIFY(f.document().changed());
    w.select("Speaker = Player");
    f.document().setChanged(false);
    f.Edit1->setText(QStringLiteral("Speaker = Entity"));
    f.SpeedButton13Click();
    // A spoken dialog's children are its type, speaker and text in that order, so index 1 is the
    // speaker.
    QCOMPARE(w.find("Dialog1")->childAt(1)->text(), std::string("Speaker = Entity"));
    QVERIFY(f.document().changed());
    f.document().setChanged(false);
    f.SpeedButton14Click();  // asks about Dialog1; no
    // One recorded question proves that the deletion got as far as asking, so the flag stayed
    // clear because of the refusal and not because nothing ran.
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm).size(), 1);
    QVERIFY(!f.document().changed());
    w.prompts.confirmAnswers = {true};
    f.SpeedButton14Click();
    // The speaker node was selected, yet the dialog's text is gone too: deleting from inside a
    // dialog removes the whole dialog.
    QVERIFY(!w.find("Text = t1"));
    QVERIFY(f.document().changed());
    f.document().setChanged(false);
    // With this box off, adding a dialog no longer goes to the end but first asks for a place
    // through the placement dialog.
    f.CheckBox3->setChecked(false);
    w.place->RadioButton3->setChecked(true);
    w.place->SpinEdit1->setValue(1);
    // The click is queued before the dialog opens, because the call below does not return while
    // the placement dialog is waiting. The timer fires in that wait and presses Add.
    QTimer::singleShot(0, w.place.get(), [&] { w.place->Button1Click(); });
    f.SpeedButton7Click();
    // Placing before dialog number 1 puts the new dialog at index 1, directly after Root at index
    // 0.
    QCOMPARE(w.tree().nodeAt(1)->text(), std::string("Dialog1"));
    QVERIFY(f.document().changed());
}

// Tries one after another the ways in which a Qt tree view normally collapses a node, and expects
// the node to stay open each time.
void MainWindowTest::nodesStayExpanded()
{
    Windows w;
    w.spoken(2);
    w.choices({QStringLiteral("a"), QStringLiteral("b")});
    w.form->SpeedButton11Click();
    QVERIFY(allExpanded(*w.form));
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    // A plain model index is only good while the structure stays the same. It is used up to the
    // double click and not after the new dialog is inserted.
    const QModelIndex d1 = w.indexOf("Dialog1");
    f.treeView()->collapse(d1);
    QVERIFY(f.treeView()->isExpanded(d1));
    w.select("Dialog3");
    f.TreeView1->setFocus();
    // Left and Minus are the standard keys by which a tree view closes its current node.
    QTest::keyClick(f.TreeView1, Qt::Key_Left);
    QTest::keyClick(f.TreeView1, Qt::Key_Minus);
    QVERIFY(f.treeView()->isExpanded(w.indexOf("Dialog3")));
    // A click on the branch decoration does not collapse either.
    const QRect r = f.treeView()->visualRect(d1);
    // Eight pixels left of the item's rectangle lies inside the 19 pixel indentation, where the
    // view draws its branch marks.
    QTest::mouseClick(f.treeView()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - 8, r.center().y()));
    // A double click on a node with children normally toggles it, so it is tried as well.
    QTest::mouseDClick(f.treeView()->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(f.treeView()->isExpanded(d1));
    // Dialogs placed into a choice show their children at once.
    f.CheckBox3->setChecked(false);
    w.place->RadioButton2->setChecked(true);
    // The placement dialog must be open when the callback runs: the row is picked there, while the
    // radio button is set beforehand. Rows count from 0, so row 1 is the second choice, "Choice =
    // 2".
    QTimer::singleShot(0, w.place.get(), [&] {
        w.place->ListView1->selectRow(1);
        w.place->Button1Click();
    });
    f.SpeedButton7Click();
    // The two children are the one that the choice already had and the dialog just placed into it.
    QVERIFY(w.find("Choice = 2")->childCount() == 2);
    QVERIFY(allExpanded(f));
}

// Follows the editor that opens inside the tree from the second click to Return, and then a second
// one to Escape.
void MainWindowTest::inPlaceEditingByClickingTheSelectedNode()
{
    Windows w;
    w.spoken(2);
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    w.clickNode("Dialog2");
    // Waits longer than the double click interval, so that the next click is a new single click on
    // an already selected node and not the second half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    w.clickNode("Dialog2");  // a click on the selected node's text opens the editor
    // The view opens the editor only after a delay, in case a double click follows, so the state
    // is polled.
    QTRY_VERIFY(f.treeView()->isEditing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Dialog2"));
    // The Delete key inside the editor edits the text only.
    editor->setCursorPosition(0);
    // With the cursor at 0 the key removes the first letter, "Dialog2" becoming "ialog2". The
    // empty prompt list afterwards shows that the tree's delete command did not run as well.
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), QStringLiteral("ialog2"));
    QVERIFY(w.prompts.records.isEmpty());
    editor->setText(QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.treeView()->isEditing());
    // No checks, no renumbering: even a dialog node takes the text as typed.
    QCOMPARE(f.document().tree().nodeAt(5)->text(), std::string("Renamed"));
    // Root and two dialogs of four nodes each make 9. By the same arithmetic Dialog1 takes the
    // indices 1 to 4, and the renamed node sits at 5.
    QCOMPARE(f.document().tree().count(), 9);
    QVERIFY(w.find("Dialog1"));
    // Escape cancels.
    f.treeView()->edit(w.indexOf("Root"));
    // Calling edit() opens the editor at once, so no waiting is needed here, unlike after a click.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("Other"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // The node can still be found under its old text, so the typed "Other" was thrown away.
    QVERIFY(w.find("Root"));
}

// The Delete key removes a dialog only while the tree itself has the focus, and only after a yes.
void MainWindowTest::deleteKeyInTheTreeAndInTheEditor()
{
    Windows w;
    w.spoken(3);
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    w.clickNode("Dialog2");
    f.TreeView1->setFocus();
    // The answers are used in order: the first press is refused and leaves Dialog2 alone, the
    // second is confirmed and removes it.
    w.prompts.confirmAnswers = {false, true};
    QTest::keyClick(f.TreeView1, Qt::Key_Delete);
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm), QStringList{QStringLiteral("Do you really want to delete this dialog?")});
    QVERIFY(w.find("Text = t2"));
    QTest::keyClick(f.TreeView1, Qt::Key_Delete);
    QVERIFY(!w.find("Text = t2"));
    // The former Dialog3 has moved up to Dialog2, as dialogs are renumbered after a deletion to
    // leave no gap.
    QCOMPARE(w.find("Text = t3")->parent()->text(), std::string("Dialog2"));
    QCOMPARE(w.tree().dialogCounter(), 2);
    // The key does nothing while another control has the focus.
    w.prompts.clear();
    // A dialog is selected, so the key would have something to ask about if it got through from
    // the search field.
    w.select("Dialog1");
    f.Edit3->setFocus();
    QTest::keyClick(f.Edit3, Qt::Key_Delete);
    QVERIFY(w.prompts.records.isEmpty());
    // Nor when the release comes from the in-place editor.
    f.treeView()->edit(w.indexOf("Dialog1"));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_Delete);
    QVERIFY(w.prompts.records.isEmpty());
    QCOMPARE(w.tree().dialogCounter(), 2);
}

// Sends the drag events directly to the viewport, since a real drag would run its own event loop
// and take over the mouse.
void MainWindowTest::dragAndDropMovesDialogs()
{
    Windows w;
    w.spoken(3);
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    convoria::DialogTreeView* view = f.treeView();
    auto drop = [&](const std::string& dragged, const QPoint& at) {
        w.select(dragged);
        // The caller owns the object that mimeData() returns, and it has to outlive all three
        // events, which only borrow the pointer.
        std::unique_ptr<QMimeData> data(f.document().model()->mimeData({w.indexOf(dragged)}));
        // A drop is preceded by an enter and a move, as in a real drag, so the view sees the
        // events in the order it expects.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        // Read before the drop is sent: this is the view's answer to whether the position may take
        // the data.
        const bool accepted = move.isAccepted();
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &dropEvent);
        // The drop must not report a move. Qt's item views remove the dragged rows themselves
        // after a completed move, which would delete the dialog that the document has already put
        // in its new place.
        return accepted && dropEvent.dropAction() != Qt::MoveAction;
    };
    auto centre = [&](const std::string& text) { return view->visualRect(w.indexOf(text)).center(); };

    // Dialog3 onto Dialog1: it becomes Dialog1, the flag is set.
    QVERIFY(drop("Dialog3", centre("Dialog1")));
    f.document().setChanged(false);
    // Found through its text and not its number, because the move renumbers the dialogs.
    core::DialogNode* moved = w.find("Text = t3")->parent();
    QCOMPARE(moved->text(), std::string("Dialog1"));
    QCOMPARE(w.tree().nodeAt(1), moved);
    QCOMPARE(w.find("Text = t1")->parent()->text(), std::string("Dialog2"));
    // The dialogs that were passed over shift down by one: the old first is now Dialog2 and the
    // old second Dialog3.
    QCOMPARE(w.find("Text = t2")->parent()->text(), std::string("Dialog3"));
    QCOMPARE(f.selectedNode(), moved);  // the selection stays with the moved dialog
    QVERIFY(allExpanded(f));
    // The search position is touched only by the selection of the dragged node.
    f.Edit3->setText(QStringLiteral("t"));
    f.SpeedButton12Click();
    const std::int32_t position = f.document().searchPosition();
    const std::string before = dump(w.tree());
    // The drag is accepted, yet nothing moves: whether a drop has any effect is decided by what is
    // dragged and where it lands.
    QVERIFY(drop("Text = t1", centre("Dialog3")));  // a text node
    QCOMPARE(dump(w.tree()), before);
    QVERIFY(f.document().changed());  // selecting the dragged node sets it
    f.document().setChanged(false);
    QVERIFY(drop("Dialog2", centre("Type = Text")));  // onto no dialog
    // Three pixels above the lower edge of the viewport, below the last row, so the drop hits no
    // node.
    QVERIFY(drop("Dialog2", QPoint(5, view->viewport()->height() - 3)));  // onto empty space
    QCOMPARE(dump(w.tree()), before);
    QVERIFY(position >= 0);
    // Data from elsewhere is refused.
    QMimeData foreign;
    // The foreign text names an existing dialog, so accepting it by its wording alone would be
    // caught here.
    foreign.setText(QStringLiteral("Dialog1"));
    QDragMoveEvent move(centre("Dialog1"), Qt::CopyAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(!move.isAccepted());
}

// Lists the ways to arrive at an unmodified document. The string picks the branch that the test
// body takes.
void MainWindowTest::aCurrentNodeTheAuthorDidNotChooseIsNoChange_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("fresh start") << "fresh";
    QTest::newRow("start with a file") << "argument";
    QTest::newRow("after New") << "new";
    QTest::newRow("after Open") << "open";
    QTest::newRow("after a recent file") << "recent";
}

// Selecting a node normally sets the changed flag. When the view makes a node current by itself on
// getting the focus, that must not count, or an untouched document would ask to be saved.
void MainWindowTest::aCurrentNodeTheAuthorDidNotChooseIsNoChange()
{
    QFETCH(QString, start);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.dlg"));
    {
        core::DialogTree t;
        t.addTopLevel("Root");
        core::addSpokenDialog(t, nullptr, "Hello", true);
        core::save(t, path.toStdString());
    }
    // Only the "argument" row passes a path at start; the other rows begin with an empty document
    // and get to their state by commands.
    Windows w(start == QLatin1String("argument") ? path : QString());
    convoria::TForm1& f = *w.form;
    if (start == QLatin1String("new")) {
        w.spoken(1);
        // The dialog just added is unsaved work, so a no is queued for the question before New
        // discards it.
        w.prompts.confirmAnswers = {false};
        f.New1Click();
    } else if (start == QLatin1String("open")) {
        w.prompts.fileAnswers = {path};
        f.Open1Click();
    } else if (start == QLatin1String("recent")) {
        // The file is put into the recent list first, so that N4, the list's first entry, has
        // something to open.
        f.addToRecentMenu(path);
        f.N4Click();
    }
    QVERIFY(!f.document().changed());
    w.prompts.clear();

    // The window opens and the tree gets the keyboard focus without a current node: the view
    // makes the first node current by itself.
    w.showActive();
    // Focus given by Tab is what triggers the view's own choice of a current node, and the reason
    // is passed so that the view treats it as such.
    f.TreeView1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(f.TreeView1->hasFocus());
    // The view really did pick a node, so the clear flag that follows is not just the result of
    // nothing having happened.
    QCOMPARE(f.selectedNode(), w.tree().firstTopLevel());
    QVERIFY(!f.document().changed());

    // Opening another file and closing ask nothing.
    w.prompts.fileAnswers = {path};
    f.Open1Click();
    f.TreeView1->setFocus(Qt::TabFocusReason);
    QVERIFY(!f.document().changed());
    // close() returns false if the window refuses to close, so a true together with no recorded
    // question means that it went without asking.
    QVERIFY(f.close());
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm), QStringList());

    // A node the author chooses with the keyboard counts.
    w.showActive();
    f.TreeView1->setFocus(Qt::TabFocusReason);
    // The focus has made Root current, so one press down lands on Dialog1. This is the author's
    // own choice, and the flag must now be set.
    QTest::keyClick(f.TreeView1, Qt::Key_Down);
    QCOMPARE(f.selectedNode(), w.find("Dialog1"));
    QVERIFY(f.document().changed());
}

// The size of the tree display is handed to the file writer, so the layout at the standard window
// size decides bytes in a saved file. A change of margins or fonts that alters the tree by one
// pixel fails here.
void MainWindowTest::treeDisplayHasTheStoredSizeAtTheStandardWindowSize()
{
    QTemporaryDir dir;
    Windows w;
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    QCOMPARE(f.size(), QSize(920, 660));
    QCOMPARE(f.TreeView1->size(), QSize(473, 553));
    QCOMPARE(f.treeDisplaySize().width, 473);
    QCOMPARE(f.treeDisplaySize().height, 553);
    // The update field and the right column still fit below and beside it.
    QVERIFY(f.Edit1->mapTo(&f, QPoint(0, f.Edit1->height())).y() <= f.centralWidget()->geometry().bottom() + 1);
    // The tree's right edge must end before the left edge of the group beside it, both taken in
    // window coordinates.
    QVERIFY(f.TreeView1->mapTo(&f, QPoint(f.TreeView1->width(), 0)).x() < f.GroupBox1->mapTo(&f, QPoint(0, 0)).x());

    // A tree that holds only the root node is saved as the 181 bytes of the stored example.
    const QString path = dir.filePath(QStringLiteral("root.dlg"));
    w.prompts.fileAnswers = {path};
    f.SaveAs1Click();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The length is checked before the contents, so a missing or extra field gives a short,
    // readable failure.
    QCOMPARE(bytes.size(), 181);
    core::DialogTree rootOnly;
    rootOnly.addTopLevel("Root");
    // The window's own root node has picture 3, so the reference tree needs it too for the bytes
    // to agree.
    rootOnly.setImageIndex(rootOnly.firstTopLevel(), 3);
    // The expected bytes come from the serializer with a display size of 473 by 553. Equality
    // shows that the form passed exactly that size and added nothing else.
    QCOMPARE(bytes, QByteArray::fromStdString(core::serializeDialog(rootOnly, {473, 553})));
}

void MainWindowTest::windowsKeepTheirStoredClientSizes_data()
{
    QTest::addColumn<int>("points");  // the application font's size
    QTest::addColumn<bool>("stored"); // whether every text fits the stored size
    // Each row holds the font size and whether the window must have exactly its stored size. A
    // size of 0 means that the application font is left as it is.
    QTest::newRow("small font: the stored sizes") << 7 << true;
    QTest::newRow("default font") << 0 << false;
    QTest::newRow("large font: grown") << 14 << false;
}

// Opens the two fixed-size windows under different fonts and checks that they grow just enough to
// show their texts.
void MainWindowTest::windowsKeepTheirStoredClientSizes()
{
    QFETCH(int, points);
    QFETCH(bool, stored);
    const QFont before = QApplication::font();
    if (points > 0)
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
    // The font belongs to the whole application. The guard puts it back even when a failed check
    // returns early, so later tests are not run with the wrong one.
    auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    Windows w;
    // Declared after the fixture and therefore destroyed before it. In the reverse order the
    // parent form would delete a child window that lives on the stack.
    convoria::TForm5 fonts(w.form.get());
    const struct {
        QWidget* window;
        QSize size;
    } windows[] = {{w.place.get(), QSize(246, 246)}, {&fonts, QSize(481, 378)}};
    for (const auto& c : windows) {
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window));
        const QSize size = c.window->size();
        // Equal minimum and maximum sizes are how Qt expresses a window that the user cannot
        // resize.
        QCOMPARE(c.window->minimumSize(), size);  // fixed size
        QCOMPARE(c.window->maximumSize(), size);
        if (stored)
            QCOMPARE(size, c.size);
        // Never smaller than stored, and larger only as far as the contents need.
        const QSize need = c.window->minimumSizeHint();
        // expandedTo takes the larger value for width and height separately. A stored 246 by 246
        // with contents that need 300 by 200 would give 300 by 246.
        QCOMPARE(size, c.size.expandedTo(need));
        // No text is cut.
        for (QWidget* child : c.window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(child);
            const auto* button = qobject_cast<QAbstractButton*>(child);
            const bool text = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty());
            // Only children that show text can be cut off. isVisibleTo also passes over those
            // hidden inside the window.
            if (!text || !child->isVisibleTo(c.window))
                continue;
            // A child narrower than its minimum hint would lose part of its caption, so the
            // failing child is named by its object name.
            QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
        }
        c.window->hide();
    }
}

namespace {

// The 13 buttons with tool tips plus the exit button. The keyboard test and the picture test both
// go through this list, so a new picture button belongs here too.
const char* const kPictureButtons[] = {"SpeedButton13", "SpeedButton7",  "SpeedButton8",  "SpeedButton9",
                                       "SpeedButton10", "SpeedButton11", "SpeedButton1",  "SpeedButton2",
                                       "SpeedButton3",  "SpeedButton4",  "SpeedButton12", "SpeedButton14",
                                       "SpeedButton6",  "SpeedButton5"};

// Renders a button's icon at 24 by 24 in one fixed pixel format, so that two icons can be compared
// with == and a different format cannot make equal pictures look unequal.
QImage iconImage(const QAbstractButton* button, QIcon::Mode mode = QIcon::Normal)
{
    return button->icon().pixmap(QSize(24, 24), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels of a strong colour (not grey, not faint).
int colourfulPixels(const QImage& image)
{
    // Counts by adding the truth value of the test for each pixel. Opaque pure red has saturation
    // and value 255 and counts, while a mid grey has saturation 0 and does not.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // fromRgba keeps the alpha value. The plain QColor constructor would treat each pixel
            // as opaque, and faint edges would then be counted.
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            n += c.alpha() > 200 && c.hsvSaturation() > 120 && c.value() > 100;
        }
    return n;
}

} // namespace

// Shows that each picture button can be reached with Tab and pressed with Space, while a mouse
// click leaves the focus where it was.
void MainWindowTest::pictureButtonsWorkFromTheKeyboard()
{
    Windows w;
    w.spoken(1);
    w.showActive();
    convoria::TForm1& f = *w.form;
    w.select("Text = t1");  // a node the update field takes: its button is enabled
    // Tab goes round every control of the window; each page shows its own action button.
    QSet<QString> reached;
    // Buttons on a hidden page cannot take the focus, so the round is made once for each page and
    // the names are collected over all of them.
    for (int page = 0; page < f.PageControl1->count(); ++page) {
        f.PageControl1->setCurrentIndex(page);
        f.TreeView1->setFocus(Qt::TabFocusReason);
        // One round ends when the focus is back at the tree. The limit of 80 steps keeps a chain
        // that never returns from looping forever.
        for (int i = 0; i < 80; ++i) {
            // The key goes to whatever has the focus at that moment, since each press moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (focus == f.TreeView1)
                break;
            reached << focus->objectName();
        }
    }
    for (const char* name : kPictureButtons)
        QVERIFY2(reached.contains(QLatin1String(name)), name);

    // Space presses the button that has the focus.
    f.PageControl1->setCurrentIndex(0);
    f.Memo1->setPlainText(QStringLiteral("by keyboard"));
    f.SpeedButton7->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.SpeedButton7, Qt::Key_Space);
    QVERIFY(w.find("Text = by keyboard"));
    w.select("Dialog1");
    f.SpeedButton14->setFocus(Qt::TabFocusReason);
    // No answer is queued, so the dialog stays; the recorded question is enough to show that the
    // button was pressed.
    QTest::keyClick(f.SpeedButton14, Qt::Key_Space);
    QCOMPARE(w.prompts.texts(ui::PromptRecord::Confirm),
             QStringList{QStringLiteral("Do you really want to delete this dialog?")});
    // A click does not take the focus away from the field the author is typing in.
    f.Memo1->setFocus(Qt::TabFocusReason);
    // The focus is put into the text box first, then another control is clicked, as an author
    // would do between two lines.
    QTest::mouseClick(f.SpeedButton7, Qt::LeftButton);
    // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Memo1));
}

// Compares a picture of each button with and without the focus, because a frame is only visible in
// the drawn pixels.
void MainWindowTest::focusedPictureButtonShowsAFrame()
{
    Windows w;
    w.showActive();
    convoria::TForm1& f = *w.form;
    for (const char* name : {"SpeedButton7", "SpeedButton14", "SpeedButton5"}) {
        auto* button = f.findChild<QToolButton*>(QLatin1String(name));
        // Moves the focus away first, so the plain picture is taken of a button that certainly
        // does not have it.
        f.TreeView1->setFocus(Qt::TabFocusReason);
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage framed = button->grab().toImage();
        // The border of the button takes the highlight colour all round.
        const QColor highlight = button->palette().color(QPalette::Highlight);
        // Adds up the differences of the three colour channels and allows less than 60.
        // Differences of 12, 10 and 12 make 34 and pass, which leaves room for blending at the
        // border.
        const auto near = [&](QRgb c) {
            return std::abs(qRed(c) - highlight.red()) + std::abs(qGreen(c) - highlight.green())
                       + std::abs(qBlue(c) - highlight.blue()) < 60;
        };
        const int w = framed.width(), h = framed.height();
        // Samples the middle of each edge, one pixel inside the picture: the last column is w - 2
        // + 1, so w - 2 is its inner neighbour. Corners are avoided, as they may be rounded.
        for (const QPoint& p : {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h / 2), QPoint(w - 2, h / 2)}) {
            QVERIFY2(near(framed.pixel(p)), name);
            // The same pixels must look different without the focus, so the colour comes from the
            // frame and not from the button's normal border.
            QVERIFY2(!near(plain.pixel(p)), name);
        }
    }
}

// Checks that the pictures differ from one another, carry colour only while enabled, and can be
// drawn larger.
void MainWindowTest::picturesSayWhatTheButtonsDo()
{
    Windows w;
    convoria::TForm1& f = *w.form;
    // Every button has a picture of its own.
    QList<QImage> pictures;
    for (const char* name : kPictureButtons) {
        const QImage image = iconImage(f.findChild<QToolButton*>(QLatin1String(name)));
        // Each picture is compared with all those before it, so the first repeat is reported under
        // the name of the later button.
        QVERIFY2(!pictures.contains(image), name);
        pictures << image;
    }
    // None is one of the style's stock pictures (Generate Project is no floppy disk).
    const QImage stock = f.style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(QSize(24, 24)).toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // Compared at the same size and in the same format as the button's own picture, as otherwise
    // they would differ for the wrong reason.
    QVERIFY(iconImage(f.SpeedButton6) != stock);
    // An enabled button is coloured, a disabled one grey: the delete button looks alive.
    QVERIFY(colourfulPixels(iconImage(f.SpeedButton14)) > 20);
    QVERIFY(f.SpeedButton14->isEnabled());
    for (const char* name : kPictureButtons) {
        const auto* button = f.findChild<QToolButton*>(QLatin1String(name));
        QVERIFY2(colourfulPixels(iconImage(button)) > 0, name);
        // Not a single strongly coloured pixel is allowed when disabled, while one is enough when
        // enabled. That keeps the two states apart for each button in the list.
        QVERIFY2(colourfulPixels(iconImage(button, QIcon::Disabled)) == 0, name);
    }
    // The pictures are drawn at any size, sharp on screens with more pixels per point.
    QCOMPARE(f.SpeedButton5->icon().pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

// Separates how a long line looks in the box from what is stored: it is broken on screen, but no
// line break gets into the text.
void MainWindowTest::textBoxWrapsLongLines()
{
    Windows w;
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    QCOMPARE(f.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Three copies make one line of more than 200 characters without a line break, so it has to
    // wrap.
    const QString line = QStringLiteral("A long spoken line that goes on and on well beyond the width of the box. ").repeated(3);
    f.Memo1->setPlainText(line.trimmed());
    // Wrapping depends on the width of the box, so pending layout work is done before the lines
    // are counted.
    QApplication::processEvents();
    QCOMPARE(f.Memo1->document()->blockCount(), 1);
    // One block is one line as typed, and the layout's line count is the number of rows it takes
    // on screen. One block with several rows means that the view alone did the wrapping.
    QVERIFY(f.Memo1->document()->firstBlock().layout()->lineCount() > 1);
    // A maximum of 0 leaves nothing to scroll sideways, so no part of the line is hidden to the
    // right.
    QCOMPARE(f.Memo1->horizontalScrollBar()->maximum(), 0);
    // The wrapping is only on screen: the dialog gets the line as typed.
    f.SpeedButton7Click();
    // Finds the node by its complete text, which would fail if a break had been inserted or the
    // end cut off.
    QVERIFY(w.find("Text = " + line.trimmed().toStdString()));
}

// Supplies main() with a QApplication, which the widgets need. The generated file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
