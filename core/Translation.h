// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a conversation as translators get them, and the way back: a catalog of the
// spoken and choice texts (the "Text = " nodes), identical texts sharing one entry, with the
// places, the speaker, the line before and the length limit each entry needs; merging a new
// catalog with a translated one; and building the conversation in another language.
// The catalog's files: core/TranslationFiles.h.
#pragma once
#include "core/DialogTree.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

// A catalog's texts are views of bytes the catalog itself keeps, packed one after another in
// large blocks: a catalog of a large conversation holds a hundred thousand texts, and a heap
// string for each cost more to make and to free than all the rest of an update.

// A text a catalog keeps: a view that only the catalog makes (TranslationCatalog::keep), or a
// string literal, so that no entry can view a string that goes away before its catalog.
class CatalogText : public std::string_view {
public:
    constexpr CatalogText() = default;
    template <std::size_t N>
    constexpr CatalogText(const char (&literal)[N]) : std::string_view(literal, N - 1) {}

private:
    friend class TextStore;
    constexpr explicit CatalogText(std::string_view kept) : std::string_view(kept) {}
};

// A list of a catalog's texts (places, speakers, comments, flags), its views side by side in
// the catalog's blocks. It grows only through its catalog (TranslationCatalog::add). A copy
// views the same items; the copy grows into fresh room, so neither sees what the other adds.
class TextList {
public:
    using value_type = std::string_view;
    using const_iterator = const std::string_view*;
    using iterator = const_iterator;

    TextList() = default;
    TextList(const TextList& other) : items_(other.items_), size_(other.size_), capacity_(other.size_) {}
    TextList& operator=(const TextList& other)
    {
        items_ = other.items_;
        size_ = capacity_ = other.size_;
        return *this;
    }

    const_iterator begin() const { return items_; }
    const_iterator end() const { return items_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::string_view& operator[](std::size_t i) const { return items_[i]; }
    void clear() { size_ = 0; }
    bool contains(std::string_view item) const;

private:
    friend class TextStore;
    std::string_view* items_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};
bool operator==(const TextList& list, const std::vector<std::string>& strings);
inline bool operator==(const std::vector<std::string>& strings, const TextList& list) { return list == strings; }

// The blocks a catalog keeps its texts and lists in.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    CatalogText keep(std::string_view text);
    // size bytes to fill; they stay where they are.
    char* room(std::size_t size) { return static_cast<char*>(take(size, 1)); }
    // Adds item (kept already) to the end of list.
    void add(TextList& list, std::string_view item);

private:
    // size bytes at the given alignment (a power of two): most often where the last ended.
    void* take(std::size_t size, std::size_t alignment)
    {
        const std::size_t pad = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(next_)) & (alignment - 1);
        if (size + pad > left_)
            return takeNewBlock(size);
        char* at = next_ + pad;
        next_ = at + size;
        left_ -= size + pad;
        return at;
    }
    void* takeNewBlock(std::size_t size);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

struct TranslationEntry {
    // The text as the translator sees it: the conversation's "\n" as a real line break.
    CatalogText source;
    CatalogText translation;  // empty: not translated
    bool fuzzy = false;       // a suggestion that needs the translator's look
    bool obsolete = false;    // no longer in the conversation, kept for its translation
    CatalogText previousSource;  // fuzzy: the text the translation was made for
    TextList places;          // "example.dlg:Dialog3", in reading order
    TextList speakers;        // "Player", "Entity" or "choice", each once
    CatalogText context;      // the line before its first place (empty for the first line)
    std::size_t maxLength = 255;
    TextList comments;        // the translator's own comments, kept through updates
    TextList flags;           // further flags of a file ("no-wrap", ...), kept

    bool translated() const { return !translation.empty() && !fuzzy && !obsolete; }
    // "spoken", "choice", or "spoken, choice" for a text used both ways.
    std::string kind() const;
};

struct TranslationCatalog {
    std::string language;  // the language's code ("pl", "pt_BR"); empty for a template
    // Header fields beyond those the kit writes itself, in their order (kept through updates).
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<TranslationEntry> entries;  // reading order, obsolete entries last

    TranslationCatalog() = default;
    // A copy views the same texts (they never change) and keeps what it adds apart.
    TranslationCatalog(const TranslationCatalog& other);
    TranslationCatalog& operator=(const TranslationCatalog& other);
    TranslationCatalog(TranslationCatalog&&) noexcept = default;
    TranslationCatalog& operator=(TranslationCatalog&&) noexcept = default;

    // A copy of text that lives as long as the catalog and its copies.
    CatalogText keep(std::string_view text) { return own().keep(text); }
    // Adds a copy of item to list, a list of one of this catalog's entries.
    void add(TextList& list, std::string_view item) { own().add(list, own().keep(item)); }
    // A list of copies of items.
    template <typename Strings>
    TextList list(const Strings& items)
    {
        TextList made;
        for (const auto& item : items)
            add(made, item);
        return made;
    }
    TextList list(std::initializer_list<std::string_view> items) { return list<decltype(items)>(items); }
    // Entries of other are to be moved into this catalog: their texts are kept here as well.
    void keepTextsOf(const TranslationCatalog& other);

private:
    TextStore& own();  // made when the catalog first keeps a text
    std::shared_ptr<TextStore> own_;
    std::vector<std::shared_ptr<const TextStore>> others_;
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
