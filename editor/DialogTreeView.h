#pragma once
// The tree display of the conversation: every node stays expanded, a click on the selected
// node's text edits it in place, dialogs are dragged within the tree only.
#include <QTreeView>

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

signals:
    // A mouse click anywhere in the tree (TreeView1Click).
    void treeClicked();
    // The Delete key released while the tree itself has the focus (TreeView1KeyUp).
    void deleteKeyReleased();
    // A drop of a node dragged inside this tree; target is the index under the drop point.
    void nodeDropped(const QModelIndex& target);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void expandNewParents(const QModelIndex& parent, int first, int last);
    bool fromThisTree(const QMimeData* data) const;

    DialogTreeModel* model_ = nullptr;
};

} // namespace convoria
