// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Proofing.h"

#include "ui/Widgets.h"

#include "editor/ConversationDocument.h"
#include "editor/DialogTreeView.h"
#include "editor/DocumentSpelling.h"
#include "editor/FindReplaceDock.h"
#include "editor/ProblemsDock.h"
#include "editor/SpellingProblems.h"
#include "editor/SpellingView.h"
#include "editor/StatisticsWindow.h"

#include <QLineEdit>
#include <QMainWindow>

namespace convoria {

// Ties the proofing tools to one document and one main window. The spelling is created at once and
// marks the tree; the find and replace panel and the statistics window are made on first use and
// kept. extendProblems() hands the spelling rows to the problems panel and remembers that panel,
// so that find and replace can later share its place.
Proofing::Proofing(ConversationDocument& document, DialogTreeView* tree, QMainWindow* window)
    : QObject(window), document_(document), window_(window), spelling_(new DocumentSpelling(document, this)),
      problems_(new SpellingProblems(*spelling_, document.tree(), window))
{
    showSpelling(tree, *spelling_);
}

// Runs before QObject deletes the children, so problems_ goes before spelling_, which it was
// given.
Proofing::~Proofing() { delete problems_; }

void Proofing::extendProblems(ProblemsDock* dock)
{
    problemsDock_ = dock;
    dock->addExtension(problems_);
    // With dock as context the connection ends when the dock is destroyed. A hidden dock is left
    // alone, as it checks again when it becomes visible.
    connect(spelling_, &DocumentSpelling::changed, dock, [dock] {
        if (!dock->isHidden())
            dock->refresh();
    });
}

void Proofing::findAndReplace()
{
    if (!findReplace_) {
        findReplace_ = new FindReplaceDock(document_, window_);
        // Beside the tree as the problems panel is, sharing its place when it is open.
        if (problemsDock_ && !problemsDock_->isHidden() && !problemsDock_->isFloating())
            window_->tabifyDockWidget(problemsDock_, findReplace_);
        else {
            window_->addDockWidget(Qt::LeftDockWidgetArea, findReplace_);
            // Making room only has a meaning once the window is laid out on screen.
            if (window_->isVisible())
                ui::makeRoomForDock(window_, findReplace_);
        }
        connect(findReplace_, &FindReplaceDock::hitActivated, this, &Proofing::nodeActivated);
    }
    findReplace_->show();
    findReplace_->raise();
    findReplace_->FindEdit->setFocus();
    findReplace_->FindEdit->selectAll();
}

void Proofing::statistics()
{
    if (!statisticsWindow_)
        statisticsWindow_ = new StatisticsWindow(document_, window_);
    // show() does nothing for a window already visible, so its figures are brought up to date
    // here.
    if (statisticsWindow_->isVisible())
        statisticsWindow_->refresh();
    statisticsWindow_->show();
    statisticsWindow_->raise();
    statisticsWindow_->activateWindow();
}

} // namespace convoria
