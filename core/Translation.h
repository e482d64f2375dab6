// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a conversation as translators get them, and the way back: a catalog of the
// spoken and choice texts (the "Text = " nodes), identical texts sharing one entry, with the
// places, the speaker, the line before and the length limit each entry needs; merging a new
// catalog with a translated one; and building the conversation in another language.
// The catalog's files: core/TranslationFiles.h.
#pragma once
#include "core/DialogTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

struct TranslationEntry {
    // The text as the translator sees it: the conversation's "\n" as a real line break.
    std::string source;
    std::string translation;  // empty: not translated
    bool fuzzy = false;       // a suggestion that needs the translator's look
    bool obsolete = false;    // no longer in the conversation, kept for its translation
    std::string previousSource;  // fuzzy: the text the translation was made for
    std::vector<std::string> places;  // "example.dlg:Dialog3", in reading order
    std::vector<std::string> speakers;  // "Player", "Entity" or "choice", each once
    std::string context;      // the line before its first place (empty for the first line)
    std::size_t maxLength = 255;
    std::vector<std::string> comments;  // the translator's own comments, kept through updates
    std::vector<std::string> flags;     // further flags of a file ("no-wrap", ...), kept

    bool translated() const { return !translation.empty() && !fuzzy && !obsolete; }
    // "spoken", "choice", or "spoken, choice" for a text used both ways.
    std::string kind() const;
};

struct TranslationCatalog {
    std::string language;  // the language's code ("pl", "pt_BR"); empty for a template
    // Header fields beyond those the kit writes itself, in their order (kept through updates).
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<TranslationEntry> entries;  // reading order, obsolete entries last
};

// The conversation's line form and the translator's: "\n" (backslash, n) breaks a line.
std::string textForTranslator(std::string_view stored);
std::string storedText(std::string_view translated);

// Every spoken and choice text of the tree, in reading order (tree order); fileName names
// the places ("example.dlg:Dialog3").
TranslationCatalog extractTexts(const DialogTree& tree, std::string_view fileName);

// fresh (extractTexts) with the translations of existing: texts in both keep their
// translation; new texts come untranslated; a text close to one that lost its place gets that
// translation as fuzzy; translated texts no longer in the conversation stay as obsolete
// entries at the end. The language and header come from existing.
TranslationCatalog updateCatalog(TranslationCatalog fresh, TranslationCatalog existing);

// How alike two texts are, from 0 to 1: twice the longest common subsequence of their bytes
// over their total length (1: equal). A fuzzy suggestion needs at least kFuzzySimilarity.
double textSimilarity(std::string_view a, std::string_view b);
constexpr double kFuzzySimilarity = 0.6;

// One text made ready to be compared with many others, as an update compares each changed text
// with every text that lost its place. The longest common subsequence is counted 64 bytes
// at a time (the bit-parallel method of Allison and Dix, in Hyyro's form), so a comparison
// costs the other text's length times this text's length over 64.
class SimilarText {
public:
    explicit SimilarText(std::string_view text);
    // textSimilarity(text, other).
    double similarity(std::string_view other) const;
    std::size_t commonSubsequence(std::string_view other) const;

private:
    std::size_t size_ = 0;
    std::size_t words_ = 0;
    std::vector<std::uint64_t> masks_;  // per byte value, the positions holding it
};

struct TranslationCounts {
    int translated = 0;
    int untranslated = 0;
    int fuzzy = 0;
    int obsolete = 0;
};
TranslationCounts countEntries(const TranslationCatalog& catalog);

// A text that a build leaves in the source language.
struct KeptText {
    int index = 0;             // tree index of its "Text = " node
    std::int64_t dialog = 0;   // the dialog that holds it
    std::string source;        // as the translator sees it
    bool fuzzy = false;        // its entry is fuzzy (else untranslated or missing)
};
struct AppliedTranslation {
    int translatedTexts = 0;      // text nodes replaced
    std::vector<KeptText> kept;   // text nodes left as they were, in tree order
};
// Replaces every text node of the tree that has a translated entry with its translation.
AppliedTranslation applyTranslation(DialogTree& tree, const TranslationCatalog& catalog);

// The translated form of stored texts, for showing a conversation in a language without
// building it: source text (as stored) -> translation (as stored) of every translated entry.
class TranslationLookup {
public:
    TranslationLookup() = default;
    explicit TranslationLookup(const TranslationCatalog& catalog);
    bool empty() const { return stored_.empty(); }
    // The stored text in the language; the text itself when it has no translation.
    std::string translate(std::string_view stored) const;

private:
    std::unordered_map<std::string, std::string> stored_;
};

// A copy of the whole tree (texts, attributes, bold states and the dialog counter), to build or
// play a language without touching the original.
void copyTree(const DialogTree& from, DialogTree& to);

// Whether a node is a spoken or choice text the catalog holds (a "Text = " node in a dialog
// or a choice).
bool isTranslatableText(const DialogNode* node);

} // namespace core
