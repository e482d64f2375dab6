// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Translation.h"

#include "core/ByteScan.h"
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/References.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

namespace core {
namespace {

constexpr std::string_view kTextPrefix = "Text = ";

std::string_view speakerOf(const DialogNode* textNode)
{
    const DialogNode* parent = textNode->parent();
    if (grammar::isChoice(parent->text()))
        return "choice";
    for (const DialogNode* c = parent->firstChild(); c; c = c->nextSibling())
        if (grammar::startsWith(c->text(), "Speaker = "))
            return c->text().substr(10);
    return {};
}

// Texts to the number of their entry, in one flat table (open addressing, linear probing):
// a catalog holds tens of thousands of texts, and a map with a node per text spends more on
// allocating and freeing its nodes than on finding them. A slot holds only a part of the hash
// and the place of its text, eight bytes, so that the table stays small enough for the cache;
// the texts themselves are looked at only when the hashes agree. The texts are views; they
// must outlive the index.
class TextIndex {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    explicit TextIndex(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        slots_.assign(size, Slot{});
        keys_.reserve(expected);
    }

    // The number stored for text, or kNone.
    std::uint32_t find(std::string_view text) const
    {
        const std::size_t hash = bytescan::textHash(text);
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.key == kNone)
                return kNone;
            if (slot.check == check && keys_[slot.key].text == text)
                return keys_[slot.key].value;
        }
    }
    // Stores value for text unless the text is there already (the first value stays).
    // Whether it was stored (false: the text was there already).
    bool insert(std::string_view text, std::uint32_t value)
    {
        if (2 * (keys_.size() + 1) > slots_.size())
            grow();
        const std::size_t hash = bytescan::textHash(text);
        if (!place(hash, text, static_cast<std::uint32_t>(keys_.size())))
            return false;
        keys_.push_back({text, value, hash});
        return true;
    }

private:
    struct Slot {
        std::uint32_t key = kNone;  // the place in keys_
        std::uint32_t check = 0;    // the hash's upper half
    };
    struct Key {
        std::string_view text;
        std::uint32_t value;
        std::size_t hash;
    };

    // Puts key into its slot unless its text is there already.
    bool place(std::size_t hash, std::string_view text, std::uint32_t key)
    {
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.key == kNone) {
                slot = Slot{key, check};
                return true;
            }
            if (slot.check == check && keys_[slot.key].text == text)
                return false;
        }
    }

    void grow()
    {
        slots_.assign(slots_.size() * 2, Slot{});
        for (std::size_t k = 0; k < keys_.size(); ++k)
            place(keys_[k].hash, keys_[k].text, static_cast<std::uint32_t>(k));
    }

    std::vector<Slot> slots_;
    std::vector<Key> keys_;
};

} // namespace

bool TextList::contains(std::string_view item) const
{
    return std::find(begin(), end(), item) != end();
}

bool operator==(const TextList& list, const std::vector<std::string>& strings)
{
    return std::equal(list.begin(), list.end(), strings.begin(), strings.end());
}

namespace {

// Blocks of this size hold many texts each; a larger text gets a block of its own.
constexpr std::size_t kStoreBlock = std::size_t(64) << 10;

} // namespace

void* TextStore::takeNewBlock(std::size_t size)
{
    if (size > kStoreBlock / 4) {
        // Its own block, so that the room left in the current one is not lost.
        blocks_.emplace_back(new char[size]);
        return blocks_.back().get();
    }
    blocks_.emplace_back(new char[kStoreBlock]);
    next_ = blocks_.back().get() + size;  // new[] returns memory aligned for any type
    left_ = kStoreBlock - size;
    return blocks_.back().get();
}

CatalogText TextStore::keep(std::string_view text)
{
    if (text.empty())
        return {};
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    return CatalogText(std::string_view(at, text.size()));
}

void TextStore::add(TextList& list, std::string_view item)
{
    if (list.size_ == list.capacity_) {
        const std::uint32_t capacity = list.capacity_ == 0 ? 1 : 2 * list.capacity_;
        auto* items = static_cast<std::string_view*>(take(capacity * sizeof(std::string_view), alignof(std::string_view)));
        std::uninitialized_copy(list.begin(), list.end(), items);
        list.items_ = items;
        list.capacity_ = capacity;
    }
    new (list.items_ + list.size_) std::string_view(item);
    ++list.size_;
}

TranslationCatalog::TranslationCatalog(const TranslationCatalog& other)
    : language(other.language), header(other.header), entries(other.entries)
{
    keepTextsOf(other);
}

TranslationCatalog& TranslationCatalog::operator=(const TranslationCatalog& other)
{
    if (this != &other) {
        language = other.language;
        header = other.header;
        entries = other.entries;
        keepTextsOf(other);
    }
    return *this;
}

void TranslationCatalog::keepTextsOf(const TranslationCatalog& other)
{
    const auto share = [this](const std::shared_ptr<const TextStore>& store) {
        if (store && std::find(others_.begin(), others_.end(), store) == others_.end()
            && store.get() != own_.get())
            others_.push_back(store);
    };
    for (const auto& store : other.others_)
        share(store);
    share(other.own_);
}

TextStore& TranslationCatalog::own()
{
    if (!own_)
        own_ = std::make_shared<TextStore>();
    return *own_;
}

std::string TranslationEntry::kind() const
{
    bool spoken = false;
    bool choice = false;
    for (const std::string_view s : speakers)
        (s == "choice" ? choice : spoken) = true;
    if (spoken && choice)
        return "spoken, choice";
    return choice ? "choice" : "spoken";
}

std::string textForTranslator(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && stored[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

namespace {

bool holdsLineBreak(std::string_view text)
{
    return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

void appendStoredText(std::string& out, std::string_view translated)
{
    if (!holdsLineBreak(translated)) {
        out += translated;
        return;
    }
    for (std::size_t i = 0; i < translated.size(); ++i) {
        if (translated[i] == '\r' && i + 1 < translated.size() && translated[i + 1] == '\n')
            continue;  // CR LF is one line break
        if (translated[i] == '\n')
            out += "\\n";
        else
            out += translated[i];
    }
}

} // namespace

std::string storedText(std::string_view translated)
{
    std::string out;
    out.reserve(translated.size() + 8);
    appendStoredText(out, translated);
    return out;
}

bool isTranslatableText(const DialogNode* node)
{
    if (!grammar::startsWith(node->text(), kTextPrefix) || !node->parent())
        return false;
    const std::string_view parent = node->parent()->text();
    return grammar::isDialog(parent) || grammar::isChoice(parent);
}

TranslationCatalog extractTexts(const DialogTree& tree, std::string_view fileName)
{
    TranslationCatalog catalog;
    std::size_t texts = 0;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder())
        texts += isTranslatableText(n) ? 1 : 0;
    catalog.entries.reserve(texts);
    TextIndex bySource(texts);
    CatalogText previous;
    std::string withBreaks;
    std::string place;
    // The choices of a decision are shown together, after the line before the decision.
    std::unordered_map<const DialogNode*, CatalogText> beforeDecision;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder()) {
        if (grammar::isDialog(n->text()) && grammar::isDecisionDialog(n))
            beforeDecision[n] = previous;
        if (!isTranslatableText(n))
            continue;
        // Most texts hold no line break and read the same for the translator: no copy then.
        const std::string_view stored = n->text().substr(kTextPrefix.size());
        const bool breaks = stored.find("\\n") != std::string_view::npos;
        if (breaks)
            withBreaks = textForTranslator(stored);
        const std::string_view source = breaks ? std::string_view(withBreaks) : stored;
        if (source.empty())
            continue;  // the empty text is the PO header's; nothing to translate
        char number[24];
        const char* numberEnd = std::to_chars(number, number + sizeof number, owningDialogNumber(n)).ptr;
        place.assign(fileName);
        place += ":Dialog";
        place.append(number, static_cast<std::size_t>(numberEnd - number));
        std::uint32_t at = bySource.find(source);
        const bool added = at == TextIndex::kNone;
        if (added) {
            TranslationEntry entry;
            entry.source = catalog.keep(source);
            const DialogNode* choice = n->parent();
            const auto decision = grammar::isChoice(choice->text()) && choice->parent()
                                      ? beforeDecision.find(choice->parent()) : beforeDecision.end();
            entry.context = decision != beforeDecision.end() ? decision->second : previous;
            entry.maxLength = kMaxStoredText;
            catalog.entries.push_back(entry);
            at = static_cast<std::uint32_t>(catalog.entries.size() - 1);
            bySource.insert(catalog.entries.back().source, at);
        }
        TranslationEntry& entry = catalog.entries[at];
        if (added || !entry.places.contains(place))
            catalog.add(entry.places, place);
        const std::string_view speaker = speakerOf(n);
        if (!speaker.empty() && !entry.speakers.contains(speaker))
            catalog.add(entry.speakers, speaker);
        previous = entry.source;
    }
    return catalog;
}

SimilarText::SimilarText(std::string_view text)
    : size_(text.size()), words_((text.size() + 63) / 64), masks_(256 * words_, 0)
{
    for (std::size_t j = 0; j < text.size(); ++j)
        masks_[static_cast<unsigned char>(text[j]) * words_ + j / 64] |= std::uint64_t(1) << (j % 64);
}

namespace {

// One byte of the other text, over the given words of V: V becomes (V + (V & M)) | (V & ~M),
// the carries running from word to word. The zeros of V within the text's size are then the
// longest common subsequence.
inline void advance(std::uint64_t* v, const std::uint64_t* m, std::size_t words)
{
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t u = v[w] & m[w];
        const std::uint64_t withCarry = v[w] + carry;
        std::uint64_t nextCarry = withCarry < carry ? 1 : 0;
        const std::uint64_t sum = withCarry + u;
        nextCarry |= sum < u ? 1 : 0;
        v[w] = sum | (v[w] & ~m[w]);
        carry = nextCarry;
    }
}

// Zeros of the first size bits of V: the bytes of the text that were matched.
std::size_t matched(const std::uint64_t* v, std::size_t words, std::size_t size)
{
    std::size_t zeros = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = v[w];
        if (w + 1 == words && size % 64 != 0)
            word |= ~std::uint64_t(0) << (size % 64);  // bits beyond the text
        zeros += 64 - std::bitset<64>(word).count();
    }
    return zeros;
}

// The count for a text of W words, with V in a local array the compiler keeps in registers
// (through a pointer it could alias the masks) and no allocation.
template <std::size_t W>
std::size_t countFixed(const std::uint64_t* masks, std::size_t size, std::string_view other)
{
    std::uint64_t v[W];
    std::fill(v, v + W, ~std::uint64_t(0));
    for (unsigned char c : other)
        advance(v, masks + c * W, W);
    return matched(v, W, size);
}

} // namespace

std::size_t SimilarText::commonSubsequence(std::string_view other) const
{
    if (size_ == 0 || other.empty())
        return 0;
    switch (words_) {  // texts of up to 256 bytes: every text a conversation stores
    case 1: return countFixed<1>(masks_.data(), size_, other);
    case 2: return countFixed<2>(masks_.data(), size_, other);
    case 3: return countFixed<3>(masks_.data(), size_, other);
    case 4: return countFixed<4>(masks_.data(), size_, other);
    default: break;
    }
    std::vector<std::uint64_t> v(words_, ~std::uint64_t(0));
    for (unsigned char c : other)
        advance(v.data(), &masks_[c * words_], words_);
    return matched(v.data(), words_, size_);
}

double SimilarText::similarity(std::string_view other) const
{
    if (size_ == 0 && other.empty())
        return 1.0;
    return 2.0 * static_cast<double>(commonSubsequence(other)) / static_cast<double>(size_ + other.size());
}

double textSimilarity(std::string_view a, std::string_view b)
{
    return SimilarText(a).similarity(b);
}

namespace {

// The bytes of each of many texts with how often each occurs, in one flat list: a text of a
// conversation holds a few dozen different bytes, so walking them is far cheaper than counting
// a common subsequence.
class ByteCounts {
public:
    explicit ByteCounts(const std::vector<const TranslationEntry*>& texts)
    {
        std::array<std::uint32_t, 256> counts{};
        start_.reserve(texts.size() + 1);
        for (const TranslationEntry* t : texts) {
            start_.push_back(static_cast<std::uint32_t>(bytes_.size()));
            for (const char c : t->source)
                if (counts[static_cast<unsigned char>(c)]++ == 0)
                    bytes_.push_back({static_cast<unsigned char>(c), 0});
            for (std::size_t k = start_.back(); k < bytes_.size(); ++k) {
                bytes_[k].count = counts[bytes_[k].byte];
                counts[bytes_[k].byte] = 0;
            }
        }
        start_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }

    // How many bytes text i and the text counted in other can have in common at most.
    std::size_t common(std::uint32_t i, const std::array<std::uint32_t, 256>& other) const
    {
        std::size_t sum = 0;
        for (std::uint32_t k = start_[i]; k < start_[i + 1]; ++k)
            sum += std::min(bytes_[k].count, other[bytes_[k].byte]);
        return sum;
    }

private:
    struct Count {
        unsigned char byte;
        std::uint32_t count;
    };
    std::vector<Count> bytes_;
    std::vector<std::uint32_t> start_;
};

// The closest of many old texts to each changed text. The common subsequence holds each byte
// at most as often as the rarer side holds it; that bound is cheap, so candidates are compared
// best bound first, and once a close text is found, those whose bound cannot reach it are not
// compared at all.
class ClosestText {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    explicit ClosestText(const std::vector<const TranslationEntry*>& candidates)
        : candidates_(candidates), bytes_(candidates) {}

    // The candidate of the highest likeness to text, at least kFuzzySimilarity; of several
    // alike, the first in the candidates' order. kNone when none is that close.
    std::uint32_t find(std::string_view text)
    {
        for (const char c : text)
            ++textBytes_[static_cast<unsigned char>(c)];
        order_.clear();
        for (std::uint32_t i = 0; i < candidates_.size(); ++i) {
            const std::size_t total = text.size() + candidates_[i]->source.size();
            if (total == 0) {
                order_.emplace_back(1.0, i);
                continue;
            }
            if (2.0 * static_cast<double>(std::min(text.size(), candidates_[i]->source.size())) /
                    static_cast<double>(total) < kFuzzySimilarity)
                continue;  // the lengths alone rule it out, without the walk
            const double bound = 2.0 * static_cast<double>(bytes_.common(i, textBytes_)) / static_cast<double>(total);
            if (bound >= kFuzzySimilarity)
                order_.emplace_back(bound, i);
        }
        for (const char c : text)
            textBytes_[static_cast<unsigned char>(c)] = 0;
        if (order_.empty())
            return kNone;
        // A heap, best bound on top: usually only a few come off before the bound falls below
        // the best likeness found.
        const auto later = [](const std::pair<double, std::uint32_t>& a, const std::pair<double, std::uint32_t>& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        };
        std::make_heap(order_.begin(), order_.end(), later);
        std::uint32_t best = kNone;
        double bestScore = kFuzzySimilarity;
        const SimilarText similar(text);
        for (auto end = order_.end(); end != order_.begin(); --end) {
            std::pop_heap(order_.begin(), end, later);
            const auto [bound, i] = *(end - 1);
            if (bound < bestScore)
                break;
            const double score = similar.similarity(candidates_[i]->source);
            if (best == kNone ? score >= bestScore : score > bestScore || (score == bestScore && i < best)) {
                best = i;
                bestScore = score;
            }
        }
        return best;
    }

private:
    const std::vector<const TranslationEntry*>& candidates_;
    const ByteCounts bytes_;
    std::array<std::uint32_t, 256> textBytes_{};  // the counts of the text being looked up
    std::vector<std::pair<double, std::uint32_t>> order_;  // (bound, candidate)
};

} // namespace

TranslationCatalog updateCatalog(TranslationCatalog fresh, TranslationCatalog existing)
{
    // existing is this function's own: what passes over to the result is moved, not copied.
    fresh.keepTextsOf(existing);
    fresh.language = existing.language;
    fresh.header = existing.header;
    // Live entries first: of two entries with the same text, a live one wins over an obsolete
    // one, else the first.
    TextIndex old(existing.entries.size());
    std::vector<char> found(existing.entries.size(), 0);  // the entry the index finds for its text
    for (const bool obsolete : {false, true})
        for (std::size_t i = 0; i < existing.entries.size(); ++i) {
            const TranslationEntry& e = existing.entries[i];
            if (!e.translation.empty() && e.obsolete == obsolete)
                found[i] = old.insert(e.source, static_cast<std::uint32_t>(i)) ? 1 : 0;
        }
    std::vector<char> used(existing.entries.size(), 0);
    std::vector<std::uint32_t> takenBy(existing.entries.size(), TextIndex::kNone);
    auto indexOf = [&](const TranslationEntry* e) { return static_cast<std::size_t>(e - existing.entries.data()); };
    std::vector<TranslationEntry*> unmatched;
    // Both catalogs are in reading order, so the entry after the last one matched is most often
    // the next match: looked at first, it spares the index its look-ups in memory far apart.
    std::size_t next = 0;
    for (TranslationEntry& e : fresh.entries) {
        const std::uint32_t at = next < existing.entries.size() && found[next] && existing.entries[next].source == e.source
                                     ? static_cast<std::uint32_t>(next)
                                     : old.find(e.source);
        if (at != TextIndex::kNone)
            next = at + std::size_t(1);
        if (at == TextIndex::kNone) {
            unmatched.push_back(&e);
            continue;
        }
        if (used[at]) {  // fresh holds the text twice: the second gets what the first got
            const TranslationEntry& first = fresh.entries[takenBy[at]];
            e.translation = first.translation;
            e.fuzzy = first.fuzzy;
            e.previousSource = first.previousSource;
            e.comments = first.comments;
            e.flags = first.flags;
            continue;
        }
        TranslationEntry& before = existing.entries[at];
        used[at] = 1;
        takenBy[at] = static_cast<std::uint32_t>(&e - fresh.entries.data());
        e.translation = std::move(before.translation);
        e.fuzzy = before.fuzzy;
        if (before.fuzzy)
            e.previousSource = std::move(before.previousSource);
        e.comments = std::move(before.comments);
        e.flags = std::move(before.flags);
    }
    // The texts that changed: the closest translated text that lost its place, as msgmerge does.
    std::vector<const TranslationEntry*> candidates;
    for (const TranslationEntry& e : existing.entries)
        if (!e.translation.empty() && !used[indexOf(&e)])
            candidates.push_back(&e);
    ClosestText closest(candidates);
    for (TranslationEntry* e : unmatched) {
        const std::uint32_t best = closest.find(e->source);
        if (best == ClosestText::kNone)
            continue;
        const TranslationEntry* chosen = candidates[best];
        used[indexOf(chosen)] = 1;
        e->translation = chosen->translation;
        e->fuzzy = true;
        e->previousSource = chosen->source;
        e->comments = chosen->comments;
    }
    // Room for the obsolete entries at once: growing would move every entry.
    std::size_t obsolete = 0;
    for (const TranslationEntry& e : existing.entries)
        obsolete += !e.translation.empty() && !used[indexOf(&e)] ? 1 : 0;
    fresh.entries.reserve(fresh.entries.size() + obsolete);
    for (TranslationEntry& e : existing.entries) {
        if (e.translation.empty() || used[indexOf(&e)])
            continue;
        TranslationEntry& kept = fresh.entries.emplace_back(std::move(e));
        kept.obsolete = true;
        kept.places.clear();
    }
    return fresh;
}

TranslationCounts countEntries(const TranslationCatalog& catalog)
{
    TranslationCounts counts;
    for (const TranslationEntry& e : catalog.entries) {
        if (e.obsolete)
            ++counts.obsolete;
        else if (e.translation.empty())
            ++counts.untranslated;
        else if (e.fuzzy)
            ++counts.fuzzy;
        else
            ++counts.translated;
    }
    return counts;
}

TranslationLookup::TranslationLookup(const TranslationCatalog& catalog)
{
    for (const TranslationEntry& e : catalog.entries)
        if (e.translated())
            stored_.emplace(storedText(e.source), storedText(e.translation));
}

std::string TranslationLookup::translate(std::string_view stored) const
{
    const auto it = stored_.find(std::string(stored));
    return it == stored_.end() ? std::string(stored) : it->second;
}

void copyTree(const DialogTree& from, DialogTree& to)
{
    to.clear();
    std::unordered_map<const DialogNode*, DialogNode*> copies;
    copies.reserve(static_cast<std::size_t>(from.count()));
    for (const DialogNode* n = from.firstTopLevel(); n; n = n->nextInTreeOrder()) {
        DialogNode* copy = n->parent() ? to.addChild(copies.at(n->parent()), n->text()) : to.addTopLevel(n->text());
        to.setAttributes(copy, n->imageIndex(), n->selectedIndex(), n->stateIndex(), n->overlayIndex(), n->data());
        if (n->bold())
            to.SetNodeBoldState(copy, true);
        if (n->hasChildren())
            copies.emplace(n, copy);
    }
    to.setDialogCounter(from.dialogCounter());
}

AppliedTranslation applyTranslation(DialogTree& tree, const TranslationCatalog& catalog)
{
    // Looked up by the text as the tree stores it, so that no text is converted on the way.
    // Only texts with line breaks differ from their stored form; the others are viewed as they
    // are. storedSources is never grown past its reservation, so its texts do not move.
    std::vector<std::string> storedSources;
    storedSources.reserve(catalog.entries.size());
    TextIndex bySource(catalog.entries.size());
    for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
        const TranslationEntry& e = catalog.entries[i];
        if (e.obsolete)
            continue;
        std::string_view stored = e.source;
        if (holdsLineBreak(e.source)) {
            storedSources.push_back(storedText(e.source));
            stored = storedSources.back();
        }
        bySource.insert(stored, static_cast<std::uint32_t>(i));
    }
    AppliedTranslation result;
    std::string text;
    int index = 0;
    for (DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++index) {
        if (!isTranslatableText(n))
            continue;
        const std::string_view source = n->text().substr(kTextPrefix.size());
        if (source.empty())
            continue;
        const std::uint32_t at = bySource.find(source);
        const TranslationEntry* entry = at == TextIndex::kNone ? nullptr : &catalog.entries[at];
        if (!entry || !entry->translated()) {
            result.kept.push_back({index, owningDialogNumber(n), textForTranslator(source), entry && entry->fuzzy});
            continue;
        }
        text.assign(kTextPrefix);
        appendStoredText(text, entry->translation);
        tree.setText(n, text);
        ++result.translatedTexts;
    }
    return result;
}

} // namespace core
