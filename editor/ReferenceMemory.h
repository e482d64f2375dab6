// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remembers, for every goto and delete node, the dialog it led to when the file was opened
// or the reference was written (or last accepted), so that a renumbering that sends it to
// another dialog can be told: "Goto = 4 led to 'Halt! Who goes…'; it now leads to 'Bye'".
// Undo and redo do not renote what they bring back, so undoing an answer brings its warning
// back with it.
#include "core/DialogTree.h"
#include "core/References.h"

#include <QObject>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace convoria {

class ConversationDocument;

class ReferenceMemory : public QObject {
    Q_OBJECT
public:
    explicit ReferenceMemory(ConversationDocument& document, QObject* parent = nullptr);

    struct Drift {
        core::DialogNode* reference = nullptr;
        const core::DialogNode* was = nullptr;  // still in the tree, or null
        QString message;
    };
    // The references that now lead to another dialog than the one remembered, in tree order.
    std::vector<Drift> drifts() const;
    // "Follow the dialog": the reference gets the remembered dialog's number (one undo step).
    // Returns false when that dialog is gone.
    bool follow(const Drift& drift);
    // "Keep the number": the dialog it leads to now is the one remembered.
    void keep(const Drift& drift);

    // The words a dialog is known by: its spoken text, or its choices for a decision.
    static QString wordsOf(const core::DialogNode* dialog);

private:
    struct Remembered {
        std::string text;                      // the reference's text when noted
        const core::DialogNode* target = nullptr;
        QString words;                         // the target's words when noted
    };
    void noteAll();
    void noteRange(int first, int last, bool changedOnly);
    void note(const core::DialogNode* reference, const core::DialogIndex& index);

    ConversationDocument& document_;
    std::unordered_map<const core::DialogNode*, Remembered> remembered_;
};

} // namespace convoria
