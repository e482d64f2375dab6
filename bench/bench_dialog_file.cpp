// SPDX-License-Identifier: GPL-3.0-or-later
// Load, save and renumbering of generated conversations, against reading the file's bytes.
//   bench_dialog_file                 Google Benchmark runs
//   bench_dialog_file --memory N      loads an N-node file once and prints the peak memory
#include "GeneratedConversation.h"

#include "core/DialogFile.h"
#include "core/SafeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Times reading, loading, saving and renumbering conversations of three sizes, with the plain read
// of the bytes as the baseline for the load. Benchmarks given the same node count share one
// generated file, which is made before the timed loop of whichever asks first. For memory,
// memoryRun generates the file and starts this program again, and measureLoad performs the single
// load in that new process.
std::string fileFor(int nodes) { return bench::generatedConversationFile(nodes); }

// Call it after the timed loop, when the iteration count is final: 10 iterations over a file of
// 5,000,000 bytes count as 50,000,000 bytes processed.
void setCounters(benchmark::State& state, const std::string& path)
{
    const auto bytes = static_cast<double>(fs::file_size(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = bytes / 1e6;
}

void ReadBytes(benchmark::State& state)
{
    const std::string path = fileFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string bytes;  // fresh memory, as a program reading the file has
        core::readWholeFile(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
        state.PauseTiming();
        // Assigning a new string gives up the buffer, which clear() would usually keep. It happens
        // while the clock is stopped, so freeing is not counted.
        bytes = std::string();
        state.ResumeTiming();
    }
    setCounters(state, path);
}

void Load(benchmark::State& state)
{
    const std::string path = fileFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Held by pointer so that reset() can free the tree while timing is paused; a plain local
        // would be destroyed at the end of the body, with the clock running again.
        auto loaded = std::make_unique<core::LoadedDialog>(core::readDialogFile(path));
        benchmark::DoNotOptimize(loaded->tree.count());
        state.PauseTiming();  // freeing the tree is no part of loading it
        loaded.reset();
        state.ResumeTiming();
    }
    setCounters(state, path);
}

void Save(benchmark::State& state)
{
    const std::string path = fileFor(static_cast<int>(state.range(0)));
    const core::LoadedDialog loaded = core::readDialogFile(path);
    // A separate output name keeps the generated input unchanged for the other benchmarks. Each
    // iteration writes to the same path, and the file is removed after the last one.
    const std::string out = path + ".out";
    for (auto _ : state)
        core::save(loaded.tree, out);
    fs::remove(out);
    setCounters(state, path);
}

// A full renumbering: a dialog moved to the front (not timed) shifts every number.
void Renumber(benchmark::State& state)
{
    core::LoadedDialog loaded = core::readDialogFile(fileFor(static_cast<int>(state.range(0))));
    core::DialogTree& t = loaded.tree;
    for (auto _ : state) {
        state.PauseTiming();
        // Taking the last dialog each time keeps their number constant and gives every iteration a
        // changed order to renumber.
        t.moveBefore(t.lastTopLevel(), t.topLevelAt(1));
        state.ResumeTiming();
        t.refreshlist();
    }
    state.counters["dialogs"] = t.dialogCounter();
}

// The argument is a lower bound on the nodes: the generator adds whole dialogs until the count is
// reached, so a file can hold a few more.
BENCHMARK(ReadBytes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Renumber)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The highest resident size so far, in KiB on Linux; freeing memory does not lower it.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int memoryRun(int nodes)
{
    const std::string path = fileFor(nodes);  // generating it raises the peak; measure in a child
    // The link is resolved in this process, since in the shell's process it would lead to a
    // different program.
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string command = self + " --measure-load '" + path + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

int measureLoad(const char* path)
{
    // What the process had already used before loading. Subtracting it separates the growth caused
    // by the load from the start-up cost: 10,000 KiB before and 60,000 KiB after give a growth of
    // 51.2 MB.
    const long before = peakKiB();
    core::LoadedDialog loaded = core::readDialogFile(path);
    const long after = peakKiB();
    const double fileMB = static_cast<double>(fs::file_size(path)) / 1e6;
    const double peakMB = static_cast<double>(after) * 1024 / 1e6;
    const double deltaMB = static_cast<double>(after - before) * 1024 / 1e6;
    std::printf("nodes %d, file %.1f MB, peak resident %.1f MB (%.2f x file), growth by the load %.1f MB (%.2f x file)\n",
                loaded.tree.count(), fileMB, peakMB, peakMB / fileMB, deltaMB, deltaMB / fileMB);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Both memory modes return before Google Benchmark is initialized, so no benchmark runs in
    // them.
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return memoryRun(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
        return measureLoad(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
