// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationStatistics.h"

#include "core/ConversationPlayer.h"
#include "core/Cp1252.h"
#include "core/NodeGrammar.h"
#include "core/References.h"

#include <algorithm>
#include <unordered_set>

namespace core {
namespace {

// Walks a dialog tree once and gathers its counts, its text sizes and its longest line, then looks
// for dialogs that no route reaches. Choices and spoken dialogs take separate branches of the walk
// but share one measuring lambda, which also keeps the longest line up to date as a side effect.
// The reachability pass comes after the walk because it needs the finished dialog index.
// Per-conversation results can then be merged one by one into a running total.
constexpr std::string_view kTextPrefix = "Text = ";
constexpr std::string_view kSpeakerPrefix = "Speaker = ";

// The text with every "\n" line break as a space, and its lines.
std::string spaced(std::string_view text, std::vector<std::string_view>& lines)
{
    // For the stored text a\nb, out becomes "a b" and lines gets "a" and "b". The lines are views
    // into text, so they hold only while its storage does.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines.push_back(text.substr(start, i - start));
            out += ' ';
            ++i;
            start = i + 1;
        } else {
            out += text[i];
        }
    }
    // The rest after the last break is pushed even when empty, so an empty text still gives one
    // line.
    lines.push_back(text.substr(start));
    return out;
}

std::string speakerOf(const DialogNode* dialog)
{
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
        if (grammar::startsWith(c->text(), kSpeakerPrefix))
            return std::string(c->text().substr(kSpeakerPrefix.size()));
    // Dialogs without a speaker node thus share one entry under the empty name.
    return {};
}

} // namespace

ConversationFigures countConversation(const DialogTree& tree, const WordCounter& countWords)
{
    ConversationFigures f;
    DialogIndex index;
    index.reset(tree.count());
    std::vector<const DialogNode*> dialogs;
    int i = 0;
    std::vector<std::string_view> lines;
    auto measure = [&](const DialogNode* textNode, int treeIndex, std::int64_t dialog) {
        const std::string_view text = textNode->text().substr(kTextPrefix.size());
        lines.clear();
        const std::string plain = spaced(text, lines);
        TextFigures t;
        t.lines = 1;
        t.words = countWords ? countWords(plain) : 0;
        for (std::string_view line : lines) {
            const std::size_t chars = utf8Length(line);
            t.characters += chars;
            // The index test lets the first line in, even an empty one; after that only a strictly
            // longer line wins, so the earliest of equals stays.
            if (f.longestLine.index < 0 || chars > f.longestLine.characters) {
                f.longestLine.characters = chars;
                f.longestLine.index = treeIndex;
                f.longestLine.dialog = dialog;
                f.longestLine.text = std::string(line);
            }
        }
        return t;
    };
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i) {
        const std::string_view text = n->text();
        if (grammar::isChoice(text) && n->parent() && grammar::isDialog(n->parent()->text())) {
            ++f.choices;
            if (const DialogNode* t = reading::firstTextNode(n)) {
                const std::int64_t dialog = dialogNumber(n->parent()->text()).value_or(0);
                const TextFigures figures = measure(t, tree.treeIndexOf(t), dialog);
                f.choiceTexts += figures;
            }
            // A decision's choice texts are measured here, when the walk meets each choice, and
            // not at the decision itself.
            continue;
        }
        const std::optional<std::int64_t> number = dialogNumber(text);
        if (!number)
            continue;
        ++f.dialogs;
        index.add(n, *number);
        dialogs.push_back(n);
        // A decision counts among the dialogs too, but adds nothing to the spoken figures or the
        // speakers.
        if (grammar::isDecisionDialog(n)) {
            ++f.decisions;
            continue;
        }
        const DialogNode* t = reading::firstTextNode(n);
        if (!t)
            continue;
        const std::string speaker = speakerOf(n);
        auto it = std::find_if(f.speakers.begin(), f.speakers.end(),
                               [&](const SpeakerFigures& s) { return s.speaker == speaker; });
        if (it == f.speakers.end()) {
            f.speakers.push_back({speaker, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = f.speakers.end() - 1;
        }
        const TextFigures figures = measure(t, tree.treeIndexOf(t), *number);
        it->spoken += figures;
        f.spoken += figures;
    }
    f.total = f.spoken;
    f.total += f.choiceTexts;

    // Every dialog a play from Dialog1 could show or pass.
    const std::unordered_set<const DialogNode*> reached = reading::reachableFrom(index.find(1), index);
    // dialogs was filled in tree order, so the unreachable numbers come out in that order, not
    // sorted.
    for (const DialogNode* d : dialogs)
        if (!reached.count(d))
            f.unreachable.push_back(dialogNumber(d->text()).value_or(0));
    f.unreachableCount = f.unreachable.size();
    return f;
}

void addFigures(ConversationFigures& total, const ConversationFigures& figures)
{
    total.dialogs += figures.dialogs;
    total.decisions += figures.decisions;
    total.choices += figures.choices;
    for (const SpeakerFigures& s : figures.speakers) {
        auto it = std::find_if(total.speakers.begin(), total.speakers.end(),
                               [&](const SpeakerFigures& t) { return t.speaker == s.speaker; });
        if (it == total.speakers.end())
            total.speakers.push_back(s);
        else
            it->spoken += s.spoken;
    }
    total.spoken += figures.spoken;
    total.choiceTexts += figures.choiceTexts;
    total.total += figures.total;
    // The index test skips a conversation that has no text; on equal length the line already in
    // total stays.
    if (figures.longestLine.index >= 0
        && (total.longestLine.index < 0 || figures.longestLine.characters > total.longestLine.characters)) {
        total.longestLine = figures.longestLine;
        total.longestLine.name = figures.name;
    }
    // Only the count is summed: dialog numbers from different conversations would be ambiguous in
    // one list.
    total.unreachableCount += figures.unreachableCount;
}

} // namespace core
