// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation tree display: the list model follows every tree change with exact row
// ranges, and the view keeps the rules of an expanded tree whose nodes cannot collapse
// (current node on removal, arrow keys, indentation, inert expanders, branch lines).
#include "EditorFixture.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QSignalSpy>

#include <random>

using namespace editortest;
using core::DialogNode;

namespace {

// Replays the model's row signals on a plain list of nodes, so that a wrong range shows as
// a list that no longer matches the tree.
struct RowReplay {
    convoria::DialogTreeModel& model;
    QList<const DialogNode*> rows;
    QSet<const DialogNode*> changed;  // nodes in dataChanged ranges since the last check

    explicit RowReplay(convoria::DialogTreeModel& m) : model(m)
    {
        reread();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex& p, int first, int last) {
            QVERIFY(!p.isValid());
            for (int r = first; r <= last; ++r)
                rows.insert(r, model.node(model.index(r, 0)));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex& p, int first, int last) {
            QVERIFY(!p.isValid());
            rows.remove(first, last - first + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int dest) {
                             const QList<const DialogNode*> moved = rows.mid(first, last - first + 1);
                             rows.remove(first, moved.size());
                             if (dest > last)
                                 dest -= moved.size();
                             for (int i = 0; i < moved.size(); ++i)
                                 rows.insert(dest + i, moved[i]);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { reread(); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& a, const QModelIndex& b) {
                             QVERIFY(a.isValid() && b.isValid() && a.row() <= b.row());
                             for (int r = a.row(); r <= b.row(); ++r)
                                 changed.insert(model.node(model.index(r, 0)));
                         });
    }
    void reread()
    {
        rows.clear();
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append(model.node(model.index(r, 0)));
    }
};

// The tree in tree order, with every node's text, to tell which rows changed.
std::vector<std::pair<const DialogNode*, std::string>> snapshot(const core::DialogTree& tree)
{
    std::vector<std::pair<const DialogNode*, std::string>> out;
    tree.forEach([&](const DialogNode* n) { out.emplace_back(n, n->text()); });
    return out;
}

// The rows, as replayed, as read from the model, and as the tree orders its nodes agree;
// every row whose text changed since before was announced.
void checkRows(const core::DialogTree& tree, RowReplay& replay,
               const std::vector<std::pair<const DialogNode*, std::string>>& before)
{
    const auto now = snapshot(tree);
    QCOMPARE(replay.model.rowCount(), tree.count());
    QCOMPARE(replay.rows.size(), tree.count());
    for (int r = 0; r < tree.count(); ++r) {
        const DialogNode* n = now[static_cast<std::size_t>(r)].first;
        QCOMPARE(replay.rows[r], n);
        QCOMPARE(replay.model.node(replay.model.index(r, 0)), n);
        QCOMPARE(replay.model.indexOf(n).row(), r);
        QCOMPARE(replay.model.levelOf(replay.model.index(r, 0)), core::DialogTree::levelOf(n));
        for (const auto& [old, text] : before)
            if (old == n && text != n->text())
                QVERIFY2(replay.changed.contains(n), qPrintable(QStringLiteral("row %1 changed unannounced: %2 -> %3")
                                                           .arg(r)
                                                           .arg(QString::fromStdString(text), QString::fromStdString(std::string(n->text())))));
    }
    replay.changed.clear();
}

} // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowRandomTreeChanges();
    void rowsFollowWindowCommands();
    void currentNodeOnRemovalAsInANestedTree_data();
    void currentNodeOnRemovalAsInANestedTree();
    void arrowKeysWalkTheTree();
    void rowsAreIndentedByLevelAndExpandersAreInert();
    void branchLinesShowTheNesting();
    void screenReadersReadTheNodesInTreeOrder();
};

void TreeViewTest::rowsFollowRandomTreeChanges()
{
    core::DialogTree tree;
    convoria::DialogTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    RowReplay replay(model);
    std::mt19937 random(20261215);
    auto pick = [&]() -> DialogNode* {
        return tree.empty() ? nullptr : tree.nodeAt(std::uniform_int_distribution<int>(0, tree.count() - 1)(random));
    };
    const char* texts[] = {"Dialog", "Type = Text", "Choice = 1", "Text = x", "Speaker = A"};
    for (int step = 0; step < 600; ++step) {
        const auto before = snapshot(tree);
        const int op = std::uniform_int_distribution<int>(0, 9)(random);
        const std::string text = texts[std::uniform_int_distribution<int>(0, 4)(random)];
        DialogNode* a = pick();
        DialogNode* b = pick();
        if (op < 2 || !a)
            tree.addTopLevel(text);
        else if (op < 6)
            tree.addChild(a, text);  // mostly in the middle of the tree order
        else if (op < 7 && tree.count() > 20)
            tree.remove(a);
        else if (op < 9)
            tree.moveBefore(a, b);
        else
            tree.setText(a, text);
        tree.refreshlist();  // renumbering: dialogs below a change take new numbers
        checkRows(tree, replay, before);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step %1, operation %2").arg(step).arg(op)));
    }
    QVERIFY(tree.count() > 100);
    // A reset and a clear.
    core::DialogTree other;
    other.addTopLevel("Root");
    other.addChild(other.addTopLevel("Dialog"), "Type = Text");
    tree.replaceWith(std::move(other));
    checkRows(tree, replay, snapshot(tree));
    tree.clear();
    checkRows(tree, replay, snapshot(tree));
    QCOMPARE(model.rowCount(), 0);
}

void TreeViewTest::rowsFollowWindowCommands()
{
    Windows w;
    RowReplay replay(*w.form->document().model());
    auto step = [&](const std::function<void()>& command) {
        const auto before = snapshot(w.tree());
        command();
        checkRows(w.tree(), replay, before);
    };
    step([&] { w.spoken(3); });
    step([&] { w.choices({QStringLiteral("yes"), QStringLiteral("no")}); w.form->SpeedButton11Click(); });
    step([&] {
        w.form->Memo1->setPlainText(QStringLiteral("t4"));
        w.form->SpeedButton7Click();
    });
    // A dialog placed into the first choice, in the middle of the list.
    step([&] {
        w.form->Memo1->setPlainText(QStringLiteral("inside"));
        w.placeWith(false, [&] {
            w.place->RadioButton2->setChecked(true);
            w.place->ListView1->selectRow(0);
        });
    });
    QCOMPARE(w.dialogOf("Text = inside"), std::string("Dialog5"));
    // A dialog deleted near the top, then the last one dragged to the top.
    step([&] {
        w.prompts.confirmAnswers = {true};
        w.select("Text = t1");
        w.form->SpeedButton14Click();
    });
    QVERIFY(!w.find("Text = t1"));
    step([&] {
        w.form->selectNode(w.tree().lastTopLevel());
        w.form->TreeView1DragDrop(w.form->document().model()->indexOf(w.tree().nodeAt(1)));
    });
    QCOMPARE(w.dialogOf("Text = t4"), std::string("Dialog1"));
    QCOMPARE(w.form->selectedNode(), w.tree().nodeAt(1));
}

namespace {
// A, with A1 (holding A1x) and A2, then B.
void addSmallTree(core::DialogTree& t)
{
    DialogNode* a = t.addTopLevel("A");
    t.addChild(t.addChild(a, "A1"), "A1x");
    t.addChild(a, "A2");
    t.addTopLevel("B");
}
} // namespace

void TreeViewTest::currentNodeOnRemovalAsInANestedTree_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("after");  // empty: no current node
    QTest::addColumn<int>("events");
    QTest::newRow("to the next sibling") << "A2" << "A2" << "A3" << 1;
    QTest::newRow("to the previous sibling, not the next row") << "A3" << "A3" << "A2" << 1;
    QTest::newRow("to the parent of an only child") << "B1" << "B1" << "B" << 1;
    QTest::newRow("with its subtree, to the next sibling") << "A1" << "A1" << "A2" << 1;
    QTest::newRow("last top-level node") << "C" << "C" << "B" << 1;
    QTest::newRow("inside the removed subtree: gone, silently") << "A1x" << "A1" << "" << 0;
    QTest::newRow("deep inside the removed subtree") << "A1x" << "A" << "" << 0;
    QTest::newRow("elsewhere: stays") << "C" << "A" << "C" << 0;
    QTest::newRow("above: stays") << "Root" << "B1" << "Root" << 0;
}

void TreeViewTest::currentNodeOnRemovalAsInANestedTree()
{
    QFETCH(QString, current);
    QFETCH(QString, removed);
    QFETCH(QString, after);
    QFETCH(int, events);
    Windows w;
    core::DialogTree& t = w.tree();
    DialogNode* a = t.addTopLevel("A");
    t.addChild(t.addChild(a, "A1"), "A1x");
    t.addChild(a, "A2");
    t.addChild(a, "A3");
    t.addChild(t.addTopLevel("B"), "B1");
    t.addTopLevel("C");
    w.showAndWait();
    w.select(current.toStdString());
    w.form->document().setChanged(false);
    QSignalSpy spy(w.form->treeView()->selectionModel(), &QItemSelectionModel::currentChanged);
    t.remove(w.find(removed.toStdString()));
    QCOMPARE(spy.count(), events);
    // Every change to the tree marks the document as changed, with or without a selection event.
    QVERIFY(w.form->document().changed());
    const DialogNode* now = w.form->selectedNode();
    QCOMPARE(now ? QString::fromStdString(std::string(now->text())) : QString(), after);
    if (now)
        QVERIFY(w.form->treeView()->selectionModel()->isSelected(w.form->document().model()->indexOf(now)));
}

void TreeViewTest::arrowKeysWalkTheTree()
{
    Windows w;
    addSmallTree(w.tree());
    w.showAndWait();
    convoria::DialogTreeView* view = w.form->treeView();
    view->setFocus();
    auto key = [&](Qt::Key k) {
        QTest::keyClick(view, k);
        const DialogNode* n = w.form->selectedNode();
        return n ? n->text() : std::string();
    };
    w.select("Root");
    QCOMPARE(key(Qt::Key_Down), std::string("A"));
    QCOMPARE(key(Qt::Key_Down), std::string("A1"));
    QCOMPARE(key(Qt::Key_Down), std::string("A1x"));
    QCOMPARE(key(Qt::Key_Down), std::string("A2"));
    QCOMPARE(key(Qt::Key_Up), std::string("A1x"));
    QCOMPARE(key(Qt::Key_End), std::string("B"));
    QCOMPARE(key(Qt::Key_Down), std::string("B"));
    QCOMPARE(key(Qt::Key_Home), std::string("Root"));
    QCOMPARE(key(Qt::Key_Up), std::string("Root"));
    if (!view->style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, view))
        QSKIP("this style does not step into children with the arrow keys");
    w.select("A1x");
    QCOMPARE(key(Qt::Key_Left), std::string("A1"));
    QCOMPARE(key(Qt::Key_Left), std::string("A"));
    QCOMPARE(key(Qt::Key_Left), std::string("A"));  // a top-level node has no parent to go to
    QCOMPARE(key(Qt::Key_Right), std::string("A1"));
    QCOMPARE(key(Qt::Key_Right), std::string("A1x"));
    QCOMPARE(key(Qt::Key_Right), std::string("A1x"));  // a leaf has no children
    QVERIFY(allExpanded(*w.form));
}

void TreeViewTest::rowsAreIndentedByLevelAndExpandersAreInert()
{
    Windows w;
    core::DialogTree& t = w.tree();
    DialogNode* a = t.addTopLevel("A");
    t.addChild(t.addChild(a, "A1"), "A1x");
    t.addTopLevel("B");
    w.showAndWait();
    convoria::DialogTreeView* view = w.form->treeView();
    const int step = view->indentation();
    QCOMPARE(step, 19);
    // The top level keeps room for its own branch; each level adds one step.
    for (const char* text : {"Root", "A", "A1", "A1x", "B"}) {
        const DialogNode* n = w.find(text);
        QCOMPARE(view->visualRect(w.indexOf(text)).left(), (core::DialogTree::levelOf(n) + 1) * step);
        QVERIFY(view->isExpanded(w.indexOf(text)));
    }
    QCOMPARE(view->indexAt(view->visualRect(w.indexOf("A1x")).center()), w.indexOf("A1x"));

    // A click on the expander of a node with children neither selects nor edits it.
    w.select("B");
    auto expanderOf = [&](const char* text) {
        const QRect r = view->visualRect(w.indexOf(text));
        return QPoint(r.left() - step / 2, r.center().y());
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, expanderOf("A1"));
    QCOMPARE(w.form->selectedNode(), w.find("B"));
    w.select("A1");
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, expanderOf("A1"));
    QVERIFY(!view->isEditing());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, expanderOf("A1"));
    QVERIFY(!view->isEditing());
    QVERIFY(allExpanded(*w.form));
    // The same place in front of a leaf selects it, and the in-place editor covers the text.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, expanderOf("A1x"));
    QCOMPARE(w.form->selectedNode(), w.find("A1x"));
    view->edit(w.indexOf("A1x"));
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(w.indexOf("A1x")));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("A1x"));
    QVERIFY(editor->geometry().left() >= view->visualRect(w.indexOf("A1x")).left());
}

void TreeViewTest::branchLinesShowTheNesting()
{
    Windows w;
    addSmallTree(w.tree());
    w.showAndWait();
    convoria::DialogTreeView* view = w.form->treeView();
    view->setCurrentIndex(QModelIndex());
    view->selectionModel()->clearSelection();
    const QImage image = view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor base = view->palette().color(QPalette::Base);
    auto ink = [&](int x, int y) { return image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio))) != base; };
    const int step = view->indentation();
    auto column = [&](int level) { return level * step + step / 2; };
    const QRect x = view->visualRect(w.indexOf("A1x"));
    const int mid = x.top() + x.height() / 2;
    // The row of A1x: A goes on below (B follows it), A1 goes on (A2 follows it), and A1x
    // itself joins from above and turns toward its text, with nothing below it.
    QVERIFY(ink(column(0), x.top() + 1));
    QVERIFY(ink(column(1), x.bottom() - 1));
    QVERIFY(ink(column(2), x.top() + 1));
    QVERIFY(ink(column(2) + step / 2 - 1, mid));
    QVERIFY(!ink(column(2), x.bottom() - 1));
    // B is the last top-level node: nothing continues below it; the text area is left alone.
    const QRect b = view->visualRect(w.indexOf("B"));
    QVERIFY(ink(column(0), b.top() + 1));
    QVERIFY(!ink(column(0), b.bottom() - 1));
    QVERIFY(!ink(column(1), b.top() + 1));
}

void TreeViewTest::screenReadersReadTheNodesInTreeOrder()
{
    Windows w;
    w.spoken(2);
    w.showAndWait();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(w.form->treeView());
    QVERIFY(tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Dialog tree"));
    QAccessibleTableInterface* table = tree->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), w.tree().count());
    for (int r = 0; r < w.tree().count(); ++r) {
        QAccessibleInterface* cell = table->cellAt(r, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QString::fromStdString(std::string(w.tree().nodeAt(r)->text())));
    }
}

QTEST_MAIN(TreeViewTest)
#include "TreeViewTest.moc"
