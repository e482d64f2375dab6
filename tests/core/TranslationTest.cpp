// SPDX-License-Identifier: GPL-3.0-or-later
// The texts for translators: the catalog of a conversation, its PO and CSV files, merging a
// new catalog with a translated one, building the conversation in another language and the
// code pages it is written in.
#include "core/ByteScan.h"
#include "core/CodePages.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "core/Translation.h"
#include "core/TranslationFiles.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<iconv.h>) && !defined(_WIN32)
#include <iconv.h>
// The macro is set just where iconv.h exists and the platform is not Windows. It gates the tests
// that compare the code page tables with iconv, so the rest still builds without that header.
#define KIT_TEST_ICONV 1
#endif

namespace {

using namespace core;
using namespace core::grammar;

// Builds a small dialog tree by hand, in the node layout the grammar helpers describe. The tree
// owns the nodes; the pointers returned here only serve to attach further nodes, as example() does
// to put a line inside a choice.
struct Conversation {
    DialogTree tree;

    // With into left null the line becomes a top-level dialog; otherwise it hangs under that node,
    // which should be a choice. The text is taken in stored form, so a line break is written as a
    // backslash and an n, not as a real break.
    DialogNode* spoken(bool player, const std::string& text, DialogNode* into = nullptr)
    {
        DialogNode* d = into ? tree.addChild(into, "Dialog") : tree.addTopLevel("Dialog");
        tree.setImageIndex(d, kSpokenImage);
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(player));
        tree.addChild(d, spokenText(text));
        return d;
    }
    // Unlike spoken(), this adds no type or speaker node, so the first child of the returned node
    // is the first choice. example() relies on that when it places a line inside it.
    DialogNode* decision(const std::vector<std::string>& choices)
    {
        DialogNode* d = tree.addTopLevel("Dialog");
        tree.setImageIndex(d, kDecisionImage);
        int k = 0;
        // The inner addChild makes the numbered choice node and the outer one hangs the choice's
        // text beneath it. The counter is raised before use, so choices are numbered from 1.
        for (const std::string& c : choices)
            tree.addChild(tree.addChild(d, choiceText(std::to_string(++k))), choiceTextNode(c));
        return d;
    }
};

// Root, config; Dialog1 entity (two lines); Dialog2 player; Dialog3 decision of three
// choices, the first holding Dialog4; Dialog5 the entity again with Dialog1's text.
void example(Conversation& c)
{
    DialogNode* root = c.tree.addTopLevel(rootText());
    c.tree.addChild(root, configText("/tmp/panel.ini"));
    c.spoken(false, "Good evening.\\nThe gate closes at midnight.");
    c.spoken(true, "I need passage, \"now\".");
    DialogNode* ask = c.decision({"Can you take me across?", "Never mind.", "I need passage, \"now\"."});
    c.spoken(false, "Forty coins.", ask->firstChild());
    c.spoken(false, "Good evening.\\nThe gate closes at midnight.");
    // The last top-level node is Dialog5. Its variable is neither a spoken line nor a choice, so
    // it must add no catalog entry and must come through a translation unchanged.
    DialogNode* d = c.tree.lastTopLevel();
    c.tree.addChild(d, variableText("Short", "fare", "40"));
    c.tree.refreshlist();
}

// A flat copy of the node texts in the order forEach visits them. Two snapshots can be compared
// index by index because a translation rewrites texts but neither adds nor removes nodes.
std::vector<std::string> texts(const DialogTree& tree)
{
    std::vector<std::string> out;
    tree.forEach([&](const DialogNode* n) { out.emplace_back(n->text()); });
    return out;
}

TEST(Translation, TheCatalogHoldsEachSpokenAndChoiceTextOnceInReadingOrder)
{
    Conversation c;
    example(c);
    const TranslationCatalog catalog = extractTexts(c.tree, "talk.dlg");
    // The tree holds seven translatable texts: five spoken lines and choices that differ, plus the
    // second use of the greeting and of the passage line. Repeats share an entry, which leaves
    // five.
    ASSERT_EQ(catalog.entries.size(), 5u);
    const TranslationEntry& first = catalog.entries[0];
    // The stored backslash and n have become a real line break: translators see the text as it
    // reads, and storedText() turns it back when the translation is applied.
    EXPECT_EQ(first.source, "Good evening.\nThe gate closes at midnight.");
    EXPECT_EQ(first.places, (std::vector<std::string>{"talk.dlg:Dialog1", "talk.dlg:Dialog5"}));
    EXPECT_EQ(first.speakers, (std::vector<std::string>{"Entity"}));
    EXPECT_EQ(first.context, "");
    EXPECT_EQ(first.maxLength, 255u);
    const TranslationEntry& passage = catalog.entries[1];
    EXPECT_EQ(passage.source, "I need passage, \"now\".");
    // A choice has no dialog number of its own, so its place is the decision that holds it, here
    // Dialog3.
    EXPECT_EQ(passage.places, (std::vector<std::string>{"talk.dlg:Dialog2", "talk.dlg:Dialog3"}));
    EXPECT_EQ(passage.speakers, (std::vector<std::string>{"Player", "choice"}));
    EXPECT_EQ(passage.kind(), "spoken, choice");
    // This text occurs twice but keeps one context, that of its first place: Dialog2 follows the
    // greeting. At Dialog3 the line before would have been the passage line itself.
    EXPECT_EQ(passage.context, first.source);
    EXPECT_EQ(catalog.entries[2].source, "Can you take me across?");
    EXPECT_EQ(catalog.entries[2].kind(), "choice");
    EXPECT_EQ(catalog.entries[2].context, passage.source);  // the choices follow the line before them
    EXPECT_EQ(catalog.entries[3].source, "Forty coins.");  // inside the first choice
    EXPECT_EQ(catalog.entries[3].context, "Can you take me across?");
    EXPECT_EQ(catalog.entries[3].places, (std::vector<std::string>{"talk.dlg:Dialog4"}));
    EXPECT_EQ(catalog.entries[4].source, "Never mind.");
    // Reading order goes down into a choice before the next one, so this entry comes after the
    // line inside the first choice. Its context is still the line before the decision, not that
    // nested line.
    EXPECT_EQ(catalog.entries[4].context, passage.source);
}

// The rule every test translation follows: recognisably different, with letters beyond ASCII.
// A text that ends in a line break keeps it at the end, as gettext's check asks.
std::string translated(std::string_view source)
{
    // The flag is also used as a number below: it takes one character off the length when the text
    // ends in a break. "Hi\n" has size 3, so two letters are kept and the result is "żHi (pl)\n".
    // The check for an empty text must come first, since back() needs at least one character.
    const bool broken = !source.empty() && source.back() == '\n';
    return "\xC5\xBC" + std::string(source.substr(0, source.size() - broken)) + " (pl)" + (broken ? "\n" : "");  // ż
}

// Each translated string is a temporary that ends with its statement, so its text is handed to the
// catalog through keep() instead of being assigned to the entry directly.
void translateAll(TranslationCatalog& catalog)
{
    for (TranslationEntry& e : catalog.entries)
        e.translation = catalog.keep(translated(e.source));
}

TEST(Translation, ARoundTripThroughEachFileTranslatesEveryTextAndNothingElse)
{
    // Both formats must give the same result, so one body runs for each name. The tree is built
    // anew each time, because applying a translation changes it.
    for (const char* name : {"talk.pl.po", "talk.pl.csv"}) {
        SCOPED_TRACE(name);
        Conversation c;
        example(c);
        const std::vector<std::string> before = texts(c.tree);
        scratch::ScratchFolder tmp;
        // The lambda runs at once: it writes the untranslated catalog and returns the path, so the
        // catalog translated next has already been through the writer and the reader once.
        TranslationCatalog exported = readTranslationFile([&] {
            const std::string path = tmp.file(std::string(name));
            writeTranslationFile(extractTexts(c.tree, "talk.dlg"), path, "talk.dlg");
            return path;
        }());
        translateAll(exported);
        // The translated catalog goes to a second file, so the texts applied to the tree have
        // crossed the file format twice, once empty and once filled in.
        const std::string path = tmp.file(std::string("back-") + name);
        writeTranslationFile(exported, path, "talk.dlg");
        const TranslationCatalog back = readTranslationFile(path);
        const AppliedTranslation applied = applyTranslation(c.tree, back);
        // Counts places in the tree, not catalog entries: the five entries cover seven nodes.
        EXPECT_EQ(applied.translatedTexts, 7);
        EXPECT_TRUE(applied.kept.empty());
        const std::vector<std::string> after = texts(c.tree);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Nodes that start with "Text = " are the ones that may change; substr(7) drops that
            // prefix. The expected value takes the same way as the program: stored form to
            // translator's form, translated, back to stored form. "Text = Forty coins." must
            // become "Text = żForty coins. (pl)". Other nodes must be equal to what they were.
            if (startsWith(before[i], "Text = "))
                EXPECT_EQ(after[i], "Text = " + storedText(translated(textForTranslator(before[i].substr(7)))));
            else
                EXPECT_EQ(after[i], before[i]);
        }
        // The test sets no language itself, so "pl" can only come from the file names it chose,
        // talk.pl.po and talk.pl.csv.
        EXPECT_EQ(languageOfTranslation(back, path), "pl");
    }
}

TEST(Translation, UntranslatedAndFuzzyTextsKeepTheSourceAndAreListed)
{
    Conversation c;
    example(c);
    TranslationCatalog catalog = extractTexts(c.tree, "talk.dlg");
    catalog.entries[0].translation = "Dobry wiecz\xC3\xB3r.";
    catalog.entries[2].translation = "Przewieziesz mnie?";
    // This entry has a translation, yet the fuzzy mark alone must keep it out of the built
    // conversation until a translator has confirmed it.
    catalog.entries[2].fuzzy = true;
    const AppliedTranslation applied = applyTranslation(c.tree, catalog);
    // One filled entry gives two translated texts because the greeting stands in two dialogs.
    // Together with the five kept texts below this accounts for all seven places.
    EXPECT_EQ(applied.translatedTexts, 2);  // Dialog1 and Dialog5
    std::vector<std::string> kept;
    for (const KeptText& k : applied.kept)
        kept.push_back("Dialog" + std::to_string(k.dialog) + (k.fuzzy ? " fuzzy " : " ") + k.source);
    // Kept texts are listed by place in reading order, so the passage line appears twice, for
    // Dialog2 and for the third choice of Dialog3, although it is one entry in the catalog.
    EXPECT_EQ(kept, (std::vector<std::string>{"Dialog2 I need passage, \"now\".", "Dialog3 fuzzy Can you take me across?",
                                              "Dialog4 Forty coins.", "Dialog3 Never mind.",
                                              "Dialog3 I need passage, \"now\"."}));
}

TEST(Translation, AnUpdateKeepsAddsObsoletesAndFuzzes)
{
    TranslationCatalog existing;
    existing.language = "pl";
    existing.header = {{"Last-Translator", "Ala <ala@example.org>"}};
    // The catalog passed in must be the one the entry is added to, since that catalog keeps the
    // entry's texts.
    const auto entry = [](TranslationCatalog& catalog, std::string_view source, std::string_view translation) {
        TranslationEntry e;
        e.source = catalog.keep(source);
        e.translation = catalog.keep(translation);
        return e;
    };
    // The four old entries stand for the cases an update has to tell apart: a source that was
    // reworded, one that is unchanged, one that is gone but was translated, and one that is gone
    // without a translation. The first literal is split after \x9B because the c that follows is a
    // hex digit and would be read as part of the escape.
    existing.entries = {entry(existing, "Forty coins, paid up front.", "Czterdzie\xC5\x9B""ci monet z g\xC3\xB3ry."),
                        entry(existing, "Never mind.", "Nieważne."), entry(existing, "Gone for good.", "Ju\xC5\xBC nie ma."),
                        entry(existing, "Untranslated and gone.", "")};
    existing.entries[1].comments = existing.list({"keep it short"});
    TranslationCatalog fresh;
    fresh.entries = {entry(fresh, "Never mind.", ""), entry(fresh, "Forty coins, paid in advance.", ""),
                     entry(fresh, "Brand new line.", "")};
    const TranslationCatalog merged = updateCatalog(fresh, existing);
    EXPECT_EQ(merged.language, "pl");
    EXPECT_EQ(merged.header, existing.header);
    // Three fresh texts and one obsolete entry. The old entry that had no translation is dropped,
    // as there is no work in it to keep.
    ASSERT_EQ(merged.entries.size(), 4u);
    EXPECT_EQ(merged.entries[0].source, "Never mind.");  // the order of the conversation
    EXPECT_EQ(merged.entries[0].translation, "Nieważne.");
    EXPECT_FALSE(merged.entries[0].fuzzy);
    EXPECT_EQ(merged.entries[0].comments, (std::vector<std::string>{"keep it short"}));
    // The reworded text takes over the old translation, but marked fuzzy and with the old source
    // beside it, so that a translator can see what changed.
    EXPECT_EQ(merged.entries[1].translation, existing.entries[0].translation);
    EXPECT_TRUE(merged.entries[1].fuzzy);
    EXPECT_EQ(merged.entries[1].previousSource, "Forty coins, paid up front.");
    EXPECT_EQ(merged.entries[2].translation, "");
    EXPECT_FALSE(merged.entries[2].fuzzy);
    EXPECT_EQ(merged.entries[3].source, "Gone for good.");
    EXPECT_TRUE(merged.entries[3].obsolete);
    // The four groups do not overlap: the fuzzy entry has a translation but is not counted as
    // translated, and the obsolete one is counted only as obsolete. The sum equals the four
    // entries.
    const TranslationCounts counts = countEntries(merged);
    EXPECT_EQ(counts.translated, 1);
    EXPECT_EQ(counts.fuzzy, 1);
    EXPECT_EQ(counts.untranslated, 1);
    EXPECT_EQ(counts.obsolete, 1);

    // The update of the update changes nothing; a text far from every old one stays new.
    const TranslationCatalog again = updateCatalog(fresh, merged);
    EXPECT_EQ(again.entries.size(), 4u);
    EXPECT_EQ(again.entries[1].previousSource, "Forty coins, paid up front.");
    EXPECT_TRUE(again.entries[3].obsolete);
    EXPECT_LT(textSimilarity("Brand new line.", "Gone for good."), kFuzzySimilarity);
    EXPECT_DOUBLE_EQ(textSimilarity("abcd", "abcd"), 1.0);
    // The likeness is twice the common subsequence over the sum of both lengths: "ab" is common to
    // both, so 2 * 2 / (4 + 4) = 0.5.
    EXPECT_DOUBLE_EQ(textSimilarity("abcd", "abxx"), 0.5);
}

// Calls f(text, special, length, at) for each of specials put at every place of a text of 1
// to 20 letters: in, across and around the eight-byte words the files are scanned in.
template <typename F>
void eachSpecialPlaced(const std::vector<std::string>& specials, F&& f)
{
    for (const std::string& special : specials)
        for (std::size_t length = 1; length <= 20; ++length)
            for (std::size_t at = 0; at < length; ++at) {
                // A new text is made for each place, so exactly one special stands in it. Length 3
                // with a quote at place 1 gives a"a. A special of two bytes makes the text one
                // byte longer than length, since it takes the place of a single letter.
                std::string text(length, 'a');
                text.replace(at, 1, special);
                f(text, special, length, at);
            }
}

// n letters drawn from letters by std::rand.
std::string randomText(std::string_view letters, int n)
{
    std::string s;
    // The draw is by byte: an alphabet with a two-byte character yields its halves separately, so
    // the result need not be valid UTF-8. The alphabet must not be empty, because its size is the
    // divisor. The same seed gives the same texts again on the same C library.
    for (int i = 0; i < n; ++i)
        s += letters[static_cast<std::size_t>(std::rand()) % letters.size()];
    return s;
}

// The longest common subsequence the plain way, row by row.
std::size_t plainCommonSubsequence(std::string_view a, std::string_view b)
{
    // After step i, row[j] is the length of the longest subsequence common to the first i letters
    // of a and the first j of b. Column 0 stays 0, which also covers empty texts. For "abcd" and
    // "abxx" the row goes from 0 0 0 0 0 to 0 1 1 1 1 and then 0 1 2 2 2, where it stays, so the
    // result is 2.
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // One row serves for the whole table, so the value of the row above has to be saved
            // before it is overwritten; for the next column it is the diagonal neighbour.
            const std::size_t above = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

TEST(Translation, SimilarityCountsTheCommonSubsequenceAcrossWords)
{
    // Lengths around the 64-byte words (carries between words), few and many letters, and
    // bytes above 0x7F.
    std::srand(7);
    // Each length meets each other one, so the zero length is also tried against short and long
    // texts, and results on both sides of one, two and more words are covered.
    const int lengths[] = {0, 1, 5, 63, 64, 65, 127, 128, 129, 200, 255, 300};
    // Where char is signed, the bytes above 0x7F are negative numbers, so this alphabet would show
    // a letter used as a table index without a cast to unsigned.
    const char* const alphabets[] = {"ab", "abcdefgh ", "\xC3\xA9\xFFx"};
    for (int la : lengths)
        for (int lb : lengths)
            for (const char* alphabet : alphabets) {
                auto random = [&](int n) { return randomText(alphabet, n); };
                const std::string a = random(la);
                const std::string b = random(lb);
                const std::size_t expected = plainCommonSubsequence(a, b);
                EXPECT_EQ(SimilarText(a).commonSubsequence(b), expected) << la << " " << lb << " " << alphabet;
                // The common subsequence is the same either way round, but SimilarText is prepared
                // from one text and run over the other, so swapping them uses different word
                // counts for the same answer.
                EXPECT_EQ(SimilarText(b).commonSubsequence(a), expected) << lb << " " << la << " " << alphabet;
                // For two empty texts the formula would divide zero by zero; that pair is left out
                // here and its agreed value of 1.0 is checked after the loops.
                if (la + lb > 0) {
                    EXPECT_DOUBLE_EQ(textSimilarity(a, b), 2.0 * expected / (la + lb));
                }
            }
    EXPECT_DOUBLE_EQ(textSimilarity("", ""), 1.0);
    // All ones in a full word: the carry out of the last word is dropped.
    const std::string same(128, 'x');
    // 128 letters fill two whole 64-bit words and each letter matches, so the result is the full
    // length.
    EXPECT_EQ(SimilarText(same).commonSubsequence(same), 128u);
}

TEST(Translation, AFuzzySuggestionIsTheFirstOfTheClosestOldTexts)
{
    // Old texts and edited forms of them over few letters, so that many pairs are close and
    // many tie: each changed text must get the first old text (in the file's order) of the
    // highest likeness at or above the limit, as comparing it with every old text gives.
    std::srand(11);
    for (const char* alphabet : {"ab ", "abcdefgh .", "\xC3\xA9x"})
        for (int round = 0; round < 4; ++round) {
            auto random = [&](int n) { return randomText(alphabet, n); };
            TranslationCatalog existing;
            TranslationCatalog fresh;
            for (int i = 0; i < 40; ++i) {
                TranslationEntry old;
                // An old text has 1 to 70 letters and so is not empty. The scores below and the
                // use of "" for no suggestion both rest on that.
                old.source = existing.keep(random(1 + std::rand() % 70));
                old.translation = existing.keep("t" + std::to_string(i));
                existing.entries.push_back(old);
                std::string edited(old.source);
                // Counting down to and including 0 makes one to four edits, so each fresh text
                // starts as an old one with something added. The edits only insert: ten old
                // letters with two more give 2 * 10 / 22, about 0.91, while one letter with twelve
                // more gives 2 / 14, about 0.14, so both near and distant pairs occur.
                for (int edits = std::rand() % 4; edits >= 0; --edits) {
                    // The remainder is taken by size + 1 so that the place may also be the end of
                    // the text, which insert accepts.
                    const std::size_t at = static_cast<std::size_t>(std::rand()) % (edited.size() + 1);
                    edited.insert(at, random(1 + std::rand() % 3));
                }
                TranslationEntry changed;
                changed.source = fresh.keep(edited);
                fresh.entries.push_back(changed);
            }
            fresh.entries.push_back(TranslationEntry{});  // an empty text
            // An edit can turn a text into an old one: the first old entry of that text is then
            // kept, and no longer offered to the others.
            std::vector<char> taken(existing.entries.size(), 0);
            for (const TranslationEntry& f : fresh.entries)
                for (std::size_t k = 0; k < existing.entries.size(); ++k)
                    if (existing.entries[k].source == f.source) {
                        // Only the first old entry with the text is taken; the break leaves later
                        // entries of the same text free to be suggested for other fresh texts.
                        taken[k] = 1;
                        break;
                    }
            std::vector<std::string> expected;
            for (const TranslationEntry& f : fresh.entries) {
                const TranslationEntry* best = nullptr;
                double bestScore = 0;
                for (const TranslationEntry& old : existing.entries) {
                    // The entry's index is its distance from the start of the vector, which holds
                    // because the loop variable is a reference into that vector and not a copy.
                    if (taken[static_cast<std::size_t>(&old - existing.entries.data())])
                        continue;
                    // The total is at least 1, even for the empty fresh text, since the old texts
                    // are not empty. An empty text scores 0, which is below the limit, so no
                    // suggestion is expected for it.
                    const std::size_t total = f.source.size() + old.source.size();
                    const double score = 2.0 * static_cast<double>(plainCommonSubsequence(f.source, old.source)) /
                                         static_cast<double>(total);
                    // The strict comparison keeps the earlier entry when two scores are equal,
                    // which is the rule that the first of the closest texts wins. With >= the last
                    // one would win.
                    if (score >= kFuzzySimilarity && (!best || score > bestScore)) {
                        best = &old;
                        bestScore = score;
                    }
                }
                expected.push_back(best ? std::string(best->source) : "");
            }
            const TranslationCatalog merged = updateCatalog(fresh, existing);
            int compared = 0;
            for (std::size_t i = 0; i < fresh.entries.size(); ++i) {
                const std::string_view text = fresh.entries[i].source;
                // A fresh text that equals an old one is matched exactly and has no previous
                // source to compare, so its computed suggestion does not apply and is passed over.
                if (std::any_of(existing.entries.begin(), existing.entries.end(),
                                [&](const TranslationEntry& e) { return e.source == text; }))
                    continue;
                ++compared;
                // The same index can be used for both because an update keeps the fresh entries in
                // their order and puts obsolete ones after them.
                EXPECT_EQ(merged.entries[i].previousSource, expected[i]) << alphabet << " " << round << " " << i;
                EXPECT_EQ(merged.entries[i].fuzzy, !expected[i].empty());
            }
            // There are 41 fresh texts in each round. The lower bound keeps the test from passing
            // merely because nearly all of them were skipped as exact matches.
            EXPECT_GT(compared, 30);
        }
}

TEST(Translation, PoFilesCarryWhatTranslatorsNeedAndReadBack)
{
    Conversation c;
    example(c);
    TranslationCatalog catalog = extractTexts(c.tree, "talk.dlg");
    catalog.language = "pl";
    catalog.entries[0].translation = "Dobry wiecz\xC3\xB3r.\nBrama";
    catalog.entries[3].translation = "Czterdzie\xC5\x9B""ci.";
    catalog.entries[3].fuzzy = true;
    // This previous source has no relation to the old catalog of an update; it is set by hand so
    // that the file must show and return it.
    catalog.entries[3].previousSource = "Forty coins!";
    TranslationEntry gone;
    gone.source = "Old \\ text\twith a tab";
    gone.translation = "Stary";
    gone.obsolete = true;
    catalog.entries.push_back(gone);
    // The second argument chooses a template; false writes the translations, the language and the
    // obsolete entries as well.
    const std::string po = writePo(catalog, false, "talk.dlg");
    EXPECT_NE(po.find("\"Language: pl\\n\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"), std::string::npos);
    // A text with a line break starts with an empty string and then has one quoted string for each
    // line, the break staying at the end of its line. The greeting opens the conversation, so no
    // previous line is written for it.
    EXPECT_NE(po.find("#. Spoken by Entity\n#: talk.dlg:Dialog1 talk.dlg:Dialog5\n#, max-length:255\nmsgid \"\"\n"
                      "\"Good evening.\\n\"\n\"The gate closes at midnight.\"\nmsgstr \"\"\n\"Dobry wiecz\xC3\xB3r.\\n\"\n\"Brama\"\n"),
              std::string::npos)
        << po;
    // The speakers are joined with a semicolon, and the break inside the previous line is shown as
    // a blank, because a comment cannot run over the end of its line.
    EXPECT_NE(po.find("#. Spoken by Player; A choice\n#. Previous line: Good evening. The gate closes at midnight.\n"
                      "#: talk.dlg:Dialog2 talk.dlg:Dialog3\n#, max-length:255\nmsgid \"I need passage, \\\"now\\\".\"\n"),
              std::string::npos)
        << po;
    EXPECT_NE(po.find("#, fuzzy, max-length:255\n#| msgid \"Forty coins!\"\nmsgid \"Forty coins.\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("#~ msgid \"Old \\\\ text\\twith a tab\"\n#~ msgstr \"Stary\"\n"), std::string::npos) << po;

    // Text, translation, marks and previous source must come back in the same order; the entry
    // counts are asserted first because the loop uses one index for both lists.
    const TranslationCatalog back = readPo(po, "talk.po");
    EXPECT_EQ(back.language, "pl");
    ASSERT_EQ(back.entries.size(), catalog.entries.size());
    for (std::size_t i = 0; i < back.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].source, catalog.entries[i].source);
        EXPECT_EQ(back.entries[i].translation, catalog.entries[i].translation);
        EXPECT_EQ(back.entries[i].fuzzy, catalog.entries[i].fuzzy);
        EXPECT_EQ(back.entries[i].obsolete, catalog.entries[i].obsolete);
        EXPECT_EQ(back.entries[i].previousSource, catalog.entries[i].previousSource);
    }

    // A template: no translations, no language, its header fuzzy as gettext's templates are.
    const std::string pot = writePo(catalog, true, "talk.dlg");
    EXPECT_EQ(pot.find("Dobry"), std::string::npos);
    EXPECT_EQ(pot.find("#~"), std::string::npos);
    EXPECT_NE(pot.find("\"Language: \\n\""), std::string::npos);
}

TEST(Translation, EveryByteThatNeedsAnEscapeSurvivesAPoRoundTripWherever)
{
    // The writer and the reader look at eight bytes at a time; each byte that needs care must
    // be found at every place in and around such a word.
    TranslationCatalog catalog;
    catalog.language = "ru";
    eachSpecialPlaced({"\"", "\\", "\t", "\r", "\x01", "\x1F", "\x7F", "\n"},
                      [&](std::string text, const std::string&, std::size_t length, std::size_t) {
                          TranslationEntry e;
                          // The two-byte letter puts bytes above 0x7F close to the byte under
                          // test, and the length at the end makes texts of equal letters differ.
                          const std::string source = text + " \xD0\xB1" + std::to_string(length);  // texts differ
                          e.source = catalog.keep(source);
                          // The two-byte letter in front moves the byte under test two places on,
                          // so source and translation try it at different places within a word.
                          e.translation = catalog.keep("\xD0\x96" + source);
                          catalog.entries.push_back(e);
                      });
    // Eight specials with 210 places each make 1680 entries; a lower count would mean the helper
    // had skipped places.
    ASSERT_EQ(catalog.entries.size(), 8u * 210u);  // 1 + 2 + ... + 20 places for each
    const std::string po = writePo(catalog, false, "talk.dlg");
    const TranslationCatalog back = readPo(po, "talk.po");
    ASSERT_EQ(back.entries.size(), catalog.entries.size());
    for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].source, catalog.entries[i].source) << i;
        EXPECT_EQ(back.entries[i].translation, catalog.entries[i].translation) << i;
    }
    // Only the escapes gettext knows are written: no raw control byte stands in the file.
    for (const char c : po)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // 0x7F is a control byte too, but it lies above 0x20 and so passes the check in the loop.
    EXPECT_EQ(po.find('\x7F'), std::string::npos);
}

TEST(Translation, ThePoReaderTakesGettextsFormsAndNamesTheLineOfAMistake)
{
    // The bad escape stands on the eighth line of this text, counting the blank line after the
    // header, and the reader must name that line and not the one where the entry began. The octal
    // and hex escapes before it are accepted.
    const std::string po = "# translator's note\n"
                           "msgid \"\"\nmsgstr \"Language: ru\\nPlural-Forms: nplurals=3;\\n\"\n\n"
                           "#, c-format\nmsgctxt \"menu\"\nmsgid \"Oct\\101l \\x41\"\nmsgstr \"\\u\"\n";
    try {
        readPo(po, "x.po");
        FAIL() << "an unknown escape was read";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "x.po:8: unknown escape sequence \\u");
    }
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"msgid \"a\"\n", "x.po:1: msgid \"a\" has no msgstr"},
        {"msgid \"a\nmsgstr \"\"\n", "x.po:1: the string has no closing quote"},
        {"msgstr \"a\"\n", "x.po:1: msgstr without msgid"},
        {"msgid \"a\"\nmsgstr \"\"\nbogus\n", "x.po:3: unexpected line"},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-2\\n\"\n",
         "x.po:2: only UTF-8 files can be read (the header says text/plain; charset=ISO-8859-2)"},
    };
    // ADD_FAILURE lets the loop go on, so one text that is wrongly accepted does not hide the
    // results for the others.
    for (const auto& b : bad) {
        try {
            readPo(b.text, "x.po");
            ADD_FAILURE() << b.text;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), b.error);
        }
    }
    // The reader must skip the byte order mark, take the entry with the empty msgid as the header
    // and not as a text, and decode \101 and \x41, both the letter A. Of the plural forms only
    // msgstr[0] is kept as the translation.
    const TranslationCatalog ok = readPo("\xEF\xBB\xBFmsgid \"\"\nmsgstr \"Language: ru\\n\"\n\n# note\n#, c-format\n"
                                         "msgid \"Oct\\101l \\x41\"\nmsgid_plural \"s\"\nmsgstr[0] \"\xD0\xB0\"\nmsgstr[1] \"b\"\n",
                                         "x.po");
    EXPECT_EQ(ok.language, "ru");
    ASSERT_EQ(ok.entries.size(), 1u);
    EXPECT_EQ(ok.entries[0].source, "OctAl A");
    EXPECT_EQ(ok.entries[0].translation, "\xD0\xB0");
    EXPECT_EQ(ok.entries[0].comments, (std::vector<std::string>{"note"}));
    EXPECT_EQ(ok.entries[0].flags, (std::vector<std::string>{"c-format"}));

    // The length limit as a translator's tool may have left it.
    const struct {
        const char* flag;
        std::size_t limit;
    } limits[] = {{"max-length:80", 80}, {"max-length: 40", 40}, {"max-length:12x", 12}, {"max-length:", 0},
                  {"max-length:+7", 7}, {"max-length:99999999999999999999999", ULONG_MAX}};
    // The expected values are those of strtoul: leading blanks and a plus sign are accepted,
    // reading stops at the first other character, no digits give 0, and a number too large gives
    // ULONG_MAX.
    for (const auto& l : limits) {
        const TranslationCatalog one = readPo(std::string("#, fuzzy, ") + l.flag + " \nmsgid \"a\"\nmsgstr \"b\"\n", "x.po");
        ASSERT_EQ(one.entries.size(), 1u) << l.flag;
        EXPECT_EQ(one.entries[0].maxLength, l.limit) << l.flag;
        EXPECT_TRUE(one.entries[0].fuzzy) << l.flag;
        // The fuzzy mark and the length limit are moved into fields of their own, so neither may
        // remain among the free flags, where c-format would stay.
        EXPECT_TRUE(one.entries[0].flags.empty()) << l.flag;
    }
}

TEST(Translation, PoFilesPassMsgfmtCheck)
{
#ifdef _WIN32
    GTEST_SKIP() << "msgfmt is checked on Linux";
#else
    // A result other than zero means the tool cannot be run, and the test is then skipped, not
    // failed.
    if (std::system("msgfmt --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "msgfmt is not installed (package gettext)";
    Conversation c;
    example(c);
    // Holds in one text what the PO format or msgfmt treats in a special way: a tab, a lone
    // backslash, a percent sign, quotes and a break at the very end, which msgfmt wants at the end
    // of the translation too.
    c.spoken(true, "Tab\tand \\ backslash, 100% \"sure\"\\n");
    TranslationCatalog catalog = updateCatalog(extractTexts(c.tree, "talk.dlg"), [&] {
        TranslationCatalog old = extractTexts(c.tree, "talk.dlg");
        translateAll(old);
        old.language = "pl";
        // The old and the current text share 19 characters out of 24 and 22, so the likeness is 2
        // * 19 / 46, about 0.83. That is near enough for a suggestion, as the count below
        // confirms.
        old.entries[1].source = "I need passage, \"later\".";  // becomes fuzzy
        TranslationEntry gone;
        gone.source = "Gone.";
        gone.translation = "Nie ma.";
        old.entries.push_back(gone);
        return old;
    }());
    ASSERT_EQ(countEntries(catalog).fuzzy, 1);
    ASSERT_EQ(countEntries(catalog).obsolete, 1);
    scratch::ScratchFolder tmp;
    for (const char* name : {"talk.pot", "talk.pl.po"}) {
        const std::string path = tmp.file(name);
        writeTranslationFile(catalog, path, "talk.dlg");
        // The compiled catalog is thrown away; only the exit status and the messages matter. The
        // messages go to a file next to the input, so that a failure can show them.
        const std::string line = "msgfmt --check --check-accelerators -o /dev/null '" + path + "' 2>'" + path + ".err'";
        EXPECT_EQ(std::system(line.c_str()), 0) << name << ": " << scratch::readBytes(path + ".err");
        // A template's header holds gettext's placeholders, which msgfmt notes; a language's
        // file passes without a word.
        if (std::string(name) != "talk.pot") {
            EXPECT_EQ(scratch::readBytes(path + ".err"), "") << name;
        }
    }
#endif
}

TEST(Translation, CsvFieldsSurviveEveryByteThatEndsOrQuotesThemWherever)
{
    // The reader looks at eight bytes at a time; a comma, quote or line break must be found at
    // every place in and around such a word, in quoted and in plain fields.
    TranslationCatalog catalog;
    eachSpecialPlaced({",", "\"", "\n", "\r\n", "\xD0\xB1"},
                      [&](std::string text, const std::string& special, std::size_t length, std::size_t at) {
                          TranslationEntry e;
                          e.source = catalog.keep(text + std::to_string(length));
                          // Here the special stands at the very end of the field, after 1 to 20
                          // letters, right before the quote or comma that closes it, whereas in
                          // the source it may have letters after it.
                          e.translation = catalog.keep(std::string(at + 1, 'b') + special);
                          // This field holds nothing that needs quotes, so it also tries the end
                          // of a plain field at each length from 1 to 20.
                          e.context = catalog.keep(std::string(length, 'c'));
                          e.maxLength = length;
                          catalog.entries.push_back(e);
                      });
    ASSERT_EQ(catalog.entries.size(), 5u * 210u);
    const TranslationCatalog back = readTranslationCsv(writeTranslationCsv(catalog), "x.csv");
    ASSERT_EQ(back.entries.size(), catalog.entries.size());
    for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].source, catalog.entries[i].source) << i;
        EXPECT_EQ(back.entries[i].translation, catalog.entries[i].translation) << i;
        EXPECT_EQ(back.entries[i].context, catalog.entries[i].context) << i;
        EXPECT_EQ(back.entries[i].maxLength, catalog.entries[i].maxLength) << i;
    }
}

TEST(Translation, CsvHoldsCommasQuotesAndLineBreaks)
{
    TranslationCatalog catalog;
    // The cells try commas, doubled quotes, a break as LF and as CR LF, which must come back
    // unaltered, blanks at either end, which must not be trimmed, and an empty translation.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"One, two, three", "Jeden, dwa"},
        {"She said \"no\"", "Powiedzia\xC5\x82""a \"nie\""},
        {"First line\nsecond line", "Pierwsza\r\ndruga"},
        {" leading blank", "trailing blank "},
        {"plain", ""},
    };
    for (const auto& [source, translation] : cells) {
        TranslationEntry e;
        e.source = catalog.keep(source);
        e.translation = catalog.keep(translation);
        e.speakers = catalog.list({"Entity"});
        e.places = catalog.list({"talk.dlg:Dialog2", "talk.dlg:Dialog7"});
        e.context = "Before, \"this\"";
        catalog.entries.push_back(e);
    }
    catalog.entries[1].fuzzy = true;
    catalog.entries[4].obsolete = true;
    // This copy is added after the entry just marked obsolete, so the writer has to change the
    // order to put the obsolete one last. On reading back, "Last" is therefore at index 4 and
    // "plain" at index 5.
    catalog.entries.push_back(catalog.entries[0]);
    catalog.entries.back().source = "Last";
    const std::string csv = writeTranslationCsv(catalog);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "source,translation,kind,speaker,dialogs,context,max_length");
    // The dialogs column drops the file name from each place and parts the numbers with a blank.
    // The limit of 255 was not set above; it is what an entry starts with.
    EXPECT_NE(csv.find("\r\n\"One, two, three\",\"Jeden, dwa\",spoken,Entity,Dialog2 Dialog7,\"Before, \"\"this\"\"\",255\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\"She said \"\"no\"\"\""), std::string::npos);
    EXPECT_NE(csv.find(",fuzzy spoken,"), std::string::npos);
    // The obsolete entry comes last, after the live ones.
    EXPECT_EQ(csv.substr(csv.rfind("\r\n", csv.size() - 3) + 2), "plain,,obsolete,,,,\r\n");
    const TranslationCatalog back = readTranslationCsv(csv, "t.csv");
    ASSERT_EQ(back.entries.size(), 6u);
    EXPECT_EQ(back.entries[4].source, "Last");
    EXPECT_EQ(back.entries[5].source, "plain");
    EXPECT_TRUE(back.entries[5].obsolete);
    // Only the first four cells still have their own index; the fifth moved behind "Last" and was
    // checked above.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.entries[i].source, cells[i].first);
        EXPECT_EQ(back.entries[i].translation, cells[i].second);
        EXPECT_EQ(back.entries[i].context, "Before, \"this\"");
        EXPECT_EQ(back.entries[i].fuzzy, i == 1);
    }
    // A spreadsheet's own save: LF line ends, a byte order mark, the columns in another order.
    const TranslationCatalog sheet =
        readTranslationCsv("\xEF\xBB\xBFtranslation,Source\n\"a\nb\",x\nc,\"y,z\"\n", "t.csv");
    // The columns are found by name, without regard to capitals, and a quoted field may run over a
    // line end: "a, break, b" is one cell, so three lines after the heading make two entries.
    ASSERT_EQ(sheet.entries.size(), 2u);
    EXPECT_EQ(sheet.entries[0].source, "x");
    EXPECT_EQ(sheet.entries[0].translation, "a\nb");
    EXPECT_EQ(sheet.entries[1].source, "y,z");
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "t.csv: the file is empty; its first line names the columns"},
        {"text,translation\nx,y\n", "t.csv:1: the first line names no \"source\" column"},
        {"source\n\"open\n", "t.csv:2: a quoted field has no closing quote"},
        {"source\n\"a\"b\n", "t.csv:2: text after the closing quote of a field"},
    };
    for (const auto& b : bad) {
        try {
            readTranslationCsv(b.text, "t.csv");
            ADD_FAILURE() << b.text;
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), b.error);
        }
    }
}

TEST(CodePages, LanguagesChooseTheirWindowsCodePage)
{
    // The language comes in several spellings, with an underscore, a hyphen or an @ part. The last
    // can change the script: plain sr is Cyrillic and gets 1251, sr@latin gets 1250. An empty or
    // unknown language falls back to 1252.
    const std::pair<const char*, int> cases[] = {
        {"pl", 1250}, {"cs_CZ", 1250}, {"ru", 1251}, {"uk-UA", 1251}, {"sr", 1251}, {"sr@latin", 1250},
        {"el", 1253}, {"tr", 1254},    {"he", 1255}, {"ar", 1256},    {"lt", 1257}, {"vi", 1258},
        {"th", 874},  {"de", 1252},    {"pt_BR", 1252}, {"", 1252},   {"xx", 1252},
    };
    for (const auto& [language, page] : cases)
        EXPECT_EQ(codePageForLanguage(language), page) << language;
}

// Characters each page holds, and one it does not.
struct PageCase {
    // The texts are UTF-8. The missing one must be a single character, since the test expects
    // exactly one question mark for it and its bytes back as the character that cannot be stored.
    int page;
    const char* holds;
    const char* lacks;
};
const PageCase kPageCases[] = {
    {874, "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 \xE2\x82\xAC", "\xC3\xA9"},  // สวัสดี €
    {1250, "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84 \xC5\x91\xC5\xB1", "\xC3\xA8"},
    {1251, "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB5\xD1\x89\xD1\x91 \xD1\x97\xD1\x94 \xE2\x84\x96", "\xC3\xA9"},
    {1252, "Caf\xC3\xA9 \xC3\xA0 l'\xC5\x93uvre \xE2\x82\xAC", "\xC5\x82"},
    {1253, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xCE\x86", "\xD0\x96"},
    {1254, "\xC4\xB0stanbul \xC4\x9F\xC3\xBC\xC5\x9F\xC3\xB6\xC3\xA7\xC4\xB1", "\xC5\x82"},
    {1255, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x82\xAA", "\xC3\xA9"},
    {1256, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xC3\xA9", "\xD0\x96"},
    {1257, "\xC4\x85\xC4\x8D\xC4\x99\xC4\x97\xC4\xAF\xC5\xA1\xC5\xB3\xC5\xAB\xC5\xBE \xC4\x81\xC4\xBC", "\xC3\xB1"},
    {1258, "Vi\xE1\xBB\x87t" /* ệ is not precomposed in 1258 */, "\xD0\x96"},
};

TEST(CodePages, EachPageWritesAndReadsItsCharacters)
{
    for (const PageCase& c : kPageCases) {
        SCOPED_TRACE(c.page);
        // The sample for 1258 holds a letter that page has no single byte for, so a text of
        // letters it does hold stands in for it here; otherwise the round trip would end in a
        // question mark.
        const std::string holds = c.page == 1258 ? std::string("Vi\xC3\xAAt \xC4\x91\xC6\xA1n") : std::string(c.holds);
        const std::string bytes = utf8ToCodePage(holds, c.page);
        // A question mark replaces what a page lacks. None of the samples contains one, so its
        // absence shows that no character was lost.
        EXPECT_EQ(bytes.find('?'), std::string::npos);
        EXPECT_EQ(codePageToUtf8(bytes, c.page), holds);
        const StoredTextFit fine = storedTextFit(holds, 255, c.page);
        EXPECT_FALSE(fine.replaced);
        const StoredTextFit lacking = storedTextFit("a" + std::string(c.lacks), 255, c.page);
        EXPECT_TRUE(lacking.replaced);
        EXPECT_EQ(lacking.unstorable, c.lacks);
        // The replacement affects only the missing character; the letter before it is kept, and a
        // character of several UTF-8 bytes becomes a single question mark.
        EXPECT_EQ(utf8ToCodePage("a" + std::string(c.lacks), c.page), "a?");
    }
    EXPECT_FALSE(isKnownCodePage(1259));
    EXPECT_EQ(codePageName(1250), "Central European");
}

TEST(ByteScan, CountsAndRunsAgreeWithTheirPlainForms)
{
    // Lengths around the sixteen-byte step and around the 255 steps after which the count's
    // lanes are summed; texts made only, or mostly, of the byte counted, so that lanes fill up.
    std::srand(5);
    // A byte lane can count up to 255, one for each step of 16 bytes, so lanes are full after 255
    // * 16 = 4080 bytes. 4079, 4080 and 4081 stand around that limit, and 8161 is one byte past
    // the second one.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 4079u, 4080u, 4081u, 4096u, 8161u, 12000u}) {
        for (const bool mixed : {false, true}) {
            std::string text(length, '\n');
            // Without mixing, the text is line breaks alone and each lane counts at full rate.
            // With mixing, about one byte in eight becomes a random one, which may be a searched
            // byte or a line break again.
            for (char& c : text)
                if (mixed && std::rand() % 8 == 0)
                    c = static_cast<char>(std::rand() % 256);
            EXPECT_EQ(bytescan::countOf(text, '\n'), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')))
                << length;
            // The second start lies inside the text, so the scan also begins at places that are
            // not a multiple of the step.
            for (std::size_t from : {std::size_t(0), length / 3}) {
                const std::size_t plain = text.find_first_of(std::string(",\"\r", 3), from);
                // When none of the three bytes is found, the run ends at the text's length, where
                // find_first_of gives npos. The extra parentheses keep the macro from splitting
                // its arguments at the commas of the template list.
                EXPECT_EQ((bytescan::runWithout<',', '"', '\r'>(text, from)), plain == std::string::npos ? length : plain)
                    << length;
            }
        }
    }
}

TEST(CodePages, EveryTwoByteCharacterBecomesThePagesByteOrAQuestionMark)
{
    // A save looks two-byte characters up by their two bytes at once; each must come out as
    // the page's table says, between ASCII on both sides.
    for (int page : knownCodePages()) {
        SCOPED_TRACE(page);
        int held = 0;
        // These lead bytes cover U+0080 to U+07FF, all that UTF-8 writes in two bytes. 0xC0 and
        // 0xC1 are left out because they could only spell ASCII in an overlong way.
        for (unsigned lead = 0xC2; lead <= 0xDF; ++lead)
            for (unsigned follow = 0x80; follow <= 0xBF; ++follow) {
                // The lead byte gives five bits and the next one six: C5 82 is (5 << 6) | 2 =
                // 0x142, the letter ł.
                const char32_t cp = ((lead & 0x1F) << 6) | (follow & 0x3F);
                char expected = '?';
                // Going downwards lets a later match overwrite an earlier one, so the lowest byte
                // remains. If nothing matches, the question mark set before the loop stands.
                for (int b = 0xFF; b >= 0x80; --b)  // the lowest byte of a repeated character
                    if (codePageCharacter(page, static_cast<unsigned char>(b)) == cp)
                        expected = static_cast<char>(b);
                const std::string text = {'a', static_cast<char>(lead), static_cast<char>(follow), 'b'};
                ASSERT_EQ(utf8ToCodePage(text, page), std::string({'a', expected, 'b'})) << std::hex << cp;
                const StoredTextFit fit = storedTextFit(text, 255, page);
                // The length is counted in bytes of the page, not of UTF-8: four bytes in, three
                // out, whether the character was held or replaced.
                EXPECT_EQ(fit.length, 3u);
                EXPECT_EQ(fit.replaced, expected == '?') << std::hex << cp;
                held += expected != '?';
            }
        // Without a lower bound an empty table would pass, because the expected byte would then be
        // a question mark throughout.
        EXPECT_GT(held, page == 1252 ? 90 : 20);
    }
}

#ifdef KIT_TEST_ICONV
// The system's converter decodes every byte of every page as the kit's tables do, and encodes
// the table's characters to the same bytes.
std::string iconvConvert(const std::string& to, const std::string& from, const std::string& in, bool& ok)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // iconv_open reports an unknown converter with the value -1 cast to its handle type, not with
    // null. There is no handle to close in that case.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ok = false;
        return {};
    }
    // iconv takes a pointer to writable input and moves it forward, so it works on a copy of the
    // text.
    std::string input = in;
    // Four bytes for each input byte is the longest form of a UTF-8 character, so decoding a page
    // cannot run out of room; the eight more serve the empty text and the flush.
    std::string output(in.size() * 4 + 8, '\0');
    char* inPtr = input.data();
    std::size_t inLeft = input.size();
    char* outPtr = output.data();
    std::size_t outLeft = output.size();
    // Only -1 is an error; other results are counts and still mean success. The flush that follows
    // is called even after an error, as ok is tested last there, and both calls must succeed.
    ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    // A converter that composes characters holds the last one back until it is flushed.
    ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && ok;
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, so the difference is the number of bytes used and
    // the unused zero bytes are cut off.
    output.resize(output.size() - outLeft);
    return output;
}

TEST(CodePages, TheTablesAgreeWithIconv)
{
    for (int page : knownCodePages()) {
        SCOPED_TRACE(page);
        const std::string name = "CP" + std::to_string(page);
        int compared = 0;
        // Only the upper half is compared, since that is where the pages differ from one another.
        for (int b = 0x80; b <= 0xFF; ++b) {
            bool ok = false;
            const std::string utf8 = iconvConvert("UTF-8", name, std::string(1, static_cast<char>(b)), ok);
            const char32_t mine = codePageCharacter(page, static_cast<unsigned char>(b));
            if (!ok || utf8.empty()) {
                // Undefined in the system's table: the kit writes no character as this byte.
                EXPECT_TRUE(mine == 0 || (b < 0xA0 && mine == static_cast<char32_t>(b))) << std::hex << b;
                continue;
            }
            // The table gives a code point and iconv gives UTF-8, so the code point is encoded
            // before the two are compared.
            std::string expected;
            appendUtf8(expected, mine);
            EXPECT_EQ(utf8, expected) << std::hex << b;
            ++compared;
        }
        // If the system did not know the page's name, each byte would take the skipping path
        // above; this bound turns that into a failure.
        EXPECT_GT(compared, 90);  // Thai leaves a few bytes undefined
        for (const PageCase& c : kPageCases) {
            // The sample for 1258 contains a letter without a single byte in that page, so the two
            // converters need not agree on it.
            if (c.page != page || page == 1258)
                continue;
            bool ok = false;
            EXPECT_EQ(iconvConvert(name, "UTF-8", c.holds, ok), utf8ToCodePage(c.holds, page));
            EXPECT_TRUE(ok);
        }
    }
}
#endif

TEST(CodePages, TheDefaultBuildIsTodaysSaveByteForByte)
{
    Conversation c;
    example(c);
    // The last letter is missing from 1252, so the comparison also covers the replacement and not
    // only text that fits.
    c.spoken(true, "Caf\xC3\xA9 \xE2\x82\xAC and \xC5\x82 that 1252 lacks");
    const std::string today = serializeDialog(c.tree);
    // Naming the default page must give the same bytes as leaving it out, so callers that pass no
    // page are not affected by the choice of one.
    EXPECT_EQ(serializeDialog(c.tree, {}, kDefaultCodePage), today);
    TranslationCatalog none = extractTexts(c.tree, "talk.dlg");
    EXPECT_EQ(applyTranslation(c.tree, none).translatedTexts, 0);
    // Neither the catalog nor the name talk.csv tells a language, so the page must fall back to
    // the default and the bytes must stay as they were, also after a catalog without translations
    // was applied.
    EXPECT_EQ(serializeDialog(c.tree, {}, codePageForLanguage(languageOfTranslation(none, "talk.csv"))), today);

    // In 1251 the same tree's Cyrillic text is one byte a character.
    c.spoken(false, "\xD0\x94\xD0\xB0");  // Да
    const std::string cyrillic = serializeDialog(c.tree, {}, 1251);
    // The two letters take four bytes in UTF-8 and become C4 E0 in 1251. Finding them right after
    // the prefix shows that the page reached the text itself.
    EXPECT_NE(cyrillic.find("Text = \xC4\xE0"), std::string::npos);
    // No page is given to the parser, so only the number of nodes is compared and not the texts:
    // the file's structure must read the same whatever page its texts are in.
    const LoadedDialog back = parseDialog(cyrillic);
    EXPECT_EQ(back.tree.count(), c.tree.count());
}

} // namespace
