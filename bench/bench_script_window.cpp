// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with a 100,000-node conversation (offscreen), shown in the node view
// (argument 0) and in the script view (argument 1) side by side: loading the file into the
// view, scrolling from the top to the end and back, and commands with their undo, each
// including the relayout and repaint that follow.
#include "GeneratedConversation.h"

#include "core/ChoiceEditing.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/PMain.h"
#include "editor/PPlace.h"
#include "editor/ReferenceMemory.h"
#include "editor/ScriptCommands.h"
#include "editor/ScriptFeatures.h"
#include "editor/ScriptModel.h"
#include "editor/ScriptView.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times the main window at work on one large conversation, with the same benchmarks run for either
// view. A single window, built on first use, serves them all: each picks its view before its loop,
// and each editing command is followed by its undo, so the next round starts from the same
// conversation. Events are processed inside the timed part, because the layout and painting that a
// command causes would otherwise wait until after the measurement.
constexpr int kNodes = 100000;

// The order of the members matters: they are destroyed from the last to the first, so place goes
// before the form whose document it was given, and the temporary folder goes after both.
struct Setup {
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<convoria::TForm1> form;
    std::unique_ptr<convoria::TForm2> place;
    QString path;

    Setup()
    {
        // Must come before the form is created, so that settings it opens for the user in the
        // native format lie in the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        path = QString::fromStdString(bench::generatedConversationFile(kNodes));
        form = std::make_unique<convoria::TForm1>();
        place = std::make_unique<convoria::TForm2>(form->document(), form.get());
        form->setPlacementDialog(place.get());
        form->resize(1024, 768);
        form->show();
        QApplication::processEvents();
        form->openDocument(path, false);
        QApplication::processEvents();
    }
    convoria::ScriptFeatures& features() { return *convoria::ScriptFeatures::of(*form); }
    QAbstractItemView* view(bool script)
    {
        // The switch is settled before the view is handed out, so its cost stays out of loops that
        // start afterwards. The cast below gives both branches of the conditional one type.
        features().showScript(script);
        QApplication::processEvents();
        return script ? static_cast<QAbstractItemView*>(features().scriptView()) : form->treeView();
    }
};

std::unique_ptr<Setup> g_setup;
Setup& setup()
{
    // Built here rather than as a plain global, because widgets can't be created before main has
    // made the QApplication.
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void settle() { QApplication::processEvents(); }

// The first node of the tree that satisfies pick.
template <typename Pick>
core::DialogNode* firstNode(Setup& s, Pick pick)
{
    // Stays null when no node satisfies pick. The walk is in tree order and ends at the first
    // match.
    core::DialogNode* found = nullptr;
    for (core::DialogNode* n = s.form->document().tree().firstTopLevel(); n && !found; n = n->nextInTreeOrder())
        if (pick(n))
            found = n;
    return found;
}

void BM_LoadIntoView(benchmark::State& state)
{
    Setup& s = setup();
    s.view(state.range(0) != 0);
    for (auto _ : state) {
        // Every round loads the file anew, so node pointers taken before this must not be used
        // after it. The other benchmarks look up their nodes themselves.
        s.form->openDocument(s.path, false);
        settle();
    }
    // rowCount() without a parent counts only the rows directly under the root, so in a tree the
    // nodes further down are not in this figure.
    state.counters["rows"] = s.view(state.range(0) != 0)->model()->rowCount();
}

void BM_ScrollToEndAndBack(benchmark::State& state)
{
    Setup& s = setup();
    QAbstractItemView* v = s.view(state.range(0) != 0);
    for (auto _ : state) {
        v->scrollToBottom();
        // repaint() paints at once, where update() would let the two positions merge into one
        // later paint.
        v->viewport()->repaint();
        v->scrollToTop();
        v->viewport()->repaint();
    }
}

void BM_PageThrough(benchmark::State& state)
{
    // One page down, painted, a hundred times from the top.
    Setup& s = setup();
    QAbstractItemView* v = s.view(state.range(0) != 0);
    for (auto _ : state) {
        // Each round starts from the top, so all rounds page through the same stretch.
        v->scrollToTop();
        for (int i = 0; i < 100; ++i) {
            v->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            v->viewport()->repaint();
        }
    }
}

void BM_AddLineNearTopAndUndo(benchmark::State& state)
{
    // A spoken line after Dialog1: every dialog after it is numbered on; then undo.
    Setup& s = setup();
    s.view(state.range(0) != 0);
    // Looked up once and used in every round, so the command and its undo must leave this node
    // object in place.
    core::DialogNode* first = firstNode(s, [](const core::DialogNode* n) { return n->text() == "Dialog1"; });
    for (auto _ : state) {
        convoria::script::addLineAfter(s.form->document(), first, false, QStringLiteral("A line"));
        settle();
        s.form->Undo1Click();
        settle();
    }
}

void BM_DeleteDialogNearTopAndUndo(benchmark::State& state)
{
    Setup& s = setup();
    s.view(state.range(0) != 0);
    for (auto _ : state) {
        s.prompts.confirmAnswers = {true};
        // The node is searched for again in each round, since the one found before has been
        // deleted in between. It must be selected before the click, which is not told what to
        // delete.
        s.form->selectNode(firstNode(s, [](const core::DialogNode* n) { return n->text() == "Dialog2"; }));
        s.form->SpeedButton14Click();
        settle();
        s.form->Undo1Click();
        settle();
    }
}

void BM_ToggleSpeakerAndUndo(benchmark::State& state)
{
    Setup& s = setup();
    s.view(state.range(0) != 0);
    core::DialogNode* first = firstNode(s, [](const core::DialogNode* n) { return n->text() == "Dialog1"; });
    for (auto _ : state) {
        // The command takes the node itself, so nothing has to be selected first.
        convoria::script::toggleSpeaker(s.form->document(), first);
        settle();
        s.form->Undo1Click();
        settle();
    }
}

void BM_RemoveChoiceNearTopAndUndo(benchmark::State& state)
{
    // The first decision's first choice with its dialog: every dialog after it renumbered.
    Setup& s = setup();
    s.view(state.range(0) != 0);
    for (auto _ : state) {
        s.prompts.confirmAnswers = {true};
        // The whole text is compared, so "Choice = 10" doesn't match. The first match in tree
        // order is taken, and looked up anew after each undo.
        s.form->selectNode(firstNode(s, [](const core::DialogNode* n) { return n->text() == "Choice = 1"; }));
        s.features().removeChoice();
        settle();
        s.form->Undo1Click();
        settle();
    }
}

void BM_AddChoiceAndUndo(benchmark::State& state)
{
    Setup& s = setup();
    s.view(state.range(0) != 0);
    for (auto _ : state) {
        // The answer is put in place before the command that asks for it, and again in every
        // round.
        s.prompts.inputAnswers = {QStringLiteral("Another way")};
        s.form->selectNode(firstNode(s, [](const core::DialogNode* n) { return n->text() == "Choice = 1"; }));
        s.features().addChoice();
        settle();
        s.form->Undo1Click();
        settle();
    }
}

void BM_CheckForDrift(benchmark::State& state)
{
    // The comparison Check conversation makes of every goto and delete with what it led to.
    Setup& s = setup();
    // Changes no text and takes no view argument, so it needs no undo and no settling.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.features().references()->drifts().size());
}

BENCHMARK(BM_LoadIntoView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
// Without a fixed count here, the library chooses the number of rounds itself. Each Arg makes a
// run of its own, 0 for the tree and 1 for the script.
BENCHMARK(BM_ScrollToEndAndBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageThrough)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddLineNearTopAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteDialogNearTopAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToggleSpeakerAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RemoveChoiceNearTopAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AddChoiceAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CheckForDrift)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is made, which reads it then, and in place of any value from the
    // environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows must be gone before app is destroyed at the end of main, and a global would
    // otherwise live longer than that.
    g_setup.reset();
    return 0;
}
