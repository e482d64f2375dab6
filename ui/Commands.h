// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every handler of a window runs as a command: whatever ends it early - a core::Failure, too
// little memory, any other exception - stops at the command's edge and appears in the error
// box, so the program and the open document go on. Nothing escapes into Qt's event loop.
#include <functional>
#include <utility>

class QWidget;

namespace ui {

// Runs command. A failure that ends it early is shown in the error box with parent as owner:
// a core::Failure with its message, too little memory as "Out of memory", any other exception
// with its text. Returns true when the command ran to its end. What the command did before the
// failure stays done.
bool runCommand(QWidget* parent, const std::function<void()>& command) noexcept;

// A slot for connect(): the window's handler, run through runCommand.
//   connect(button, &QPushButton::clicked, this, ui::command(this, &TForm1::Button1Click));
template <class Window, class... Args>
auto command(Window* window, void (Window::*handler)(Args...))
{
    return [window, handler](Args... args) {
        runCommand(window, [&] { (window->*handler)(std::forward<Args>(args)...); });
    };
}

} // namespace ui
