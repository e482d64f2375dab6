#include "ui/ScriptedPrompts.h"

namespace ui {

namespace {
template <typename T>
T take(std::deque<T>& queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

ScriptedPrompts::ScriptedPrompts() { setPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { setPrompts(nullptr); }

QStringList ScriptedPrompts::texts(PromptRecord::Kind kind) const
{
    QStringList out;
    for (const PromptRecord& r : records)
        if (r.kind == kind)
            out << r.text;
    return out;
}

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

bool ScriptedPrompts::confirm(QWidget*, const QString& text)
{
    records.append({PromptRecord::Confirm, QStringLiteral("Confirm"), text, {}});
    return take(confirmAnswers, false);
}

void ScriptedPrompts::error(QWidget*, const QString& text)
{
    records.append({PromptRecord::Error, {}, errorBoxText(text), {}});
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    records.append({PromptRecord::OpenFile, caption, {}, {filter, dir}});
    return take(fileAnswers, QString());
}

QString ScriptedPrompts::saveFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    records.append({PromptRecord::SaveFile, caption, {}, {filter, dir}});
    return take(fileAnswers, QString());
}

std::optional<QFont> ScriptedPrompts::chooseFont(QWidget*, const QFont& initial, bool scalableOnly)
{
    records.append({PromptRecord::Font, {}, initial.toString(),
                    {scalableOnly ? QStringLiteral("scalable") : QStringLiteral("all")}});
    return take(fontAnswers, std::optional<QFont>());
}

std::optional<QColor> ScriptedPrompts::chooseColor(QWidget*, const QColor& initial)
{
    records.append({PromptRecord::Color, {}, initial.name(), {}});
    return take(colorAnswers, std::optional<QColor>());
}

std::optional<QString> ScriptedPrompts::inputText(QWidget*, const QString& caption, const QString& prompt,
                                                  const QString& text)
{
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
