// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TranslationCheck.h"

#include "core/CodePages.h"
#include "core/DialogFile.h"
#include "core/References.h"

#include <algorithm>
#include <limits>

namespace core {
namespace {

// Puts a catalog's translations into a conversation and gathers what would go wrong with the
// result in the panel and in the saved file. The tree is changed first, so both checks look at the
// translated texts. With a fit given, the conversation check runs and its results are narrowed to
// the kinds about width, height and glyphs; then the save check adds texts the code page or the
// length limit would alter. Both kinds end up in one list, ordered by tree index.
bool isFitProblem(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::LineTooWide:
    case ProblemKind::LinesBelowPanel:
    case ProblemKind::ChoiceTooWide:
    case ProblemKind::MissingGlyph:
    case ProblemKind::ChoiceBelowPanel:
    case ProblemKind::ChoiceOverNextButton:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string codePageText(int codePage)
{
    return "Windows-" + std::to_string(codePage) + " (" + codePageName(codePage) + ")";
}

TranslationReport checkTranslation(DialogTree& tree, const TranslationCatalog& catalog, int codePage,
                                   const PanelTextFit* fit, const IniDocument* panelConfig)
{
    TranslationReport report;
    report.codePage = codePage;
    report.counts = countEntries(catalog);
    // This has to come before both checks, which read their texts from the tree; run earlier, they
    // would judge the source language.
    report.applied = applyTranslation(tree, catalog);
    if (fit) {
        CheckOptions options;
        options.checkFiles = false;
        options.fit = fit;
        options.panelConfig = panelConfig;
        // A message for a translatable text gets its first words in front; substr(7) drops the
        // seven characters of "Text = " that a node's text begins with.
        for (Problem& p : checkConversation(tree, options)) {
            if (!isFitProblem(p.kind))
                continue;
            // Named by the text in the language, which the translator searches for.
            if (const DialogNode* node = tree.nodeAt(p.index); node && isTranslatableText(node))
                p.message = "\"" + firstWords(node->text().substr(7), 40) + "\": " + p.message;
            report.problems.push_back(std::move(p));
        }
    }
    const SaveChanges changes = textsChangedBySave(tree, std::numeric_limits<std::size_t>::max(), codePage);
    for (const SaveChange& c : changes.first) {
        const StoredTextFit stored = storedTextFit(c.node->text(), kMaxStoredText, codePage);
        if (c.replaced)
            report.problems.push_back({c.index, c.dialog, ProblemKind::UnstorableCharacters,
                                       "\"" + firstWords(c.node->text(), 40) + "\": characters that " + codePageText(codePage)
                                           + " cannot hold: " + stored.unstorable});
        if (c.shortened)
            report.problems.push_back({c.index, c.dialog, ProblemKind::TextTooLong,
                                       "\"" + firstWords(c.node->text(), 40) + "\": " + std::to_string(stored.length)
                                           + " characters; the file keeps " + std::to_string(kMaxStoredText)});
    }
    // The sort is stable, so at one index the fit problems, which were added first, stay ahead of
    // the storage problems.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.index < b.index; });
    return report;
}

} // namespace core
