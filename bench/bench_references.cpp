// SPDX-License-Identifier: GPL-3.0-or-later
// References and the check of a whole conversation, on generated conversations:
// - "convoria-cli lint" against "convoria-cli check" on the same file: check reads the file,
//   lint reads it and checks the whole conversation (in process, output thrown away);
// - the check alone on a tree in memory;
// - keeping references on their dialogs around a dialog deleted near the top (core only).
#include "GeneratedConversation.h"

#include "cli/Cli.h"
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/EditorCommands.h"
#include "core/References.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string fileFor(int nodes) { return bench::generatedConversationFile(nodes); }

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

int runCli(std::vector<std::string> args)
{
    static NullBuffer buffer;
    static std::ostream null(&buffer);
    args.insert(args.begin(), "convoria-cli");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return cli::run(static_cast<int>(argv.size()), argv.data(), null, null);
}

void Check(benchmark::State& state)
{
    const std::string path = fileFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(runCli({"check", path}));
}

void Lint(benchmark::State& state)
{
    const std::string path = fileFor(static_cast<int>(state.range(0)));
    const std::string folder = fs::temp_directory_path().string();
    int code = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(code = runCli({"lint", path, "--program-folder", folder}));
    state.counters["exit"] = code;
}

// The check alone, on a tree in memory (what Check conversation adds to a command).
void CheckConversation(benchmark::State& state)
{
    const core::LoadedDialog loaded = core::readDialogFile(fileFor(static_cast<int>(state.range(0))));
    std::size_t problems = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(problems = core::checkConversation(loaded.tree).size());
    state.counters["problems"] = static_cast<double>(problems);
}

// The first top-level dialog goes; every reference after it names a dialog one lower.
void KeepReferencesAroundADelete(benchmark::State& state)
{
    core::LoadedDialog loaded = core::readDialogFile(fileFor(static_cast<int>(state.range(0))));
    core::DialogTree& t = loaded.tree;
    std::size_t references = 0;
    t.forEach([&](const core::DialogNode* n) { references += core::parseReference(n->text()) ? 1 : 0; });
    for (auto _ : state) {
        core::ReferenceKeeper keeper(t, true);
        core::carryOutDelete(t, core::planDelete(t, t.topLevelAt(1)));
        benchmark::DoNotOptimize(keeper.finish().size());
    }
    state.counters["references"] = static_cast<double>(references);
}

BENCHMARK(Check)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Lint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckConversation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepReferencesAroundADelete)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
