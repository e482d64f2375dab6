// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScriptedPrompts.h"

namespace ui {

namespace {
// Removes and returns the front of queue, or returns fallback when there is none, so a script may
// hold fewer answers than there are prompts. T is deduced from both arguments, so fallback must
// have exactly the queue's element type; a bare std::nullopt would not compile.
template <typename T>
T take(std::deque<T>& queue, T fallback)
{
    if (queue.empty())
        return fallback;
    // Copied out first, because pop_front() destroys the element front() refers to.
    T value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

ScriptedPrompts::ScriptedPrompts() { setPrompts(this); }
// Brings back the real dialogs, not a double installed earlier, so the lifetimes of two instances
// should not overlap.
ScriptedPrompts::~ScriptedPrompts() { setPrompts(nullptr); }

QStringList ScriptedPrompts::texts(PromptRecord::Kind kind) const
{
    QStringList out;
    for (const PromptRecord& r : records)
        if (r.kind == kind)
            out << r.text;
    return out;
}

// One entry per record, in the order shown. File dialogs record an empty text, so indices here
// match those of records.
QStringList ScriptedPrompts::allTexts() const
{
    QStringList out;
    for (const PromptRecord& r : records)
        out << r.text;
    return out;
}

void ScriptedPrompts::message(QWidget*, const QString& text, const QString& caption)
{
    records.append({PromptRecord::Message, caption, text, {}});
}

// defaultAnswer is only recorded: with an empty queue the result is false even when Yes is the
// default button.
bool ScriptedPrompts::confirm(QWidget*, const QString& text, Answer defaultAnswer)
{
    records.append({PromptRecord::Confirm, QStringLiteral("Confirm"), text, {}, defaultAnswer});
    return take(confirmAnswers, false);
}

Answer ScriptedPrompts::confirmOrCancel(QWidget*, const QString& text)
{
    records.append({PromptRecord::ConfirmOrCancel, QStringLiteral("Confirm"), text, {}, Answer::Yes});
    return take(confirmOrCancelAnswers, Answer::No);
}

int ScriptedPrompts::choose(QWidget*, const QString& text, const QStringList& buttons)
{
    records.append({PromptRecord::Choose, QStringLiteral("Confirm"), text, buttons});
    return take(chooseAnswers, -1);
}

// Recorded as errorBoxText() makes it, so an expected text must include any full stop it adds.
void ScriptedPrompts::error(QWidget*, const QString& text)
{
    records.append({PromptRecord::Error, {}, errorBoxText(text), {}});
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    // extra holds the filter first, then the folder.
    records.append({PromptRecord::OpenFile, caption, {}, {filter, dir}});
    return take(fileAnswers, QString());
}

QString ScriptedPrompts::saveFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    records.append({PromptRecord::SaveFile, caption, {}, {filter, dir}});
    return take(fileAnswers, QString());
}

std::optional<QFont> ScriptedPrompts::chooseFont(QWidget*, const QFont& initial, bool scalableOnly, QColor* colour)
{
    QStringList extra{scalableOnly ? QStringLiteral("scalable") : QStringLiteral("all")};
    // Noted before *colour can change, so the record keeps the starting colour: {"scalable",
    // "colour", "#ff0000"} for red.
    if (colour)
        extra << QStringLiteral("colour") << colour->name();
    records.append({PromptRecord::Font, {}, initial.toString(), extra});
    const std::optional<QFont> font = take(fontAnswers, std::optional<QFont>());
    // A cancelled font dialog leaves both *colour and the colour queue untouched, so queue a
    // colour only for dialogs that return a font.
    if (font && colour)
        *colour = take(fontColorAnswers, *colour);
    return font;
}

std::optional<QColor> ScriptedPrompts::chooseColor(QWidget*, const QColor& initial)
{
    records.append({PromptRecord::Color, {}, initial.name(), {}});
    // A queued std::nullopt cancels this dialog while later ones still get their answers.
    return take(colorAnswers, std::optional<QColor>());
}

std::optional<QString> ScriptedPrompts::inputText(QWidget*, const QString& caption, const QString& prompt,
                                                  const QString& text)
{
    // The prompt is the record's text; the field's initial content goes into extra.
    records.append({PromptRecord::Input, caption, prompt, {text}});
    return take(inputAnswers, std::optional<QString>());
}

bool ScriptedPrompts::openWithSystem(const QString& path)
{
    records.append({PromptRecord::OpenWithSystem, {}, path, {}});
    return systemOpenResult;
}

bool ScriptedPrompts::startProgram(const QString& program, const QStringList& arguments)
{
    records.append({PromptRecord::StartProgram, {}, program, arguments});
    return startProgramResult;
}

} // namespace ui
