// SPDX-License-Identifier: GPL-3.0-or-later
// Glyph sheet and preview rendering: the preview renders at every keystroke in the font
// generator, the sheet at every Preview and Save.
#include "editor/GlyphSheet.h"
#include "ui/ProgramFolder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Times rendering a short preview text, and rendering a whole glyph sheet and writing it as a BMP,
// at small and large sizes with and without effects. Before any benchmark runs, main creates a
// temporary program folder, points g_folder at it and has layOutFonts fill it with character
// files. The folder is a local of main, so it outlives the benchmarks and is deleted on return.
QTemporaryDir* g_folder = nullptr;

void layOutFonts()
{
    QDir(g_folder->path()).mkpath(QStringLiteral("Fonts"));
    QByteArray all;
    for (int r = 1; r <= 3; ++r) {
        QByteArray row;
        // Row 1 holds codes 32 to 63, row 2 holds 64 to 95 and row 3 holds 96 to 127;
        // dummy_font.txt gets all 96 in order.
        for (int c = 0; c < 32; ++c)
            row += char(32 * r + c);
        QFile f(g_folder->filePath(QStringLiteral("Fonts/dummy_font%1.txt").arg(r)));
        f.open(QIODevice::WriteOnly);
        f.write(row);
        all += row;
    }
    QFile f(g_folder->filePath(QStringLiteral("Fonts/dummy_font.txt")));
    f.open(QIODevice::WriteOnly);
    f.write(all);
    ui::setProgramFolder(g_folder->path());
}

convoria::GlyphSettings settingsFor(int pixelSize, bool effects)
{
    convoria::GlyphSettings s;
    s.font = QFont(QStringLiteral("DejaVu Sans"));
    s.font.setPixelSize(pixelSize);
    // One switch turns on both effects; the sizes below are set either way.
    s.shadow = s.outline = effects;
    s.shadowSize = 3;
    s.outlineSize = 2;
    return s;
}

void BM_Preview(benchmark::State& state)
{
    const auto s = settingsFor(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto r = convoria::glyphs::renderPreview(s, QStringLiteral("AaBbCcWWW123!:?"));
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
// The first argument is the pixel size and the second turns the effects on: {48, 1} is 48 pixels
// with shadow and outline.
BENCHMARK(BM_Preview)->Args({11, 0})->Args({11, 1})->Args({48, 0})->Args({48, 1})->Unit(benchmark::kMicrosecond);

void BM_SheetToBmp(benchmark::State& state)
{
    const auto s = settingsFor(int(state.range(0)), state.range(1) != 0);
    const QString path = ui::programPath(QStringLiteral("Fonts/temp.bmp"));
    for (auto _ : state) {
        auto r = convoria::glyphs::renderSheet(s);
        // Writing is part of the measured time, and each iteration uses the same path.
        convoria::glyphs::writeBmp(r.image, path);
    }
}
BENCHMARK(BM_SheetToBmp)->Args({11, 0})->Args({11, 1})->Args({96, 0})->Args({96, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Fonts can be registered only once the application object exists.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QTemporaryDir folder;
    g_folder = &folder;
    layOutFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
