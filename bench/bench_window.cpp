// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with a 100,000-node conversation (offscreen): loading it, the time of
// single editing commands on it, and of undoing and redoing each kind of command, each
// including the view's relayout and repaint that follow (goto and delete nodes resolve
// their targets as they are painted); and the memory the undo history takes.
#include "core/DialogFile.h"
#include "core/EditorCommands.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/PMain.h"
#include "editor/PPlace.h"
#include "editor/ProblemsDock.h"
#include "editor/ProgramSettings.h"
#include "editor/SpinEdit.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QSettings>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Root, then blocks of a spoken dialog and a decision of two choices, each holding a spoken
// dialog: 4 + 13 nodes per block, and two references: the spoken dialog goes on with the
// next block's, the first inner dialog deletes choice 2 of its decision. With bigDialog,
// Dialog2 is a decision that holds half the nodes in its two choices.
std::string makeConversation(const QString& folder, int nodes, bool bigDialog = false)
{
    // Built in tree order, so every creation stands at the end and costs O(1).
    core::DialogTree tree;
    tree.addTopLevel("Root");
    auto spoken = [&](core::DialogNode* parent, const std::string& text) {
        core::DialogNode* d = parent ? tree.addChild(parent, "Dialog") : tree.addTopLevel("Dialog");
        tree.addChild(d, "Type = Text");
        tree.addChild(d, "Speaker = Player");
        tree.addChild(d, "Text = " + text);
        return d;
    };
    int i = 0;
    if (bigDialog) {
        spoken(nullptr, "Line " + std::to_string(i++));
        core::DialogNode* d = tree.addTopLevel("Dialog");
        for (const char* c : {"1", "2"}) {
            core::DialogNode* choice = tree.addChild(d, std::string("Choice = ") + c);
            tree.addChild(choice, "Text = answer");
            while (tree.count() < (c[0] == '1' ? nodes / 4 : nodes / 2))
                spoken(choice, "Inner");
        }
    }
    while (tree.count() < nodes) {
        const int first = 4 * i + 1;  // the number of this block's spoken dialog
        core::DialogNode* line = spoken(nullptr, "Line " + std::to_string(i++));
        tree.addChild(line, "Goto = " + std::to_string(first + 4));
        core::DialogNode* d = tree.addTopLevel("Dialog");
        for (const char* c : {"1", "2"}) {
            core::DialogNode* choice = tree.addChild(d, std::string("Choice = ") + c);
            tree.addChild(choice, "Text = answer");
            core::DialogNode* inner = spoken(choice, "Inner");
            if (*c == '1')
                tree.addChild(inner, "Delete = 2 from " + std::to_string(first + 1));
        }
    }
    spoken(nullptr, "needle at the end");
    const std::string path = (folder + (bigDialog ? QStringLiteral("/bigdialog.dlg") : QStringLiteral("/big.dlg"))).toStdString();
    core::save(tree, path);
    return path;
}

struct Setup {
    QTemporaryDir dir;
    std::string path;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<convoria::TForm1> form;
    std::unique_ptr<convoria::TForm2> place;

    explicit Setup(bool bigDialog = false)
    {
        path = makeConversation(dir.path(), 100000, bigDialog);
        form = std::make_unique<convoria::TForm1>();
        place = std::make_unique<convoria::TForm2>(form->document(), form.get());
        form->setPlacementDialog(place.get());
        form->show();
        QApplication::processEvents();
        form->openDocument(QString::fromStdString(path), false);
        QApplication::processEvents();
    }
};

// Torn down in main, before the application object goes.
std::unique_ptr<Setup> g_setup;
std::unique_ptr<Setup> g_bigDialogSetup;

Setup& setup()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

Setup& bigDialogSetup()
{
    if (!g_bigDialogSetup)
        g_bigDialogSetup = std::make_unique<Setup>(true);
    return *g_bigDialogSetup;
}

void settle() { QApplication::processEvents(); }

void BM_CoreLoad(benchmark::State& state)
{
    const std::string& path = setup().path;
    for (auto _ : state) {
        core::DialogTree tree;
        core::load(tree, path);
        benchmark::DoNotOptimize(tree.count());
    }
    core::DialogTree tree;
    core::load(tree, path);
    state.counters["nodes"] = tree.count();
}

void BM_WindowLoad(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.form->openDocument(QString::fromStdString(s.path), false);
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_AddDialogAtEnd(benchmark::State& state)
{
    Setup& s = setup();
    s.form->CheckBox3->setChecked(true);
    s.form->Memo1->setPlainText(QStringLiteral("added"));
    for (auto _ : state) {
        s.form->SpeedButton7Click();
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_PlaceIntoChoice(benchmark::State& state)
{
    Setup& s = setup();
    s.form->Memo1->setPlainText(QStringLiteral("placed"));
    s.form->CheckBox3->setChecked(true);
    s.form->SpeedButton7Click();  // sets the add mode to dialogs (and adds one at the end)
    settle();
    s.place->RadioButton2->setChecked(true);
    for (auto _ : state) {
        // What Add dialog does as its window opens, then Add on a choice near the top.
        s.place->refreshchoices();
        s.place->ListView1->selectRow(3);
        s.place->Button1Click();
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_PlaceBeforeDialog1(benchmark::State& state)
{
    Setup& s = setup();
    s.place->RadioButton3->setChecked(true);
    for (auto _ : state) {
        s.place->refreshchoices();
        s.place->SpinEdit1->setValue(1);
        s.place->Button1Click();
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_DeleteDialogNearTop(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.prompts.confirmAnswers = {true};
        s.form->selectNode(s.form->document().tree().nodeAt(2));  // the type node of Dialog1
        s.form->SpeedButton14Click();
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_DragDialogToTop(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        core::DialogNode* last = s.form->document().tree().lastTopLevel();
        s.form->selectNode(last);
        s.form->TreeView1DragDrop(s.form->document().model()->indexOf(s.form->document().tree().nodeAt(1)));
        settle();
    }
}

void BM_AddDecisionAtEnd(benchmark::State& state)
{
    Setup& s = setup();
    s.form->CheckBox3->setChecked(true);
    if (s.form->ListView1->topLevelItemCount() == 0) {
        for (const char* text : {"yes", "no"}) {
            s.form->Edit5->setText(QString::fromLatin1(text));
            s.form->SpeedButton8Click();
        }
    }
    for (auto _ : state) {
        s.form->SpeedButton11Click();
        settle();
    }
    state.counters["nodes"] = s.form->document().tree().count();
}

void BM_UpdateSelectedNearTop(benchmark::State& state)
{
    Setup& s = setup();
    int i = 0;
    for (auto _ : state) {
        s.form->selectNode(s.form->document().tree().nodeAt(4));  // the text node of Dialog1
        s.form->Edit1->setText(QStringLiteral("Text = changed %1").arg(i++));
        s.form->SpeedButton13Click();
        settle();
    }
}

void BM_SearchWholeTree(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.form->Edit3->clear();
        s.form->Edit3->setText(QStringLiteral("NEEDLE"));  // the position goes back to the top
        s.form->SpeedButton12Click();
        settle();
    }
    state.counters["found at"] = s.form->document().searchPosition() - 1;
}

void BM_ClickRule(benchmark::State& state)
{
    Setup& s = setup();
    int i = 0;
    for (auto _ : state) {
        s.form->selectNode(s.form->document().tree().nodeAt(50000 + (i++ % 100)));
        s.form->TreeView1Click();
        settle();
    }
}

// A screenful of rows painted at places spread over the tree: every goto and delete row
// resolves its target as it is drawn.
void BM_PaintRows(benchmark::State& state)
{
    Setup& s = setup();
    QTreeView* view = s.form->treeView();
    int i = 0;
    for (auto _ : state) {
        const int row = static_cast<int>((static_cast<long long>(i++) * 7919) % s.form->document().tree().count());
        view->scrollTo(s.form->document().model()->index(row, 0), QAbstractItemView::PositionAtTop);
        view->viewport()->repaint();
    }
}

// Check conversation on the whole tree, then commands while the problems panel is open
// (each one checks the tree again).
void BM_CheckConversation(benchmark::State& state)
{
    Setup& s = setup();
    s.form->CheckConversation1Click();
    settle();
    for (auto _ : state)
        s.form->problemsDock()->refresh();
    state.counters["problems"] = static_cast<double>(s.form->problemsDock()->problems().size());
}

void BM_DeleteDialogNearTopWithProblemsOpen(benchmark::State& state)
{
    Setup& s = setup();
    s.form->CheckConversation1Click();
    settle();
    for (auto _ : state) {
        s.prompts.confirmAnswers = {true};
        s.form->selectNode(s.form->document().tree().nodeAt(2));
        s.form->SpeedButton14Click();
        settle();
    }
    s.form->problemsDock()->close();
    settle();
}

// The three commands that renumber, with goto and delete numbers kept on their dialogs.
void BM_PlaceBeforeDialog1KeepingReferences(benchmark::State& state)
{
    convoria::settings::setKeepReferences(true);
    BM_PlaceBeforeDialog1(state);
    convoria::settings::setKeepReferences(false);
}

void BM_DeleteDialogNearTopKeepingReferences(benchmark::State& state)
{
    convoria::settings::setKeepReferences(true);
    BM_DeleteDialogNearTop(state);
    convoria::settings::setKeepReferences(false);
}

void BM_DragDialogToTopKeepingReferences(benchmark::State& state)
{
    convoria::settings::setKeepReferences(true);
    BM_DragDialogToTop(state);
    convoria::settings::setKeepReferences(false);
}

BENCHMARK(BM_CoreLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddDialogAtEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlaceIntoChoice)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlaceBeforeDialog1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeleteDialogNearTop)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DragDialogToTop)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddDecisionAtEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UpdateSelectedNearTop)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchWholeTree)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ClickRule)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PaintRows)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CheckConversation)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeleteDialogNearTopWithProblemsOpen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlaceBeforeDialog1KeepingReferences)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeleteDialogNearTopKeepingReferences)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DragDialogToTopKeepingReferences)->Unit(benchmark::kMillisecond)->Iterations(20);

// ------------------------------------------------------------------ undo and redo

// Heap bytes in use (the allocator's own count), or 0 where it cannot be read.
double heapBytes()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

// The command runs once, untimed; then each iteration times an undo (argument 0) or a redo
// (argument 1) of it with the view's update, the other direction untimed. At the end the
// command is undone.
template <typename Command> void undoRedo(benchmark::State& state, Setup& s, Command command)
{
    s.form->document().history().clear();
    command();
    settle();
    if (!s.form->document().history().canUndo()) {
        state.SkipWithError("the command made no step");
        return;
    }
    const bool redo = state.range(0) == 1;
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            s.form->Undo1Click();
            settle();
            state.ResumeTiming();
            s.form->Redo1Click();
            settle();
        } else {
            s.form->Undo1Click();
            settle();
            state.PauseTiming();
            s.form->Redo1Click();
            settle();
            state.ResumeTiming();
        }
    }
    state.counters["nodes"] = s.form->document().tree().count();
    // The tree as the benchmark found it.
    s.form->Undo1Click();
    settle();
}

void BM_UndoRedo_AddDialogAtEnd(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->CheckBox3->setChecked(true);
        s.form->Memo1->setPlainText(QStringLiteral("added"));
        s.form->SpeedButton7Click();
    });
}

void BM_UndoRedo_AddDecisionAtEnd(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->CheckBox3->setChecked(true);
        if (s.form->ListView1->topLevelItemCount() == 0) {
            for (const char* text : {"yes", "no"}) {
                s.form->Edit5->setText(QString::fromLatin1(text));
                s.form->SpeedButton8Click();
            }
        }
        s.form->SpeedButton11Click();
    });
}

void BM_UndoRedo_PlaceIntoChoice(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->CheckBox3->setChecked(true);
        s.form->SpeedButton7Click();  // sets the add mode to dialogs
        s.place->RadioButton2->setChecked(true);
        s.place->refreshchoices();
        s.place->ListView1->selectRow(3);
        s.place->Button1Click();
    });
}

void BM_UndoRedo_PlaceBeforeDialog1(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->CheckBox3->setChecked(true);
        s.form->SpeedButton7Click();
        s.place->RadioButton3->setChecked(true);
        s.place->refreshchoices();
        s.place->SpinEdit1->setValue(1);
        s.place->Button1Click();
    });
}

// The first top-level dialog that takes actions: earlier benchmarks of the run may have
// dragged a decision to the top.
core::DialogNode* firstSpokenDialog(Setup& s)
{
    for (core::DialogNode* n = s.form->document().tree().nodeAt(1); n; n = n->nextSibling())
        if (core::checkActionTarget(n) == core::ActionTarget::Dialog)
            return n;
    return nullptr;
}

void BM_UndoRedo_AddActionNearTop(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->selectNode(firstSpokenDialog(s));
        s.form->ComboBox2->setEditText(QStringLiteral("MyFunction, 1"));
        s.form->SpeedButton2Click();
    });
}

void BM_UndoRedo_UpdateNearTop(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->selectNode(s.form->document().tree().nodeAt(4));
        s.form->Edit1->setText(QStringLiteral("Text = updated %1").arg(state.range(0)));
        s.form->SpeedButton13Click();
    });
}

void BM_UndoRedo_EditInPlaceNearTop(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->document().model()->setData(s.form->document().model()->index(4, 0),
                                 QStringLiteral("Text = typed in place %1").arg(state.range(0)));
    });
}

void BM_UndoRedo_DeleteDialogNearTop(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.prompts.confirmAnswers = {true};
        s.form->selectNode(s.form->document().tree().nodeAt(2));  // the type node of Dialog1
        s.form->SpeedButton14Click();
    });
}

void BM_UndoRedo_DeleteActionNearTop(benchmark::State& state)
{
    Setup& s = setup();
    core::DialogNode* dialog = firstSpokenDialog(s);
    s.form->selectNode(dialog);
    s.form->ComboBox2->setEditText(QStringLiteral("Doomed"));
    s.form->SpeedButton2Click();
    undoRedo(state, s, [&] {
        s.form->selectNode(dialog->lastChild());
        s.form->SpeedButton14Click();
    });
}

void BM_UndoRedo_DragLastDialogToTop(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.form->selectNode(s.form->document().tree().lastTopLevel());
        s.form->TreeView1DragDrop(s.form->document().model()->indexOf(s.form->document().tree().nodeAt(1)));
    });
}

void BM_UndoRedo_ChangeConfigFile(benchmark::State& state)
{
    Setup& s = setup();
    undoRedo(state, s, [&] {
        s.prompts.fileAnswers = {QStringLiteral("/tmp/panel.ini")};
        s.form->Edit4Click();
    });
}

// Dialog2 of this conversation holds half its nodes: deleting it keeps them in the history.
void BM_UndoRedo_DeleteLargeDialog(benchmark::State& state)
{
    Setup& s = bigDialogSetup();
    core::DialogNode* big = s.form->document().tree().topLevelAt(2);
    const int inside = s.form->document().tree().treeIndexOf(big->lastDescendant()) - s.form->document().tree().treeIndexOf(big) + 1;
    double heapBefore = 0, heapAfter = 0, held = 0;
    undoRedo(state, s, [&] {
        s.prompts.confirmAnswers = {true};
        s.form->selectNode(big);
        settle();
        heapBefore = heapBytes();
        s.form->SpeedButton14Click();
        settle();
        heapAfter = heapBytes();
        held = static_cast<double>(s.form->document().history().memoryBytes());
    });
    state.counters["dialog nodes"] = inside;
    state.counters["heap growth of the delete (B)"] = heapAfter - heapBefore;
    state.counters["history with the nodes it holds (B)"] = held;
}

// 1,000 small steps on the loaded conversation (five kinds in turn: add a dialog at the end,
// add a function call, update a text, edit a text in place, delete an action), then the
// history's memory: as the history counts it, and as the heap shows when it is dropped.
void BM_HistoryOfSmallSteps(benchmark::State& state)
{
    Setup& s = setup();
    double conversation = 0, counted = 0, measured = 0;
    int steps = 0;
    for (auto _ : state) {
        // The loaded conversation: the heap with it, less the heap with an empty document.
        s.form->document().setChanged(false);
        s.form->New1Click();
        settle();
        const double empty = heapBytes();
        s.form->openDocument(QString::fromStdString(s.path), false);
        settle();
        conversation = heapBytes() - empty;
        s.form->CheckBox3->setChecked(true);
        s.form->Memo1->setPlainText(QStringLiteral("small"));
        core::DialogTree& tree = s.form->document().tree();
        std::vector<core::DialogNode*> spoken;  // the spoken dialogs of the first 50 blocks
        for (int k = 0; k < 50; ++k)
            spoken.push_back(tree.topLevelAt(1 + 2 * k));
        for (int i = 0; i < 1000; ++i) {
            core::DialogNode* dialog = spoken[static_cast<std::size_t>((i / 5) % 50)];
            switch (i % 5) {
            case 0:
                s.form->SpeedButton7Click();
                break;
            case 1:
                s.form->selectNode(dialog);
                s.form->ComboBox2->setEditText(QStringLiteral("Call%1").arg(i));
                s.form->SpeedButton2Click();
                break;
            case 2:
                s.form->selectNode(dialog->childAt(2));
                s.form->Edit1->setText(QStringLiteral("Text = update %1").arg(i));
                s.form->SpeedButton13Click();
                break;
            case 3:
                s.form->document().model()->setData(s.form->document().model()->indexOf(dialog->childAt(1)),
                                         QStringLiteral("Speaker = Entity %1").arg(i));
                break;
            default:
                s.form->selectNode(dialog->lastChild());  // the call added in case 1
                s.form->SpeedButton14Click();
                break;
            }
        }
        settle();
        steps = static_cast<int>(s.form->document().history().size());
        counted = static_cast<double>(s.form->document().history().memoryBytes());
        const double with = heapBytes();
        s.form->document().history().clear();
        measured = with - heapBytes();
    }
    state.counters["steps"] = steps;
    state.counters["conversation (B)"] = conversation;
    state.counters["history counted (B)"] = counted;
    state.counters["history measured (B)"] = measured;
    state.counters["history / conversation (%)"] = conversation > 0 ? 100.0 * measured / conversation : 0;
}

BENCHMARK(BM_UndoRedo_AddDialogAtEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_AddDecisionAtEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_PlaceIntoChoice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_PlaceBeforeDialog1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_AddActionNearTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_UpdateNearTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_EditInPlaceNearTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_DeleteDialogNearTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_DeleteActionNearTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_DragLastDialogToTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_ChangeConfigFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UndoRedo_DeleteLargeDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HistoryOfSmallSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of its own: the benchmark switches settings on and off.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    g_bigDialogSetup.reset();
    benchmark::Shutdown();
    return 0;
}
