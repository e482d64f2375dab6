// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ScriptModel.h"

#include "core/NodeGrammar.h"
#include "editor/DialogTreeModel.h"

#include <algorithm>

namespace convoria {

using core::DialogNode;
namespace grammar = core::grammar;

namespace {
// Presents the dialog tree as a flat list with one row for each dialog and for each choice
// directly under a dialog. rows_ holds the tree rows of those nodes in ascending order, and the
// lookups in both directions depend on that order. Signals of the source model keep it current:
// insertions and removals shift and splice it, while moves, layout changes and nodes that change
// their kind rebuild it. The static functions read speaker, text and kind from a node's children
// and text, so they also work without a model.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

ScriptModel::ScriptModel(DialogTreeModel& source, QObject* parent) : QAbstractListModel(parent), source_(source)
{
    connect(&source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceAboutToInsert(first, last); });
    connect(&source_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceInserted(first, last); });
    // Removal needs both signals: the affected rows must be found while rows_ still matches the
    // tree, and dropped after the nodes are gone.
    connect(&source_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceAboutToRemove(first, last); });
    connect(&source_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRemoved(first, last); });
    connect(&source_, &QAbstractItemModel::rowsMoved, this, &ScriptModel::relayout);
    connect(&source_, &QAbstractItemModel::layoutChanged, this, &ScriptModel::relayout);
    // Passed on as a pair, with rows_ rebuilt before the reset ends so that views never read old
    // rows against the new tree.
    connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    connect(&source_, &QAbstractItemModel::dataChanged, this, &ScriptModel::sourceChanged);
    rebuild();
}

// ------------------------------------------------------------------ what a node shows

bool ScriptModel::shown(const DialogNode* node)
{
    if (!node)
        return false;
    if (grammar::isDialog(node->text()))
        return true;
    // A choice line that is not directly under a dialog gets no row.
    return grammar::isChoice(node->text()) && node->parent() && grammar::isDialog(node->parent()->text());
}

ScriptModel::Kind ScriptModel::kindOf(const DialogNode* node)
{
    if (!node)
        return Kind::Other;
    if (grammar::isChoice(node->text()))
        return Kind::Choice;
    if (grammar::isDialog(node->text()))
        return grammar::isDecisionDialog(node) ? Kind::Decision : Kind::Spoken;
    return Kind::Other;
}

int ScriptModel::levelOf(const DialogNode* node)
{
    int choices = 0;
    for (const DialogNode* up = node ? node->parent() : nullptr; up; up = up->parent())
        choices += grammar::isChoice(up->text()) ? 1 : 0;
    // Each enclosing choice adds two levels and a choice itself one more: a top dialog is 0, its
    // choices 1, a dialog placed in a choice 2, and the choices of that dialog 3.
    return 2 * choices + (kindOf(node) == Kind::Choice ? 1 : 0);
}

DialogNode* ScriptModel::speakerNode(const DialogNode* dialog)
{
    int seen = 0;
    // Only the first three children are searched, so a matching line further down is not taken for
    // the speaker; textNode looks one child further.
    for (DialogNode* c = dialog ? dialog->firstChild() : nullptr; c && seen < 3; c = c->nextSibling(), ++seen)
        if (grammar::startsWith(c->text(), "Speaker = "))
            return c;
    return nullptr;
}

DialogNode* ScriptModel::textNode(const DialogNode* dialog)
{
    int seen = 0;
    for (DialogNode* c = dialog ? dialog->firstChild() : nullptr; c && seen < 4; c = c->nextSibling(), ++seen)
        if (grammar::startsWith(c->text(), "Text = "))
            return c;
    return nullptr;
}

QString ScriptModel::speakerOf(const DialogNode* dialog)
{
    const DialogNode* s = speakerNode(dialog);
    // 10 is the length of "Speaker = ", just as 7 below is that of "Text = ".
    return s ? qt(s->text().substr(10)) : QString();
}

QString ScriptModel::lineOf(const DialogNode* node)
{
    switch (kindOf(node)) {
    case Kind::Spoken: {
        const DialogNode* t = textNode(node);
        return t ? qt(t->text().substr(7)) : QString();
    }
    case Kind::Choice: {
        // A choice's text counts only as its very first child; anything after that belongs to the
        // dialogs placed in it.
        const DialogNode* t = node->firstChild();
        return t && grammar::startsWith(t->text(), "Text = ") ? qt(t->text().substr(7)) : QString();
    }
    case Kind::Decision:
    case Kind::Other:
        break;
    }
    return {};
}

QString ScriptModel::tagsOf(const DialogNode* dialog) const
{
    if (kindOf(dialog) != Kind::Spoken)
        return {};
    QStringList tags;
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling()) {
        const std::string_view t = c->text();
        if (!grammar::isAction(t))
            continue;
        QString tag = qt(t);
        const DialogTreeModel::Target target = source_.targetOf(c);
        if (!target.text.isEmpty())
            tag += QLatin1Char(' ') + target.text;
        tags.append(tag);
    }
    return tags.join(QStringLiteral(" · "));
}

QString ScriptModel::rowText(const DialogNode* node) const
{
    const QString gap = QStringLiteral("  ");
    switch (kindOf(node)) {
    case Kind::Spoken: {
        const std::optional<std::int64_t> n = core::dialogNumber(node->text());
        // A dialog without a readable number shows its node text instead.
        QString row = (n ? QString::number(*n) : qt(node->text())) + gap + speakerOf(node) + gap + lineOf(node);
        const QString tags = tagsOf(node);
        if (!tags.isEmpty())
            row += QStringLiteral("   [") + tags + QLatin1Char(']');
        return row;
    }
    case Kind::Decision: {
        const std::optional<std::int64_t> n = core::dialogNumber(node->text());
        return (n ? QString::number(*n) : qt(node->text())) + gap + QStringLiteral("Decision");
    }
    case Kind::Choice:
        return qt(grammar::fromCharacter(node->text(), 10)) + gap + lineOf(node);
    case Kind::Other:
        break;
    }
    return qt(node->text());
}

// ------------------------------------------------------------------ rows

core::DialogNode* ScriptModel::node(const QModelIndex& index) const
{
    // An index of another model is refused, because its row would be looked up in the wrong list.
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(rows_.size()))
        return nullptr;
    return source_.tree().nodeAt(rows_[static_cast<std::size_t>(index.row())]);
}

int ScriptModel::lowerBound(int row) const
{
    // Gives the first script row whose tree row is not less than row. With rows_ {0, 5, 9}, 5
    // gives 1, 6 gives 2 and 10 gives 3, the size, so callers must check the end.
    return static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), row) - rows_.begin());
}

QModelIndex ScriptModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int p = lowerBound(sourceIndex.row());
    // Only an exact hit counts: a node without a row of its own gives an invalid index here, while
    // rowFor gives the row it belongs to.
    if (p < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(p)] == sourceIndex.row())
        return index(p, 0);
    return {};
}

QModelIndex ScriptModel::mapToSource(const QModelIndex& i) const
{
    if (!i.isValid() || i.row() >= static_cast<int>(rows_.size()))
        return {};
    return source_.index(rows_[static_cast<std::size_t>(i.row())], 0);
}

QModelIndex ScriptModel::indexOf(const DialogNode* node) const
{
    return node ? mapFromSource(source_.indexOf(node)) : QModelIndex();
}

QModelIndex ScriptModel::rowFor(const DialogNode* node) const
{
    if (!node || !source_.tree().contains(node))
        return {};
    // The last row at or before the node's own: the dialog or choice whose lines it is part of.
    const int p = lowerBound(source_.tree().treeIndexOf(node) + 1) - 1;
    return p >= 0 ? index(p, 0) : QModelIndex();
}

int ScriptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ScriptModel::data(const QModelIndex& index, int role) const
{
    const DialogNode* n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowText(n);
    case Qt::EditRole:
        // The editor gets the bare line, without the number, speaker and tags of the displayed
        // text.
        return lineOf(n);
    case Qt::ToolTipRole: {
        const QString tags = tagsOf(n);
        return tags.isEmpty() ? QVariant() : QVariant(tags);
    }
    case LevelRole:
        return levelOf(n);
    case TagsRole:
        return tagsOf(n);
    case KindRole:
        return static_cast<int>(kindOf(n));
    case Qt::FontRole:
        if (kindOf(n) == Kind::Decision)
            return source_.data(mapToSource(index), Qt::FontRole);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ScriptModel::flags(const QModelIndex& index) const
{
    const DialogNode* n = node(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Kind k = kindOf(n);
    // Decisions have no line of their own, so they cannot be edited in place.
    if (k == Kind::Spoken || k == Kind::Choice)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ScriptModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DialogNode* n = node(index);
    if (!n || role != Qt::EditRole || !lineEditor_)
        return false;
    // The edit is left to the callback, and the source's dataChanged brings the new text back
    // through sourceChanged, so no signal is sent from here.
    lineEditor_(n, value.toString());
    return true;
}

// ------------------------------------------------------------------ following the tree

void ScriptModel::rebuild()
{
    rows_.clear();
    int row = 0;
    // The running count of visited nodes is the tree row, so rows_ comes out ascending without a
    // sort.
    source_.tree().forEach([&](const DialogNode* n) {
        if (shown(n))
            rows_.push_back(row);
        ++row;
    });
}

void ScriptModel::relayout()
{
    emit layoutAboutToBeChanged();
    const QModelIndexList old = persistentIndexList();
    std::vector<const DialogNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(old.size()));
    for (const QModelIndex& i : old)
        nodes.push_back(node(i));
    rebuild();
    QModelIndexList now;
    now.reserve(old.size());
    for (const DialogNode* n : nodes)
        now.append(indexOf(n));
    changePersistentIndexList(old, now);
    emit layoutChanged();
}

// Whether a new node is shown can be told only once it is in the tree, so sourceInserted does all
// the work.
void ScriptModel::sourceAboutToInsert(int, int) {}

void ScriptModel::sourceInserted(int first, int last)
{
    const int count = last - first + 1;
    const int p = lowerBound(first);
    // Shifted before anything is announced, because the tree has already grown and the old numbers
    // would lead to other nodes. Inserting tree rows 5 to 7 into {0, 5, 9} gives {0, 8, 12}; a
    // dialog at 5 then makes it {0, 5, 8, 12}.
    for (std::size_t i = static_cast<std::size_t>(p); i < rows_.size(); ++i)
        rows_[i] += count;
    std::vector<int> added;
    const core::DialogTree& tree = source_.tree();
    DialogNode* n = tree.nodeAt(first);
    for (int row = first; row <= last && n; ++row, n = n->nextInTreeOrder())
        if (shown(n))
            added.push_back(row);
    // Action or text lines add no rows; the shift above is all they need.
    if (added.empty())
        return;
    beginInsertRows({}, p, p + static_cast<int>(added.size()) - 1);
    rows_.insert(rows_.begin() + p, added.begin(), added.end());
    endInsertRows();
}

void ScriptModel::sourceAboutToRemove(int first, int last)
{
    removeFirst_ = lowerBound(first);
    // Removing tree rows 5 to 8 from {0, 5, 9} gives first 1 and last 1, one row. Removing 2 to 3
    // gives first 1 and last 0, an empty range that must not be announced.
    removeLast_ = lowerBound(last + 1) - 1;
    if (removeLast_ >= removeFirst_)
        beginRemoveRows({}, removeFirst_, removeLast_);
}

void ScriptModel::sourceRemoved(int first, int last)
{
    const int count = last - first + 1;
    // The same test as before the removal, so each begin is matched by exactly one end.
    const bool announced = removeLast_ >= removeFirst_;
    if (announced)
        rows_.erase(rows_.begin() + removeFirst_, rows_.begin() + removeLast_ + 1);
    // After the erase, removeFirst_ points at the first row behind the gap, and that holds when
    // nothing was erased too: removing tree rows 2 to 3 turns {0, 5, 9} into {0, 3, 7}.
    for (std::size_t i = static_cast<std::size_t>(removeFirst_); i < rows_.size(); ++i)
        rows_[i] -= count;
    removeFirst_ = removeLast_ = -1;
    if (announced)
        endRemoveRows();
}

void ScriptModel::sourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || rows_.empty())
        return;
    // A node that turned into a dialog or choice, or stopped being one, changes the rows.
    const core::DialogTree& tree = source_.tree();
    const int first = topLeft.row(), last = bottomRight.row();
    if (last - first < 64) {
        DialogNode* n = tree.nodeAt(first);
        for (int row = first; row <= last && n; ++row, n = n->nextInTreeOrder()) {
            const int p = lowerBound(row);
            // kept tells whether the node has a row now, shown whether it should have one; a
            // single mismatch makes the whole list be rebuilt.
            const bool kept = p < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(p)] == row;
            if (kept != shown(n)) {
                relayout();
                return;
            }
        }
    }
    // A changed child is displayed in the row of its dialog or choice, so the range starts at the
    // last row at or before it. A change at tree row 7 in {0, 5, 9} refreshes row 1; the lower
    // limit of 0 covers nodes before the first row.
    const int from = std::max(0, lowerBound(first + 1) - 1);
    const int to = std::max(from, lowerBound(last + 1) - 1);
    emit dataChanged(index(from, 0), index(to, 0));
}

} // namespace convoria
