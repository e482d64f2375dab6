// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box, question, file/font/colour dialog, input box and "open with the
// system" of both programs goes through this interface, so tests can answer them.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ui {

// The answers of a question box.
enum class Answer { Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;

    // Plain information box with an OK button. An empty caption means the application title.
    virtual void message(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
    // Confirmation box: caption "Confirm", question icon, "&Yes" and "&No"; true on Yes.
    // defaultAnswer is the button that Enter presses (Yes or No).
    virtual bool confirm(QWidget* parent, const QString& text, Answer defaultAnswer = Answer::Yes) = 0;
    // Question with "&Yes", "&No" and "&Cancel" (caption "Confirm", question icon); Yes is the
    // default button, Escape and the close box answer Cancel.
    virtual Answer confirmOrCancel(QWidget* parent, const QString& text) = 0;
    // The application's error box for platform failures: the text is shown as errorBoxText()
    // makes it, with the application title as caption and an error icon.
    virtual void error(QWidget* parent, const QString& text) = 0;

    // File dialogs; an empty result means the author cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // Font and colour dialogs; no value means cancelled. Given a colour, the font dialog also
    // offers the text colour among its effects, starting at *colour; on OK *colour holds the
    // colour chosen.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial, bool scalableOnly,
                                            QColor* colour = nullptr) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // One-line input box; no value means Cancel.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption,
                                             const QString& prompt, const QString& text) = 0;

    // Hands a document to the desktop (picture viewer, browser, ...). Not waited for.
    virtual bool openWithSystem(const QString& path) = 0;
    // Starts another program without waiting for it.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // A question answered by one of several buttons (caption "Confirm", question icon), the
    // first the default; returns the index of the button, or -1 for Escape and the close box.
    virtual int choose(QWidget* parent, const QString& text, const QStringList& buttons) = 0;
};

// The prompts in force: real dialogs unless a test installed its own.
Prompts& prompts();
// Installs p (not owned); nullptr restores the real dialogs.
void setPrompts(Prompts* p);

// The error box text: the message followed by a full stop when its last character
// comes after "." in the character table.
QString errorBoxText(const QString& message);

// Tells the author, once, of every save that was cut off while it rewrote a file in place, and
// where the file's previous content is kept (a message box each).
void tellOfCutOffSaves(QWidget* parent);

} // namespace ui
