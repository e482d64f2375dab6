// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PlayWindow.h"

#include "core/NodeGrammar.h"
#include "core/TranslationFiles.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "render/BuiltInScene.h"
#include "ui/Widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace convoria {

using core::PlayScreen;

namespace {

// Plays a conversation in a window of its own: a panel picture driven by mouse and keys, with the
// variables and events beside it. play() makes a core::ConversationPlayer on the document's tree;
// the steps move that player, and render() turns its current screen into texts, fit marks and a
// composed picture, which paintButtons() hands to the PanelView. The PanelView knows nothing of
// the play and only turns input into signals. Before the tree changes the window keeps the
// player's moves and drops the player, and a timer replays them afterwards. In between player_ is
// null, so whatever can be called then has to test it.
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Rendered on the first call and kept for the life of the program, since render() needs it for
// every screen it composes.
const QImage& scene()
{
    static const QImage picture = render::builtInScene();
    return picture;
}

// Changes only the first character. An empty text has no character 0 to write to, hence the test.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// ------------------------------------------------------------------ PanelView

PanelView::PanelView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and hovered()
    // would not fire for a mouse that merely passes over.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// The widget is held at exactly the size of its picture, so mouse positions in the widget are also
// positions in the picture; PlayWindow::buttonAt() relies on that. The layout is disturbed only
// when the size differs, not at each hover repaint.
void PanelView::setPicture(const QImage& picture)
{
    const bool resized = picture.size() != picture_.size();
    picture_ = picture;
    if (resized) {
        setFixedSize(picture_.size());
        updateGeometry();
    }
    update();
}

void PanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    if (hasFocus()) {
        // The pen is 2 pixels wide and centred on the line, so the frame is drawn one pixel inside
        // the edge; drawn on the edge itself, half of it would be cut off.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void PanelView::mouseMoveEvent(QMouseEvent* event) { emit hovered(event->position().toPoint()); }

void PanelView::mousePressEvent(QMouseEvent* event)
{
    // Any mouse button brings the keyboard to the panel, but only the left one goes on to press.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    pressedInside_ = true;
    emit pressed(event->position().toPoint());
}

// A click is a left press followed by a left release inside the widget; dragging off before
// letting go cancels it. The position sent is that of the release.
void PanelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedInside_)
        return;
    // Cleared before the position is tested, so a release outside also ends the press and a later
    // stray release cannot count as a click.
    pressedInside_ = false;
    if (rect().contains(event->position().toPoint()))
        emit clicked(event->position().toPoint());
}

void PanelView::leaveEvent(QEvent*) { emit left(); }

void PanelView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Combinations with Ctrl, Alt or Meta are passed on, so they never step the play. Shift and
    // the keypad flag are not in the mask: digits and Enter on the keypad work like those of the
    // main block.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The digit keys have consecutive codes, so the difference is a place counted from 0: key 1
    // sends 0, key 3 sends 2, key 9 sends 8. A tenth choice has no key and is picked with the
    // mouse.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        emit nextKey();
    else if (key >= Qt::Key_1 && key <= Qt::Key_9)
        emit choiceKey(key - Qt::Key_1);
    else if (key == Qt::Key_Backspace)
        emit backKey();
    else if (key == Qt::Key_Home)
        emit restartKey();
    else
        QWidget::keyPressEvent(event);
}

// ------------------------------------------------------------------ PlayWindow

QString PlayWindow::readingRules()
{
    // Shown as it stands in the ReadingRules label. It describes keys handled in
    // PanelView::keyPressEvent() and steps taken by the player, so a change to either needs a
    // change here.
    return QStringLiteral(
        "The game's runtime is no part of the kit; this is how the play reads the conversation:\n"
        "\u2022 It starts at Dialog1, or with Shift+F5 at the dialog selected in the editor.\n"
        "\u2022 A spoken dialog shows its speaker (the names above), the avatar when avatars are on, and its "
        "text, every \\n a line break. Its actions run as it is shown, in order: Set updates Variables, Call "
        "is written to Events, Delete = n removes dialog n and Delete = k from n removes choice k of decision n "
        "for the rest of the play.\n"
        "\u2022 Next (the next button, a click, Space or Enter) follows the dialog's goto; else it goes to the "
        "dialog after it among its siblings; at the end of a choice, to the dialog after the decision; with "
        "none left the conversation ends.\n"
        "\u2022 A decision shows the choices not removed. Pick one with a click or its number key (1 is the "
        "first shown): the play goes to the first dialog in it, or on after the decision when it holds none.\n"
        "\u2022 Removed dialogs are passed over; so are decisions without a choice left, and dialogs without a "
        "text, whose actions run and whose goto is followed at once. A goto to a dialog that does not exist, "
        "or a loop of gotos that shows nothing, stops the play.\n"
        "\u2022 Back (Backspace) takes one step back with its actions; Restart (Home) begins again. Lines "
        "that will not fit the panel are framed in red and listed under it. Playing never changes the "
        "conversation.");
}

// Builds the widgets and connections but starts no play: player_ stays null until play(), and
// until then render() and the steps return at once.
PlayWindow::PlayWindow(ConversationDocument& document, std::function<void(const core::DialogNode*)> showInEditor,
                       QWidget* parent)
    : QMainWindow(parent), document_(document), model_(document.model()), showInEditor_(std::move(showInEditor))
{
    setObjectName(QStringLiteral("PlayWindow"));
    setWindowTitle(QStringLiteral("Play conversation"));
    // An open play window does not keep the application running once its other windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("PlayBody"));
    setCentralWidget(body);
    auto* outer = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PanelArea"));
    // The panel keeps the fixed size that setPicture() gives it; a picture larger than the area is
    // scrolled, not squeezed.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    Panel = new PanelView;
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setAccessibleName(QStringLiteral("Panel"));
    scroll->setWidget(Panel);
    scroll->setMinimumSize(400, 300);
    left->addWidget(scroll, 1);

    // The lines under the panel: read by screen readers, and their text can be copied.
    const auto line = [this, left](const char* name, const QString& accessibleName) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        if (!accessibleName.isEmpty())
            label->setAccessibleName(accessibleName);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        left->addWidget(label);
        return label;
    };
    PlayStatus = line("PlayStatus", QString());  // named by what it says
    QFont statusFont = PlayStatus->font();
    statusFont.setBold(true);
    PlayStatus->setFont(statusFont);
    FitProblems = line("FitProblems", QStringLiteral("Lines that will not fit"));
    FitProblems->setStyleSheet(QStringLiteral("color: #b00000"));
    PanelNote = line("PanelNote", QStringLiteral("About the panel"));

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // A click leaves the keyboard with the panel, so the play's keys go on working.
        b->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(b);
        return b;
    };
    RestartButton = button(QStringLiteral("&Restart"), "RestartButton");
    BackButton = button(QStringLiteral("&Back"), "BackButton");
    NextButton = button(QStringLiteral("&Next"), "NextButton");
    buttons->addStretch(1);
    ShowInEditorButton = button(QStringLiteral("&Show in editor"), "ShowInEditorButton");
    CloseButton = button(QStringLiteral("&Close"), "CloseButton");
    left->addLayout(buttons);
    outer->addLayout(left, 1);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("PlaySide"));
    side->setFixedWidth(330);
    auto* right = new QVBoxLayout(side);
    right->setContentsMargins(0, 0, 0, 0);
    auto* names = new QGridLayout;
    // The names get their first text before textChanged is connected further down, so filling them
    // in causes no render().
    PlayerName = new QLineEdit(QStringLiteral("PlayerName"), side);
    PlayerName->setObjectName(QStringLiteral("PlayerName"));
    EntityName = new QLineEdit(QStringLiteral("EntityName"), side);
    EntityName->setObjectName(QStringLiteral("EntityName"));
    names->addWidget(ui::buddyLabel(QStringLiteral("&Player name:"), PlayerName, side), 0, 0);
    names->addWidget(PlayerName, 0, 1);
    names->addWidget(ui::buddyLabel(QStringLiteral("&Entity name:"), EntityName, side), 1, 0);
    names->addWidget(EntityName, 1, 1);
    Language = new QComboBox(side);
    Language->setObjectName(QStringLiteral("Language"));
    // The order of the entries carries meaning. This one has no data, so languageChosen() reads an
    // empty path from it, which setLanguage() takes as the source texts. "Open translation..."
    // must stay last, because it is recognised by its index, count() - 1.
    Language->addItem(QStringLiteral("Source texts"));
    Language->addItem(QStringLiteral("Open translation..."));
    names->addWidget(ui::buddyLabel(QStringLiteral("&Language:"), Language, side), 2, 0);
    names->addWidget(Language, 2, 1);
    // activated() comes only from the user's own choice, not from setCurrentIndex(), so
    // setLanguage() can move the selection without being called again. It also comes when the
    // current entry is picked once more.
    connect(Language, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ui::runCommand(this, [&] { languageChosen(index); }); });
    right->addLayout(names);

    Variables = new QTreeWidget(side);
    Variables->setObjectName(QStringLiteral("Variables"));
    Variables->setAccessibleName(QStringLiteral("Variables"));
    Variables->setColumnCount(4);
    Variables->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Type"), QStringLiteral("Value"),
                                QStringLiteral("Set in")});
    Variables->setRootIsDecorated(false);
    Variables->setItemsExpandable(false);
    Variables->header()->setStretchLastSection(true);
    Variables->setColumnWidth(0, 100);
    Variables->setColumnWidth(1, 55);
    Variables->setColumnWidth(2, 90);
    right->addWidget(ui::buddyLabel(QStringLiteral("&Variables"), Variables, side));
    right->addWidget(Variables, 1);
    Events = new QListWidget(side);
    Events->setObjectName(QStringLiteral("Events"));
    Events->setAccessibleName(QStringLiteral("Events"));
    right->addWidget(ui::buddyLabel(QStringLiteral("E&vents"), Events, side));
    right->addWidget(Events, 1);

    auto* rules = new QGroupBox(QStringLiteral("How the play reads the conversation"), side);
    rules->setObjectName(QStringLiteral("ReadingRulesBox"));
    auto* rulesLayout = new QVBoxLayout(rules);
    ReadingRules = new QLabel(readingRules(), rules);
    ReadingRules->setObjectName(QStringLiteral("ReadingRules"));
    ReadingRules->setWordWrap(true);
    ReadingRules->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont small = ReadingRules->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    ReadingRules->setFont(small);
    rulesLayout->addWidget(ReadingRules);
    right->addWidget(rules);
    outer->addWidget(side);

    rebuild_ = new QTimer(this);
    // Single shot with no delay: it fires when control is back in the event loop. Each further
    // start() only restarts it, so a command that changes many rows leads to one takeUpAgain().
    rebuild_->setSingleShot(true);
    rebuild_->setInterval(0);
    connect(rebuild_, &QTimer::timeout, this, &PlayWindow::takeUpAgain);

    // After a step by button the keys of the play go to the panel again.
    const auto thenPanel = [this](void (PlayWindow::*step)()) {
        // The returned lambda outlives this constructor, so it holds copies of the step and of the
        // window pointer, no references to locals.
        return [this, step] {
            (this->*step)();
            Panel->setFocus(Qt::OtherFocusReason);
        };
    };
    connect(RestartButton, &QPushButton::clicked, this, thenPanel(&PlayWindow::restart));
    connect(BackButton, &QPushButton::clicked, this, thenPanel(&PlayWindow::back));
    connect(NextButton, &QPushButton::clicked, this, thenPanel(&PlayWindow::next));
    connect(ShowInEditorButton, &QPushButton::clicked, this, &PlayWindow::showInEditor);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes the window, as it closes every dialog.
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setObjectName(QStringLiteral("CloseKey"));
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    // Each keystroke in a name shows the current screen again with the new name. The player does
    // not move, and the signal's text argument is dropped because render() takes none.
    connect(PlayerName, &QLineEdit::textChanged, this, &PlayWindow::render);
    connect(EntityName, &QLineEdit::textChanged, this, &PlayWindow::render);
    connect(Panel, &PanelView::hovered, this, &PlayWindow::hover);
    connect(Panel, &PanelView::pressed, this, &PlayWindow::press);
    connect(Panel, &PanelView::clicked, this, &PlayWindow::click);
    connect(Panel, &PanelView::left, this, [this] {
        // No further move event comes once the mouse is outside, so the last highlighted button
        // has to be reset here.
        hoveredButton_ = -1;
        paintButtons();
    });
    connect(Panel, &PanelView::nextKey, this, &PlayWindow::next);
    connect(Panel, &PanelView::choiceKey, this, &PlayWindow::choose);
    connect(Panel, &PanelView::backKey, this, &PlayWindow::back);
    connect(Panel, &PanelView::restartKey, this, &PlayWindow::restart);

    // The player reads the tree's nodes: before any change it lets go of them, and once the
    // command has run it takes the play up again on the changed tree.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { treeChangingRows(first, last); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, &PlayWindow::treeChanging);
    connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this, &PlayWindow::treeChanging);
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, &PlayWindow::treeChanging);
    // Unlike the signals above, this one is sent after the change. The nodes are still there, but
    // the player has to be made anew to play the changed text.
    connect(model_, &QAbstractItemModel::dataChanged, this, &PlayWindow::treeChanging);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A reset may replace every node, so the kept start is forgotten rather than looked up in
        // the new tree.
        startNode_ = nullptr;
        treeChanging();
    });
    // 1180 by 760, or less where the screen's available area (what panels and task bars
    // leave) is smaller: the whole frame stays on the screen.
    QSize size(1180, 760);
    // The parent's screen is preferred because this window has not been shown yet and may have
    // been given another one.
    if (const QScreen* screen = parent ? parent->screen() : this->screen()) {
        QSize frame(16, 40);  // borders and title bar, until the window system tells
        // A visible parent shows what borders really take here, which replaces the guess of 16 by
        // 40.
        if (const QWidget* window = parent ? parent->window() : nullptr; window && window->isVisible())
            frame = window->frameGeometry().size() - window->geometry().size();
        // With an available area of 1024 by 728 and the guessed frame, the size becomes 1008 by
        // 688; on a large screen 1180 by 760 stays.
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    // The layout's minimum has the last word, even where the screen is smaller than that.
    resize(size.expandedTo(minimumSizeHint()));
    ui::keepOnScreenWhenShown(this);
}

PlayWindow::~PlayWindow() = default;

// Begins a new play, also when one is running. startNode_ is kept beyond this call because
// takeUpAgain() has to start its replay at the same dialog.
void PlayWindow::play(const core::DialogNode* from)
{
    startNode_ = core::enclosingDialog(from);
    // Moves kept from an earlier play must not be replayed in this one. A rebuild timer still
    // waiting does no harm: takeUpAgain() finds player_ set and returns.
    pendingMoves_.clear();
    // A null lookPath_ makes loadLook() read the file again, even when the path is the same as
    // before.
    lookPath_.clear();
    loadLook();
    player_ = std::make_unique<core::ConversationPlayer>(document_.tree());
    player_->start(startNode_);
    render();
    Panel->setFocus(Qt::OtherFocusReason);
}

// Loads the panel design only when its path has changed. lookPath_ has three states: null when a
// load is due, empty but not null when a load found no path, otherwise the path loaded.
void PlayWindow::loadLook()
{
    const core::DialogNode* root = document_.tree().firstTopLevel();
    // The configuration is looked for in one place only: the first child of the first top-level
    // node, and only if its text begins with "Config = ".
    const core::DialogNode* config = root ? root->firstChild() : nullptr;
    const bool hasConfig = config && core::grammar::startsWith(config->text(), "Config = ");
    const QString path = hasConfig ? qt(core::grammar::configPath(config->text())) : QString();
    // Qt holds a null and an empty QString to be equal, so comparing alone would take "nothing
    // loaded yet" for "loaded without a path" and leave look_ and the note unset.
    if (!lookPath_.isNull() && path == lookPath_)
        return;
    // A null path is stored as an empty one, so that the next call sees this state as loaded.
    lookPath_ = path.isNull() ? QStringLiteral("") : path;
    // The fit was built from the old look_, so it goes before look_ is replaced. It stays null
    // when the new look cannot be measured, and render() then marks no lines.
    fit_.reset();
    if (!hasConfig) {
        look_ = render::PanelLook();
        look_.unusable = QStringLiteral("no configuration node");
        PanelNote->setText(QStringLiteral(
            "No configuration node: the conversation is shown plainly over the scene. Choose its PanelConfig with "
            "\"Change config file...\" to play it in the designed panel."));
        return;
    }
    look_ = render::loadPanelLookFile(path, font());
    if (look_.measurable())
        fit_ = std::make_unique<render::PanelFit>(look_);
    QStringList note;
    // Both values go in with one arg() call, so a %2 inside the path is not taken for a
    // placeholder. When there is nothing to say the joined note is empty and render() hides the
    // label.
    if (!look_.usable())
        note << QStringLiteral("The PanelConfig %1 cannot be used: %2 The conversation is shown plainly over the scene.")
                    .arg(path, look_.unusable);
    note << look_.notes;
    PanelNote->setText(note.join(QLatin1Char('\n')));
}

// Called for each change signal, several times within one command perhaps. Only the first call
// finds a player and keeps its moves; the later ones must leave pendingMoves_ alone, or the play
// would be lost.
void PlayWindow::treeChanging()
{
    if (player_) {
        pendingMoves_ = player_->moves();
        player_.reset();
    }
    // A hidden window does not rebuild itself; the next play() makes a new player anyway.
    if (isVisible())
        rebuild_->start();
}

// Forgets the start dialog if it is among the rows to be removed, then lets go of the player. It
// must run before the removal, while startNode_ can still be looked up. The model's row numbers
// are compared directly with tree indices: a start at 12 is forgotten when rows 10 to 14 go, and
// kept when 20 to 22 go.
void PlayWindow::treeChangingRows(int first, int last)
{
    if (startNode_) {
        const int at = document_.tree().treeIndexOf(startNode_);
        if (at >= first && at <= last)
            startNode_ = nullptr;
    }
    treeChanging();
}

// Starts a new player at the same dialog and repeats the kept moves on the changed tree. The look
// is loaded first, since the change may have been to the configuration node.
void PlayWindow::takeUpAgain()
{
    // play() may have been called between the change and the timer; its player is the newer one
    // and stays.
    if (player_)
        return;
    loadLook();
    player_ = std::make_unique<core::ConversationPlayer>(document_.tree());
    player_->start(startNode_);
    for (const std::int64_t move : pendingMoves_)
        if (!(move == 0 ? player_->next() : player_->chooseNumber(move)))
            break;
    pendingMoves_.clear();
    render();
}

// Shows the player's current screen afresh without moving the player, so it may be called at any
// time: after a step, a change of name or language, or a rebuild. It fills texts for the picture,
// status for the line below and description for screen readers, then replaces composed_ and
// marks_, which the mouse and painting code use.
void PlayWindow::render()
{
    if (!player_)
        return;
    const PlayScreen& s = player_->screen();
    render::PanelTexts texts;
    QString status;
    QString description;
    marks_.clear();
    switch (s.kind) {
    case PlayScreen::Kind::Spoken: {
        texts.player = s.player;
        texts.name = s.player ? PlayerName->text() : EntityName->text();
        // The whole text is translated first and split into lines afterwards, so the lookup gets
        // the text as it stands in the dialog.
        for (const std::string& line : core::ConversationPlayer::lines(language_.translate(s.text)))
            texts.lines << qt(line);
        status = QStringLiteral("Dialog %1 \u00b7 %2").arg(s.number).arg(s.player ? QStringLiteral("Player")
                                                                                   : QStringLiteral("Entity"));
        description = texts.name + QStringLiteral(": ") + texts.lines.join(QLatin1Char('\n'));
        // Marks are measured against the designed panel, so there are none when the conversation
        // is shown plainly.
        if (fit_ && look_.usable())
            marks_ = fit_->spoken(texts.lines, s.player);
        break;
    }
    case PlayScreen::Kind::Decision: {
        texts.panel = render::PanelTexts::Panel::Decision;
        for (const core::PlayChoice& c : s.choices)
            texts.choices << qt(language_.translate(c.text));
        status = QStringLiteral("Dialog %1 \u00b7 Decision").arg(s.number);
        QStringList numbered;
        for (int k = 0; k < texts.choices.size(); ++k)
            numbered << QStringLiteral("%1: %2").arg(k + 1).arg(texts.choices[k]);
        description = numbered.join(QLatin1Char('\n'));
        // Choices need measures of their own, so a look that can measure spoken lines may still be
        // unable to measure these.
        if (fit_ && look_.usable() && look_.choicesMeasurable())
            for (int k = 0; k < texts.choices.size(); ++k)
                for (render::FitMark& m : fit_->choice(texts.choices[k], k, k + 1 < texts.choices.size())) {
                    m.message = QStringLiteral("Choice %1: %2").arg(k + 1).arg(m.message);
                    marks_.push_back(std::move(m));
                }
        break;
    }
    case PlayScreen::Kind::End:
        status = QStringLiteral("End of the conversation");
        texts.lines << QStringLiteral("The conversation has ended.");
        description = texts.lines.first();
        break;
    case PlayScreen::Kind::Stopped:
        status = QStringLiteral("Stopped: ") + qt(s.message);
        texts.lines << QStringLiteral("The play stopped:") << qt(s.message);
        description = texts.lines.join(QLatin1Char(' '));
        break;
    }
    // The end and a stop are shown plainly even with a usable design. designed_ is false then, and
    // hover() and press() highlight nothing.
    const bool shown = s.kind == PlayScreen::Kind::Spoken || s.kind == PlayScreen::Kind::Decision;
    designed_ = shown && look_.usable();
    composed_ = designed_ ? render::composePanel(look_, texts, scene(), palette().color(QPalette::Window))
                          : render::composePlainPanel(texts, scene(), font());
    // The indices belong to the buttons of the previous picture, so the highlight is dropped until
    // the mouse moves again.
    hoveredButton_ = -1;
    buttonState_ = render::ComposedPanel::ButtonState::Up;

    PlayStatus->setText(status);
    Panel->setAccessibleDescription(description);
    QStringList problems;
    if (!composed_.cutOff.isEmpty())
        problems << composed_.cutOff;
    // Text that was cut off comes first, then one sentence for each mark; with neither, the label
    // is hidden and takes no room.
    for (const render::FitMark& m : marks_)
        problems << capitalised(m.message) + QLatin1Char('.');
    FitProblems->setText(problems.join(QLatin1Char('\n')));
    FitProblems->setVisible(!problems.isEmpty());
    PanelNote->setVisible(!PanelNote->text().isEmpty());
    BackButton->setEnabled(player_->canGoBack());
    NextButton->setEnabled(s.kind == PlayScreen::Kind::Spoken);
    // A stopped play may have no dialog on show but still name the node that caused it, and either
    // is enough to go to.
    ShowInEditorButton->setEnabled(s.dialog || s.culprit);
    paintButtons();
    refreshLists();
    // Sent last, when the picture, the buttons and both lists already match the new screen.
    emit screenShown();
}

// Redraws the panel from composed_ with the current button state, without composing texts again,
// so hovering stays cheap. The marks are painted on the returned picture and not into composed_,
// so they do not pile up.
void PlayWindow::paintButtons()
{
    if (!player_)
        return;
    QImage picture = composed_.picture(look_, hoveredButton_, buttonState_);
    if (!marks_.empty()) {
        QPainter painter(&picture);
        painter.setPen(QPen(QColor(220, 0, 0), 2));
        painter.setBrush(QColor(255, 0, 0, 40));
        for (const render::FitMark& m : marks_) {
            // Both corners may lie far out; their sum is held within reach.
            const QRect onPicture(render::placed(composed_.panelAt, m.area.topLeft()), m.area.size());
            // The frame is drawn one pixel outside the marked area on each side, so that it does
            // not cover the text at its edge.
            painter.drawRect(onPicture.adjusted(-1, -1, 1, 1));
        }
    }
    Panel->setPicture(picture);
}

// Both lists are filled anew from the player each time, so going back takes away entries without
// any extra work. The caller must have made sure that player_ is set.
void PlayWindow::refreshLists()
{
    Variables->clear();
    for (const core::PlayVariable& v : player_->variables()) {
        auto* item = new QTreeWidgetItem(Variables);
        item->setText(0, qt(v.name));
        item->setText(1, qt(v.type));
        item->setText(2, qt(v.value));
        item->setText(3, QStringLiteral("Dialog%1").arg(v.dialog));
    }
    Events->clear();
    for (const core::PlayEvent& e : player_->events()) {
        const QString text = e.kind == core::PlayEvent::Kind::Call ? QStringLiteral("Call = ") + qt(e.text) : qt(e.text);
        Events->addItem(QStringLiteral("Dialog%1: %2").arg(e.dialog).arg(text));
    }
    // Keeps the newest event in view when the list is longer than its box.
    if (Events->count() > 0)
        Events->scrollToBottom();
}

// ------------------------------------------------------------------ steps

void PlayWindow::next()
{
    // The player decides whether there is a next step. Space and Enter arrive here even while the
    // Next button is disabled, and a refused step leaves the picture as it is.
    if (player_ && player_->next())
        render();
}

// The place counts the choices shown, from 0, and is the same for a number key and for buttonAt().
// A negative place is refused before the cast, which would turn it into a huge index.
void PlayWindow::choose(int place)
{
    if (player_ && place >= 0 && player_->choose(std::size_t(place)))
        render();
}

void PlayWindow::back()
{
    if (player_ && player_->back())
        render();
}

// Keeps the same player, and with it the names and the language, but reads the design again, so a
// PanelConfig edited meanwhile shows its changes.
void PlayWindow::restart()
{
    if (!player_)
        return;
    lookPath_.clear();  // read the PanelConfig afresh
    loadLook();
    player_->restart();
    render();
}

void PlayWindow::showInEditor()
{
    if (!player_)
        return;
    const PlayScreen& s = player_->screen();
    // After a stop, the node that caused it is of more use than the dialog last shown, so it goes
    // first.
    const core::DialogNode* node = s.culprit ? s.culprit : s.dialog;
    if (node && showInEditor_)
        showInEditor_(node);
}

// ------------------------------------------------------------------ the mouse

int PlayWindow::buttonAt(QPoint at) const
{
    // Gives the index of the first button that contains the point, or -1. For a decision this
    // index is also the place that choose() expects.
    for (int i = 0; i < composed_.buttons.size(); ++i) {
        QRect area = composed_.buttons[i];
        // A choice is picked on its button and on the text beside it, to the panel's edge.
        if (composed_.kind == render::PanelTexts::Panel::Decision && !composed_.panel.isNull())
            area.setRight(std::max(area.right(), composed_.panelAt.x() + composed_.panel.width() - 1));
        if (area.contains(at))
            return i;
    }
    return -1;
}

void PlayWindow::hover(QPoint at)
{
    const int over = designed_ ? buttonAt(at) : -1;
    const auto state = render::ComposedPanel::ButtonState::Over;
    // Repaints only when something changes: the mouse is over another button, or the button under
    // it is not yet shown as Over, as after a press. Moves across empty parts of the panel cost
    // nothing.
    if (over == hoveredButton_ && (over < 0 || buttonState_ == state))
        return;
    hoveredButton_ = over;
    buttonState_ = state;
    paintButtons();
}

// Only shows the button as pressed; the step itself follows in click(), when the mouse button is
// released.
void PlayWindow::press(QPoint at)
{
    if (!designed_)
        return;
    hoveredButton_ = buttonAt(at);
    buttonState_ = render::ComposedPanel::ButtonState::Down;
    paintButtons();
}

void PlayWindow::click(QPoint at)
{
    if (!player_)
        return;
    // A spoken dialog goes on with a click anywhere in the picture, whereas a decision needs a
    // click on one of its choices. At the end or after a stop a click does nothing.
    const PlayScreen::Kind kind = player_->screen().kind;
    if (kind == PlayScreen::Kind::Spoken) {
        next();
    } else if (kind == PlayScreen::Kind::Decision) {
        const int k = buttonAt(at);
        if (k >= 0)
            choose(k);
    }
}

// An empty file name means the source texts. The play stays where it is and its current screen is
// shown again in the new language.
void PlayWindow::setLanguage(const QString& translationFile)
{
    if (translationFile.isEmpty()) {
        language_ = core::TranslationLookup();
        Language->setCurrentIndex(0);
    } else {
        // Paths are kept with native separators, so a file named with either kind of slash finds
        // its existing entry instead of adding a second one.
        const QString path = QDir::toNativeSeparators(translationFile);
        // The file is read before anything else is touched: if reading throws, language_ and the
        // entries are still as they were.
        language_ = core::TranslationLookup(core::readTranslationFile(path.toUtf8().toStdString()));
        int at = Language->findData(path);
        if (at < 0) {
            // With only the two first entries, count() is 2 and the file goes in at 1, which moves
            // "Open translation..." to 2, still the last.
            at = Language->count() - 1;  // before "Open translation..."
            Language->insertItem(at, QFileInfo(path).fileName(), path);
        }
        Language->setCurrentIndex(at);
    }
    render();
}

void PlayWindow::languageChosen(int index)
{
    if (index == Language->count() - 1) {
        const QString start = document_.path().isEmpty() ? QString() : QFileInfo(document_.path()).absolutePath();
        const QString path = ui::prompts().openFileName(this, QStringLiteral("Play in a language"), start,
                                                        QStringLiteral("Translations (*.po *.pot *.csv);;All files (*)"));
        if (path.isEmpty()) {
            // The list already shows "Open translation..." at this point, so cancelling has to put
            // back the entry in force. If none is found, findData() gives -1 and the maximum turns
            // that into entry 0, the source texts.
            const int shown = Language->findData(language_.empty() ? QVariant() : Language->property("shown"));
            Language->setCurrentIndex(std::max(shown, 0));
            return;
        }
        setLanguage(path);
    } else {
        setLanguage(Language->itemData(index).toString());
    }
    // Remembers the data of the chosen entry for a later cancel. The data is kept rather than the
    // index, because inserting a file shifts the entries after it.
    Language->setProperty("shown", Language->currentData());
}

} // namespace convoria
