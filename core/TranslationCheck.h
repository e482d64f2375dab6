// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of a translation against its conversation: what is still untranslated, which
// translated texts will not fit the panel, lack glyphs in its fonts, or hold characters the
// language's code page cannot.
#include "core/ConversationCheck.h"
#include "core/Translation.h"

#include <string>
#include <vector>

namespace core {

struct TranslationReport {
    int codePage = 1252;
    TranslationCounts counts;     // of the catalog's entries
    AppliedTranslation applied;   // the texts translated, and those left in the source language
    // The problems of the translated conversation, by tree index: the fit check's (when fit is
    // given) and the texts the code page or the length limit would change.
    std::vector<Problem> problems;

    // Nothing untranslated, nothing fuzzy, no problem.
    bool clean() const { return applied.kept.empty() && counts.fuzzy == 0 && problems.empty(); }
};

// Applies catalog to tree (which then holds the translated conversation) and checks it.
// fit measures the texts in the panel (not owned; null: not measured); panelConfig is the
// PanelConfig already read (not owned; may be null).
TranslationReport checkTranslation(DialogTree& tree, const TranslationCatalog& catalog, int codePage,
                                   const PanelTextFit* fit, const IniDocument* panelConfig);

// "Windows-1251 (Cyrillic)".
std::string codePageText(int codePage);

} // namespace core
