// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation map on a conversation of 100,000 nodes: its layout (alone, and with the
// conversation check whose findings it shows), a repaint of the view while panning or zoomed
// out, the map's update after an editing command and after its undo in the main window, and
// the map's memory beside the conversation's own.
#include "GeneratedConversation.h"

#include "core/ConversationCheck.h"
#include "core/ConversationMap.h"
#include "editor/ConversationDocument.h"
#include "editor/MapDock.h"
#include "editor/PMain.h"
#include "editor/PPlace.h"
#include "render/MapPicture.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNodes = 100000;

int dialogsOf(const core::ConversationMap& map) { return static_cast<int>(map.boxes().size()) - 1; }

const core::DialogTree& tree()
{
    static core::DialogTree t;
    if (t.empty())
        bench::generateConversation(t, kNodes);
    return t;
}

void BM_MapLayout(benchmark::State& state)
{
    core::ConversationMap map;
    for (auto _ : state) {
        map.build(tree());
        benchmark::DoNotOptimize(map.boxes().data());
    }
    state.counters["nodes"] = tree().count();
    state.counters["dialogs"] = dialogsOf(map);
}

void BM_MapLayoutWithCheck(benchmark::State& state)
{
    core::ConversationMap map;
    core::CheckOptions options;
    options.checkFiles = false;
    for (auto _ : state) {
        const std::vector<core::Problem> problems = core::checkConversation(tree(), options);
        map.build(tree(), &problems);
        benchmark::DoNotOptimize(map.boxes().data());
    }
    state.counters["dialogs"] = dialogsOf(map);
}

// One frame of a view of 1280 x 1024 pixels: argument 0 at zoom 1 in the middle of the map
// (panning), 1 at zoom 0.25 (numbers only), 2 at 0.05 (shapes).
void BM_MapRepaint(benchmark::State& state)
{
    core::ConversationMap map;
    map.build(tree());
    const double zooms[] = {1.0, 0.25, 0.05};
    const double zoom = zooms[state.range(0)];
    QImage frame(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    const QRectF visible(0, map.height() / 2.0, frame.width() / zoom, frame.height() / zoom);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter p(&frame);
        p.scale(zoom, zoom);
        p.translate(-visible.topLeft());
        render::paintMap(p, map, visible, zoom);
    }
}

void BM_MapMemory(benchmark::State& state)
{
    core::ConversationMap map;
    for (auto _ : state)
        map.build(tree());
    const double treeBytes = 72.0 * tree().count() + static_cast<double>(tree().texts().reservedBytes());
    state.counters["map_bytes"] = static_cast<double>(map.memoryUse());
    state.counters["tree_bytes"] = treeBytes;
    state.counters["map_per_tree"] = static_cast<double>(map.memoryUse()) / treeBytes;
}

struct Window {
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<convoria::TForm1> form;
    std::unique_ptr<convoria::TForm2> place;
    Window()
    {
        core::DialogTree t;
        bench::generateConversation(t, kNodes);
        const std::string path = dir.filePath(QStringLiteral("big.dlg")).toStdString();
        core::save(t, path);
        form = std::make_unique<convoria::TForm1>();
        place = std::make_unique<convoria::TForm2>(form->document(), form.get());
        form->setPlacementDialog(place.get());
        form->show();
        form->openDocument(QString::fromStdString(path), false);
        form->ConversationMap1Click();
        QApplication::processEvents();
    }
};
std::unique_ptr<Window> g_window;

// The map's update after adding a dialog at the end (argument 0) and after undoing it (1): the
// command or undo runs untimed, then the map is laid out again as the view's next paint does.
void BM_MapUpdateAfterCommand(benchmark::State& state)
{
    if (!g_window)
        g_window = std::make_unique<Window>();
    convoria::TForm1& form = *g_window->form;
    convoria::MapView* view = form.mapDock()->view();
    view->map();
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 0) {
            form.Memo1->setPlainText(QStringLiteral("One more line."));
            form.SpeedButton7Click();
        } else {
            form.Memo1->setPlainText(QStringLiteral("One more line."));
            form.SpeedButton7Click();
            view->map();
            form.Undo1Click();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(view->map().boxes().data());
    }
    state.counters["dialogs"] = dialogsOf(view->map());
}

BENCHMARK(BM_MapLayout)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MapLayoutWithCheck)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MapRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MapMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MapUpdateAfterCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
