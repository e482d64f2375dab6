// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace across the whole conversation: every hit of a plain text or a regular
// expression (QRegularExpression) in the texts of a scope, and the replacement of hits as one
// undo step. A text node is searched after its "Text = "; the root, dialog and choice nodes,
// which the author cannot change, are never searched.
#include "core/DialogTree.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <vector>

namespace convoria {

class ConversationDocument;

struct FindOptions {
    enum class Scope { SpokenTexts, ChoiceTexts, Actions, AllNodes };
    QString pattern;
    bool regularExpression = false;
    bool matchCase = false;
    bool wholeWords = false;
    Scope scope = Scope::SpokenTexts;
};

struct FindHit {
    const core::DialogNode* node = nullptr;
    int index = 0;            // tree index of the node
    std::int64_t dialog = 0;  // the dialog that holds it; 0 for none
    qsizetype start = 0;      // the hit in the node's whole text (UTF-16 positions)
    qsizetype length = 0;
};

// The expression a search runs; invalid (with its error) for a bad regular expression.
QRegularExpression findExpression(const FindOptions& options);

// Every hit in tree order; none for an empty pattern or an invalid expression. A match of
// no characters is no hit.
std::vector<FindHit> findAll(const core::DialogTree& tree, const FindOptions& options);

// A node text after its hits are replaced (replacement may name the expression's groups as
// \1 or \g<name>... the way QString::replace does, when options ask for a regular expression).
struct ReplacedText {
    core::DialogNode* node = nullptr;
    int index = 0;
    std::int64_t dialog = 0;
    std::string text;
};
// The new texts of the nodes of hits (hits of one node in order, as findAll gives them).
std::vector<ReplacedText> replacedTexts(const core::DialogTree& tree, const std::vector<FindHit>& hits,
                                        const FindOptions& options, const QString& replacement);

// The replaced texts that the file would cut (more than it keeps) or in which characters
// Windows-1252 cannot hold were brought in.
struct ReplaceWarning {
    int index = 0;
    std::int64_t dialog = 0;
    bool shortened = false;
    bool replaced = false;
    std::string text;
};
std::vector<ReplaceWarning> replaceWarnings(const std::vector<ReplacedText>& texts);

// Sets the texts as one undo step named name; returns how many nodes changed.
int applyReplacement(ConversationDocument& document, const std::vector<ReplacedText>& texts, const QString& name);

} // namespace convoria
