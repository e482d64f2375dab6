// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The misspelt words as rows of the problems panel ("Spelling: 'Teh' in Dialog3"), with
// their suggestions after the message and the spelling's commands in the row's context menu.
#include "editor/ProblemsDock.h"
#include "spelling/SpellingCheck.h"

#include <unordered_map>

namespace convoria {

class DocumentSpelling;

class SpellingProblems : public ProblemsExtension {
public:
    SpellingProblems(DocumentSpelling& spelling, core::DialogTree& tree, QWidget* parent)
        : spelling_(spelling), tree_(tree), parent_(parent)
    {
    }
    std::vector<core::Problem> check(std::vector<core::Problem> problems) override;
    QString detail(int row) override;
    void addCommands(QMenu& menu, int row) override;
    // The misspelt word of row, or null when the row is of another kind.
    const spelling::Misspelling* misspelling(int row) const;

private:
    DocumentSpelling& spelling_;
    core::DialogTree& tree_;
    QWidget* parent_;
    std::unordered_map<int, spelling::Misspelling> rows_;
};

} // namespace convoria
