// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editing commands of the script view, on the document: each is one undo step (or joins
// the step open around it) and keeps goto and delete numbers on their dialogs as the
// Program Options ask. Nothing here asks or shows anything.
#include "core/DialogTree.h"

#include <QString>

namespace convoria {

class ConversationDocument;

namespace script {

// Whether a spoken dialog is said by the player.
bool playerSpeaks(const core::DialogNode* dialog);

// Adds a spoken dialog with text right after the line of row (a spoken dialog or a
// decision: as its next sibling; a choice: as the last dialog placed in the choice). The
// speaker is the other party of a spoken row, or the same one when sameSpeaker; after a
// decision the entity speaks, in a choice too (the choice is the player's line). Returns
// the new dialog, or null when row takes no line after it.
core::DialogNode* addLineAfter(ConversationDocument& document, core::DialogNode* row, bool sameSpeaker,
                               const QString& text = {});

// The typed text of a line as the tree holds it (line breaks as the grammar joins them).
std::string lineText(const QString& typed);

// Sets the text of a spoken dialog or of a choice. Returns whether the tree changed.
bool setLine(ConversationDocument& document, core::DialogNode* row, const QString& text);

// Gives a spoken dialog the other speaker. Returns whether it changed.
bool toggleSpeaker(ConversationDocument& document, core::DialogNode* dialog);

} // namespace script
} // namespace convoria
