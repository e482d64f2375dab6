// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Commands.h"

#include "core/Failure.h"
#include "ui/Prompts.h"

#include <QString>

#include <exception>
#include <new>

namespace ui {
namespace {

// The error box's text for the exception being handled.
QString currentFailureText()
{
    try {
        throw;
    } catch (const core::Failure& failure) {
        return QString::fromStdString(failure.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("The command failed");
    }
}

} // namespace

bool runCommand(QWidget* parent, const std::function<void()>& command) noexcept
{
    try {
        command();
        return true;
    } catch (...) {
        const QString text = currentFailureText();
        try {
            prompts().error(parent, text);
        } catch (...) {
            // Not even the error box could be shown; the command has ended all the same.
        }
        return false;
    }
}

} // namespace ui
