// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of a whole conversation: everything the game, the next save or the project
// generator would stumble over, found in one walk over the tree. The editor's problems panel
// and "convoria-cli lint" both show its findings.
#include "core/DialogTree.h"
#include "core/PanelTextFit.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace core {

class IniDocument;

enum class ProblemKind {
    MissingTarget,           // a goto or delete names no dialog (or no dialog number at all)
    DeletedTarget,           // a kept reference whose dialog was deleted
    MissingChoice,           // a delete of a choice number the decision does not have
    ChoiceFromSpoken,        // a delete of a choice "from" a dialog that is no decision
    TextTooLong,             // the save keeps only the first 255 characters
    UnstorableCharacters,    // the save writes "?" for characters Windows-1252 cannot hold
    DecisionWithoutChoices,  // a dialog stored as a decision that has no choices
    ChoiceWithoutText,       // a choice without a text node, or with an empty text
    SpokenWithoutText,       // a spoken dialog without a "Text = " node
    NoConfiguration,         // the root has no configuration node
    MissingPanelConfig,      // the configuration node names no existing file
    MissingProjectFile,      // a file the project generator requires does not exist
    LineTooWide,             // a line of a spoken text runs past the right edge of the panel
    LinesBelowPanel,         // the lines of a spoken text run past the bottom of the panel
    ChoiceTooWide,           // a choice text runs past the room beside its button
    MissingGlyph,            // a bitmap font's glyph sheet holds no glyph for a character
    SpokenWithoutSpeaker,    // a spoken dialog without a "Speaker = " node
    SpokenWithSeveralTexts,  // a spoken dialog with more than one "Text = " node
    SpokenWithoutType,       // a spoken dialog without its "Type = Text" node
    RootMissing,             // the node at tree index 0 is not "Root"
    NoDialog,                // the conversation holds no dialog
    ChoiceBelowPanel,        // a choice's button or text runs past the bottom of the panel
    ChoiceOverNextButton,    // a choice text runs into the next choice's button
    UnusableProjectInput,    // Generate Project refuses a PanelConfig entry or the file name
    Spelling,                // a word the dictionary does not know (spelling/SpellingCheck.h)
};

// The kind as a stable word for machines: "missing-target", "text-too-long", ...
const char* problemKindName(ProblemKind kind);

struct Problem {
    int index = 0;            // tree index of the node the problem belongs to
    std::int64_t dialog = 0;  // number of the dialog that holds the node; 0 for none
    ProblemKind kind = ProblemKind::MissingTarget;
    std::string message;
};

struct CheckOptions {
    // The program folder whose "bin" must hold the game-side runtime; empty: not checked.
    std::string programFolder;
    // The conversation's file (its name goes into the game script); empty: not checked.
    std::string documentPath;
    // Whether the PanelConfig and the files it names are looked for on disk.
    bool checkFiles = true;
    // References left on a deleted dialog while references were kept (not owned).
    const std::unordered_set<const DialogNode*>* deletedTargets = nullptr;
    // The PanelConfig the configuration node names, read already by the caller (not owned);
    // null: the check reads it.
    const IniDocument* panelConfig = nullptr;
    // Measures spoken and choice texts in the panel's fonts (not owned); null: not measured.
    const PanelTextFit* fit = nullptr;
};

// Every problem, ordered by tree index.
std::vector<Problem> checkConversation(const DialogTree& tree, const CheckOptions& options = {});

// A text that the save will cut or change.
struct SaveChange {
    int index = 0;
    std::int64_t dialog = 0;  // the dialog that holds it; 0 for none
    const DialogNode* node = nullptr;
    bool shortened = false;  // cut to its first 255 characters
    bool replaced = false;   // characters written as "?"
};
struct SaveChanges {
    int count = 0;                  // texts the save will cut or change
    std::vector<SaveChange> first;  // the first of them in tree order, at most maxListed
};
// codePage: the Windows code page the texts are written in (core/CodePages.h).
SaveChanges textsChangedBySave(const DialogTree& tree, std::size_t maxListed = 3, int codePage = 1252);

} // namespace core
