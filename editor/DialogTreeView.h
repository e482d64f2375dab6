// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree display of the conversation: every node stays expanded, a click on the selected
// node's text edits it in place, dialogs are dragged within the tree only.
//
// The model lists the nodes flat in tree order; this view draws each row indented by its
// node's level, with the tree's branch lines and expander glyphs, and keeps the keyboard,
// mouse and current-item rules of an expanded tree whose nodes cannot collapse.
#include <QPersistentModelIndex>
#include <QTreeView>

namespace core {
class DialogNode;
}

namespace convoria {

class DialogTreeModel;

class DialogTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit DialogTreeView(QWidget* parent = nullptr);

    void setDialogModel(DialogTreeModel* model);
    DialogTreeModel* dialogModel() const { return model_; }
    // Whether an in-place editor is open.
    bool isEditing() const { return state() == EditingState; }
    // Whether the current node is being changed by the view itself: on getting the keyboard
    // focus without a current node, the view makes the first node current. That is no
    // choice of the author.
    bool choosingCurrentItself() const { return choosingCurrent_ > 0; }
    // Closes an open in-place editor without taking its text.
    void cancelEditing();
    using QTreeView::edit;

    // Whether the children of the node at index are shown below it. Nodes never collapse,
    // so this holds for every node whose child rows are not hidden.
    bool isExpanded(const QModelIndex& index) const;
    // Every node is always expanded: nothing to do (no relayout either).
    void expandAll() {}

    QRect visualRect(const QModelIndex& index) const override;

signals:
    // A mouse click anywhere in the tree (TreeView1Click).
    void treeClicked();
    // A double click anywhere in the tree display, on a node or on empty space (TreeView1DblClick).
    void treeDoubleClicked();
    // The Delete key released while the tree itself has the focus (TreeView1KeyUp).
    void deleteKeyReleased();
    // A drop of a node dragged inside this tree; target is the index under the drop point.
    void nodeDropped(const QModelIndex& target);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected slots:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    // Width of the branch area in front of the node's text: one indentation step per level,
    // plus one for the top level's own branch.
    int branchWidth(const core::DialogNode* node) const;
    // Whether pos lies on the expander of a node with children (clicks there do nothing).
    bool onExpander(const QPoint& pos) const;
    void drawBranchArea(QPainter* painter, const QRect& area, const core::DialogNode* node, bool selected) const;
    bool fromThisTree(const QMimeData* data) const;

    DialogTreeModel* model_ = nullptr;
    QPersistentModelIndex hovered_;
    int choosingCurrent_ = 0;
    QPersistentModelIndex edited_;  // the row of the last in-place editor opened
};

} // namespace convoria
