// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The play window of Convoria: walks through the open conversation in the panel its
// PanelConfig designs, over the preview's scene. The reading rules are the core player's
// (core/ConversationPlayer.h); the drawing is the renderer's (render/). Lines that will not
// fit are framed in red and listed under the panel. Playing never changes the tree; when the
// tree changes, the play is taken up again on the changed tree with the same moves.
#include "core/ConversationPlayer.h"
#include "core/Translation.h"
#include "render/PanelFit.h"
#include "render/PanelLook.h"

#include <QMainWindow>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;

namespace convoria {

class ConversationDocument;
class DialogTreeModel;

// The picture of the panel: shows an image and reports where the mouse is and what it does.
class PanelView : public QWidget {
    Q_OBJECT
public:
    explicit PanelView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    QSize sizeHint() const override { return picture_.size(); }

signals:
    void hovered(QPoint at);
    void left();
    void pressed(QPoint at);
    void clicked(QPoint at);
    // Space or Enter; a digit 1 to 9; Backspace; Home.
    void nextKey();
    void choiceKey(int place);
    void backKey();
    void restartKey();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage picture_;
    bool pressedInside_ = false;
};

class PlayWindow : public QMainWindow {
    Q_OBJECT
public:
    // document: the open conversation, whose tree the window reads and never changes.
    // showInEditor selects a node in the editor as the author would.
    PlayWindow(ConversationDocument& document, std::function<void(const core::DialogNode*)> showInEditor,
               QWidget* parent = nullptr);
    ~PlayWindow() override;

    // Plays the conversation anew from the dialog that holds from, or from Dialog1; reads the
    // PanelConfig of the configuration node afresh.
    void play(const core::DialogNode* from = nullptr);

    // What the window shows now (null while the tree is being changed).
    const core::ConversationPlayer* player() const { return player_.get(); }
    const render::PanelLook& look() const { return look_; }
    // The problems of lines that will not fit, of the screen shown.
    const std::vector<render::FitMark>& marks() const { return marks_; }

    // Steps, as the buttons and keys do them.
    void next();
    void choose(int place);  // from 0
    void back();
    void restart();
    void showInEditor();

    static QString readingRules();

signals:
    // A screen was shown (a start, a step, a step back, the play taken up after a change).
    void screenShown();

public:
    // Plays in the language of this translation file (.po, .pot or .csv): every translated
    // spoken and choice text is shown, and measured, in its translation. An empty path plays
    // the texts as they are. Throws core::Failure when the file cannot be read.
    void setLanguage(const QString& translationFile);

    PanelView* Panel = nullptr;
    QLabel* PlayStatus = nullptr;   // "Dialog 3 · Entity"
    QLabel* FitProblems = nullptr;  // the lines that will not fit, of this screen
    QLabel* PanelNote = nullptr;    // why the panel is drawn plainly, faces used in place of others
    QPushButton* RestartButton = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* ShowInEditorButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLineEdit* PlayerName = nullptr;
    QLineEdit* EntityName = nullptr;
    QTreeWidget* Variables = nullptr;
    QListWidget* Events = nullptr;
    QLabel* ReadingRules = nullptr;
    // "Source texts", the translations opened, "Open translation..."
    QComboBox* Language = nullptr;

private:
    void treeChanging();
    void treeChangingRows(int first, int last);
    void takeUpAgain();
    void loadLook();
    void render();
    void paintButtons();
    void refreshLists();
    int buttonAt(QPoint at) const;
    void hover(QPoint at);
    void press(QPoint at);
    void click(QPoint at);

    ConversationDocument& document_;
    DialogTreeModel* model_;  // the document's
    std::function<void(const core::DialogNode*)> showInEditor_;
    std::unique_ptr<core::ConversationPlayer> player_;
    const core::DialogNode* startNode_ = nullptr;  // null: Dialog1
    std::vector<std::int64_t> pendingMoves_;       // to play again once the tree has changed
    render::PanelLook look_;
    std::unique_ptr<render::PanelFit> fit_;
    QString lookPath_;
    render::ComposedPanel composed_;
    bool designed_ = false;  // composed_ is the designed panel (else the plain band)
    std::vector<render::FitMark> marks_;
    int hoveredButton_ = -1;
    render::ComposedPanel::ButtonState buttonState_ = render::ComposedPanel::ButtonState::Up;
    QTimer* rebuild_;
    core::TranslationLookup language_;
    void languageChosen(int index);
};

} // namespace convoria
