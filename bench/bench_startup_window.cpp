// SPDX-License-Identifier: GPL-3.0-or-later
// Convoria's start-up, offscreen: the windows created as editor/main.cpp creates them, in a
// program folder of their own, with the user's folders (XDG_*, HOME) in a scratch folder.
// Each step with a normal program folder and with the files that once made the start slow: a
// 20 MB Recent.txt (many lines of paths) and a 9.6 MB Fonts/dummy_font.txt.
//   bench_startup_window [Google Benchmark options]
#include "editor/PAbout.h"
#include "editor/PFont.h"
#include "editor/PMain.h"
#include "editor/POptions.h"
#include "editor/PPlace.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"
#include "ui/ScriptedPrompts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_scratch;

enum Case { Normal, LongRecent, LongFont, Both };
constexpr std::array<const char*, 4> kCaseNames = {"normal", "20 MB Recent.txt", "9.6 MB dummy_font.txt", "both"};

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Five recent files, or 20 MB of such lines.
std::string recentList(bool longList)
{
    std::string out;
    const std::size_t size = longList ? 20u * 1000 * 1000 : 1;
    for (int i = 0; out.size() < size; ++i)
        out += "/home/author/Games/Quest/Dialogs/conversation" + std::to_string(i) + ".dlg\r\n";
    if (!longList)
        for (int i = 1; i < 5; ++i)
            out += "/home/author/Games/Quest/Dialogs/conversation" + std::to_string(i) + ".dlg\r\n";
    return out;
}

// The characters of codes 32 to 127, or 9.6 MB of the characters of codes 32 to 255.
std::string measuringCharacters(bool longFile)
{
    std::string out;
    if (!longFile) {
        for (int c = 32; c < 128; ++c)
            out += char(c);
        return out;
    }
    out.reserve(9600000);
    for (std::size_t i = 0; i < 9600000; ++i)
        out += char(32 + i % 224);
    return out;
}

fs::path programFolder(Case c)
{
    const fs::path folder = g_scratch / ("kit-" + std::to_string(int(c)));
    if (fs::exists(folder))
        return folder;
    writeFile(folder / "Recent.txt", recentList(c == LongRecent || c == Both));
    writeFile(folder / "Fonts" / "dummy_font.txt", measuringCharacters(c == LongFont || c == Both));
    for (int row = 1; row <= 3; ++row) {
        std::string chars;
        for (int i = 0; i < 32; ++i)
            chars += char(32 * row + i);
        writeFile(folder / "Fonts" / ("dummy_font" + std::to_string(row) + ".txt"), chars);
    }
    for (const char* sub : {"Configs", "Images", "bin", "Projects"})
        fs::create_directories(folder / sub);
    return folder;
}

void useCase(benchmark::State& state)
{
    const Case c = Case(state.range(0));
    ui::setProgramFolder(QString::fromStdString(programFolder(c).string()));
    state.SetLabel(kCaseNames[std::size_t(c)]);
}

// What editor/main.cpp creates, in its order, and shows.
struct StartedWindows {
    convoria::TForm1 form1{nullptr, QString()};
    convoria::TForm2 form2{form1.document(), &form1};
    std::unique_ptr<convoria::TForm5> form5;
    std::unique_ptr<convoria::TAboutBox> aboutBox;
    std::unique_ptr<convoria::TForm8> form8;

    StartedWindows()
    {
        form1.setPlacementDialog(&form2);
        form5 = std::make_unique<convoria::TForm5>(&form1);
        form1.fontWindow = form5.get();
        aboutBox = std::make_unique<convoria::TAboutBox>(&form1);
        form1.aboutWindow = aboutBox.get();
        form8 = std::make_unique<convoria::TForm8>(&form1);
        form1.optionsWindow = form8.get();
    }
    ~StartedWindows()
    {
        form8.reset();
        aboutBox.reset();
        form5.reset();
    }
};

// Every window created, the main window shown and painted once.
void BM_StartUp(benchmark::State& state)
{
    useCase(state);
    for (auto _ : state) {
        auto windows = std::make_unique<StartedWindows>();
        windows->form1.show();
        ui::tellOfCutOffSaves(&windows->form1);
        QCoreApplication::processEvents();
        state.PauseTiming();
        windows.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The main window alone: its menus, the tree view and the recent files.
void BM_MainWindow(benchmark::State& state)
{
    useCase(state);
    for (auto _ : state) {
        auto form = std::make_unique<convoria::TForm1>(nullptr, QString());
        benchmark::DoNotOptimize(form.get());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

// The font generator's window, which shows its preview from the measuring file.
void BM_FontWindow(benchmark::State& state)
{
    useCase(state);
    convoria::TForm1 form1(nullptr, QString());
    for (auto _ : state) {
        auto form5 = std::make_unique<convoria::TForm5>(&form1);
        benchmark::DoNotOptimize(form5.get());
        state.PauseTiming();
        form5.reset();
        state.ResumeTiming();
    }
}

void cases(benchmark::internal::Benchmark* b)
{
    b->ArgName("case")->DenseRange(Normal, Both)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_StartUp)->Apply(cases);
BENCHMARK(BM_MainWindow)->Apply(cases);
BENCHMARK(BM_FontWindow)->Apply(cases);

void setVariable(const char* name, const fs::path& value)
{
#ifdef _WIN32
    _putenv_s(name, value.string().c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // The user's folders in a scratch folder, before anything reads them.
    g_scratch = fs::temp_directory_path() / ("kit-bench-startup-" + std::to_string(std::random_device{}()));
    fs::create_directories(g_scratch);
    setVariable("HOME", g_scratch / "home");
    setVariable("XDG_CONFIG_HOME", g_scratch / "config");
    setVariable("XDG_DATA_HOME", g_scratch / "data");
    setVariable("XDG_CACHE_HOME", g_scratch / "cache");
    if (!std::getenv("QT_QPA_PLATFORM"))
        setVariable("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Convoria"));
        const QString settings = QString::fromStdString((g_scratch / "settings").string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        ui::ScriptedPrompts prompts;  // a message box would wait for a click that never comes
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ec;
    fs::remove_all(g_scratch, ec);
    return status;
}
