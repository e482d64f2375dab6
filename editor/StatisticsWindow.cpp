// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StatisticsWindow.h"

#include "editor/ConversationDocument.h"
#include "text/WordCount.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace convoria {

// Shows counts of the conversation in two kinds of widget: labels for single figures and a table
// for lines, words and characters. The constructor only builds empty widgets; refresh does the
// counting, stores the result in figures_ and fills every widget from it. It runs when the window
// is shown and when the button is clicked, so edits made while the window stays open appear only
// after a new count. The document is held by reference and must outlive the window.
StatisticsWindow::StatisticsWindow(ConversationDocument& document, QWidget* parent)
    : QDialog(parent), document_(document)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(QStringLiteral("Statistics"));
    auto* layout = new QVBoxLayout(this);
    Counts = new QLabel(this);
    Counts->setObjectName(QStringLiteral("Counts"));
    Counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Counts);
    TextTable = new QTableWidget(this);
    TextTable->setObjectName(QStringLiteral("TextTable"));
    TextTable->setAccessibleName(QStringLiteral("Lines, words and characters"));
    TextTable->setColumnCount(4);
    TextTable->setHorizontalHeaderLabels({QStringLiteral("Texts"), QStringLiteral("Lines"), QStringLiteral("Words"),
                                          QStringLiteral("Characters")});
    TextTable->verticalHeader()->hide();
    TextTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TextTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The label column takes the spare width, so long speaker names get the room and the three
    // number columns keep their own size.
    TextTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(TextTable, 1);
    LongestLine = new QLabel(this);
    LongestLine->setObjectName(QStringLiteral("LongestLine"));
    LongestLine->setWordWrap(true);
    LongestLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LongestLine);
    Unreachable = new QLabel(this);
    Unreachable->setObjectName(QStringLiteral("Unreachable"));
    Unreachable->setWordWrap(true);
    Unreachable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Unreachable);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An ActionRole button emits neither accepted nor rejected, so counting again leaves the
    // window open; Close has the reject role and ends it through the connection below.
    QPushButton* again = buttons->addButton(QStringLiteral("&Count again"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("CountAgain"));
    connect(again, &QPushButton::clicked, this, &StatisticsWindow::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 420);
}

void StatisticsWindow::showEvent(QShowEvent* event)
{
    // Counted before the base class handles the event, so the widgets already hold current figures
    // when the window appears.
    refresh();
    QDialog::showEvent(event);
}

void StatisticsWindow::refresh()
{
    figures_ = core::countConversation(document_.tree(), text::countWordsUtf8);
    const core::ConversationFigures& f = figures_;
    Counts->setText(QStringLiteral("Dialogs: %1    Decisions: %2    Choices: %3    Spoken lines: %4")
                        .arg(f.dialogs)
                        .arg(f.decisions)
                        .arg(f.choices)
                        .arg(f.spoken.lines));
    // The rows are gathered first because their number depends on the speakers: with two speakers
    // there are 2 + 3 = 5 rows, the last three being the fixed sums.
    std::vector<std::pair<QString, core::TextFigures>> rows;
    for (const core::SpeakerFigures& s : f.speakers)
        rows.emplace_back(QStringLiteral("Spoken by %1")
                              .arg(s.speaker.empty() ? QStringLiteral("(no speaker)") : QString::fromStdString(s.speaker)),
                          s.spoken);
    rows.emplace_back(QStringLiteral("Spoken texts"), f.spoken);
    rows.emplace_back(QStringLiteral("Choice texts"), f.choiceTexts);
    rows.emplace_back(QStringLiteral("Total"), f.total);
    // Setting the count also drops surplus rows of an earlier, longer result. The loop then
    // replaces every cell that is left.
    TextTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& [label, t] = rows[static_cast<std::size_t>(r)];
        const QStringList cells{label, QString::number(t.lines), QString::number(t.words), QString::number(t.characters)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only the last row can match: a speaker named Total has the label "Spoken by Total".
            if (label == QStringLiteral("Total")) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // The table takes ownership of the item and deletes the one that was in the cell
            // before.
            TextTable->setItem(r, c, item);
        }
    }
    // A negative index means that no longest line was found, so the other fields of longestLine
    // are not read.
    if (f.longestLine.index < 0) {
        LongestLine->setText(QStringLiteral("Longest line: none"));
    } else {
        // The quoted line is put in by the last arg call, so a "%1" inside the author's text is
        // not taken for a placeholder. The dialog part is left out when the number is 0 or less.
        LongestLine->setText(QStringLiteral("Longest line: %1 characters%2 (node %3): \"%4\"")
                                 .arg(f.longestLine.characters)
                                 .arg(f.longestLine.dialog > 0 ? QStringLiteral(", Dialog%1").arg(f.longestLine.dialog)
                                                               : QString())
                                 .arg(f.longestLine.index)
                                 .arg(QString::fromStdString(f.longestLine.text)));
    }
    QStringList names;
    for (const std::int64_t d : f.unreachable)
        names << QStringLiteral("Dialog%1").arg(d);
    Unreachable->setText(QStringLiteral("Unreachable dialogs: %1")
                             .arg(names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
}

} // namespace convoria
