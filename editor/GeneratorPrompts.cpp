// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/GeneratorPrompts.h"

#include "core/Failure.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QDir>

namespace convoria {

// Connects the core project generator to the program's message and input boxes, converting its
// strings both ways; an input box without an answer comes back as nullopt, which differs from an
// empty name.
std::optional<std::string> GeneratorPrompts::askProjectName(const std::string& caption, const std::string& prompt,
                                                            const std::string& proposed)
{
    const std::optional<QString> answer =
        ui::prompts().inputText(parent_, QString::fromStdString(caption), QString::fromStdString(prompt),
                                QString::fromStdString(proposed));
    if (!answer)
        return std::nullopt;
    return answer->toStdString();
}

void GeneratorPrompts::message(const std::string& text)
{
    ui::prompts().message(parent_, QString::fromStdString(text));
}

core::GeneratorResult generateProject(QWidget* parent, const core::DialogTree& tree, const QString& documentPath,
                                      const core::ConversationWriter& writeConversation)
{
    GeneratorPrompts prompts(parent);
    try {
        // Both paths are passed with the platform's own separators: on Windows "C:/a/b" becomes
        // "C:\a\b".
        return core::generateProject(tree, QDir::toNativeSeparators(documentPath).toStdString(),
                                     QDir::toNativeSeparators(ui::programFolder()).toStdString(), prompts,
                                     writeConversation);
    } catch (const core::Failure& failure) {
        // A core::Failure ends here in the error box and the caller gets a default result;
        // exceptions of other types pass through to the caller.
        ui::prompts().error(parent, QString::fromStdString(failure.what()));
        return {};
    }
}

} // namespace convoria
