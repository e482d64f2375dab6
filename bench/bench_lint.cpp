// "convoria-cli lint" against "convoria-cli check" on the same generated conversations:
// check reads the file, lint reads it and checks the whole conversation. Both run in
// process, with their output thrown away.
#include "GeneratedConversation.h"

#include "cli/Cli.h"
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"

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

BENCHMARK(Check)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Lint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckConversation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
