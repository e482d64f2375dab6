// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ReferenceMemory.h"

#include "core/NodeGrammar.h"
#include "core/References.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/ScriptModel.h"

namespace convoria {

using core::DialogNode;
namespace grammar = core::grammar;

namespace {
// Keeps, per reference node, its text, the dialog node it led to and that dialog's words, and
// compares this with where the number leads now. Signals of the tree model feed the memory: a
// reset notes everything afresh, insertions and text changes note the rows concerned. drifts()
// looks up each remembered reference again and reports those whose target differs; follow() or
// keep() then settles one. Dialogs are compared by node, not by number, which is how a renumbering
// shows.
bool isReference(std::string_view text) { return grammar::isGoto(text) || grammar::startsWith(text, "Delete"); }

// Null when the text does not parse, the reference is not readable or no dialog has that number.
const DialogNode* targetOf(const DialogNode* reference, const core::DialogIndex& index)
{
    const std::optional<core::Reference> r = core::parseReference(reference->text());
    if (!r || !r->readable)
        return nullptr;
    return index.find(r->dialog);
}

QString quoted(const QString& words) { return QLatin1Char('\'') + words + QLatin1Char('\''); }
} // namespace

ReferenceMemory::ReferenceMemory(ConversationDocument& document, QObject* parent)
    : QObject(parent), document_(document)
{
    DialogTreeModel* model = document.model();
    connect(model, &QAbstractItemModel::modelReset, this, [this] { noteAll(); });
    // Model rows are positions in tree order, so noteRange() can use them directly. Rows inserted
    // in ordinary editing are noted even if their node is known; while the tree is being replaced,
    // known ones are kept.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        noteRange(first, last, document_.replacingTree());
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        // Text changes during a replacement are left out, so the memory from before it survives.
        if (!document_.replacingTree())
            noteRange(a.row(), b.row(), true);
    });
    noteAll();
}

QString ReferenceMemory::wordsOf(const DialogNode* dialog)
{
    if (!dialog)
        return {};
    // A decision has no line of its own to show, so its choices are joined, as in "Yes / No", and
    // cut with a limit of 32.
    if (ScriptModel::kindOf(dialog) == ScriptModel::Kind::Decision) {
        QStringList choices;
        for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
            if (grammar::isChoice(c->text()))
                choices.append(ScriptModel::lineOf(c));
        return QString::fromStdString(core::firstWords(choices.join(QStringLiteral(" / ")).toStdString(), 32));
    }
    return QString::fromStdString(core::firstWords(ScriptModel::lineOf(dialog).toStdString()));
}

void ReferenceMemory::note(const DialogNode* reference, const core::DialogIndex& index)
{
    const DialogNode* target = targetOf(reference, index);
    // The words are stored as text because the target may be gone when they are needed for a
    // message.
    remembered_[reference] = {std::string(reference->text()), target, wordsOf(target)};
}

void ReferenceMemory::noteAll()
{
    remembered_.clear();
    const core::DialogIndex index(document_.tree());
    document_.tree().forEach([&](const DialogNode* n) {
        if (isReference(n->text()))
            note(n, index);
    });
}

void ReferenceMemory::noteRange(int first, int last, bool changedOnly)
{
    // changedOnly: only references not remembered yet, or whose text is no longer the one
    // remembered (undo and redo bring back nodes and texts as they were: those stay).
    const core::DialogTree& tree = document_.tree();
    // Built at the first reference that needs noting, so an edit that touches no reference does
    // not index the whole tree.
    std::optional<core::DialogIndex> index;
    DialogNode* n = tree.nodeAt(first);
    for (int row = first; row <= last && n; ++row, n = n->nextInTreeOrder()) {
        if (!isReference(n->text()))
            continue;
        if (changedOnly) {
            const auto known = remembered_.find(n);
            // During a replacement a known node is kept whatever its text; otherwise only an
            // unchanged text keeps it.
            if (known != remembered_.end() && (document_.replacingTree() || known->second.text == n->text()))
                continue;
        }
        if (!index)
            index.emplace(tree);
        note(n, *index);
    }
}

std::vector<ReferenceMemory::Drift> ReferenceMemory::drifts() const
{
    std::vector<Drift> out;
    const core::DialogTree& tree = document_.tree();
    const core::DialogIndex index(tree);
    tree.forEach([&](DialogNode* n) {
        const auto known = remembered_.find(n);
        // Walking the tree leaves out remembered references that are no longer in it. One that led
        // to no dialog when noted has nothing to drift from.
        if (known == remembered_.end() || !known->second.target)
            return;
        const DialogNode* now = targetOf(n, index);
        // If the remembered dialog was renumbered from 4 to 5, "Goto = 4" now finds another node
        // or none, and the nodes differ.
        if (now == known->second.target)
            return;
        Drift d;
        d.reference = n;
        // The remembered node may have left the tree, so it is looked up by address before anyone
        // may read it.
        d.was = tree.contains(known->second.target) ? known->second.target : nullptr;
        const QString text = QString::fromUtf8(n->text().data(), static_cast<qsizetype>(n->text().size()));
        d.message = text + QStringLiteral(" led to ") + quoted(known->second.words)
                    + (now ? QStringLiteral("; it now leads to ") + quoted(wordsOf(now))
                           : QStringLiteral("; it now leads to no dialog"));
        out.push_back(std::move(d));
    });
    return out;
}

bool ReferenceMemory::follow(const Drift& drift)
{
    core::DialogTree& tree = document_.tree();
    // A Drift may be older than the last edit, so both nodes must still be in the tree before
    // their texts are read.
    if (!drift.was || !tree.contains(drift.reference) || !tree.contains(drift.was))
        return false;
    std::optional<core::Reference> r = core::parseReference(drift.reference->text());
    const std::optional<std::int64_t> number = core::dialogNumber(drift.was->text());
    if (!r || !number)
        return false;
    // Only the number is replaced in the parsed reference. With the remembered dialog now numbered
    // 5, the reference leads to that node again and drifts() no longer reports it.
    r->dialog = *number;
    // Opened before the text is set, so the change falls within this undo step.
    EditStep step(document_, EditStep::name(QStringLiteral("Follow"), drift.reference->text()));
    step.setSubject(drift.reference);
    tree.setText(drift.reference, core::referenceText(*r));
    return true;
}

void ReferenceMemory::keep(const Drift& drift)
{
    if (!document_.tree().contains(drift.reference))
        return;
    // The tree stays as it is; only the memory changes. If the number leads to no dialog, null is
    // remembered and the reference is no longer reported.
    note(drift.reference, core::DialogIndex(document_.tree()));
}

} // namespace convoria
