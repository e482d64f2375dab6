// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation read as a script: one row per dialog and one per choice of a decision,
// over the document's DialogTreeModel (the texts stay in the tree; a row keeps only the
// tree index of its node). A spoken dialog reads "3  Entity  Halt! Who goes there?" with its
// actions after the text as tags, a decision "5  Decision" with its choices below it
// ("1  Yes, I am a friend"), and a dialog placed in a choice one level under the choice.
//
// The rows follow the tree model's precise signals: an insert or removal shifts the kept
// indexes and announces only the rows of dialogs and choices that came or went; a move
// re-reads the rows as one layout change, keeping the selection on its nodes.
#include "core/DialogTree.h"

#include <QAbstractListModel>

#include <functional>
#include <vector>

namespace convoria {

class DialogTreeModel;

class ScriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LevelRole = Qt::UserRole + 40,  // int: how far the row stands in (choices, placed dialogs)
        TagsRole,                        // QString: the actions of a spoken dialog, " · " between them
        KindRole,                        // int: Kind
    };
    enum class Kind { Spoken, Decision, Choice, Other };

    explicit ScriptModel(DialogTreeModel& source, QObject* parent = nullptr);

    DialogTreeModel& source() const { return source_; }
    core::DialogNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const core::DialogNode* node) const;
    // The row showing node, or the row of the dialog or choice it belongs to.
    QModelIndex rowFor(const core::DialogNode* node) const;
    // Source rows <-> rows here.
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const;
    QModelIndex mapToSource(const QModelIndex& index) const;

    static Kind kindOf(const core::DialogNode* node);
    static int levelOf(const core::DialogNode* node);
    // Whether a node has a row of its own.
    static bool shown(const core::DialogNode* node);
    // The parts of a spoken dialog.
    static core::DialogNode* speakerNode(const core::DialogNode* dialog);
    static core::DialogNode* textNode(const core::DialogNode* dialog);
    // "Player", "Entity", or empty.
    static QString speakerOf(const core::DialogNode* dialog);
    // The text shown for the row of node (without number and speaker).
    static QString lineOf(const core::DialogNode* node);
    QString tagsOf(const core::DialogNode* dialog) const;
    QString rowText(const core::DialogNode* node) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a row's text goes to the editor set here (the window records the step).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    using LineEditor = std::function<void(core::DialogNode*, const QString&)>;
    void setLineEditor(LineEditor editor) { lineEditor_ = std::move(editor); }

private:
    void rebuild();
    void relayout();
    void sourceAboutToInsert(int first, int last);
    void sourceInserted(int first, int last);
    void sourceAboutToRemove(int first, int last);
    void sourceRemoved(int first, int last);
    void sourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // The first kept position whose source row is at least row.
    int lowerBound(int row) const;

    DialogTreeModel& source_;
    std::vector<int> rows_;  // source rows (tree indexes) of the rows here, ascending
    int removeFirst_ = -1, removeLast_ = -1;  // kept positions of a removal under way
    LineEditor lineEditor_;
};

} // namespace convoria
