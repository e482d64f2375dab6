// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli's JSON: build (JSON to conversation) and dump --json (conversation to JSON) on
// wide and deep trees.
//   bench_cli                              Google Benchmark runs
//   bench_cli --memory DEPTH WIDTH         peak memory of build and dump --json for a tree of
//                                          DEPTH levels with WIDTH nodes on each, each measured
//                                          in a fresh process
#include "cli/Cli.h"
#include "cli/JsonForest.h"

#include "core/DialogFile.h"
#include "tests/cli/WideDeepJson.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Times turning JSON into a conversation and back, and measures the peak memory of both. Input
// files are made on demand in the temporary folder: jsonFor writes the JSON and dlgFor converts it
// to a .dlg, so the timed loops find their input ready. The memory mode goes through memoryRun,
// which makes both files and then starts this program again for each step; measure runs that step
// in the new process and prints its figures. The path cache in jsonFor lasts for one process,
// while the files themselves stay on disk.
std::string jsonFor(int depth, int width)
{
    static std::map<std::pair<int, int>, std::string> files;
    auto& path = files[{depth, width}];
    // operator[] has just inserted an empty path for a new pair, so empty means the JSON has not
    // been written in this process.
    if (path.empty()) {
        path = (fs::temp_directory_path() / ("kit-bench-" + std::to_string(depth) + "x" + std::to_string(width) + ".json"))
                   .string();
        std::ofstream(path, std::ios::binary) << widedeep::json(depth, width);
    }
    return path;
}

std::string dlgFor(int depth, int width)
{
    const std::string json = jsonFor(depth, width);
    // Drops the five characters of ".json": kit-bench-100x100.json gives kit-bench-100x100.dlg.
    const std::string dlg = json.substr(0, json.size() - 5) + ".dlg";
    if (!fs::exists(dlg)) {
        std::FILE* in = std::fopen(json.c_str(), "rb");
        core::save(cli::readJsonForest(in, json), dlg);
        std::fclose(in);
    }
    return dlg;
}

// Accepts all output and drops it, so no disk or terminal is involved. Both functions must report
// success, since a short count or an end-of-file result would put the stream into a failed state;
// not_eof ensures this even if c is itself the end-of-file value.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void Build(benchmark::State& state)
{
    const std::string path = jsonFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The tree is local to the loop body, so freeing it is timed along with opening, reading and
    // closing the file.
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        core::DialogTree tree = cli::readJsonForest(in, path);
        std::fclose(in);
        benchmark::DoNotOptimize(tree.count());
    }
    state.counters["input_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

void DumpJson(benchmark::State& state)
{
    const std::string path = dlgFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Loaded once before the loop, so only the writing of JSON is timed.
    const core::LoadedDialog loaded = core::readDialogFile(path);
    NullBuffer null;
    std::ostream out(&null);
    for (auto _ : state)
        cli::writeJsonForest(loaded.tree, out);
}

// Arguments are depth, then width: 100 x 100 is 10,000 nodes and 3000 x 20 is 60,000, in a much
// deeper tree.
BENCHMARK(Build)->Args({100, 100})->Args({3000, 20})->Unit(benchmark::kMillisecond);
BENCHMARK(DumpJson)->Args({100, 100})->Args({1000, 10})->Unit(benchmark::kMillisecond);

// A high-water mark that never falls during the process, in KiB on Linux. Steps sharing a process
// would hide each other's peaks.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// From KiB to millions of bytes: 1000 KiB gives 1.024 MB.
double mb(long kib) { return static_cast<double>(kib) * 1024 / 1e6; }

// One step in this fresh process: "build", "dump" or "load" (the tree alone, for comparison).
int measure(const std::string& step, const std::string& json, const std::string& dlg)
{
    const long before = peakKiB();
    int nodes = 0;
    if (step == "build") {
        // cli::run takes an array of char*, so the words are kept in named strings that outlive
        // the call. The result goes to a separate .out file, which leaves the .dlg intact for the
        // dump step that follows.
        std::string in = "convoria-cli", build = "build", a = json, b = dlg + ".out";
        char* argv[] = {in.data(), build.data(), a.data(), b.data()};
        NullBuffer null;
        std::ostream quiet(&null);
        if (cli::run(4, argv, quiet, quiet) != 0)
            return 1;
        fs::remove(b);
    } else if (step == "dump") {
        std::string in = "convoria-cli", dump = "dump", opt = "--json", a = dlg;
        char* argv[] = {in.data(), dump.data(), opt.data(), a.data()};
        NullBuffer null;
        std::ostream quiet(&null);
        if (cli::run(4, argv, quiet, quiet) != 0)
            return 1;
    } else {
        // Any other step name ends up here. The tree is freed at the end of this statement, but
        // the peak still includes it.
        nodes = core::readDialogFile(dlg).tree.count();
    }
    const long after = peakKiB();
    std::printf("%-5s input %.2f MB, conversation %.2f MB, peak resident %.1f MB, growth %.1f MB%s\n", step.c_str(),
                static_cast<double>(fs::file_size(json)) / 1e6, static_cast<double>(fs::file_size(dlg)) / 1e6,
                mb(after), mb(after - before), nodes ? (" (" + std::to_string(nodes) + " nodes)").c_str() : "");
    return 0;
}

int memoryRun(int depth, int width)
{
    const std::string json = jsonFor(depth, width);
    const std::string dlg = dlgFor(depth, width);
    // Resolved here because inside the shell that std::system starts, /proc/self would mean
    // another process.
    const std::string self = fs::canonical("/proc/self/exe").string();
    int failures = 0;
    // A failed step adds one and the remaining steps still run.
    for (const char* step : {"load", "build", "dump"})
        failures += std::system((self + " --measure " + step + " '" + json + "' '" + dlg + "'").c_str()) != 0;
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's own modes are handled before Google Benchmark sees the arguments. --measure is
    // the form memoryRun uses for its child processes.
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return memoryRun(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
