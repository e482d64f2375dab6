#include "editor/DialogTreeView.h"

#include "editor/DialogTreeModel.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace convoria {

DialogTreeView::DialogTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIndentation(19);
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
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { expand(index); });
}

void DialogTreeView::setDialogModel(DialogTreeModel* model)
{
    model_ = model;
    setModel(model);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DialogTreeView::expandNewParents);
    connect(model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
    expandAll();
}

void DialogTreeView::expandNewParents(const QModelIndex& parent, int, int)
{
    // Children make their parent expandable: show them at once. Cheap while a layout is
    // pending, which every insertion leaves behind.
    if (parent.isValid() && !isExpanded(parent))
        expand(parent);
}

void DialogTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit treeClicked();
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
