// The main window with a 100,000-node conversation (offscreen): loading it, and the time of
// single editing commands on it, each including the view's relayout and repaint that follow
// (goto and delete nodes resolve their targets as they are painted).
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Root, then blocks of a spoken dialog and a decision of two choices, each holding a spoken
// dialog: 4 + 13 nodes per block, and two references: the spoken dialog goes on with the
// next block's, the first inner dialog deletes choice 2 of its decision.
std::string makeConversation(const QString& folder, int nodes)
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
    const std::string path = (folder + QStringLiteral("/big.dlg")).toStdString();
    core::save(tree, path);
    return path;
}

struct Setup {
    QTemporaryDir dir;
    std::string path;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<convoria::TForm1> form;
    std::unique_ptr<convoria::TForm2> place;

    Setup()
    {
        path = makeConversation(dir.path(), 100000);
        form = std::make_unique<convoria::TForm1>();
        place = std::make_unique<convoria::TForm2>(form.get());
        form->setPlacementDialog(place.get());
        form->show();
        QApplication::processEvents();
        form->openDocument(QString::fromStdString(path), false);
        QApplication::processEvents();
    }
};

// Torn down in main, before the application object goes.
std::unique_ptr<Setup> g_setup;

Setup& setup()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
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
    state.counters["nodes"] = s.form->tree().count();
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
    state.counters["nodes"] = s.form->tree().count();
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
    state.counters["nodes"] = s.form->tree().count();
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
    state.counters["nodes"] = s.form->tree().count();
}

void BM_DeleteDialogNearTop(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.prompts.confirmAnswers = {true};
        s.form->selectNode(s.form->tree().nodeAt(2));  // the type node of Dialog1
        s.form->SpeedButton14Click();
        settle();
    }
    state.counters["nodes"] = s.form->tree().count();
}

void BM_DragDialogToTop(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        core::DialogNode* last = s.form->tree().lastTopLevel();
        s.form->selectNode(last);
        s.form->TreeView1DragDrop(s.form->model()->indexOf(s.form->tree().nodeAt(1)));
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
    state.counters["nodes"] = s.form->tree().count();
}

void BM_UpdateSelectedNearTop(benchmark::State& state)
{
    Setup& s = setup();
    int i = 0;
    for (auto _ : state) {
        s.form->selectNode(s.form->tree().nodeAt(4));  // the text node of Dialog1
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
    state.counters["found at"] = s.form->searchPosition() - 1;
}

void BM_ClickRule(benchmark::State& state)
{
    Setup& s = setup();
    int i = 0;
    for (auto _ : state) {
        s.form->selectNode(s.form->tree().nodeAt(50000 + (i++ % 100)));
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
        const int row = static_cast<int>((static_cast<long long>(i++) * 7919) % s.form->tree().count());
        view->scrollTo(s.form->model()->index(row, 0), QAbstractItemView::PositionAtTop);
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
        s.form->selectNode(s.form->tree().nodeAt(2));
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
    benchmark::Shutdown();
    return 0;
}
