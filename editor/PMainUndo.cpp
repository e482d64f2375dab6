// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of the main window: every command that changes the tree records its changes
// as one step of the history (EditStep); the Edit menu steps back and forth through them.
#include "editor/PMain.h"

#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace convoria {

namespace {

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Steps are named in the menu with a node's text; long texts are cut.
constexpr int kNameLength = 40;

// The menu caption of an undo or redo entry: "&Undo" and the step's name; an ampersand in
// the name is shown, not taken as the access letter.
QString entryText(const QString& verb, const std::string& name)
{
    QString text = verb;
    if (!name.empty())
        text += QLatin1Char(' ') + qt(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

// ------------------------------------------------------------------ steps

EditStep::EditStep(TForm1& form, const QString& name) : form_(form) { form_.history().begin(utf8(name)); }

EditStep::~EditStep()
{
    const std::size_t stepsBefore = form_.history().position();
    const std::size_t keptBefore = form_.history().size();
    if (form_.history().end()) {
        form_.setChanged(true);
        form_.keepMarksOfStep(stepsBefore, keptBefore);
    }
    if (!form_.history().recording())
        form_.refreshUndoActions();
}

void EditStep::setSubject(core::DialogNode* node, core::DialogNode* alternate)
{
    form_.history().setSubject(node, alternate);
}

QString EditStep::name(const QString& verb, std::string_view text)
{
    QString shown = qt(text);
    if (shown.size() > kNameLength)
        shown = shown.left(kNameLength - 3) + QStringLiteral("...");
    return shown.isEmpty() ? verb : verb + QLatin1Char(' ') + shown;
}

// ------------------------------------------------------------------ the Edit menu

void TForm1::connectHistory()
{
    // An in-place edit is a step of its own.
    model_->setTextEditor([this](core::DialogNode* node, const std::string& text) {
        EditStep step(*this, EditStep::name(QStringLiteral("Edit"), node->text()));
        tree_.setText(node, text);
    });
    history_.clear();
    restartMarks();
    refreshUndoActions();
}

void TForm1::restartMarks()
{
    marksOfStates_.assign(1, model_->deletedTargets());
}

void TForm1::keepMarksOfStep(std::size_t stepsBefore, std::size_t keptBefore)
{
    // A history that started afresh by itself (the tree changed outside it) has forgotten
    // the states the marks were kept for.
    if (marksOfStates_.size() != keptBefore + 1)
        marksOfStates_.assign(keptBefore + 1, {});
    // The states after stepsBefore were undone and are gone with their steps.
    marksOfStates_.resize(stepsBefore + 1);
    marksOfStates_.push_back(model_->deletedTargets());
    // The oldest steps that the history no longer keeps take their states along.
    while (marksOfStates_.size() > history_.size() + 1)
        marksOfStates_.pop_front();
}

void TForm1::refreshUndoActions()
{
    if (!Undo1 || !Redo1)
        return;
    Undo1->setEnabled(history_.canUndo());
    Undo1->setText(entryText(QStringLiteral("&Undo"), history_.undoName()));
    Redo1->setEnabled(history_.canRedo());
    Redo1->setText(entryText(QStringLiteral("&Redo"), history_.redoName()));
}

void TForm1::Undo1Click() { stepThroughHistory(false); }
void TForm1::Redo1Click() { stepThroughHistory(true); }

void TForm1::stepThroughHistory(bool forward)
{
    // An open in-place editor would write its text into whatever node stands at its row
    // afterwards: the typing is dropped.
    TreeView1->cancelEditing();
    core::DialogNode* shown = nullptr;
    bool stepped = false;
    {
        QuietSelection quiet(quietSelection_);
        const std::size_t before = history_.position();
        shown = forward ? history_.redo() : history_.undo();
        stepped = history_.position() != before;
    }
    if (stepped) {
        changed_ = true;
        // A mark belongs to the state of the tree: the one stepped to gets its own back.
        const std::size_t state = history_.position();
        if (state < marksOfStates_.size() && marksOfStates_.size() == history_.size() + 1)
            model_->setDeletedTargets(marksOfStates_[state]);
        else
            model_->setDeletedTargets({});
        if (shown) {
            selectNode(shown);
            TreeView1->scrollTo(model_->indexOf(shown));
        }
    }
    refreshUndoActions();
}

// ------------------------------------------------------------------ keys in text fields

namespace {

// The text field a widget edits: itself, or the field inside a spin box or an editable
// combo box; null for anything else.
QLineEdit* lineFieldOf(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    return nullptr;
}

QTextDocument* textDocumentOf(QWidget* widget)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? nullptr : plain->document();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->isReadOnly() ? nullptr : rich->document();
    return nullptr;
}

} // namespace

bool TForm1::textFieldTakesKey(QWidget* widget, const QAction* action, QKeyEvent* key)
{
    if (action != Undo1 && action != Redo1)
        return false;
    const bool redo = action == Redo1;
    QLineEdit* line = lineFieldOf(widget);
    QTextDocument* document = line ? nullptr : textDocumentOf(widget);
    bool own = false;
    if (line)
        own = !line->isReadOnly() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
    else if (document)
        own = redo ? document->isRedoAvailable() : document->isUndoAvailable();
    if (!own)
        return false;
    // The field undoes its own typing. Keys that the platform does not bind to the field's
    // undo or redo (Ctrl+Y where only Ctrl+Shift+Z is redo) get the field's step here.
    if (!key->matches(redo ? QKeySequence::Redo : QKeySequence::Undo)) {
        if (line)
            redo ? line->redo() : line->undo();
        else
            redo ? document->redo() : document->undo();
        key->accept();
    }
    return true;
}

} // namespace convoria
