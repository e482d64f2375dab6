// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tools > "Statistics…": the figures of the open conversation (core/ConversationStatistics.h),
// with words counted at Unicode word boundaries as convoria-cli stats counts them.
#include "core/ConversationStatistics.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace convoria {

class ConversationDocument;

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(ConversationDocument& document, QWidget* parent = nullptr);

    // Counts the conversation again and shows the figures.
    void refresh();
    const core::ConversationFigures& figures() const { return figures_; }

    QLabel* Counts = nullptr;         // dialogs, decisions, choices, spoken lines
    QTableWidget* TextTable = nullptr; // lines, words, characters per speaker, choices, total
    QLabel* LongestLine = nullptr;
    QLabel* Unreachable = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ConversationDocument& document_;
    core::ConversationFigures figures_;
};

} // namespace convoria
