// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project generator's input box and messages in Convoria's windows.
#include "core/ProjectGenerator.h"

#include <QString>

class QWidget;

namespace core {
class DialogTree;
}

namespace convoria {

// The generator's prompts over ui::prompts(): the input box "Project name" and plain
// message boxes, with parent as their owner.
class GeneratorPrompts : public core::GeneratorPrompts {
public:
    explicit GeneratorPrompts(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> askProjectName(const std::string& caption, const std::string& prompt,
                                              const std::string& proposed) override;
    void message(const std::string& text) override;

private:
    QWidget* parent_;
};

// "Generate Project": runs the generator on the tree with the program folder, shows its
// question and messages and shows a platform failure in the error box. documentPath is the
// open document's file, empty when it has none. The tree and the document state stay as
// they are. writeConversation, when given, stores the conversation copy (e.g. with the tree
// display's own size); by default core::save. Returns the generator's result (completed
// false after a failure).
core::GeneratorResult generateProject(QWidget* parent, const core::DialogTree& tree, const QString& documentPath,
                                      const core::ConversationWriter& writeConversation = {});

} // namespace convoria
