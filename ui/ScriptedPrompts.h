// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test double for Prompts: answers come from queues, every text shown is recorded.
#include "ui/Prompts.h"

#include <QList>
#include <deque>

namespace ui {

struct PromptRecord {
    enum Kind { Message, Confirm, Error, OpenFile, SaveFile, Font, Color, Input, OpenWithSystem, StartProgram,
                ConfirmOrCancel, Choose };
    Kind kind;
    QString caption;     // caption or dialog title as given
    QString text;        // message / question / prompt / path / program
    QStringList extra;   // filter and folder for file dialogs, arguments for programs, ...
    Answer defaultAnswer = Answer::Yes;  // questions: the button that Enter presses
};

class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts();            // installs itself
    ~ScriptedPrompts() override;  // restores the real dialogs

    // Answers, consumed in order. When a queue is empty the default is used:
    // questions answer No, dialogs are cancelled, input boxes are cancelled.
    std::deque<bool> confirmAnswers;
    std::deque<Answer> confirmOrCancelAnswers;
    std::deque<QString> fileAnswers;               // open and save dialogs share one queue
    std::deque<std::optional<QFont>> fontAnswers;
    // The colour a font dialog that offers one answers with its font; the colour it started
    // with when the queue is empty.
    std::deque<QColor> fontColorAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<int> chooseAnswers;  // the button's index; -1 (Escape) when empty
    bool systemOpenResult = true;
    bool startProgramResult = true;

    QList<PromptRecord> records;

    // Convenience views of the record.
    QStringList texts(PromptRecord::Kind kind) const;
    QStringList allTexts() const;
    void clear() { records.clear(); }

    void message(QWidget*, const QString& text, const QString& caption = {}) override;
    bool confirm(QWidget*, const QString& text, Answer defaultAnswer = Answer::Yes) override;
    Answer confirmOrCancel(QWidget*, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    QString openFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial, bool scalableOnly,
                                    QColor* colour = nullptr) override;
    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override;
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt,
                                     const QString& text) override;
    bool openWithSystem(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    int choose(QWidget*, const QString& text, const QStringList& buttons) override;
};

} // namespace ui
