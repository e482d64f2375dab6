// SPDX-License-Identifier: GPL-3.0-or-later
// The translations of a 100,000-node conversation whose every spoken and choice text differs:
// export (read the conversation, write its texts), update (the same with an existing,
// translated file merged in, one text in a hundred changed since), apply (read the
// conversation and a translation, write the conversation in Windows-1251), each against
// reading the conversation and saving it again.
#include "GeneratedConversation.h"

#include "core/CodePages.h"
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Translation.h"
#include "core/TranslationFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

constexpr int kNodes = 100000;

struct Files {
    std::filesystem::path dir;
    std::string dialog, changed, po, csv, translatedPo, translatedCsv, out;
    int texts = 0;

    Files()
    {
        dir = std::filesystem::temp_directory_path() / "kit-bench-translations";
        std::filesystem::create_directories(dir);
        const auto file = [this](const char* name) { return (dir / name).string(); };
        dialog = file("talk.dlg");
        changed = file("changed.dlg");
        po = file("talk.pot");
        csv = file("talk.csv");
        translatedPo = file("talk.ru.po");
        translatedCsv = file("talk.ru.csv");
        out = file("out.dlg");
        core::DialogTree tree;
        bench::generateConversation(tree, kNodes);
        // Every text its own, as in a real conversation.
        int n = 0;
        for (core::DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder())
            if (core::isTranslatableText(node))
                tree.setText(node, std::string(node->text()) + " (" + std::to_string(++n) + ")");
        texts = n;
        core::save(tree, dialog);
        core::TranslationCatalog catalog = core::extractTexts(tree, "talk.dlg");
        std::string translation;
        for (core::TranslationEntry& e : catalog.entries) {  // Cyrillic letters for every Latin one
            translation.clear();
            for (char c : e.source)
                translation += (c >= 'a' && c <= 'z') ? std::string("\xD0") + char(0xB0 + (c - 'a') % 16) : std::string(1, c);
            e.translation = catalog.keep(translation);
        }
        catalog.language = "ru";
        core::writeTranslationFile(catalog, translatedPo, "talk.dlg");
        core::writeTranslationFile(catalog, translatedCsv, "talk.dlg");
        n = 0;
        for (core::DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder())
            if (core::isTranslatableText(node) && ++n % 100 == 0)
                tree.setText(node, std::string(node->text()) + " Changed.");
        core::save(tree, changed);
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Files& files()
{
    static Files f;
    return f;
}

void loadAndSave(const Files& f)
{
    const core::LoadedDialog loaded = core::readDialogFile(f.dialog);
    core::save(loaded.tree, f.out);
}

// 0: .pot, 1: .csv
void exportTexts(const Files& f, int format)
{
    const core::LoadedDialog loaded = core::readDialogFile(f.dialog);
    core::writeTranslationFile(core::extractTexts(loaded.tree, "talk.dlg"), format == 0 ? f.po : f.csv, "talk.dlg");
}

// 0: .po, 1: .csv
void updateTexts(const Files& f, int format)
{
    const std::string& existing = format == 0 ? f.translatedPo : f.translatedCsv;
    const std::string target = (f.dir / (format == 0 ? "updated.po" : "updated.csv")).string();
    const core::LoadedDialog loaded = core::readDialogFile(f.changed);
    const core::TranslationCatalog merged =
        core::updateCatalog(core::extractTexts(loaded.tree, "talk.dlg"), core::readTranslationFile(existing));
    core::writeTranslationFile(merged, target, "talk.dlg");
    benchmark::DoNotOptimize(merged.entries.size());
}

// 0: .po, 1: .csv; false when the translation did not translate everything
bool applyTexts(const Files& f, int format)
{
    const std::string& translation = format == 0 ? f.translatedPo : f.translatedCsv;
    core::LoadedDialog loaded = core::readDialogFile(f.dialog);
    const core::TranslationCatalog catalog = core::readTranslationFile(translation);
    const int page = core::codePageForLanguage(core::languageOfTranslation(catalog, translation));
    const core::AppliedTranslation applied = core::applyTranslation(loaded.tree, catalog);
    const core::SaveChanges changes = core::textsChangedBySave(loaded.tree, std::numeric_limits<std::size_t>::max(), page);
    core::save(loaded.tree, f.out, loaded.size, page);
    return changes.count == 0 && applied.kept.empty();
}

void BM_LoadAndSave(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        loadAndSave(f);
    state.counters["texts"] = f.texts;
}

void BM_Export(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        exportTexts(f, static_cast<int>(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "pot" : "csv");
}

void BM_Update(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        updateTexts(f, static_cast<int>(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "po" : "csv");
}

void BM_Apply(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        if (!applyTexts(f, static_cast<int>(state.range(0))))
            state.SkipWithError("the translation is not complete");
    state.SetLabel(state.range(0) == 0 ? "po" : "csv");
}

// Each iteration loads and saves the conversation, then runs one case, and takes the ratio
// of their CPU times: the goal is that ratio, and measured side by side it drifts far less
// than either time does on a machine whose speed varies from second to second. The counters
// are the median and the least ratio over the iterations.
void BM_AgainstLoadAndSave(benchmark::State& state)
{
    Files& f = files();
    const int which = static_cast<int>(state.range(0));
    static const char* const kNames[] = {"export pot", "export csv", "update po", "update csv", "apply po", "apply csv"};
    std::vector<double> ratios;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        loadAndSave(f);
        const std::clock_t between = std::clock();
        if (which < 2)
            exportTexts(f, which);
        else if (which < 4)
            updateTexts(f, which - 2);
        else
            applyTexts(f, which - 4);
        const std::clock_t end = std::clock();
        if (between > start)
            ratios.push_back(static_cast<double>(end - between) / static_cast<double>(between - start));
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        state.counters["ratio_median"] = ratios[ratios.size() / 2];
        state.counters["ratio_least"] = ratios.front();
    }
    state.SetLabel(kNames[which]);
}

} // namespace

BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainstLoadAndSave)->DenseRange(0, 5)->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
