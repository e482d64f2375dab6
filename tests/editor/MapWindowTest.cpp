// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation map in the real main window: opened by F6 beside the tree, one selection with
// the tree both ways, following every command with undo and redo, the keys that move around it,
// what a screen reader hears, the play's marks and the exported pictures.
#include "EditorFixture.h"

#include "editor/MapDock.h"
#include "editor/PlayWindow.h"
#include "editor/ProgramSettings.h"
#include "editor/SpinEdit.h"
#include "render/MapSvg.h"

#include <QAccessible>

using editortest::Windows;

namespace {

// Dialog1 (t1), Dialog2 (t2), the decision Dialog3 with choices "yes" and "no", and the goto
// of Dialog2 to 1 when asked.
void example(Windows& w, bool withGoto = false)
{
    // The order matters: the two spoken dialogs come first, so the decision made from the choices
    // becomes Dialog3. With the goto, the selection is left on Dialog2.
    w.spoken(2);
    w.choices({QStringLiteral("yes"), QStringLiteral("no")});
    w.form->SpeedButton11Click();
    if (withGoto) {
        w.select("Dialog2");
        w.form->SpinEdit1->setValue(1);
        w.form->SpeedButton3Click();
    }
}

// Finds the first box whose words equal the given text exactly, or -1. The index counts from zero
// in map.boxes(), the same numbering that selectedBox(), showBox() and the play marks use, so
// results can be compared directly. Tests that index boxes() with the result need the text to be
// there.
int boxOfText(const core::ConversationMap& map, const std::string& words)
{
    for (std::size_t i = 0; i < map.boxes().size(); ++i)
        if (map.boxes()[i].words() == words)
            return static_cast<int>(i);
    return -1;
}

// Adds the comparison itself, which counts as 1 or 0. The map of example(w, true) gives 2 for
// Choice and 1 for Goto.
int count(const core::ConversationMap& map, core::MapArrow::Kind kind)
{
    int n = 0;
    for (const core::MapArrow& a : map.arrows())
        n += a.kind == kind;
    return n;
}

} // namespace

// Each test builds its own Windows and drives the real form through its click handlers or through
// simulated input, then reads the result back from the map's boxes, arrows and marks or from the
// tree.
class MapWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also after a failed one. The shown flag outlives
    // a Windows object, so a leftover true would open the map in the next test's window and break
    // the check that no dock exists before F6.
    void cleanup() { convoria::settings::setMapShown(false); }
    void f6OpensTheMapBesideTheTree();
    void selectionGoesBothWays();
    void doubleClickBringsTheTreeAndEditsNothing();
    void followsEveryCommandUndoAndRedo();
    void zoomKeysAndFit();
    void arrowKeysMoveAlongTheArrows();
    void theMapMarksThePlay();
    void exportWritesThePictures();
    void theMapOpensAgainWhereItWasShown();
};

void MapWindowTest::f6OpensTheMapBesideTheTree()
{
    Windows w;
    example(w, true);
    w.showAndWait();
    QCOMPARE(w.form->ConversationMap1->shortcut(), QKeySequence(Qt::Key_F6));
    QCOMPARE(w.form->ConversationMap1->text(), QStringLiteral("Conversation &map"));
    // The dock is created on first use, so the pointer is null until the command has run once.
    QVERIFY(!w.form->mapDock());
    const std::string before = editortest::dump(w.tree());
    w.form->ConversationMap1->trigger();
    convoria::MapDock* dock = w.form->mapDock();
    QVERIFY(dock);
    QVERIFY(dock->isVisible());
    QCOMPARE(dock->windowTitle(), QStringLiteral("Conversation map"));
    // Beside the tree where the screen has room (else a window of its own): the tree stays usable.
    QVERIFY(w.form->treeView()->width() >= 200);
    // A docked widget's geometry is relative to the main window, so the tree's origin is mapped to
    // the form before the two are compared. A floating dock has screen coordinates and is left
    // out.
    if (!dock->isFloating())
        QVERIFY(dock->geometry().right() <= w.form->treeView()->mapTo(w.form.get(), QPoint(0, 0)).x());

    const core::ConversationMap& map = dock->view()->map();
    QCOMPARE(map.boxes().size(), std::size_t(4));  // three dialogs and the end
    // Boxes stand in dialog order from index 0, so the third dialog is box 2.
    QCOMPARE(map.boxes()[2].kind, core::MapBox::Kind::Decision);
    QCOMPARE(count(map, core::MapArrow::Kind::Choice), 2);
    QCOMPARE(count(map, core::MapArrow::Kind::Goto), 1);
    QVERIFY(map.endBox() >= 0);
    // Opening the map is a pure view change: the tree dump must be the same as before.
    QCOMPARE(editortest::dump(w.tree()), before);
}

void MapWindowTest::selectionGoesBothWays()
{
    Windows w;
    example(w);
    w.showAndWait();
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    const core::ConversationMap& map = view->map();

    // Any node of a dialog in the tree selects the dialog's box, and a screen reader hears it.
    w.select("Text = t2");
    // The selected node is a child of Dialog2, not the dialog itself, so the view has to find the
    // dialog that owns it.
    QCOMPARE(view->selectedBox(), boxOfText(map, "t2"));
    // The same interface is read again after the next selection, so the name must be worked out
    // from the current box and not kept from the first query.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(view);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Dialog2, Player: t2"));
    w.select("Choice = 2");
    QCOMPARE(view->selectedBox(), 2);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Dialog3, decision"));

    // A click on a box selects its dialog in the tree.
    const int first = boxOfText(view->map(), "t1");
    // Scrolls the box into view first, because the click position is taken from its place on
    // screen and must lie inside the viewport. The viewport, not the view, receives the mouse
    // events.
    view->showBox(first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->boxOnScreen(first).center());
    QCOMPARE(w.form->selectedNode(), w.find("Dialog1"));
    QCOMPARE(view->selectedBox(), first);
    QVERIFY(view->boxOnScreen(first).intersects(view->viewport()->rect()));
}

void MapWindowTest::doubleClickBringsTheTreeAndEditsNothing()
{
    Windows w;
    example(w);
    // hasFocus() below can only be true in an active window, so merely showing it would not be
    // enough.
    w.showActive();
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    const std::string before = editortest::dump(w.tree());
    const int second = boxOfText(view->map(), "t2");
    view->showBox(second);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->boxOnScreen(second).center());
    QCOMPARE(w.form->selectedNode(), w.find("Dialog2"));
    QVERIFY(w.form->treeView()->hasFocus());
    QCOMPARE(editortest::dump(w.tree()), before);
}

void MapWindowTest::followsEveryCommandUndoAndRedo()
{
    Windows w;
    example(w);
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    // The window is never shown in this test, so the map has to follow the document without being
    // painted. The count is three dialogs and the end.
    QCOMPARE(view->map().boxes().size(), std::size_t(4));

    w.form->Memo1->setPlainText(QStringLiteral("t4"));
    w.form->SpeedButton7Click();
    QCOMPARE(view->map().boxes().size(), std::size_t(5));
    QVERIFY(boxOfText(view->map(), "t4") >= 0);
    w.form->Undo1Click();
    QCOMPARE(view->map().boxes().size(), std::size_t(4));
    QCOMPARE(boxOfText(view->map(), "t4"), -1);
    w.form->Redo1Click();
    QCOMPARE(view->map().boxes().size(), std::size_t(5));

    // A goto to nothing shows as a broken reference, and the dialog after it greys out.
    w.select("Dialog1");
    w.form->SpinEdit1->setValue(4);
    w.form->SpeedButton3Click();
    QCOMPARE(count(view->map(), core::MapArrow::Kind::Goto), 1);
    // At this point there are four dialogs and the end. The way to t2 ran on from Dialog1, so once
    // Dialog1 jumps elsewhere nothing leads there, and undoing the goto makes it reachable again.
    QVERIFY(!view->map().boxes()[static_cast<std::size_t>(boxOfText(view->map(), "t2"))].reachable);
    w.form->Undo1Click();
    QCOMPARE(count(view->map(), core::MapArrow::Kind::Goto), 0);
    QVERIFY(view->map().boxes()[static_cast<std::size_t>(boxOfText(view->map(), "t2"))].reachable);

    // A text edited in the tree shows at once.
    w.select("Text = t1");
    w.form->Edit1->setText(QStringLiteral("Text = hello there"));
    w.form->SpeedButton13Click();
    QVERIFY(boxOfText(view->map(), "hello there") >= 0);
    // New empties it.
    w.form->document().setChanged(false);
    w.form->New1Click();
    // An empty conversation still has one box, the end.
    QCOMPARE(view->map().boxes().size(), std::size_t(1));
}

void MapWindowTest::zoomKeysAndFit()
{
    Windows w;
    w.spoken(12);
    w.showActive();
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    view->setFocus();
    const double start = view->zoom();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(view->zoom() > start);
    // Two steps are needed: the first takes back the zoom in, the second goes below the starting
    // zoom.
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(view->zoom() < start);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    const core::ConversationMap& map = view->map();
    // Ctrl+0 fits the whole map, so both scaled sides must stay within the viewport. The extra
    // pixel allows for rounding.
    QVERIFY(map.height() * view->zoom() <= view->viewport()->height() + 1);
    QVERIFY(map.width() * view->zoom() <= view->viewport()->width() + 1);
    // Ctrl and the wheel zoom too.
    const double fitted = view->zoom();
    // An angle delta of 120 is one notch of an ordinary mouse wheel, turned away from the user.
    // The pixel delta stays empty, as with a plain mouse.
    QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the new zoom can be read on the next line and the event may
    // live on the stack.
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(view->zoom() > fitted);
}

void MapWindowTest::arrowKeysMoveAlongTheArrows()
{
    Windows w;
    example(w);
    w.showActive();
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    view->setFocus();
    w.select("Dialog1");
    // The keys go to the map but the checks read the tree, so each step also proves that the map
    // passes its selection on.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(w.form->selectedNode(), w.find("Dialog2"));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(w.form->selectedNode(), w.find("Dialog3"));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(w.form->selectedNode(), w.find("Dialog2"));
}

void MapWindowTest::theMapMarksThePlay()
{
    Windows w;
    example(w);
    w.form->ConversationMap1Click();
    convoria::MapView* view = w.form->mapDock()->view();
    w.form->PlayConversation1Click();
    const core::ConversationMap& map = view->map();
    QCOMPARE(view->marks().playing, boxOfText(map, "t1"));
    w.form->playWindow()->next();
    QCOMPARE(view->marks().playing, boxOfText(map, "t2"));
    // The route holds the boxes played so far, the current one last: t1, then t1 and t2, then t1
    // again after back(). The outer parentheses keep the macro from splitting its arguments at the
    // comma inside the braces.
    QCOMPARE(view->marks().route, (std::vector<int>{boxOfText(map, "t1"), boxOfText(map, "t2")}));
    w.form->playWindow()->back();
    QCOMPARE(view->marks().route, (std::vector<int>{boxOfText(map, "t1")}));
    w.form->playWindow()->close();
}

void MapWindowTest::exportWritesThePictures()
{
    Windows w;
    example(w, true);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("talk.png"));
    // Queues the answer for the file prompt that the export opens, so it must be set before each
    // click.
    w.prompts.fileAnswers = {png};
    w.form->ExportMap1Click();
    QImage picture(png);
    QVERIFY(!picture.isNull());
    // A size check rules out a picture that loads but is next to empty.
    QVERIFY(picture.width() > 200 && picture.height() > 200);
    if (render::mapSvgAvailable()) {
        // Without an extension the picture is SVG.
        w.prompts.fileAnswers = {dir.filePath(QStringLiteral("talk"))};
        w.form->ExportMap1Click();
        QFile svg(dir.filePath(QStringLiteral("talk.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray bytes = svg.readAll();
        QVERIFY(bytes.contains("<svg"));
        // The dialog's name must be found as plain characters in the SVG.
        QVERIFY(bytes.contains("Dialog3"));
    }
    // Nowhere to write: the error box says so.
    w.prompts.fileAnswers = {QStringLiteral("/nowhere/at/all.png")};
    w.form->ExportMap1Click();
    // Checked first because last() must not be called on an empty list.
    QVERIFY(!w.prompts.allTexts().isEmpty());
    QVERIFY2(w.prompts.allTexts().last().contains(QStringLiteral("Cannot write file")), qPrintable(w.prompts.allTexts().last()));
}

void MapWindowTest::theMapOpensAgainWhereItWasShown()
{
    {
        Windows w;
        w.form->ConversationMap1Click();
        QVERIFY(convoria::settings::mapShown());
        w.form->mapDock()->close();
        QVERIFY(!convoria::settings::mapShown());
        // Shown again so that the window goes away with its map open. Destroying the window must
        // not clear the flag as close() does, or the second window would start without the map.
        w.form->ConversationMap1Click();
    }
    Windows again;
    QVERIFY(again.form->mapDock());
}

// Supplies main() with a QApplication. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(MapWindowTest)
#include "MapWindowTest.moc"
