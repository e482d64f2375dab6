// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Translation.h"

#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/References.h"

#include <algorithm>
#include <array>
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

template <typename T, typename V>
void addOnce(std::vector<T>& list, const V& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.emplace_back(value);
}

// Twice the longest common subsequence cannot exceed twice the characters the texts share.
std::size_t sharedBytes(std::string_view a, std::string_view b)
{
    std::array<int, 256> counts{};
    for (unsigned char c : a)
        ++counts[c];
    std::size_t shared = 0;
    for (unsigned char c : b)
        if (counts[c]-- > 0)
            ++shared;
    return shared;
}

} // namespace

std::string TranslationEntry::kind() const
{
    bool spoken = false;
    bool choice = false;
    for (const std::string& s : speakers)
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

std::string storedText(std::string_view translated)
{
    std::string out;
    out.reserve(translated.size() + 8);
    for (std::size_t i = 0; i < translated.size(); ++i) {
        if (translated[i] == '\r' && i + 1 < translated.size() && translated[i + 1] == '\n')
            continue;  // CR LF is one line break
        if (translated[i] == '\n')
            out += "\\n";
        else
            out += translated[i];
    }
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
    // Room for every text at once: the entries never move, so the index can view their texts.
    std::size_t texts = 0;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder())
        texts += isTranslatableText(n) ? 1 : 0;
    catalog.entries.reserve(texts);
    std::unordered_map<std::string_view, std::size_t> bySource;
    bySource.reserve(texts);
    std::string previous;
    // The choices of a decision are shown together, after the line before the decision.
    std::unordered_map<const DialogNode*, std::string> beforeDecision;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder()) {
        if (grammar::isDialog(n->text()) && grammar::isDecisionDialog(n))
            beforeDecision[n] = previous;
        if (!isTranslatableText(n))
            continue;
        std::string source = textForTranslator(n->text().substr(kTextPrefix.size()));
        if (source.empty())
            continue;  // the empty text is the PO header's; nothing to translate
        const std::int64_t dialog = owningDialogNumber(n);
        std::string place(fileName);
        place += ":Dialog";
        place += std::to_string(dialog);
        auto it = bySource.find(source);
        const bool added = it == bySource.end();
        if (added) {
            TranslationEntry entry;
            entry.source = source;
            const DialogNode* choice = n->parent();
            const auto decision = grammar::isChoice(choice->text()) && choice->parent()
                                      ? beforeDecision.find(choice->parent()) : beforeDecision.end();
            entry.context = decision != beforeDecision.end() ? decision->second : previous;
            entry.maxLength = kMaxStoredText;
            catalog.entries.push_back(std::move(entry));
            it = bySource.emplace(catalog.entries.back().source, catalog.entries.size() - 1).first;
        }
        TranslationEntry& entry = catalog.entries[it->second];
        addOnce(entry.places, place);
        const std::string_view speaker = speakerOf(n);
        if (!speaker.empty())
            addOnce(entry.speakers, speaker);
        previous = std::move(source);
    }
    return catalog;
}

double textSimilarity(std::string_view a, std::string_view b)
{
    if (a.empty() && b.empty())
        return 1.0;
    const std::size_t total = a.size() + b.size();
    if (a.size() < b.size())
        std::swap(a, b);
    std::vector<int> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return 2.0 * row[b.size()] / static_cast<double>(total);
}

TranslationCatalog updateCatalog(TranslationCatalog fresh, const TranslationCatalog& existing)
{
    fresh.language = existing.language;
    fresh.header = existing.header;
    std::unordered_map<std::string_view, const TranslationEntry*> old;
    for (const TranslationEntry& e : existing.entries)
        if (!e.translation.empty()) {
            auto [it, added] = old.emplace(e.source, &e);
            if (!added && it->second->obsolete && !e.obsolete)
                it->second = &e;  // a live entry wins over an obsolete one of the same text
        }
    std::vector<char> used(existing.entries.size(), 0);
    auto indexOf = [&](const TranslationEntry* e) { return static_cast<std::size_t>(e - existing.entries.data()); };
    std::vector<TranslationEntry*> unmatched;
    for (TranslationEntry& e : fresh.entries) {
        const auto it = old.find(e.source);
        if (it == old.end()) {
            unmatched.push_back(&e);
            continue;
        }
        const TranslationEntry& before = *it->second;
        used[indexOf(&before)] = 1;
        e.translation = before.translation;
        e.fuzzy = before.fuzzy;
        e.previousSource = before.fuzzy ? before.previousSource : std::string();
        e.comments = before.comments;
        e.flags = before.flags;
    }
    // The texts that changed: the closest translated text that lost its place, as msgmerge does.
    std::vector<const TranslationEntry*> candidates;
    for (const TranslationEntry& e : existing.entries)
        if (!e.translation.empty() && !used[indexOf(&e)])
            candidates.push_back(&e);
    for (TranslationEntry* e : unmatched) {
        const TranslationEntry* best = nullptr;
        double bestScore = kFuzzySimilarity;
        for (const TranslationEntry* c : candidates) {
            const std::size_t total = e->source.size() + c->source.size();
            const double bound = 2.0 * std::min(e->source.size(), c->source.size()) / static_cast<double>(total);
            if (bound < bestScore || 2.0 * sharedBytes(e->source, c->source) / static_cast<double>(total) < bestScore)
                continue;
            const double score = textSimilarity(e->source, c->source);
            if (score >= bestScore && (!best || score > bestScore)) {
                best = c;
                bestScore = score;
            }
        }
        if (!best)
            continue;
        used[indexOf(best)] = 1;
        e->translation = best->translation;
        e->fuzzy = true;
        e->previousSource = best->source;
        e->comments = best->comments;
    }
    for (const TranslationEntry& e : existing.entries) {
        if (e.translation.empty() || used[indexOf(&e)])
            continue;
        TranslationEntry gone = e;
        gone.obsolete = true;
        gone.places.clear();
        fresh.entries.push_back(std::move(gone));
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
    std::vector<std::string> storedSources;
    storedSources.reserve(catalog.entries.size());
    for (const TranslationEntry& e : catalog.entries)
        storedSources.push_back(e.obsolete ? std::string() : storedText(e.source));
    std::unordered_map<std::string_view, const TranslationEntry*> bySource;
    bySource.reserve(catalog.entries.size());
    for (std::size_t i = 0; i < catalog.entries.size(); ++i)
        if (!catalog.entries[i].obsolete)
            bySource.emplace(storedSources[i], &catalog.entries[i]);
    AppliedTranslation result;
    std::string text;
    int index = 0;
    for (DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++index) {
        if (!isTranslatableText(n))
            continue;
        const std::string_view source = n->text().substr(kTextPrefix.size());
        if (source.empty())
            continue;
        const auto it = bySource.find(source);
        if (it == bySource.end() || !it->second->translated()) {
            result.kept.push_back({index, owningDialogNumber(n), textForTranslator(source),
                                   it != bySource.end() && it->second->fuzzy});
            continue;
        }
        text.assign(kTextPrefix);
        text += storedText(it->second->translation);
        tree.setText(n, text);
        ++result.translatedTexts;
    }
    return result;
}

} // namespace core
