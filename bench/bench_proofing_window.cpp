// SPDX-License-Identifier: GPL-3.0-or-later
// Proofing a 100,000-node conversation (offscreen): the spelling of Check conversation the first
// time and after an edit, find all, and Replace all of 10,000 hits with its undo step.
//
// The spoken texts carry words of the system's en_US dictionary (hunspell-en-us), about 10,000
// distinct ones and a misspelling now and then, so that the first check judges a vocabulary
// of real size.
#include "GeneratedConversation.h"

#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/DocumentSpelling.h"
#include "editor/FindReplace.h"
#include "editor/SpellingProblems.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

// Times proofing work on one large document: a first spelling check, the check after one changed
// text, searches, and a replacement of many hits apart from its undo. The benchmarks share the
// document, which the first one to need it builds, so what one leaves in the texts the next one
// works on. Both replacement benchmarks take their change back in every round, and main destroys
// the document while the application object still exists.
constexpr int kNodes = 100000;

// Keeps the part of an entry before the slash, where the affix flags begin: "lantern/SM" gives
// "lantern", and an entry without a slash is taken whole. Entries passed over don't count towards
// max. A file that can't be opened gives an empty list, which document() allows for.
std::vector<std::string> dictionaryWords(std::size_t max)
{
    std::vector<std::string> words;
    std::ifstream in("/usr/share/hunspell/en_US.dic");
    std::string line;
    std::getline(in, line);  // the count
    while (words.size() < max && std::getline(in, line)) {
        const std::string word = line.substr(0, line.find('/'));
        // isalpha takes only EOF and the values of unsigned char, so a byte above 127 must not
        // reach it as a negative char.
        if (!word.empty() && std::isalpha(static_cast<unsigned char>(word[0])) && word.find('.') == std::string::npos)
            words.push_back(word);
    }
    return words;
}

std::unique_ptr<convoria::ConversationDocument> g_document;

convoria::ConversationDocument& document()
{
    if (!g_document) {
        g_document = std::make_unique<convoria::ConversationDocument>();
        g_document->load(QString::fromStdString(bench::generatedConversationFile(kNodes)), false);
        // A vocabulary of real size in the spoken texts.
        const std::vector<std::string> words = dictionaryWords(10000);
        core::DialogTree& t = g_document->tree();
        std::size_t w = 0;
        for (core::DialogNode* n = t.firstTopLevel(); n; n = n->nextInTreeOrder()) {
            // rfind from position 0 is a prefix test that looks no further into the text. The test
            // for an empty list also keeps the modulo below from dividing by zero.
            if (n->text().rfind("Text = ", 0) != 0 || words.empty())
                continue;
            std::string text(n->text());
            // w runs on from text to text, so with 10,000 words the first text gets words 0 to 2
            // and the 3,334th gets 9999, 0 and 1.
            for (int k = 0; k < 3; ++k)
                text += ' ' + words[w++ % words.size()];
            // w is a multiple of 3 here, so this holds at 291, 582 and so on: one spoken text in
            // 97.
            if (w % 97 == 0)
                text += " Teh";
            t.setText(n, text);
        }
        // An undo in a benchmark then has only the benchmarks' own steps to take back.
        g_document->history().clear();
    }
    return *g_document;
}

// The caller owns the result and must ask active() before using it, since the dictionary may not
// be installed.
convoria::DocumentSpelling* newSpelling(convoria::ConversationDocument& doc)
{
    auto* spelling = new convoria::DocumentSpelling(doc);
    spelling->setDictionaryFolders({QStringLiteral("/usr/share/hunspell")});
    spelling->setLanguage(QStringLiteral("en_US"));
    return spelling;
}

// A new spelling object each round keeps the words judged in one round from making the next one
// cheaper. It is set up while the clock is stopped.
void BM_SpellingFirstCheck(benchmark::State& state)
{
    convoria::ConversationDocument& doc = document();
    std::size_t problems = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<convoria::DocumentSpelling> spelling(newSpelling(doc));
        if (!spelling->active()) {
            state.SkipWithError("no en_US dictionary (hunspell-en-us)");
            return;
        }
        convoria::SpellingProblems rows(*spelling, doc.tree(), nullptr);
        state.ResumeTiming();
        problems = rows.check({}).size();
    }
    state.counters["misspelt"] = static_cast<double>(problems);
}

void BM_SpellingAfterAnEdit(benchmark::State& state)
{
    convoria::ConversationDocument& doc = document();
    std::unique_ptr<convoria::DocumentSpelling> spelling(newSpelling(doc));
    if (!spelling->active()) {
        state.SkipWithError("no en_US dictionary (hunspell-en-us)");
        return;
    }
    convoria::SpellingProblems rows(*spelling, doc.tree(), nullptr);
    // This untimed check goes first, so that the rounds measure a repeat with the same objects
    // after a single text has changed.
    rows.check({});
    core::DialogNode* edited = nullptr;
    for (core::DialogNode* n = doc.tree().firstTopLevel(); n && !edited; n = n->nextInTreeOrder())
        if (n->text().rfind("Text = ", 0) == 0)
            edited = n;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The block closes the step before the clock starts again. The counter gives each
            // round a word not used before (number1, number2), and as nothing is undone, the last
            // text stays in the shared document.
            convoria::EditStep step(doc, QStringLiteral("Update"));
            doc.tree().setText(edited, "Text = A new line with a new word number" + std::to_string(++k) + " wurd");
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(rows.check({}));
    }
}

void BM_FindAll(benchmark::State& state)
{
    convoria::ConversationDocument& doc = document();
    convoria::FindOptions options;
    // The expression needs at least one letter between "b" and "ther", so it finds "bother" and
    // "brother".
    options.pattern = state.range(0) == 0 ? QStringLiteral("lantern") : QStringLiteral("b[a-z]+ther");
    options.regularExpression = state.range(0) == 1;
    options.scope = convoria::FindOptions::Scope::AllNodes;
    std::size_t hits = 0;
    for (auto _ : state)
        hits = convoria::findAll(doc.tree(), options).size();
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(state.range(0) == 0 ? "plain, any case" : "regular expression");
}

void BM_ReplaceAll10000(benchmark::State& state)
{
    convoria::ConversationDocument& doc = document();
    convoria::FindOptions options;
    options.pattern = QStringLiteral("the");
    options.scope = convoria::FindOptions::Scope::SpokenTexts;
    std::vector<convoria::FindHit> hits = convoria::findAll(doc.tree(), options);
    // With fewer hits, the resize below would pad the list with default-made ones.
    if (hits.size() < 10000) {
        state.SkipWithError("fewer than 10,000 hits");
        return;
    }
    hits.resize(10000);
    // Drops hits from the end until the last two lie in different nodes: hits in nodes A, B, B, B
    // become A, B. The counter therefore reports the number left, which can be below 10,000.
    while (hits.size() > 1 && hits.back().node == hits[hits.size() - 2].node)
        hits.pop_back();
    for (auto _ : state) {
        // As the panel does: the new texts, what the file would lose, and one undo step.
        const auto texts = convoria::replacedTexts(doc.tree(), hits, options, QStringLiteral("thy"));
        benchmark::DoNotOptimize(convoria::replaceWarnings(texts));
        convoria::applyReplacement(doc, texts, QStringLiteral("Replace all"));
        state.PauseTiming();
        // The undo brings back the texts in which the hits were found, so the same hits serve the
        // next round.
        doc.undo();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_UndoReplaceAll10000(benchmark::State& state)
{
    convoria::ConversationDocument& doc = document();
    convoria::FindOptions options;
    options.pattern = QStringLiteral("the");
    options.scope = convoria::FindOptions::Scope::SpokenTexts;
    std::vector<convoria::FindHit> hits = convoria::findAll(doc.tree(), options);
    hits.resize(std::min<std::size_t>(hits.size(), 10000));
    // One set of new texts serves every round, because each undo restores the state it was made
    // from.
    const auto texts = convoria::replacedTexts(doc.tree(), hits, options, QStringLiteral("thy"));
    for (auto _ : state) {
        state.PauseTiming();
        convoria::applyReplacement(doc, texts, QStringLiteral("Replace all"));
        state.ResumeTiming();
        doc.undo();
    }
}

BENCHMARK(BM_SpellingFirstCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpellingAfterAnEdit)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReplaceAll10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UndoReplaceAll10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the folder outlives it, and settings are kept apart from
    // the user's own.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Left to static destruction, the document would outlive the QApplication, which ends with
    // main.
    g_document.reset();
    benchmark::Shutdown();
    return 0;
}
