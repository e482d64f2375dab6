// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the spelling shows in the tree view: a wavy red line under every misspelt word of a
// row (a delegate around the view's own), and the row's context menu with the suggestions of
// a misspelt word, "Add to the conversation's word list" and "Ignore until the program closes".
#include "spelling/TextWords.h"

#include <QStyledItemDelegate>

class QMenu;
class QWidget;

namespace core {
class DialogNode;
}

namespace convoria {

class DialogTreeView;
class DocumentSpelling;

// Paints as inner does, then underlines the misspelt words.
class SpellingDelegate : public QStyledItemDelegate {
public:
    SpellingDelegate(QAbstractItemDelegate* inner, DocumentSpelling& spelling, DialogTreeView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The misspelt word under the viewport point pos of the row at index, if any.
    bool wordAt(const QModelIndex& index, const QPoint& pos, spelling::WordSpan& word) const;

private:
    // The text rectangle of the row and where each misspelt word begins and ends in it.
    struct Marks {
        QRect text;
        std::vector<std::pair<int, int>> spans;  // x from, x to
        std::vector<spelling::WordSpan> words;
    };
    Marks marks(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QAbstractItemDelegate* inner_;
    DocumentSpelling& spelling_;
    DialogTreeView* view_;
};

// Adds the commands for the misspelt word of node to menu: its suggestions (each replaces
// the word), then the word list and ignoring. parent shows the error box of a failure.
void addSpellingCommands(QMenu& menu, DocumentSpelling& spelling, core::DialogNode* node, spelling::WordSpan word,
                         QWidget* parent);

// Installs the marks and the context menu on view.
void showSpelling(DialogTreeView* view, DocumentSpelling& spelling);

} // namespace convoria
