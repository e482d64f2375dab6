// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ScriptView.h"

#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/ScriptCommands.h"
#include "editor/ScriptModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace convoria {

namespace {
// Draws a row stood in by its level; the editor stands in the same way.
class ScriptDelegate : public QStyledItemDelegate {
public:
    ScriptDelegate(ScriptView* view) : QStyledItemDelegate(view), view_(view) {}

    // One level is two capital Ms wide in the view's font, so the step grows and shrinks with the
    // font.
    int indent() const { return view_->fontMetrics().horizontalAdvance(QStringLiteral("MM")); }
    QRect indented(QRect rect, const QModelIndex& index) const
    {
        // Only the left edge moves, so the row gets narrower and keeps its right edge: with a step
        // of 20 pixels, a row of level 2 that is 300 wide starts 40 further in and is 260 wide.
        rect.setLeft(rect.left() + index.data(ScriptModel::LevelRole).toInt() * indent());
        return rect;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.rect = indented(o.rect, index);
        QStyledItemDelegate::paint(painter, o, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            editor->setObjectName(QStringLiteral("ScriptLineEditor"));
            // Keys typed in the editor go to the editor and not to the view; the filter lets
            // ScriptView::eventFilter see them first.
            editor->installEventFilter(view_);
        }
        return editor;
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.rect = indented(o.rect, index);
        QStyledItemDelegate::updateEditorGeometry(editor, o, index);
    }

private:
    ScriptView* view_;
};
} // namespace

ScriptView::ScriptView(ConversationDocument& document, QWidget* parent)
    : QTreeView(parent), document_(document), model_(new ScriptModel(*document.model(), this))
{
    setObjectName(QStringLiteral("ScriptView"));
    setAccessibleName(QStringLiteral("Script"));
    setModel(model_);
    setItemDelegate(new ScriptDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    setTextElideMode(Qt::ElideRight);
    // The model hands a committed edit back here. The node is looked up in the tree first, so an
    // edit whose node has gone meanwhile is dropped.
    model_->setLineEditor([this](core::DialogNode* node, const QString& text) {
        if (document_.tree().contains(node))
            script::setLine(document_, node, text);
    });
}

ScriptView::~ScriptView() = default;

core::DialogNode* ScriptView::currentNode() const { return model_->node(currentIndex()); }

void ScriptView::showNode(const core::DialogNode* node)
{
    const QModelIndex row = model_->rowFor(node);
    // A row that is already current is left alone, which also keeps the scroll position as it is.
    if (!row.isValid() || row == currentIndex())
        return;
    setCurrentIndex(row);
    scrollTo(row);
}

void ScriptView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    emit currentNodeChanged(model_->node(current));
}

void ScriptView::startLine(bool sameSpeaker)
{
    core::DialogNode* row = currentNode();
    // An open step means a new line is still being typed; a second one cannot start until
    // closeEditor has ended the first.
    if (!row || pendingStep_)
        return;
    // Opened before the line is added, so that the addition falls inside the step. It outlives
    // this method and is closed in closeEditor.
    pendingStep_ = std::make_unique<EditStep>(document_, QStringLiteral("Add line"));
    pendingLine_ = script::addLineAfter(document_, row, sameSpeaker);
    if (!pendingLine_) {
        // No editor will open and so closeEditor will not come to end the step; it has to end
        // here, or later calls would be refused.
        pendingStep_.reset();
        return;
    }
    const QModelIndex added = model_->indexOf(pendingLine_);
    setCurrentIndex(added);
    scrollTo(added);
    edit(added);
}

void ScriptView::toggleSpeaker()
{
    if (core::DialogNode* row = currentNode())
        script::toggleSpeaker(document_, row);
}

void ScriptView::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter arrives with KeypadModifier set. Masking it out makes that key count as plain
    // Enter, or as Ctrl+Enter when Ctrl is held.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // These keys act on the row only while no editor is open. Other combinations, such as
    // Shift+Enter, go on to QTreeView.
    if (state() != EditingState) {
        if (enter && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            startLine(mods == Qt::ControlModifier);
            return;
        }
        if (event->key() == Qt::Key_T && mods == Qt::ControlModifier) {
            toggleSpeaker();
            return;
        }
        if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            emit deleteRequested();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool ScriptView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("ScriptLineEditor")) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            // Ending a new line starts the next one; ending an edit of a line only ends it. The
            // delegate commits and closes the editor.
            next_ = !pendingStep_ ? Next::None : mods == Qt::ControlModifier ? Next::SameSpeaker : Next::OtherSpeaker;
            // The key is only noted in next_ and passed on. The next line cannot start yet, as
            // startLine refuses while pendingStep_ is set; closeEditor picks the note up.
            return false;
        }
        if (key->key() == Qt::Key_T && mods == Qt::ControlModifier) {
            toggleSpeaker();
            // Returning true keeps the key from the line edit.
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// Runs at the end of every edit. For a row that existed before, only the base class acts; for an
// added line this also closes the undo step and decides whether to take the line back or start
// another.
void ScriptView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    if (!pendingStep_)
        return;
    core::DialogNode* line = pendingLine_;
    // The tree is asked first because the line may have been removed while it was open; lineOf
    // then reads only a node that is still there. It reads the stored text, so words typed but
    // dropped with Escape do not count.
    const bool empty = !document_.tree().contains(line) || ScriptModel::lineOf(line).isEmpty();
    const bool revert = hint == QAbstractItemDelegate::RevertModelCache;
    // The step must be closed before undo below, so that undo finds it complete, and before
    // startLine, which returns early while it is set.
    pendingStep_.reset();
    pendingLine_ = nullptr;
    // Both conditions are needed: an empty line ended with Enter stays, and so does a line that
    // already holds text when Escape is pressed.
    if (revert && empty) {
        next_ = Next::None;
        // Escape on a new line that holds nothing: as if Enter had not been pressed.
        if (core::DialogNode* back = document_.undo())
            showNode(back);
        return;
    }
    setFocus();
    // The key that ended the line has been seen by now, whichever filter saw it first.
    QTimer::singleShot(0, this, [this] {
        // Taken and cleared before startLine, so one key press starts one line: Ctrl+Enter left
        // SameSpeaker, which gives startLine(true) and leaves None behind.
        const Next next = next_;
        next_ = Next::None;
        if (next != Next::None)
            startLine(next == Next::SameSpeaker);
    });
}

} // namespace convoria
