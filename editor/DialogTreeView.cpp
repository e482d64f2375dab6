// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DialogTreeView.h"

#include "core/DialogTree.h"
#include "editor/DialogTreeModel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace convoria {

using core::DialogNode;

namespace {

// Half the size of the expander glyph: branch lines stop short of it.
constexpr int kExpanderHalf = 5;

QColor mix(const QColor& a, const QColor& b, qreal share)
{
    return QColor::fromRgbF(a.redF() * share + b.redF() * (1 - share), a.greenF() * share + b.greenF() * (1 - share),
                            a.blueF() * share + b.blueF() * (1 - share));
}

// Paints a node's text as usual and, for a goto or delete node, what it points at after the
// text: dimmed, or in a warning colour when the target is missing. It is no part of the text
// (the in-place editor shows the text alone).
class TargetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString target = index.data(DialogTreeModel::TargetRole).toString();
        if (target.isEmpty())
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int gap = opt.fontMetrics.horizontalAdvance(QStringLiteral("   "));
        const int textWidth = opt.fontMetrics.horizontalAdvance(opt.text);
        const bool reverse = opt.direction == Qt::RightToLeft;
        const int room = textRect.width() - 2 * margin - textWidth - gap;
        if (room < opt.fontMetrics.averageCharWidth() * 4)
            return;  // the text itself fills the row
        QRect area = textRect.adjusted(margin, 0, -margin, 0);
        if (reverse)
            area.setRight(area.right() - textWidth - gap);
        else
            area.setLeft(area.left() + textWidth + gap);

        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        const QColor ink = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor paper = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        QColor colour = mix(ink, paper, 0.55);
        QFont font = opt.font;
        font.setBold(false);
        if (index.data(DialogTreeModel::TargetProblemRole).toBool()) {
            // Red-orange that reads on light and dark backgrounds alike.
            colour = selected ? ink : (paper.lightnessF() > 0.5 ? QColor(0xB0, 0x3A, 0x00) : QColor(0xFF, 0x8A, 0x50));
            font.setBold(true);
        }
        painter->save();
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetrics metrics(font);
        painter->drawText(area, Qt::AlignVCenter | (reverse ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                          metrics.elidedText(target, Qt::ElideRight, area.width()));
        painter->restore();
    }
};

} // namespace

DialogTreeView::DialogTreeView(QWidget* parent) : QTreeView(parent)
{
    setItemDelegate(new TargetDelegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The step per level of the indentation this view draws itself; the list rows have no
    // levels of their own.
    setIndentation(19);
    setRootIsDecorated(false);
    // Nodes are never collapsed, neither by mouse nor by keyboard.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

void DialogTreeView::setDialogModel(DialogTreeModel* model)
{
    model_ = model;
    setModel(model);
    // A changed text can change what other rows point at ("→ Dialog3: ..."): repaint the
    // visible rows, which costs no more than the rows on the screen.
    connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
}

bool DialogTreeView::isExpanded(const QModelIndex& index) const
{
    const DialogNode* node = model_ ? model_->node(index) : nullptr;
    if (!node)
        return false;
    for (const DialogNode* c = node->firstChild(); c; c = c->nextSibling())
        if (isRowHidden(model_->tree().treeIndexOf(c), QModelIndex()))
            return false;
    return true;
}

int DialogTreeView::branchWidth(const DialogNode* node) const
{
    return (core::DialogTree::levelOf(node) + 1) * indentation();
}

QRect DialogTreeView::visualRect(const QModelIndex& index) const
{
    QRect rect = QTreeView::visualRect(index);
    const DialogNode* node = model_ ? model_->node(index) : nullptr;
    if (!node || !rect.isValid())
        return rect;
    // The node's text starts after its branch area, as in a tree of nested rows.
    const int branches = branchWidth(node);
    if (isRightToLeft())
        rect.setWidth(rect.width() - branches);
    else
        rect.setLeft(rect.left() + branches);
    return rect;
}

bool DialogTreeView::onExpander(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    const DialogNode* node = model_ ? model_->node(index) : nullptr;
    if (!node || !node->hasChildren())
        return false;
    const QRect text = visualRect(index);
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = isRightToLeft() ? QRect(text.right() + 1, text.top(), indentation(), text.height())
                               : QRect(text.left() - indentation(), text.top(), indentation(), text.height());
    return style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &opt, this).contains(pos);
}

// ------------------------------------------------------------------ in-place editing

bool DialogTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTreeView::edit(index, trigger, event);
    if (opened)
        edited_ = index;
    return opened;
}

void DialogTreeView::cancelEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(edited_))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// ------------------------------------------------------------------ painting

void DialogTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DialogNode* node = model_ ? model_->node(index) : nullptr;
    if (!node) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // What the tree view draws for a row of its single column, with the branch area as wide
    // as the node's level asks.
    QStyleOptionViewItem opt = option;
    const bool reverse = isRightToLeft();
    const int y = option.rect.y();
    const int height = option.rect.height();
    const int position = columnViewportPosition(0);
    const int width = header()->sectionSize(0);
    const int branches = branchWidth(node);
    const QModelIndex current = currentIndex();

    // While the row's in-place editor has the focus the row paints as active.
    bool editorHasFocus = false;
    if (current == index) {
        if (QWidget* editor = indexWidget(index)) {
            QWidget* focus = QApplication::focusWidget();
            editorHasFocus = focus && (focus == editor || editor->isAncestorOf(focus));
        }
    }
    // Whole rows are selected: the selection reaches from the text to the right edge.
    opt.showDecorationSelected = true;
    opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    if (editorHasFocus)
        opt.state |= QStyle::State_Active;
    if (selectionModel()->isSelected(index))
        opt.state |= QStyle::State_Selected;
    if (hasFocus() && current == index)
        opt.state |= QStyle::State_HasFocus;
    const bool hoverRow = hovered_.isValid() && hovered_.row() == index.row();
    opt.state.setFlag(QStyle::State_MouseOver,
                      hoverRow && (option.showDecorationSelected
                                   || !onExpander(viewport()->mapFromGlobal(QCursor::pos()))));
    if (opt.state & QStyle::State_Enabled) {
        QPalette::ColorGroup group = QPalette::Inactive;
        if (!(model_->flags(index) & Qt::ItemIsEnabled)) {
            opt.state &= ~QStyle::State_Enabled;
            group = QPalette::Disabled;
        } else if (opt.state & QStyle::State_Active) {
            group = QPalette::Active;
        }
        opt.palette.setCurrentColorGroup(group);
    }
    if (alternatingRowColors())
        opt.features.setFlag(QStyleOptionViewItem::Alternate, index.row() & 1);

    const QRect area(reverse ? position + width - branches : position, y, branches, height);
    const bool clip = area.width() > width;
    if (clip) {
        painter->save();
        painter->setClipRect(QRect(position, y, width, height));
    }
    // Background of the branch area (selection as the style wants it), then of the text.
    opt.rect = area;
    const bool showDecorationSelected = opt.showDecorationSelected;
    opt.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, this);
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
    const bool branchesSelected = opt.showDecorationSelected && (opt.state & QStyle::State_Selected);
    const QStyle::State state = opt.state;
    opt.state &= ~QStyle::State_Selected;
    opt.rect.setRect(reverse ? position : position + branches, y, width - branches, height);
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
    opt.state = state;
    opt.showDecorationSelected = showDecorationSelected;
    if (indentation() > 0)
        drawBranchArea(painter, area, node, branchesSelected);
    if (clip)
        painter->restore();

    itemDelegateForIndex(index)->paint(painter, opt, index);
}

void DialogTreeView::drawBranchArea(QPainter* painter, const QRect& area, const DialogNode* node, bool selected) const
{
    const bool reverse = isRightToLeft();
    const int step = indentation();
    const int level = area.width() / step - 1;
    // The cell of a level: 0 is the top level's, level the node's own.
    auto cell = [&](int l) {
        return reverse ? QRect(area.right() + 1 - (l + 1) * step, area.top(), step, area.height())
                       : QRect(area.left() + l * step, area.top(), step, area.height());
    };

    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QPalette::ColorGroup group = isEnabled() ? (hasFocus() ? QPalette::Active : QPalette::Inactive)
                                                   : QPalette::Disabled;
    const QColor ink = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor paper = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    const QColor line((ink.red() + paper.red()) / 2, (ink.green() + paper.green()) / 2,
                      (ink.blue() + paper.blue()) / 2);

    painter->save();
    painter->setPen(QPen(line, 0));
    // The node's own cell: a line from the row above to the node, on to the following
    // sibling, and across to the text; shortened around the expander of a node with children.
    const QRect own = cell(level);
    const int cx = own.left() + own.width() / 2;
    const int cy = own.top() + own.height() / 2;
    const int gap = node->hasChildren() ? kExpanderHalf : 0;
    const bool first = !node->parent() && model_->tree().firstTopLevel() == node;
    if (!first)
        painter->drawLine(cx, own.top(), cx, cy - gap);
    if (node->nextSibling())
        painter->drawLine(cx, cy + gap, cx, own.bottom());
    if (reverse)
        painter->drawLine(own.left(), cy, cx - gap, cy);
    else
        painter->drawLine(cx + gap, cy, own.right(), cy);
    // Outer cells: a line through the row wherever an ancestor has a following sibling.
    int l = level - 1;
    for (const DialogNode* a = node->parent(); a && l >= 0; a = a->parent(), --l) {
        if (a->nextSibling()) {
            const QRect r = cell(l);
            const int x = r.left() + r.width() / 2;
            painter->drawLine(x, r.top(), x, r.bottom());
        }
    }
    painter->restore();

    if (node->hasChildren()) {
        // The style's expander in its open state (nodes never collapse).
        opt.rect = own;
        opt.state = QStyle::State_Children | QStyle::State_Open;
        if (isEnabled())
            opt.state |= QStyle::State_Enabled;
        if (hasFocus())
            opt.state |= QStyle::State_Active;
        if (selected)
            opt.state |= QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
    }
}

// ------------------------------------------------------------------ keyboard and mouse

QModelIndex DialogTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Left and right step to the parent and into the children, as in the expanded tree.
    const DialogNode* node = model_ ? model_->node(currentIndex()) : nullptr;
    if (node && style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this)) {
        CursorAction action = cursorAction;
        if (isRightToLeft() && (action == MoveLeft || action == MoveRight))
            action = action == MoveLeft ? MoveRight : MoveLeft;
        if (action == MoveLeft && node->parent())
            return model_->indexOf(node->parent());
        if (action == MoveRight && node->hasChildren())
            return model_->indexOf(node->firstChild());
    }
    return QTreeView::moveCursor(cursorAction, modifiers);
}

bool DialogTreeView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hovered_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hovered_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

// A press, release, double click or move on an expander does nothing, as the tree view's
// expanders of nodes that cannot collapse.
void DialogTreeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (onExpander(at))
        return;
    // A press on empty space below the last node keeps the selection, as the tree's
    // commands keep acting on the highlighted node.
    if (!indexAt(at).isValid())
        return;
    QTreeView::mousePressEvent(event);
}

void DialogTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (onExpander(event->position().toPoint())) {
        if (state() == DragSelectingState || state() == DraggingState)
            setState(NoState);
    } else {
        QTreeView::mouseReleaseEvent(event);
    }
    if (event->button() == Qt::LeftButton)
        emit treeClicked();
}

void DialogTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!onExpander(event->position().toPoint()))
        QTreeView::mouseDoubleClickEvent(event);
    // The tree's double click acts on the selected node wherever it lands, below the last
    // node too.
    if (event->button() == Qt::LeftButton)
        emit treeDoubleClicked();
}

void DialogTreeView::focusInEvent(QFocusEvent* event)
{
    ++choosingCurrent_;
    QTreeView::focusInEvent(event);
    // The node the view makes current by itself is shown selected, as every node the
    // commands act on is.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --choosingCurrent_;
}

void DialogTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (onExpander(event->position().toPoint()))
        return;
    QTreeView::mouseMoveEvent(event);
    if (state() != DraggingState)
        hovered_ = indexAt(event->position().toPoint());
}

void DialogTreeView::keyReleaseEvent(QKeyEvent* event)
{
    // A release that an in-place editor let through is no deletion.
    if (event->key() == Qt::Key_Delete && hasFocus() && state() != EditingState) {
        emit deleteKeyReleased();
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

// ------------------------------------------------------------------ the current node on removal

void DialogTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The rows are one node with its subtree. The current node moves as in a tree of nested
    // rows: from the removed node itself to its next sibling, else its previous sibling, else
    // its parent; a current node inside the removed subtree just goes, without a signal.
    const QModelIndex current = currentIndex();
    if (model_ && !parent.isValid() && current.isValid() && current.row() >= start && current.row() <= end) {
        const DialogNode* removed = model_->node(model_->index(start, 0));
        if (removed && current.row() == start) {
            const DialogNode* next = removed->nextSibling();
            if (!next)
                next = model_->tree().prevSibling(removed);
            if (!next)
                next = removed->parent();
            if (next)
                setCurrentIndex(model_->indexOf(next));
        } else if (removed) {
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

// ------------------------------------------------------------------ drag and drop

bool DialogTreeView::fromThisTree(const QMimeData* data) const
{
    return model_ && model_->draggedNode(data);
}

void DialogTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    QTreeView::dragEnterEvent(event);
    if (!fromThisTree(event->mimeData())) {
        event->ignore();
        return;
    }
    // Copy, never move: the view must not remove the dragged rows itself after the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DialogTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);  // auto-scroll and drop indicator
    if (!fromThisTree(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DialogTreeView::dropEvent(QDropEvent* event)
{
    if (!fromThisTree(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setState(NoState);
    emit nodeDropped(indexAt(event->position().toPoint()));
}

} // namespace convoria
