// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ScriptFeatures.h"

#include "core/ChoiceEditing.h"
#include "core/NodeGrammar.h"
#include "core/References.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/PMain.h"
#include "editor/ProgramSettings.h"
#include "editor/ReferenceMemory.h"
#include "editor/ScriptModel.h"
#include "editor/ScriptView.h"
#include "editor/SpinEdit.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"
#include "ui/Widgets.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QSet>
#include <QTimer>

namespace convoria {

using core::DialogNode;
namespace grammar = core::grammar;

namespace {

// Joins the script view to the main window and keeps it in step with the node view. The
// constructor places a ScriptView beside the tree, then builds the menus, dialog lists and
// connections. The node view's selection is the one that commands read, so the two views pass it
// to each other under the following_ flag. Changes of the tree only raise generation_, and a
// dialog list refills itself when it is next opened or entered. Commands on choices ask first
// where needed, edit inside an EditStep, and select a node once the step has closed.
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A list of every dialog by its number and words, filled when it is opened or entered after
// the tree changed.
class DialogListBox : public QComboBox {
public:
    DialogListBox(QWidget* parent, std::function<void()> fill) : QComboBox(parent), fill_(std::move(fill)) {}
    void showPopup() override
    {
        // Filled before the base class opens the popup, so that the popup is laid out with the
        // current entries.
        fill_();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // Typing searches the entries through the completer without opening the popup, so entering
        // the field has to fill them too.
        fill_();
        QComboBox::focusInEvent(event);
    }

private:
    std::function<void()> fill_;
};

// "3 · Entity: Halt! Who goes…", "7 · Decision: Yes / No / Maybe".
QString listEntry(std::int64_t number, const DialogNode* dialog)
{
    const bool decision = ScriptModel::kindOf(dialog) == ScriptModel::Kind::Decision;
    const QString who = decision ? QStringLiteral("Decision") : ScriptModel::speakerOf(dialog);
    return QString::number(number) + QStringLiteral(" · ") + who + QStringLiteral(": ")
           + ReferenceMemory::wordsOf(dialog);
}

// Names in the conversation's actions: "Set Short fare = 40" gives fare, "Call = F, 1" gives F.
void usedNames(const core::DialogTree& tree, QStringList& variables, QStringList& functions)
{
    // The sets only answer whether a name was met before; the string lists keep the order of first
    // use in the tree. Names that differ in case count as different.
    QSet<QString> seenVariables, seenFunctions;
    tree.forEach([&](const DialogNode* n) {
        const std::string_view t = n->text();
        if (grammar::startsWith(t, "Call = ")) {
            // Everything behind the seven characters of the prefix is kept, so "Call = F, 1" and
            // "Call = F, 2" give two entries.
            const QString call = qt(t.substr(7)).trimmed();
            if (!call.isEmpty() && !seenFunctions.contains(call)) {
                seenFunctions.insert(call);
                functions.append(call);
            }
        } else if (grammar::startsWith(t, "Set ")) {
            // "Set <type> <name> = <value>"
            const QString rest = qt(t.substr(4));
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            const qsizetype equals = rest.indexOf(QStringLiteral(" = "));
            // With "Set Short fare = 40" the rest is "Short fare = 40": space is 5, equals is 10,
            // and mid(6, 4) gives "fare". Without a name between type and value, as in "Short =
            // 40", both are 5 and the line is passed over.
            if (space > 0 && equals > space) {
                const QString name = rest.mid(space + 1, equals - space - 1).trimmed();
                if (!name.isEmpty() && !seenVariables.contains(name)) {
                    seenVariables.insert(name);
                    variables.append(name);
                }
            }
        }
    });
}

void appendMissing(QComboBox* box, const QStringList& names)
{
    // Items already in the box stay, and a name is added only if no item matches it exactly, so
    // calling this on every focus does not pile up duplicates.
    for (const QString& name : names)
        if (box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box->addItem(name);
}

} // namespace

ScriptFeatures::ScriptFeatures(TForm1& form) : QObject(&form), form_(form)
{
    // of() finds the object by this name among the direct children of the window, so the two
    // strings must stay equal and the form must stay the parent.
    setObjectName(QStringLiteral("ScriptFeatures"));
    ConversationDocument& document = form.document();
    view_ = new ScriptView(document, form.TreeView1->parentWidget());
    view_->setMinimumWidth(form.TreeView1->minimumWidth());
    view_->hide();
    // The script view takes the node view's place in its column.
    for (QLayout* outer = form.centralWidget()->layout(); outer;) {
        // Looks through the layouts nested directly in the central layout for the box layout that
        // holds TreeView1. Items that are no box layout give a null column and are passed over.
        for (int i = 0; i < outer->count(); ++i) {
            auto* column = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout());
            const int at = column ? column->indexOf(form.TreeView1) : -1;
            if (at >= 0) {
                // With a stretch of 1 directly behind the tree, the script view fills the same
                // column; showScript keeps one of the two hidden.
                column->insertWidget(at + 1, view_, 1);
                break;
            }
        }
        break;
    }
    memory_ = new ReferenceMemory(document, this);
    // The order of these calls matters: the decision commands add their actions to view_, and
    // readingOrder needs the lists that buildReferenceLists creates.
    buildViewMenu();
    buildDecisionCommands();
    buildReferenceLists();
    offerUsedNames();
    followSelection();
    scrollToNewDialogs();
    readingOrder();
    // Deleting from the script view runs the window's own button handler, which is why the
    // selection has to be passed on to the node view.
    connect(view_, &ScriptView::deleteRequested, &form, ui::command(&form, &TForm1::SpeedButton14Click));
    connect(form.CheckConversation1, &QAction::triggered, this,
            [this] { ui::runCommand(&form_, [this] { askAboutDrifts(); }); });
}

ScriptFeatures* ScriptFeatures::of(const TForm1& form)
{
    // Gives null for a window on which no ScriptFeatures was constructed.
    return form.findChild<ScriptFeatures*>(QStringLiteral("ScriptFeatures"), Qt::FindDirectChildrenOnly);
}

// ------------------------------------------------------------------ the two views

void ScriptFeatures::buildViewMenu()
{
    QMenu* menu = new QMenu(QStringLiteral("&View"), form_.menuBar());
    menu->setObjectName(QStringLiteral("View1"));
    // After the Edit menu.
    const QList<QAction*> menus = form_.menuBar()->actions();
    const qsizetype edit = menus.indexOf(form_.EditMenu->menuAction());
    // A null position makes insertMenu append, which covers both an Edit menu that is last and one
    // that is not found (edit is -1).
    form_.menuBar()->insertMenu(edit >= 0 && edit + 1 < menus.size() ? menus[edit + 1] : nullptr, menu);
    auto* group = new QActionGroup(menu);
    NodeView1 = menu->addAction(QStringLiteral("&Node view"));
    NodeView1->setObjectName(QStringLiteral("NodeView1"));
    NodeView1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    ScriptView1 = menu->addAction(QStringLiteral("&Script view"));
    ScriptView1->setObjectName(QStringLiteral("ScriptView1"));
    ScriptView1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // An action group is exclusive by default, so checking one view unchecks the other.
    for (QAction* a : {NodeView1, ScriptView1}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    NodeView1->setChecked(true);
    // Connected to triggered and not to toggled: showScript calls setChecked itself, which emits
    // toggled but not triggered, so it does not call itself again.
    connect(NodeView1, &QAction::triggered, this, [this] { showScript(false); });
    connect(ScriptView1, &QAction::triggered, this, [this] { showScript(true); });
}

void ScriptFeatures::showScript(bool on)
{
    (on ? ScriptView1 : NodeView1)->setChecked(true);
    if (on) {
        // The selection is handed over before the views are swapped, so the script view appears at
        // the dialog the user was working on.
        view_->showNode(form_.selectedNode());
        form_.TreeView1->hide();
        view_->show();
        view_->setFocus();
        // Without a current row, for example when nothing was selected in the tree, the keyboard
        // would have no starting point, so the first row is taken. An empty script has none to
        // take.
        if (!view_->currentIndex().isValid() && view_->model()->rowCount() > 0)
            view_->setCurrentIndex(view_->model()->index(0, 0));
        view_->scrollTo(view_->currentIndex());
    } else {
        // The node view keeps the size it had, which saved files record.
        view_->hide();
        form_.TreeView1->show();
        form_.TreeView1->setFocus();
    }
}

void ScriptFeatures::followSelection()
{
    // One selection for both views, the node view's: every command reads it.
    connect(view_, &ScriptView::currentNodeChanged, this, [this](DialogNode* node) {
        // following_ breaks the circle between the two connections. Action and text nodes have no
        // row of their own in the script, so its current row can stand for another node than the
        // tree's; an echo would then pull the tree's selection away from the node the user picked.
        if (following_ || !node)
            return;
        following_ = true;
        form_.selectNode(node);
        following_ = false;
    });
    connect(form_.TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (following_)
            return;
        following_ = true;
        // Reads the form's selected node instead of the signal's index, so both directions work
        // with the same notion of selection.
        view_->showNode(form_.selectedNode());
        following_ = false;
    });
}

void ScriptFeatures::scrollToNewDialogs()
{
    ConversationDocument& document = form_.document();
    connect(document.model(), &QAbstractItemModel::rowsInserted, this, [this, &document](const QModelIndex&, int first, int last) {
        // Replacing the whole tree is no new dialog to scroll to, and neither is a very large
        // insertion.
        if (document.replacingTree() || last - first > 4096)
            return;
        // Only the first inserted row is looked at: a new dialog comes before its own children,
        // while an action or text line added to an existing dialog fails the test and scrolls
        // nothing.
        const DialogNode* n = document.tree().nodeAt(first);
        if (!n || !grammar::isDialog(n->text()))
            return;
        // Once the command has placed and numbered it.
        const DialogNode* added = n;
        // A zero timer fires once control is back in the event loop, after the running command has
        // moved the dialog to its final place. The dialog may be gone again by then, so contains
        // is asked before the pointer is used for anything else.
        QTimer::singleShot(0, this, [this, added, &document] {
            if (!document.tree().contains(added))
                return;
            if (form_.TreeView1->isVisible())
                form_.TreeView1->scrollTo(document.model()->indexOf(added));
            if (view_->isVisible())
                view_->scrollTo(view_->scriptModel()->indexOf(added));
        });
    });
}

void ScriptFeatures::readingOrder()
{
    // Tab runs from the tree to the fields of the current page and their button (the other
    // pages' fields are hidden, so Tab passes over them), then through the rest of the window
    // in reading order, back to the tree.
    TForm1& f = form_;
    QWidget* order[] = {f.TreeView1, view_,
                        f.ComboBox1, f.ComboBox3, f.Edit7, f.SpeedButton1,
                        f.ComboBox2, f.SpeedButton2,
                        f.SpinEdit1, GotoList, f.SpeedButton3,
                        f.SpinEdit2, f.SpinEdit3, DeleteList, f.SpeedButton4,
                        f.Edit1, f.SpeedButton13,
                        f.Memo1, f.RadioButton1, f.RadioButton2, f.CheckBox3, f.SpeedButton7,
                        f.ListView1, f.Edit5, f.SpeedButton8, f.SpeedButton9, f.SpeedButton10, f.SpeedButton11,
                        f.PageControl1,
                        f.Edit3, f.SpeedButton12, f.SpeedButton14, f.SpeedButton6, f.SpeedButton5};
    // dialogList leaves GotoList or DeleteList null when its page has no grid to put it in. Both
    // pairs that touch a null entry are then skipped, and the other pairs still get their order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        if (order[i - 1] && order[i])
            QWidget::setTabOrder(order[i - 1], order[i]);
}

// ------------------------------------------------------------------ decisions in place

void ScriptFeatures::buildDecisionCommands()
{
    QMenu* edit = form_.EditMenu;
    edit->addSeparator();
    // Makes one command: an action in the Edit menu that is also an action of the script view, so
    // the context menu set up below offers the same ones.
    auto add = [&](const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = edit->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // run is captured by value because the action outlives this function and the lambda's
        // parameter.
        connect(a, &QAction::triggered, this, [this, run] { ui::runCommand(&form_, run); });
        view_->addAction(a);
        return a;
    };
    AddChoice1 = add("AddChoice1", QStringLiteral("Add choice to decision"), [this] { addChoice(); });
    RemoveChoice1 = add("RemoveChoice1", QStringLiteral("Remove this choice"), [this] { removeChoice(); });
    MoveChoiceUp1 = add("MoveChoiceUp1", QStringLiteral("Move choice up"), [this] { moveChoice(true); });
    MoveChoiceDown1 = add("MoveChoiceDown1", QStringLiteral("Move choice down"), [this] { moveChoice(false); });
    MoveChoiceUp1->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up));
    MoveChoiceDown1->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down));
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

namespace {
// The lines of a question that name delete actions: "Dialog7: Delete = 2 from 3".
QString listed(const std::vector<core::ChoiceDeleteAction>& actions)
{
    QString out;
    for (const core::ChoiceDeleteAction& a : actions) {
        // The parent's text tells the user which dialog holds the action; without a parent only
        // the action itself is listed.
        const DialogNode* owner = a.node->parent();
        out += QStringLiteral("\n") + (owner ? qt(owner->text()) + QStringLiteral(": ") : QString()) + qt(a.node->text());
    }
    return out;
}

QString listedNote(const std::vector<core::ChoiceDeleteAction>& actions)
{
    // An empty note lets callers append the result to their question without a test of their own.
    if (actions.empty())
        return {};
    return QStringLiteral("\n\nThese delete actions name a choice that moves or goes")
           + (settings::keepReferences() ? QStringLiteral(" (those naming a moved choice follow it):")
                                         : QStringLiteral(" (they keep their numbers):"))
           + listed(actions);
}
} // namespace

void ScriptFeatures::addChoice()
{
    DialogNode* decision = core::decisionOf(form_.selectedNode());
    if (!decision) {
        ui::prompts().message(&form_, QStringLiteral("Please select a decision or one of its choices first!"));
        return;
    }
    const std::optional<QString> text = ui::prompts().inputText(&form_, QStringLiteral("Add choice to decision"),
                                                                QStringLiteral("Text of the new choice:"), QString());
    // No value means the prompt was cancelled. An empty text is still an answer and goes on to
    // addChoiceToDecision.
    if (!text)
        return;
    ConversationDocument& document = form_.document();
    DialogNode* choice = nullptr;
    {
        // The inner block closes the undo step before the new choice is selected.
        EditStep step(document, QStringLiteral("Add choice"));
        choice = core::addChoiceToDecision(document.tree(), decision, text->toStdString());
        step.setSubject(choice, decision);
    }
    if (choice)
        form_.selectNode(choice);
}

void ScriptFeatures::removeChoice()
{
    DialogNode* choice = core::choiceNodeOf(form_.selectedNode());
    DialogNode* decision = choice ? choice->parent() : nullptr;
    if (!choice || !decision) {
        ui::prompts().message(&form_, QStringLiteral("Please select a choice first!"));
        return;
    }
    // Removing the last child would leave a decision without a choice, so a count of one is
    // refused before any question is asked.
    if (decision->childCount() < 2) {
        ui::prompts().message(&form_, QStringLiteral("A decision needs at least one choice!"));
        return;
    }
    ConversationDocument& document = form_.document();
    core::DialogTree& tree = document.tree();
    const std::string caption = grammar::fromCharacter(choice->text(), 10);
    // atoll gives 0 when the text from character 10 on does not start with a number.
    const std::int64_t removed = std::atoll(caption.c_str());
    std::vector<core::ChoiceDeleteAction> named;
    // Collected before the removal, while the actions still carry the old numbers. Removing choice
    // 2 of 4 concerns the actions that name 2, 3 or 4: the first loses its choice and the others
    // see theirs move down. An action that names 1 is left out.
    for (const core::ChoiceDeleteAction& a : core::choiceDeletesOf(tree, decision))
        if (a.choice >= removed)
            named.push_back(a);
    const QString question = QStringLiteral("Remove choice ") + qt(caption) + QStringLiteral(" \"")
                             + qt(core::choiceTextOf(choice)) + QStringLiteral("\" and the dialogs placed in it?")
                             + listedNote(named);
    if (!ui::prompts().confirm(&form_, question))
        return;
    // Chosen while choice still has its siblings: the following one, or the previous one if the
    // last choice is removed.
    DialogNode* next = choice->nextSibling() ? choice->nextSibling() : tree.prevSibling(choice);
    {
        EditStep step(document, EditStep::name(QStringLiteral("Remove"), choice->text()));
        step.setSubject(decision);
        // The keeper is taken before the removal and finished after it, because the dialogs placed
        // in the choice go too and that can renumber others. The choice numbers inside delete
        // actions are a separate matter, handled by followChoices with the renumbering that
        // removeChoice returns. All of it lies in one step, so a single undo brings everything
        // back.
        core::ReferenceKeeper keeper = document.keepReferences();
        const core::ChoiceRenumbering r = core::removeChoice(tree, choice);
        document.finishKeeping(keeper);
        if (settings::keepReferences())
            core::followChoices(tree, named, r);
    }
    form_.selectNode(next ? next : decision);
}

void ScriptFeatures::moveChoice(bool up)
{
    DialogNode* choice = core::choiceNodeOf(form_.selectedNode());
    DialogNode* decision = choice ? choice->parent() : nullptr;
    if (!choice || !decision) {
        ui::prompts().message(&form_, QStringLiteral("Please select a choice first!"));
        return;
    }
    ConversationDocument& document = form_.document();
    core::DialogTree& tree = document.tree();
    DialogNode* other = up ? tree.prevSibling(choice) : choice->nextSibling();
    // At either end of the decision there is nothing to change places with, and the command does
    // nothing without a message.
    if (!other || !grammar::isChoice(other->text()))
        return;
    const std::int64_t a = std::atoll(grammar::fromCharacter(choice->text(), 10).c_str());
    const std::int64_t b = std::atoll(grammar::fromCharacter(other->text(), 10).c_str());
    std::vector<core::ChoiceDeleteAction> named;
    // Two neighbours trade numbers and the rest keep theirs, so only actions naming one of the two
    // matter. Moving choice 2 up gives a = 2 and b = 1; an action naming 3 is not listed.
    for (const core::ChoiceDeleteAction& d : core::choiceDeletesOf(tree, decision))
        if (d.choice == a || d.choice == b)
            named.push_back(d);
    // Unlike a removal, a move loses no text, so it asks only when delete actions name one of the
    // two choices.
    if (!named.empty()
        && !ui::prompts().confirm(&form_, QStringLiteral("Move choice ") + QString::number(a) + QStringLiteral("?")
                                               + listedNote(named)))
        return;
    {
        EditStep step(document, EditStep::name(up ? QStringLiteral("Move up") : QStringLiteral("Move down"), choice->text()));
        step.setSubject(choice);
        core::ReferenceKeeper keeper = document.keepReferences();
        const core::ChoiceRenumbering r = core::moveChoice(tree, choice, up);
        // Finished before followChoices, the same order as in removeChoice: dialog references
        // first, then choice numbers.
        document.finishKeeping(keeper);
        if (settings::keepReferences())
            core::followChoices(tree, named, r);
    }
    form_.selectNode(choice);
}

// ------------------------------------------------------------------ references by their words

QComboBox* ScriptFeatures::dialogList(QComboBox*& list, QWidget* page, const char* name, SpinEdit* number)
{
    // The list goes into the grid of the first group box on the page. If there is no such grid,
    // list stays null, which readingOrder allows for.
    auto* box = page ? page->findChild<QGroupBox*>() : nullptr;
    auto* grid = box ? qobject_cast<QGridLayout*>(box->layout()) : nullptr;
    if (!grid)
        return nullptr;
    ConversationDocument& document = form_.document();
    // list is captured by reference because it is still null here and is assigned only after this
    // lambda has been copied into the box. It refers to the caller's member, so the reference
    // stays valid after this function returns; a local pointer must not be passed in.
    auto fill = [this, &document, &list] {
        // A list never filled has no such property, which reads as 0, while generation_ starts at
        // 1, so the first call always fills. Later calls return at once until the tree has
        // changed.
        if (list->property("filledAt").toInt() == generation_ && list->count() > 0)
            return;
        list->setProperty("filledAt", generation_);
        const QString typed = list->currentText();
        // Clearing and adding items can change the current index, and the connection below would
        // then overwrite the number the user has set. The typed text is saved before and put back
        // after for the same reason.
        QSignalBlocker quiet(list);
        list->clear();
        QStringList entries;
        QList<int> numbers;
        document.tree().forEach([&](const DialogNode* n) {
            // Nodes that are no numbered dialog give no value and are skipped. Both lists grow
            // together, so entry i belongs to number i.
            if (const std::optional<std::int64_t> k = core::dialogNumber(n->text())) {
                entries.append(listEntry(*k, n));
                numbers.append(static_cast<int>(*k));
            }
        });
        list->addItems(entries);
        for (int i = 0; i < numbers.size(); ++i)
            list->setItemData(i, numbers[i]);
        list->setEditText(typed);
    };
    list = new DialogListBox(box, fill);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // Typed text is a search and not a new entry, so pressing Enter must not add it to the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(16);
    list->setMinimumContentsLength(20);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Matching anywhere in the entry lets "halt" find "3 · Entity: Halt!", although the entry
    // starts with the number.
    list->completer()->setFilterMode(Qt::MatchContains);
    list->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    list->lineEdit()->setPlaceholderText(QStringLiteral("Type words of the dialog"));
    // In the row that stretched below the page's fields, which now stretches below the list.
    const int row = grid->rowCount() - 1;
    grid->setRowStretch(row, 0);
    grid->setRowStretch(row + 1, 1);
    grid->addWidget(ui::buddyLabel(QStringLiteral("Dialog:"), list, box), row, 0);
    grid->addWidget(list, row, 1, 1, 2);
    // The number follows the list.
    connect(list, &QComboBox::currentIndexChanged, this, [list, number](int i) {
        // Index -1 means no entry is chosen and leaves the number as it is. The link runs one way:
        // changing the number does not move the list.
        const QVariant k = i >= 0 ? list->itemData(i) : QVariant();
        if (k.isValid())
            number->setValue(k.toInt());
    });
    return list;
}

void ScriptFeatures::buildReferenceLists()
{
    // Pages are found by position, so reordering the tabs of PageControl1 would put the lists on
    // the wrong pages.
    dialogList(GotoList, form_.PageControl1->widget(2), "GotoList", form_.SpinEdit1);
    dialogList(DeleteList, form_.PageControl1->widget(3), "DeleteList", form_.SpinEdit3);
    DialogTreeModel* model = form_.document().model();
    // Counting costs next to nothing for each edit; walking the whole tree waits until a list is
    // used. Changed data counts too, since the entries show words of the dialogs.
    const auto stale = [this] { ++generation_; };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
}

// ------------------------------------------------------------------ names used before

void ScriptFeatures::offerUsedNames()
{
    // After the window's own items, the names the conversation uses, whenever the list opens.
    struct NameFilter : QObject {
        NameFilter(QObject* parent, TForm1& form) : QObject(parent), form_(form) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A filter sees the event before the box does, so the names are in the list by the
            // time a click opens it.
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
                QStringList variables, functions;
                usedNames(form_.document().tree(), variables, functions);
                auto* box = qobject_cast<QComboBox*>(watched);
                if (box) {
                    // Adding the first item to an empty box can change its text, so what the user
                    // typed is kept and put back.
                    const QString typed = box->currentText();
                    appendMissing(box, box == form_.ComboBox1 ? variables : functions);
                    box->setEditText(typed);
                }
            }
            // Returning false passes the event on; otherwise the box would neither take focus nor
            // open.
            return false;
        }
        TForm1& form_;
    };
    auto* filter = new NameFilter(this, form_);
    form_.ComboBox1->installEventFilter(filter);
    form_.ComboBox2->installEventFilter(filter);
}

// ------------------------------------------------------------------ references sent elsewhere

void ScriptFeatures::askAboutDrifts()
{
    // A copy taken before the first question, so settling one drift does not disturb the loop over
    // the others.
    const std::vector<ReferenceMemory::Drift> drifts = memory_->drifts();
    for (const ReferenceMemory::Drift& d : drifts) {
        const QStringList answers{QStringLiteral("Follow the dialog"), QStringLiteral("Keep the number")};
        const int answer = ui::prompts().choose(&form_, d.message, answers);
        // The answer is the position in answers. A dialog that cannot be followed falls back to
        // keeping the number, and any result other than 0 or 1 leaves the drift unsettled.
        if (answer == 0 && !memory_->follow(d))
            memory_->keep(d);
        else if (answer == 1)
            memory_->keep(d);
    }
}

} // namespace convoria
