// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SpellingProblems.h"

#include "editor/DocumentSpelling.h"
#include "editor/SpellingView.h"

#include <QMenu>

namespace convoria {

std::vector<core::Problem> SpellingProblems::check(std::vector<core::Problem> problems)
{
    // Cleared even when spelling is inactive, so no row keeps a misspelling from an earlier check.
    rows_.clear();
    if (!spelling_.active())
        return problems;
    const std::vector<spelling::Misspelling> found = spelling_.findAll();
    std::vector<core::Problem> merged = spelling::mergeProblems(std::move(problems), found);
    // Pairs by order: the first Spelling row gets the first misspelling found, and so on, which
    // relies on mergeProblems keeping that order. If rows 1 and 3 of the merged list are Spelling,
    // rows_ maps 1 to found[0] and 3 to found[1].
    std::size_t next = 0;
    for (std::size_t i = 0; i < merged.size() && next < found.size(); ++i)
        if (merged[i].kind == core::ProblemKind::Spelling)
            rows_.emplace(static_cast<int>(i), found[next++]);
    return merged;
}

// The pointer leads into rows_ and is valid only until the next check clears it.
const spelling::Misspelling* SpellingProblems::misspelling(int row) const
{
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : &it->second;
}

QString SpellingProblems::detail(int row)
{
    const spelling::Misspelling* m = misspelling(row);
    if (!m)
        return {};
    const QStringList suggestions = spelling_.suggestions(QString::fromStdString(m->word));
    if (suggestions.isEmpty())
        return {};
    return QStringLiteral("suggestions: ") + suggestions.mid(0, 5).join(QStringLiteral(", "));
}

void SpellingProblems::addCommands(QMenu& menu, int row)
{
    const spelling::Misspelling* m = misspelling(row);
    if (!m)
        return;
    // A misspelling keeps a tree index, not a node, so the node is looked up when the menu is
    // built.
    core::DialogNode* node = tree_.nodeAt(m->index);
    if (!node)
        return;
    addSpellingCommands(menu, spelling_, node, {m->offset, m->length}, parent_);
}

} // namespace convoria
