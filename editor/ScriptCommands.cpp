// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ScriptCommands.h"

#include "core/ChoiceEditing.h"
#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"
#include "editor/ConversationDocument.h"
#include "editor/ScriptModel.h"

namespace convoria::script {

using core::DialogNode;
namespace grammar = core::grammar;

// Turns edits made on script rows into changes of the dialog tree. Each command sorts its row with
// ScriptModel::kindOf or finds the node to change, returns early when there is nothing to do, and
// only then opens an EditStep, so a refused call leaves no step behind. Typed text passes through
// lineText before it is stored or compared. Adding a line also brackets the insertion with a
// reference keeper, which must be taken before the tree changes and finished after the dialog is
// in place.
bool playerSpeaks(const DialogNode* dialog)
{
    const DialogNode* s = ScriptModel::speakerNode(dialog);
    return s && s->text() == grammar::speakerText(true);
}

std::string lineText(const QString& typed)
{
    // Folding CRLF to LF first keeps the second replace from turning "\r\n" into "\r\r\n".
    QString t = typed;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return grammar::joinLines(t.toStdString());
}

DialogNode* addLineAfter(ConversationDocument& document, DialogNode* row, bool sameSpeaker, const QString& text)
{
    const ScriptModel::Kind kind = ScriptModel::kindOf(row);
    if (kind == ScriptModel::Kind::Other)
        return nullptr;
    core::DialogTree& tree = document.tree();
    // The player speaks after a player row with sameSpeaker true, or an entity row with it false.
    const bool player = kind == ScriptModel::Kind::Spoken ? (playerSpeaks(row) == sameSpeaker) : false;
    EditStep step(document, QStringLiteral("Add line"));
    core::ReferenceKeeper keeper = document.keepReferences();
    DialogNode* added = nullptr;
    if (kind == ScriptModel::Kind::Choice) {
        added = core::addSpokenDialog(tree, nullptr, lineText(text), player, row);
    } else {
        // Read before the insertion, since the new dialog may land behind later siblings; moving
        // it before next then puts it directly after row.
        DialogNode* next = row->nextSibling();
        added = core::addSpokenDialog(tree, row, lineText(text), player);
        if (next && next != added) {
            tree.moveBefore(added, next);
            tree.refreshlist();
        }
    }
    document.finishKeeping(keeper);
    step.setSubject(added, row);
    return added;
}

bool setLine(ConversationDocument& document, DialogNode* row, const QString& text)
{
    const ScriptModel::Kind kind = ScriptModel::kindOf(row);
    core::DialogTree& tree = document.tree();
    const std::string line = lineText(text);
    if (kind == ScriptModel::Kind::Spoken) {
        DialogNode* t = ScriptModel::textNode(row);
        // Compared in stored form, so retyping the same words opens no undo step.
        const std::string wanted = grammar::spokenText(line);
        if (!t || t->text() == wanted)
            return false;
        EditStep step(document, EditStep::name(QStringLiteral("Edit"), t->text()));
        step.setSubject(row);
        tree.setText(t, wanted);
        return true;
    }
    if (kind == ScriptModel::Kind::Choice) {
        if (core::choiceTextOf(row) == line)
            return false;
        EditStep step(document, EditStep::name(QStringLiteral("Edit"), core::choiceTextOf(row)));
        step.setSubject(row);
        core::setChoiceText(tree, row, line);
        return true;
    }
    return false;
}

bool toggleSpeaker(ConversationDocument& document, DialogNode* dialog)
{
    DialogNode* s = ScriptModel::speakerNode(dialog);
    if (!s || ScriptModel::kindOf(dialog) != ScriptModel::Kind::Spoken)
        return false;
    EditStep step(document, QStringLiteral("Change speaker"));
    step.setSubject(dialog);
    document.tree().setText(s, grammar::speakerText(!playerSpeaks(dialog)));
    return true;
}

} // namespace convoria::script
