// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli's start-up as a program: each iteration starts it (posix_spawn, no shell) and
// waits for it; the peak resident memory of the runs and the program's processor time per run
// come from the system's account of the child (wait4). Commands: --help; dump, check and lint of a small conversation whose
// PanelConfig names no font; lint of the same with DejaVu Sans (the fit check, with Qt).
//   bench_cli_startup [--program=PATH] [Google Benchmark options]
// --program: another convoria-cli (for example one built from older sources) instead of this
// build's.
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string g_program = KIT_CLI_PATH;
fs::path g_scratch;

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An uncompressed 24-bit BMP of width x height, black.
std::string bmp(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    std::string b(54 + std::size_t(row * height), '\0');
    const auto put = [&b](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, std::uint32_t(width));
    put(22, std::uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A conversation of 10 spoken dialogs in a 640 x 150 panel; font: its text font ("" for none).
std::string conversation(const std::string& name, const std::string& font)
{
    core::PanelConfig c;
    writeFile(g_scratch / "panel.bmp", bmp(640, 150));
    writeFile(g_scratch / "button.bmp", bmp(20, 20));
    c.bgImage = (g_scratch / "panel.bmp").string();
    c.nextUp = c.nextOver = c.nextDown = c.choiceUp = c.choiceOver = c.choiceDown = (g_scratch / "button.bmp").string();
    c.textLeft = c.textTop = 10;
    c.playerFont = c.entityFont = font;
    const std::string ini = (g_scratch / (name + ".ini")).string();
    core::save_config(c, ini);
    using namespace core::grammar;
    core::DialogTree tree;
    tree.addChild(tree.addTopLevel(rootText()), configText(ini));
    for (int i = 0; i < 10; ++i) {
        core::DialogNode* d = tree.addTopLevel("Dialog");
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(i % 2 == 0));
        tree.addChild(d, spokenText("Line " + std::to_string(i) + " of a short conversation."));
    }
    const std::string path = (g_scratch / (name + ".dlg")).string();
    core::save(tree, path);
    return path;
}

struct ChildUsage {
    long peakKb = -1;    // peak resident memory; -1: not started or did not end normally
    double cpuMs = 0;    // processor time, user and system
};

// Starts the program with args, its output thrown away, and waits for it.
ChildUsage runOnce(const std::vector<std::string>& args)
{
    std::vector<std::string> words{g_program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, g_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return {};
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {usage.ru_maxrss, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

void run(benchmark::State& state, const std::vector<std::string>& args)
{
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const ChildUsage usage = runOnce(args);
        if (usage.peakKb < 0) {
            state.SkipWithError("the program could not be started or did not end normally");
            return;
        }
        peak = std::max(peak, usage.peakKb);
        cpu += usage.cpuMs;
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_Help(benchmark::State& state) { run(state, {"--help"}); }
void BM_Dump(benchmark::State& state) { run(state, {"dump", conversation("plain", "")}); }
void BM_Check(benchmark::State& state) { run(state, {"check", conversation("plain", "")}); }
void BM_LintWithoutFonts(benchmark::State& state)
{
    run(state, {"lint", conversation("plain", ""), "--program-folder", g_scratch.string()});
}
void BM_LintWithFitCheck(benchmark::State& state)
{
    run(state, {"lint", conversation("fonts", "DejaVu Sans#12"), "--program-folder", g_scratch.string()});
}

BENCHMARK(BM_Help)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LintWithoutFonts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LintWithFitCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--program=", 10) == 0)
            g_program = fs::absolute(argv[i] + 10).string();
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    g_scratch = fs::temp_directory_path() / ("kit-bench-cli-startup-" + std::to_string(std::random_device{}()));
    fs::create_directories(g_scratch);
    benchmark::Initialize(&count, rest.data());
    int status = 0;
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        status = 1;
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_scratch, ec);
    return status;
}
