// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a conversation (offscreen): opening the play window on a conversation of about
// 1,000 dialogs in a designed panel with TrueType fonts, names and avatars, and each step of
// the play with its repaint; and the check of a 100,000-node conversation whose texts are
// measured in that panel, with every text different so that no measure is reused.
#include "GeneratedConversation.h"

#include "core/ConversationCheck.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"
#include "editor/ConversationDocument.h"
#include "editor/PlayWindow.h"
#include "render/PanelFit.h"
#include "render/PanelLook.h"
#include "tests/render/Pictures.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using testpictures::solid;

// A panel like the example's: 640 x 150 at the bottom, names, avatars, DejaVu Sans.
struct PanelFiles {
    QTemporaryDir dir;
    std::string ini;
    PanelFiles()
    {
        const auto picture = [this](const char* name, const QImage& image) {
            return testpictures::writeBmp(dir.filePath(QLatin1String(name)), image).toStdString();
        };
        core::PanelConfig c;
        c.bgImage = picture("panel.bmp", solid(640, 150, qRgb(236, 226, 200)));
        c.nextUp = picture("next_up.bmp", solid(40, 40, qRgb(150, 110, 50)));
        c.nextOver = picture("next_over.bmp", solid(40, 40, qRgb(200, 150, 70)));
        c.choiceUp = picture("choice_up.bmp", solid(26, 26, qRgb(60, 100, 150)));
        c.choiceOver = picture("choice_over.bmp", solid(26, 26, qRgb(90, 140, 200)));
        c.playerImage = picture("player.bmp", solid(96, 96, qRgb(70, 90, 140)));
        c.entityImage = picture("entity.bmp", solid(96, 96, qRgb(140, 90, 70)));
        c.avatarEnabled = true;
        c.avatarOverlay = true;
        c.avatarLeft = 14;
        c.avatarTop = 28;
        c.characterNameEnabled = true;
        c.nameLeft = 136;
        c.nameTop = 14;
        c.nextLeft = 586;
        c.nextTop = 96;
        c.decisionLeft = 136;
        c.decisionTop = 22;
        c.decisionDistanceY = 38;
        c.textLeft = 136;
        c.textTop = 40;
        c.playerFont = "DejaVu Sans#12";
        c.entityFont = "DejaVu Sans#12i";
        c.characterTextBoxFont = "DejaVu Sans#11b";
        ini = dir.filePath(QStringLiteral("panel.ini")).toStdString();
        core::save_config(c, ini);
    }
};

// The generated conversation with its configuration node naming the panel; every spoken and
// choice text made different when unique.
void conversation(core::DialogTree& tree, int nodes, const std::string& ini, bool unique)
{
    bench::generateConversation(tree, nodes);
    tree.setText(tree.nodeAt(1), core::grammar::configText(ini));
    if (!unique)
        return;
    int i = 0;
    for (core::DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder())
        if (core::grammar::startsWith(n->text(), "Text = "))
            tree.setText(n, std::string(n->text()) + " (" + std::to_string(++i) + ")");
}

struct PlaySetup {
    PanelFiles panel;
    convoria::ConversationDocument document;
    core::DialogTree& tree = document.tree();
    PlaySetup()
    {
        tree.clear();  // the generated conversation brings its own root
        conversation(tree, 4650, panel.ini, false);
    }
};
std::unique_ptr<PlaySetup> g_play;
PlaySetup& playSetup()
{
    if (!g_play)
        g_play = std::make_unique<PlaySetup>();
    return *g_play;
}

void BM_OpenPlayWindow(benchmark::State& state)
{
    PlaySetup& s = playSetup();
    for (auto _ : state) {
        auto window = std::make_unique<convoria::PlayWindow>(s.document, nullptr);
        window->show();
        window->play();
        QApplication::processEvents();
        state.PauseTiming();
        if (!window->look().usable())
            state.SkipWithError(window->look().unusable.toUtf8().constData());
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["dialogs"] = s.tree.dialogCounter();
    state.counters["nodes"] = s.tree.count();
}

// One step (next on a spoken dialog, a choice on a decision, in turn) with the repaint.
void BM_PlayStep(benchmark::State& state)
{
    PlaySetup& s = playSetup();
    convoria::PlayWindow window(s.document, nullptr);
    window.show();
    window.play();
    QApplication::processEvents();
    int steps = 0;
    for (auto _ : state) {
        const core::PlayScreen& screen = window.player()->screen();
        if (screen.kind == core::PlayScreen::Kind::Spoken) {
            window.next();
        } else if (screen.kind == core::PlayScreen::Kind::Decision) {
            window.choose(steps % int(screen.choices.size()));
        } else {
            state.PauseTiming();
            window.play();
            state.ResumeTiming();
        }
        ++steps;
        QApplication::processEvents();
    }
}

struct FitSetup {
    PanelFiles panel;
    core::DialogTree tree;
    render::PanelLook look;
    FitSetup()
    {
        conversation(tree, 100000, panel.ini, true);
        look = render::loadPanelLookFile(QString::fromStdString(panel.ini));
    }
};
std::unique_ptr<FitSetup> g_fit;
FitSetup& fitSetup()
{
    if (!g_fit)
        g_fit = std::make_unique<FitSetup>();
    return *g_fit;
}

// The whole check with the texts measured (a new measure each time: no width is known yet).
void BM_CheckWithFit(benchmark::State& state)
{
    FitSetup& s = fitSetup();
    std::size_t problems = 0;
    for (auto _ : state) {
        render::PanelFit fit(s.look);
        core::CheckOptions options;
        options.checkFiles = false;
        options.fit = &fit;
        problems = core::checkConversation(s.tree, options).size();
        benchmark::DoNotOptimize(problems);
    }
    state.counters["nodes"] = s.tree.count();
    state.counters["problems"] = double(problems);
}

// The same check measuring nothing, for comparison.
void BM_CheckWithoutFit(benchmark::State& state)
{
    FitSetup& s = fitSetup();
    for (auto _ : state) {
        core::CheckOptions options;
        options.checkFiles = false;
        benchmark::DoNotOptimize(core::checkConversation(s.tree, options).size());
    }
}

// The check again with the same measure, as the Problems panel checks after every edit.
void BM_CheckWithKnownWidths(benchmark::State& state)
{
    FitSetup& s = fitSetup();
    render::PanelFit fit(s.look);
    core::CheckOptions options;
    options.checkFiles = false;
    options.fit = &fit;
    core::checkConversation(s.tree, options);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::checkConversation(s.tree, options).size());
}

BENCHMARK(BM_OpenPlayWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlayStep)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CheckWithFit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckWithoutFit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckWithKnownWidths)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_play.reset();
    g_fit.reset();
    benchmark::Shutdown();
    return 0;
}
