// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SpellingView.h"

#include "core/DialogTree.h"
#include "core/Failure.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/DocumentSpelling.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace convoria {

SpellingDelegate::SpellingDelegate(QAbstractItemDelegate* inner, DocumentSpelling& spelling, DialogTreeView* view)
    : QStyledItemDelegate(view), inner_(inner), spelling_(spelling), view_(view)
{
}

// Works out where the style puts the row's text and measures each word in it. Both paint and
// wordAt use the result, so a click hits just where a line is drawn. words and spans run in
// parallel, unless there is no node or no misspelt word, when both are empty.
SpellingDelegate::Marks SpellingDelegate::marks(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Marks m;
    const core::DialogNode* node = view_->dialogModel() ? view_->dialogModel()->node(index) : nullptr;
    if (!node)
        return m;
    m.words = spelling_.misspelt(node);
    if (m.words.empty())
        return m;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Qt's styles inset item text by the focus frame margin plus one pixel on both sides. The same
    // inset is taken off here, so that m.text.left() is where the first letter starts.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    m.text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
    const std::string_view text = node->text();
    const QFontMetrics metrics(opt.font);
    // Offsets and lengths count UTF-8 bytes, so they are turned into pixels by measuring the text
    // before the word and the word itself. In "Say teh" the word has offset 4 and length 3; if
    // "Say " is 24 wide, "teh" 18 and the text starts at 10, the span is 34 to 52.
    for (const spelling::WordSpan& w : m.words) {
        const QString before = QString::fromUtf8(text.data(), static_cast<qsizetype>(w.offset));
        const QString word = QString::fromUtf8(text.data() + w.offset, static_cast<qsizetype>(w.length));
        const int from = metrics.horizontalAdvance(before);
        m.spans.emplace_back(m.text.left() + from, m.text.left() + from + metrics.horizontalAdvance(word));
    }
    return m;
}

void SpellingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row comes first, so that the waves lie on top of its background and text.
    inner_->paint(painter, option, index);
    if (!spelling_.active())
        return;
    const Marks m = marks(option, index);
    if (m.spans.empty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Spans are measured on the full text, so in a narrow column they can reach past the
    // rectangle; the clip cuts them off there.
    painter->setClipRect(m.text);
    painter->setPen(QPen(QColor(0xE0, 0x20, 0x20), 1));
    const QFontMetrics metrics(option.font);
    // Half the ascent and two pixels below the middle of the row: with the middle at 10 and an
    // ascent of 12, the waves start at 18.
    const int base = m.text.center().y() + metrics.ascent() / 2 + 2;
    for (const auto& [from, to] : m.spans) {
        // A wave two pixels high, four pixels a period.
        QPainterPath wave(QPointF(from, base));
        // Starting from 34, the points are 36 (two lower), 38 (back at base), 40 (two lower). A
        // span of odd width is overrun by one pixel.
        for (int x = from; x < to; x += 2)
            wave.lineTo(QPointF(x + 2, base + (((x - from) / 2) % 2 == 0 ? 2 : 0)));
        painter->drawPath(wave);
    }
    painter->restore();
}

// Builds an option like the one paint receives and compares only x, so index must already be the
// row under pos. word is left untouched when the result is false.
bool SpellingDelegate::wordAt(const QModelIndex& index, const QPoint& pos, spelling::WordSpan& word) const
{
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.rect = view_->visualRect(index);
    option.font = view_->font();
    const Marks m = marks(option, index);
    for (std::size_t i = 0; i < m.spans.size(); ++i) {
        if (pos.x() >= m.spans[i].first && pos.x() <= m.spans[i].second) {
            word = m.words[i];
            return true;
        }
    }
    return false;
}

void addSpellingCommands(QMenu& menu, DocumentSpelling& spelling, core::DialogNode* node, spelling::WordSpan word,
                         QWidget* parent)
{
    // A span that no longer fits the text adds no commands: offset 4 and length 3 need at least 7
    // bytes.
    if (!node || word.offset + word.length > node->text().size())
        return;
    const std::string_view text = node->text();
    const QString misspelt = QString::fromUtf8(text.data() + word.offset, static_cast<qsizetype>(word.length));
    const QStringList suggestions = spelling.suggestions(misspelt);
    if (suggestions.isEmpty())
        menu.addAction(QStringLiteral("(no suggestions)"))->setEnabled(false);
    for (const QString& s : suggestions.mid(0, 8)) {
        QAction* a = menu.addAction(s);
        // The lambda keeps its own copies of the span and the suggestion. With spelling as context
        // object, the connection ends when spelling is destroyed.
        QObject::connect(a, &QAction::triggered, &spelling, [&spelling, node, word, s] {
            spelling.replaceWord(node, word.offset, word.length, s);
        });
    }
    menu.addSeparator();
    QAction* add = menu.addAction(QStringLiteral("Add to the conversation's word list"));
    add->setObjectName(QStringLiteral("AddToWordList"));
    QObject::connect(add, &QAction::triggered, &spelling, [&spelling, misspelt, parent] {
        // Caught here because an exception must not pass from a slot into Qt's event handling.
        try {
            spelling.addToWordList(misspelt);
        } catch (const core::Failure& failure) {
            ui::prompts().error(parent, QString::fromStdString(failure.what()));
        }
    });
    QAction* ignore = menu.addAction(QStringLiteral("Ignore until the program closes"));
    ignore->setObjectName(QStringLiteral("IgnoreWord"));
    QObject::connect(ignore, &QAction::triggered, &spelling, [&spelling, misspelt] { spelling.ignore(misspelt); });
}

void showSpelling(DialogTreeView* view, DocumentSpelling& spelling)
{
    // The view's present delegate is read before it is replaced. setItemDelegate does not delete
    // it, so it can go on painting as inner.
    auto* delegate = new SpellingDelegate(view->itemDelegate(), spelling, view);
    view->setItemDelegate(delegate);
    // Rows are painted on the viewport, so that is the widget to repaint when the spelling
    // changes.
    QObject::connect(&spelling, &DocumentSpelling::changed, view->viewport(), qOverload<>(&QWidget::update));
    // Without this policy the view would not emit customContextMenuRequested.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view, delegate, &spelling](const QPoint& pos) {
        const QModelIndex index = view->indexAt(pos);
        core::DialogNode* node = view->dialogModel() ? view->dialogModel()->node(index) : nullptr;
        if (!node || !spelling.active())
            return;
        QMenu menu(view);
        spelling::WordSpan word;
        if (delegate->wordAt(index, pos, word)) {
            addSpellingCommands(menu, spelling, node, word, view);
        } else {
            // Not on a word: every misspelt word of the row, each in a menu of its own.
            const std::string_view text = node->text();
            for (const spelling::WordSpan& w : spelling.misspelt(node)) {
                QMenu* sub = menu.addMenu(QString::fromUtf8(text.data() + w.offset, static_cast<qsizetype>(w.length)));
                addSpellingCommands(*sub, spelling, node, w, view);
            }
        }
        // A row without misspelt words leaves the menu empty, and then nothing pops up. exec
        // returns only once the menu is closed, so the menu can live on the stack.
        if (!menu.isEmpty())
            menu.exec(view->viewport()->mapToGlobal(pos));
    });
}

} // namespace convoria
