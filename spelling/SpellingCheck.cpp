// SPDX-License-Identifier: GPL-3.0-or-later
#include "spelling/SpellingCheck.h"

#include "core/References.h"

#include <algorithm>

namespace spelling {

// Finds misspelt words in conversation texts and turns them into problems that can stand among
// those of the conversation check. findMisspellings() walks the tree and asks for each node's
// words, which come from the checker's kept results or, when the text has changed, from splitting
// and judging it anew. toProblem() and mergeProblems() then place them by tree index. Offsets
// count bytes from the start of the whole node text, so they suit replaceWord() directly.
std::vector<WordSpan> misspeltWords(std::string_view nodeText, SpellChecker& checker)
{
    std::vector<WordSpan> out;
    const std::size_t start = checkedTextStart(nodeText);
    if (start == kNotChecked || !checker.isOpen())
        return out;
    const std::string_view text = nodeText.substr(start);
    // Spans from splitWords() count from after the prefix: in "Text = Teh" the word is at 0 there
    // and at 0 + 7 in the node text.
    for (const WordSpan& w : splitWords(text))
        if (!checker.correct(text.substr(w.offset, w.length)))
            out.push_back({w.offset + start, w.length});
    return out;
}

std::vector<WordSpan> misspeltWords(const core::DialogNode* node, SpellChecker& checker)
{
    const std::string_view text = node->text();
    if (const std::vector<WordSpan>* kept = checker.keptResult(node, text))
        return *kept;
    std::vector<WordSpan> out = misspeltWords(text, checker);
    // An empty result is kept too, so a node without mistakes is not split again.
    checker.keepResult(node, text, out);
    return out;
}

std::vector<Misspelling> findMisspellings(const core::DialogTree& tree, SpellChecker& checker)
{
    std::vector<Misspelling> out;
    if (!checker.isOpen())
        return out;
    int i = 0;
    // i advances for every node, also those skipped by continue, because it must equal the node's
    // tree index.
    for (const core::DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i) {
        const std::string_view text = n->text();
        if (checkedTextStart(text) == kNotChecked)
            continue;
        const std::vector<WordSpan> words = misspeltWords(n, checker);
        if (words.empty())
            continue;
        const std::int64_t dialog = core::owningDialogNumber(n);
        for (const WordSpan& w : words)
            out.push_back({i, dialog, w.offset, w.length, std::string(text.substr(w.offset, w.length))});
    }
    return out;
}

std::string misspellingMessage(const Misspelling& m)
{
    std::string message = "Spelling: '" + m.word + "'";
    if (m.dialog > 0)
        message += " in Dialog" + std::to_string(m.dialog);
    return message;
}

core::Problem toProblem(const Misspelling& m)
{
    core::Problem p;
    p.index = m.index;
    p.dialog = m.dialog;
    p.kind = core::ProblemKind::Spelling;
    p.message = misspellingMessage(m);
    return p;
}

std::vector<core::Problem> mergeProblems(std::vector<core::Problem> checked, const std::vector<Misspelling>& spelling)
{
    if (spelling.empty())
        return checked;
    std::vector<core::Problem> out;
    out.reserve(checked.size() + spelling.size());
    std::size_t a = 0, b = 0;
    while (a < checked.size() || b < spelling.size()) {
        // Both lists must already be sorted by index; <= lets the conversation's problem go first
        // on a tie. Checked 2, 5 and spelling 2, 4 give 2, 2, 4, 5.
        if (b == spelling.size() || (a < checked.size() && checked[a].index <= spelling[b].index))
            out.push_back(std::move(checked[a++]));
        else
            out.push_back(toProblem(spelling[b++]));
    }
    return out;
}

std::string replaceWord(std::string_view text, std::size_t offset, std::size_t length, std::string_view replacement)
{
    // An offset past the end of text makes substr throw std::out_of_range; a length reaching past
    // the end just replaces the rest.
    std::string out(text.substr(0, offset));
    out += replacement;
    if (offset + length < text.size())
        out += text.substr(offset + length);
    return out;
}

} // namespace spelling
