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

QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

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

// ------------------------------------------------------------------ the Edit menu

void TForm1::refreshUndoActions()
{
    if (!Undo1 || !Redo1 || !document_)
        return;
    const core::UndoHistory& history = document_->history();
    Undo1->setEnabled(history.canUndo());
    Undo1->setText(entryText(QStringLiteral("&Undo"), history.undoName()));
    Redo1->setEnabled(history.canRedo());
    Redo1->setText(entryText(QStringLiteral("&Redo"), history.redoName()));
}

void TForm1::Undo1Click() { stepThroughHistory(false); }
void TForm1::Redo1Click() { stepThroughHistory(true); }

void TForm1::stepThroughHistory(bool forward)
{
    // An open in-place editor would write its text into whatever node stands at its row
    // afterwards: the typing is dropped.
    TreeView1->cancelEditing();
    const core::DialogNode* shown = forward ? document_->redo() : document_->undo();
    if (shown) {
        selectNode(shown);
        TreeView1->scrollTo(model_->indexOf(shown));
    }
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
