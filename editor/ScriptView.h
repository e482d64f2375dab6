// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script view: the conversation one row per line (ScriptModel over the document's tree
// model), written with the keyboard. F2 edits the text of the line in place; Enter adds a
// line by the other party after the current one and opens it for typing, Ctrl+Enter a line
// by the same speaker (the added line and its text are one undo step; Escape on a new line
// that is still empty takes it back); while typing a new line, Enter and Ctrl+Enter end it
// and start the next; Ctrl+T gives the line the other speaker.
#include <QPointer>
#include <QTreeView>

#include <memory>

namespace core {
class DialogNode;
}

namespace convoria {

class ConversationDocument;
class EditStep;
class ScriptModel;

class ScriptView : public QTreeView {
    Q_OBJECT
public:
    explicit ScriptView(ConversationDocument& document, QWidget* parent = nullptr);
    ~ScriptView() override;

    ScriptModel* scriptModel() const { return model_; }
    core::DialogNode* currentNode() const;
    // Makes the row of node (or of the line it is part of) current, without editing.
    void showNode(const core::DialogNode* node);

    // Adds a line after the current row and opens it for typing (Enter, Ctrl+Enter).
    void startLine(bool sameSpeaker);
    void toggleSpeaker();

signals:
    // The Delete key: the window deletes the selected node as its command does.
    void deleteRequested();
    // The node of the current row changed (null: none).
    void currentNodeChanged(core::DialogNode* node);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    enum class Next { None, OtherSpeaker, SameSpeaker };
    ConversationDocument& document_;
    ScriptModel* model_;
    // The undo step of a line added by Enter, open until its text is typed.
    std::unique_ptr<EditStep> pendingStep_;
    core::DialogNode* pendingLine_ = nullptr;
    Next next_ = Next::None;
};

} // namespace convoria
