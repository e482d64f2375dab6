// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PMain.h"

#include "ui/Widgets.h"

#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"
#include "core/StrOperants.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/MapDock.h"
#include "editor/PPlace.h"
#include "editor/PlayWindow.h"
#include "editor/ProblemsDock.h"
#include "editor/TranslationActions.h"
#include "editor/Proofing.h"
#include "editor/ProgramSettings.h"
#include "editor/ScriptFeatures.h"
#include "editor/PictureButton.h"
#include "editor/SpinEdit.h"
#include "ui/Commands.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace convoria {

using core::DialogNode;

namespace {

// The core library takes and returns UTF-8 in std::string, while the widgets hold QString. Text
// crosses between the two through this function and the next, so a new call into core:: with typed
// text should go through here to keep accented characters whole.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
// The length comes from the view itself, so the text needs no closing zero byte and may be a slice
// of a longer string.
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The tree display at the standard window size, as conversation files store it.
const QSize kTreeDisplayStandard(473, 553);
// buildLayout sets this as the tree's hard lower limit. Whatever takes room beside the tree, such
// as the problems panel, can squeeze it down to 300 pixels and no further.
constexpr int kTreeMinimumWidth = 300;

// SpeedButton1Click shows this when core::valuefitstype refuses the entered value for the type
// picked in ComboBox3. Nothing has been added to the tree at that point.
const QString kWrongType = QStringLiteral(
    "The variable seems to have the wrong type!\n\r\n\rexpamles:\n\r Char: a\n\r  Short: 123\n\r Float: 123.001\n\r"
    " String: This is a test");

} // namespace

// The steps depend on each other. The document comes first, because the layout, the proofing
// helper and the menu all take a reference to it or its model. The layout comes before
// fitTreeDisplay, which measures it, and connectDocument comes before FormCreate, which may
// already open a file and so needs the window's answers in place.
TForm1::TForm1(QWidget* parent, const QString& commandLineFile) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Convoria"));
    // The window owns the document through a unique_ptr, while model_ is only a borrowed pointer
    // into it. model_ therefore must not be used once document_ is reset, which is why the
    // destructor clears it first.
    document_ = std::make_unique<ConversationDocument>();
    model_ = document_->model();
    buildLayout();
    buildMenu();
    setMinimumSize(800, 660);
    // The stored place of the window, kept on the screen that is there.
    setGeometry(ui::keptOnScreen(QRect(241, 185, 920, 660), screen()));
    ui::keepOnScreenWhenShown(this);
    // Runs after the menu bar exists and the window has its geometry, since both decide how much
    // height and width is left for the tree. Measured earlier, the corrections would be worked out
    // from the wrong sizes.
    fitTreeDisplay();
    // The document asks its questions, lists its files and shows its file in the caption
    // through this window from the start (a file named on the command line included).
    connectDocument();
    new ScriptFeatures(*this);  // the script view, decisions in place, references by their words
    // Comes last because it can load a file and open the map panel, and both work on a window that
    // is already built and connected.
    FormCreate(commandLineFile);
}

TForm1::~TForm1()
{
    // The play window reads the tree through the model: it goes first.
    delete playWindow_;
    // The play window is a child of this window. Left to QObject's own clean-up, it would be
    // destroyed only after the members of this class, the document among them, were gone.
    playWindow_ = nullptr;
    // The view and its model go before the tree they show.
    delete TreeView1;
    // Clearing the pointer after the delete keeps later steps of the teardown from reaching a view
    // that no longer exists.
    TreeView1 = nullptr;
    model_ = nullptr;
    document_.reset();
}

// Makes one picture button and uses the hint twice, as tooltip and as accessible name, since a
// button with only a picture has no caption to read out. The window is the parent at first; adding
// the button to a layout later moves it to the widget that layout belongs to.
QToolButton* TForm1::pictureButton(const QString& name, const QString& hint, Picture picture)
{
    auto* b = new PictureButton(picture, this);
    b->setObjectName(name);
    // An empty hint leaves both texts unset, and the caller then names the button itself, as
    // buildLayout does for SpeedButton5 with "Exit".
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setAccessibleName(hint);
    }
    return b;
}

// Creates the widgets from left to right and connects them only at the very end. That order
// matters twice: each connection needs its widget to exist, and start values such as the spin
// boxes' 1 or the checked radio button are set before a handler listens, so building the window
// runs no command.
void TForm1::buildLayout()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    setCentralWidget(central);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 6);

    // Left: the tree, and the update field below it.
    auto* left = new QVBoxLayout;
    TreeView1 = new DialogTreeView(central);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("Dialog tree"));
    // Qt's item views get a new selection model when their model is set. The connections at the
    // end of this method attach to selectionModel(), so the model has to be in place before them.
    TreeView1->setDialogModel(model_);
    // However narrow the window or wide the panels beside it, the tree stays usable.
    TreeView1->setMinimumWidth(kTreeMinimumWidth);
    proofing_ = new Proofing(*document_, TreeView1, this);
    connect(proofing_, &Proofing::nodeActivated, this, &TForm1::showProblemNode);
    left->addWidget(TreeView1, 1);
    auto* updateRow = new QHBoxLayout;
    Edit1 = new QLineEdit(central);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Text of the selected node"));
    SpeedButton13 = pictureButton(QStringLiteral("SpeedButton13"), QStringLiteral("Update selected"), Picture::UpdateNode);
    updateRow->addWidget(Edit1, 1);
    updateRow->addWidget(SpeedButton13);
    left->addLayout(updateRow);
    // Starts with no height. fitTreeDisplay later gives it whatever height the tree has beyond the
    // standard display, which is why the spacer is kept in a member.
    treeFoot_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    left->addSpacerItem(treeFoot_);
    outer->addLayout(left, 1);

    // Right column.
    auto* rightWidget = new QWidget(central);
    rightWidget->setObjectName(QStringLiteral("Panel2"));
    // A starting width only. fitTreeDisplay measures the tree against it and then widens or
    // narrows this column, as long as its contents still fit.
    rightWidget->setFixedWidth(430);
    auto* right = new QVBoxLayout(rightWidget);
    right->setContentsMargins(0, 0, 0, 0);

    // " Add dialog "
    GroupBox1 = new QGroupBox(QStringLiteral(" Add dialog "), rightWidget);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    {
        auto* g = new QGridLayout(GroupBox1);
        Memo1 = new QPlainTextEdit(GroupBox1);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        // Long lines wrap at the box's edge; only the author's own line breaks count.
        Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Tab moves on to the next field instead of putting a tab character into the dialog text.
        Memo1->setTabChangesFocus(true);
        Memo1->setFixedHeight(72);
        g->addWidget(ui::buddyLabel(QStringLiteral("Text"), Memo1, GroupBox1), 0, 0, Qt::AlignTop);
        g->addWidget(Memo1, 0, 1, 1, 3);
        RadioButton1 = new QRadioButton(QStringLiteral("Player speaking"), GroupBox1);
        RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
        RadioButton1->setChecked(true);
        RadioButton2 = new QRadioButton(QStringLiteral("Entity speaking"), GroupBox1);
        RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
        SpeedButton7 = pictureButton(QStringLiteral("SpeedButton7"), QStringLiteral("Add dialog"), Picture::AddDialog);
        g->addWidget(RadioButton1, 1, 1);
        g->addWidget(RadioButton2, 1, 2);
        g->addWidget(SpeedButton7, 1, 3, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
        CheckBox3 = new QCheckBox(QStringLiteral("Add always at the end"), GroupBox1);
        CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
        // This box steers both add commands. Checked, SpeedButton7Click and SpeedButton11Click add
        // straight away without naming a sibling; unchecked, they open the placement form instead.
        CheckBox3->setChecked(true);
        g->addWidget(CheckBox3, 2, 1, 1, 2);
        g->setColumnStretch(2, 1);
    }
    right->addWidget(GroupBox1);

    // "Add decision "
    GroupBox2 = new QGroupBox(QStringLiteral("Add decision "), rightWidget);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    {
        auto* g = new QGridLayout(GroupBox2);
        ListView1 = new QTreeWidget(GroupBox2);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setAccessibleName(QStringLiteral("Choices"));
        ListView1->setColumnCount(2);
        ListView1->setHeaderLabels({QStringLiteral("Choice"), QStringLiteral("Text")});
        ListView1->setRootIsDecorated(false);
        ListView1->setItemsExpandable(false);
        ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
        ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
        ListView1->setAllColumnsShowFocus(true);
        ListView1->setColumnWidth(0, 55);
        ListView1->setColumnWidth(1, 315);
        ListView1->setFixedHeight(96);
        g->addWidget(ListView1, 0, 0, 3, 3);
        SpeedButton8 = pictureButton(QStringLiteral("SpeedButton8"), QStringLiteral("Add choice"), Picture::AddChoice);
        SpeedButton9 = pictureButton(QStringLiteral("SpeedButton9"), QStringLiteral("Remove choice"), Picture::RemoveChoice);
        SpeedButton10 = pictureButton(QStringLiteral("SpeedButton10"), QStringLiteral("Clear choices"), Picture::ClearChoices);
        g->addWidget(SpeedButton8, 0, 3);
        g->addWidget(SpeedButton9, 1, 3);
        g->addWidget(SpeedButton10, 2, 3);
        Edit5 = new QLineEdit(GroupBox2);
        Edit5->setObjectName(QStringLiteral("Edit5"));
        // Sends the field's events through TForm1::eventFilter first, which turns a released
        // Return or Enter into a new choice row.
        Edit5->installEventFilter(this);
        SpeedButton11 = pictureButton(QStringLiteral("SpeedButton11"), QStringLiteral("Add decision"), Picture::AddDecision);
        g->addWidget(ui::buddyLabel(QStringLiteral("Text"), Edit5, GroupBox2), 3, 0);
        g->addWidget(Edit5, 3, 1, 1, 2);
        g->addWidget(SpeedButton11, 3, 3);
        g->setColumnStretch(1, 1);
    }
    right->addWidget(GroupBox2);

    // Action pages.
    PageControl1 = new QTabWidget(rightWidget);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Builds one tab: a sheet, a titled group box that fills it, and the tab itself. It returns
    // the empty group box so that the block calling it can put its own grid inside. Tabs appear in
    // the order of the calls, and the index 0 selected further down is the first of them.
    auto page = [&](const QString& name, const QString& caption, const QString& groupName, const QString& groupCaption) {
        auto* sheet = new QWidget(PageControl1);
        sheet->setObjectName(name);
        auto* box = new QGroupBox(groupCaption, sheet);
        box->setObjectName(groupName);
        auto* l = new QVBoxLayout(sheet);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(box);
        PageControl1->addTab(sheet, caption);
        return box;
    };
    {
        QGroupBox* box = page(QStringLiteral("TabSheet1"), QStringLiteral("Variable operation"),
                              QStringLiteral("GroupBox4"), QStringLiteral(" Add variable operation "));
        auto* g = new QGridLayout(box);
        ComboBox1 = new QComboBox(box);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->setEditable(true);
        // Pressing Enter in the box adds nothing to its list. Entries are added by
        // SpeedButton1Click, and only after the operation has gone into the tree. ComboBox2 works
        // the same way with SpeedButton2Click.
        ComboBox1->setInsertPolicy(QComboBox::NoInsert);
        ComboBox3 = new QComboBox(box);
        ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
        ComboBox3->addItems({QStringLiteral("Short"), QStringLiteral("Float"), QStringLiteral("String")});
        ComboBox3->setCurrentIndex(0);
        Edit7 = new QLineEdit(box);
        Edit7->setObjectName(QStringLiteral("Edit7"));
        SpeedButton1 = pictureButton(QStringLiteral("SpeedButton1"), QStringLiteral("Add decision"), Picture::AddVariable);
    // The four action buttons share the hint "Add decision", which pictureButton also made their
    // accessible name. Replacing that name here, and likewise for the other three, lets a screen
    // reader tell them apart while the tooltip stays as it is.
    SpeedButton1->setAccessibleName(QStringLiteral("Add variable operation"));
        g->addWidget(ui::buddyLabel(QStringLiteral("Var name:"), ComboBox1, box), 0, 0);
        g->addWidget(ComboBox1, 0, 1);
        g->addWidget(ui::buddyLabel(QStringLiteral("Var type:"), ComboBox3, box), 1, 0);
        g->addWidget(ComboBox3, 1, 1);
        g->addWidget(ui::buddyLabel(QStringLiteral("New value:"), Edit7, box), 2, 0);
        g->addWidget(Edit7, 2, 1);
        g->addWidget(SpeedButton1, 2, 2);
        g->setColumnStretch(1, 1);
    }
    {
        QGroupBox* box = page(QStringLiteral("TabSheet2"), QStringLiteral("Function call"),
                              QStringLiteral("GroupBox5"), QStringLiteral(" Add function call "));
        auto* g = new QGridLayout(box);
        ComboBox2 = new QComboBox(box);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        ComboBox2->setEditable(true);
        ComboBox2->setInsertPolicy(QComboBox::NoInsert);
        SpeedButton2 = pictureButton(QStringLiteral("SpeedButton2"), QStringLiteral("Add decision"), Picture::AddCall);
    SpeedButton2->setAccessibleName(QStringLiteral("Add function call"));
        g->addWidget(ui::buddyLabel(QStringLiteral("Function name: "), ComboBox2, box), 0, 0);
        g->addWidget(ComboBox2, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("MyFunction, Param1, Param2, ..., Param4"), box), 1, 1);
        g->addWidget(SpeedButton2, 1, 2);
        g->setColumnStretch(1, 1);
        g->setRowStretch(2, 1);
    }
    {
        QGroupBox* box = page(QStringLiteral("TabSheet3"), QStringLiteral("Goto"), QStringLiteral("GroupBox6"),
                              QStringLiteral(" Add Goto "));
        auto* g = new QGridLayout(box);
        SpinEdit1 = new SpinEdit(box);
        SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
        SpinEdit1->setBounds(1, 9999);
        SpinEdit1->setValue(1);
        SpeedButton3 = pictureButton(QStringLiteral("SpeedButton3"), QStringLiteral("Add decision"), Picture::AddGoto);
    SpeedButton3->setAccessibleName(QStringLiteral("Add goto"));
        g->addWidget(ui::buddyLabel(QStringLiteral("Go to dialog"), SpinEdit1, box), 0, 0);
        g->addWidget(SpinEdit1, 0, 1);
        g->addWidget(SpeedButton3, 0, 2);
        g->setColumnStretch(1, 1);
        g->setRowStretch(1, 1);
    }
    {
        QGroupBox* box = page(QStringLiteral("TabSheet4"), QStringLiteral("Delete"), QStringLiteral("GroupBox7"),
                              QStringLiteral(" Delete dialog / choice "));
        auto* g = new QGridLayout(box);
        SpinEdit2 = new SpinEdit(box);
        SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
        SpinEdit2->setBounds(1, 9999);
        SpinEdit2->setValue(1);
        // Disabled at the start. SpinEdit3Change enables or disables it according to the dialog
        // number chosen in SpinEdit3.
        SpinEdit2->setEnabled(false);
        SpinEdit3 = new SpinEdit(box);
        SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
        SpinEdit3->setBounds(1, 9999);
        SpinEdit3->setValue(1);
        SpeedButton4 = pictureButton(QStringLiteral("SpeedButton4"), QStringLiteral("Add decision"), Picture::AddDeleteAction);
    SpeedButton4->setAccessibleName(QStringLiteral("Add delete action"));
        g->addWidget(ui::buddyLabel(QStringLiteral("Delete choice"), SpinEdit2, box), 0, 0);
        g->addWidget(SpinEdit2, 0, 1);
        g->addWidget(ui::buddyLabel(QStringLiteral("from dialog"), SpinEdit3, box), 1, 0);
        g->addWidget(SpinEdit3, 1, 1);
        g->addWidget(SpeedButton4, 1, 2);
        g->setColumnStretch(1, 1);
        g->setRowStretch(2, 1);
    }
    PageControl1->setCurrentIndex(0);
    right->addWidget(PageControl1);
    right->addStretch(1);

    // Bottom right: search, delete, generate, exit.
    GroupBox3 = new QGroupBox(QStringLiteral(" Search "), rightWidget);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    {
        auto* h = new QHBoxLayout(GroupBox3);
        Edit3 = new QLineEdit(GroupBox3);
        Edit3->setObjectName(QStringLiteral("Edit3"));
        SpeedButton12 = pictureButton(QStringLiteral("SpeedButton12"), QStringLiteral("Search"), Picture::Search);
        h->addWidget(ui::buddyLabel(QStringLiteral("Text"), Edit3, GroupBox3));
        h->addWidget(Edit3, 1);
        h->addWidget(SpeedButton12);
    }
    right->addWidget(GroupBox3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SpeedButton14 = pictureButton(QStringLiteral("SpeedButton14"), QStringLiteral("Delete selected"), Picture::DeleteNode);
    SpeedButton6 = pictureButton(QStringLiteral("SpeedButton6"), QStringLiteral("Generate Project"), Picture::GenerateProject);
    SpeedButton5 = pictureButton(QStringLiteral("SpeedButton5"), QString(), Picture::Exit);
    SpeedButton5->setAccessibleName(QStringLiteral("Exit"));
    buttons->addWidget(SpeedButton14);
    buttons->addWidget(SpeedButton6);
    buttons->addWidget(SpeedButton5);
    right->addLayout(buttons);
    outer->addWidget(rightWidget);

    // Wiring: every handler runs as a command, so no failure escapes it.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, ui::command(this, &TForm1::TreeView1Changing));
    // The update field follows the selected node however it changes: mouse, keys, search,
    // a command, undo and redo, an in-place edit.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::fillUpdateField);
    // The current row and the selection can change separately, for example when the highlight is
    // removed but the row stays current. selectedNode needs both to agree, so the field has to be
    // refilled after either signal.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::fillUpdateField);
    connect(model_, &QAbstractItemModel::dataChanged, this, &TForm1::selectedTextChanged);
    // A model reset empties Qt's selection model without sending its usual signals, so the field
    // would otherwise go on showing the text of a node from before the reset.
    connect(model_, &QAbstractItemModel::modelReset, this, &TForm1::fillUpdateField);
    connect(TreeView1, &DialogTreeView::treeClicked, this, ui::command(this, &TForm1::TreeView1Click));
    connect(TreeView1, &DialogTreeView::deleteKeyReleased, this, ui::command(this, &TForm1::TreeView1KeyUp));
    connect(TreeView1, &DialogTreeView::nodeDropped, this, ui::command(this, &TForm1::TreeView1DragDrop));
    connect(TreeView1, &DialogTreeView::treeDoubleClicked, this, ui::command(this, &TForm1::TreeView1DblClick));
    connect(SpeedButton13, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton13Click));
    connect(SpeedButton7, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton7Click));
    connect(SpeedButton8, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton8Click));
    connect(SpeedButton9, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton9Click));
    connect(SpeedButton10, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton10Click));
    connect(SpeedButton11, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton11Click));
    connect(SpeedButton1, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton2Click));
    connect(SpeedButton3, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton3Click));
    connect(SpeedButton4, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton4Click));
    connect(SpinEdit3, &QSpinBox::valueChanged, this, ui::command(this, &TForm1::SpinEdit3Change));
    connect(SpeedButton12, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton12Click));
    connect(Edit3, &QLineEdit::returnPressed, this, ui::command(this, &TForm1::Edit3KeyPress));
    connect(Edit3, &QLineEdit::textChanged, this, ui::command(this, &TForm1::Edit3Change));
    connect(SpeedButton14, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton14Click));
    connect(SpeedButton6, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton6Click));
    connect(SpeedButton5, &QToolButton::clicked, this, ui::command(this, &TForm1::SpeedButton5Click));
}

void TForm1::buildMenu()
{
    // Creates a menu entry, names it, and routes its trigger through ui::command like the buttons,
    // so a menu handler gets the same treatment of failures. The handler is a member function
    // without arguments, so the checked flag that QAction::triggered carries is not passed on to
    // it.
    auto action = [this](QMenu* menu, const QString& name, const QString& caption, const QKeySequence& keys,
                         void (TForm1::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        // Entries passed {} as their key sequence, such as Save As or the recent files, end up
        // without a shortcut.
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, ui::command(this, handler));
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    New1 = action(file, QStringLiteral("New1"), QStringLiteral("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::New1Click);
    file->addSeparator();
    Open1 = action(file, QStringLiteral("Open1"), QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::Open1Click);
    OpenRecent1 = file->addMenu(QStringLiteral("Open &Recent"));
    OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
    // The submenu has five fixed entries, each with its own handler and each created with the
    // caption "empty". They are kept in members so that they can be changed later without
    // rebuilding the menu.
    N4 = action(OpenRecent1, QStringLiteral("N4"), QStringLiteral("empty"), {}, &TForm1::N4Click);
    empty1 = action(OpenRecent1, QStringLiteral("empty1"), QStringLiteral("empty"), {}, &TForm1::empty1Click);
    empty2 = action(OpenRecent1, QStringLiteral("empty2"), QStringLiteral("empty"), {}, &TForm1::empty2Click);
    empty3 = action(OpenRecent1, QStringLiteral("empty3"), QStringLiteral("empty"), {}, &TForm1::empty3Click);
    empty4 = action(OpenRecent1, QStringLiteral("empty4"), QStringLiteral("empty"), {}, &TForm1::empty4Click);
    file->addSeparator();
    Save1 = action(file, QStringLiteral("Save1"), QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::Save1Click);
    SaveAs1 = action(file, QStringLiteral("SaveAs1"), QStringLiteral("Save &As..."), {}, &TForm1::SaveAs1Click);
    ExportMap1 = action(file, QStringLiteral("ExportMap1"), QStringLiteral("Export &map\u2026"), {}, &TForm1::ExportMap1Click);
    file->addSeparator();
    Exit1 = action(file, QStringLiteral("Exit1"), QStringLiteral("&Close"), {}, &TForm1::Exit1Click);

    EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    Undo1 = action(EditMenu, QStringLiteral("Undo1"), QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                   &TForm1::Undo1Click);
    Redo1 = action(EditMenu, QStringLiteral("Redo1"), QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                   &TForm1::Redo1Click);
    // setShortcuts replaces the whole list, including the Ctrl+Y that the helper has just set, so
    // Ctrl+Y is repeated here next to Ctrl+Shift+Z.
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    EditMenu->addSeparator();
    FindReplace1 = action(EditMenu, QStringLiteral("FindReplace1"), QStringLiteral("&Find and replace…"),
                          QKeySequence(Qt::CTRL | Qt::Key_H), &TForm1::FindReplace1Click);

    QMenu* options = menuBar()->addMenu(QStringLiteral("O&ptions"));
    options->setObjectName(QStringLiteral("Options2"));
    Edit4 = action(options, QStringLiteral("Edit4"), QStringLiteral("Change config file..."),
                   QKeySequence(Qt::CTRL | Qt::Key_E), &TForm1::Edit4Click);
    options->addSeparator();
    Options1 = action(options, QStringLiteral("Options1"), QStringLiteral("Program Options..."),
                      QKeySequence(Qt::CTRL | Qt::Key_P), &TForm1::Options1Click);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    Open4 = action(tools, QStringLiteral("Open4"), QStringLiteral("&Font generator"), QKeySequence(Qt::CTRL | Qt::Key_F),
                   &TForm1::Open4Click);
    CheckConversation1 = action(tools, QStringLiteral("CheckConversation1"), QStringLiteral("&Check conversation"),
                                QKeySequence(Qt::Key_F7), &TForm1::CheckConversation1Click);
    PlayConversation1 = action(tools, QStringLiteral("PlayConversation1"), QStringLiteral("&Play conversation"),
                               QKeySequence(Qt::Key_F5), &TForm1::PlayConversation1Click);
    PlayFromSelected1 = action(tools, QStringLiteral("PlayFromSelected1"), QStringLiteral("Play from selected &dialog"),
                               QKeySequence(Qt::SHIFT | Qt::Key_F5), &TForm1::PlayFromSelected1Click);
    ConversationMap1 = action(tools, QStringLiteral("ConversationMap1"), QStringLiteral("Conversation &map"),
                              QKeySequence(Qt::Key_F6), &TForm1::ConversationMap1Click);

    (new TranslationActions(*document_, this))->addTo(file, tools);
    Statistics1 = action(tools, QStringLiteral("Statistics1"), QStringLiteral("&Statistics…"), {}, &TForm1::Statistics1Click);

    About1 = menuBar()->addAction(QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, ui::command(this, &TForm1::About1Click));
}

// Brings back the state of the last session and then opens the file from the command line. The
// saved panel layout is restored before a panel is made, and its result stays in panelsRestored_,
// which CheckConversation1Click consults when it creates the problems panel.
void TForm1::FormCreate(const QString& commandLineFile)
{
    // The document starts with the root alone, unchanged and without a file.
    // Selecting a node expands it; every node is expanded anyway and none can collapse.
    ReadRecent();
    // The panels are made when first asked for; they take their remembered places then.
    panelsRestored_ = restoreState(settings::mainWindowPanels());
    // Uses the menu command itself, so showing the map at the start takes the same path as
    // pressing F6.
    if (settings::mapShown())
        ConversationMap1Click();
    // The path gets native separators and ends with one, so a file name can be appended to it
    // directly.
    configFolder_ = QDir::toNativeSeparators(ui::programPath(QStringLiteral("Configs"))) + QDir::separator();
    // A path that names no existing regular file, a folder for instance, is passed over without a
    // message and the window keeps its empty document. The opening goes through ui::runCommand
    // because it is started here directly and not by a signal wrapped in ui::command.
    if (!commandLineFile.isEmpty() && QFileInfo(commandLineFile).isFile())
        ui::runCommand(this, [&] { openDocument(commandLineFile, true); });
}

// Works by difference: it lays the window out, compares the tree's real size with the standard
// one, and moves the surplus or shortage to the right column and to the spacer under the update
// field. It is called once, from the constructor; after that the tree takes up the changes in
// window size.
void TForm1::fitTreeDisplay()
{
    // At the standard window size the tree display has the size stored in conversation files
    // (473 x 553): the right column and the room below the update field take the rest. When
    // the fonts leave less room, the tree is smaller; it follows the window when it is resized.
    ensurePolished();
    // The window is not on screen yet, so Qt has not computed the widget sizes. Activating the
    // window's layout and then the central one makes the widths and heights read below real;
    // without it they would be default values.
    layout()->activate();
    centralWidget()->layout()->activate();
    // The column is a local variable in buildLayout and is found again by its object name.
    // Renaming "Panel2" there without changing this line would give a null pointer here.
    QWidget* column = findChild<QWidget*>(QStringLiteral("Panel2"));
    // An example: in a window 920 wide with margins of 6 on both sides and a spacing of 6, the
    // tree gets 920 - 12 - 6 - 430 = 472. The column then becomes 430 + 472 - 473 = 429, and the
    // tree gains the one pixel it lacked.
    const int columnWidth = column->width() + TreeView1->width() - kTreeDisplayStandard.width();
    // If the column's contents need more than the computed width, as with large fonts, it stays at
    // its earlier width and the tree keeps what is left over.
    if (columnWidth >= column->minimumSizeHint().width())
        column->setFixedWidth(columnWidth);
    // A tree 570 high gives 0 + 570 - 553 = 17 pixels for the spacer. A tree 540 high gives -13,
    // which is cut to 0: the spacer can take height away from the tree but cannot add any.
    const int foot = treeFoot_->sizeHint().height() + TreeView1->height() - kTreeDisplayStandard.height();
    treeFoot_->changeSize(0, std::max(0, foot), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Changing a spacer's size does not tell the layout about it. Only after invalidate does the
    // following activate really compute the positions again.
    centralWidget()->layout()->invalidate();
    centralWidget()->layout()->activate();
}

// Reads the size the tree has at the moment of the call, so a resized window gives its own numbers
// and not the standard 473 x 553.
core::TreeDisplaySize TForm1::treeDisplaySize() const
{
    core::TreeDisplaySize size;
    size.width = TreeView1->width();
    size.height = TreeView1->height();
    return size;
}

// ------------------------------------------------------------------ the tree view

DialogNode* TForm1::selectedNode() const
{
    // Only a node that the tree shows selected counts: a current row without the highlight
    // is no choice the author can see.
    const QModelIndex current = TreeView1->currentIndex();
    // Callers get a null pointer both when there is no current row and when the current row is not
    // highlighted, and have to handle it. A node that is returned belongs to the document's tree,
    // so the pointer must not be kept beyond a change that could remove the node.
    if (!current.isValid() || !TreeView1->selectionModel()->isSelected(current))
        return nullptr;
    return model_->node(current);
}

// Setting the current index also highlights the row, so selectedNode finds the node afterwards. It
// sends currentChanged as well, which refills the update field and, unless the selection is being
// kept quiet, runs TreeView1Changing with its reset of the search position.
void TForm1::selectNode(const DialogNode* node)
{
    TreeView1->setCurrentIndex(model_->indexOf(node));
}

void TForm1::expandAllNodes() { TreeView1->expandAll(); }

void TForm1::TreeView1Changing()
{
    // Only the author's choice of a node counts: not a node that the view makes current by
    // itself, nor one that an edit, a load or New leaves current.
    if (quietSelection_ > 0 || document_->replacingTree() || TreeView1->choosingCurrentItself())
        return;
    // With -1 the next search starts afresh, so choosing a node by hand abandons a search in
    // progress. searchStep also selects nodes and therefore passes through here, which is why it
    // stores its own position only afterwards.
    document_->setSearchPosition(-1);
    // Choosing another node is enough to mark the conversation as changed, even if no text was
    // edited. Code that moves the selection for its own purposes has to hold a QuietSelection to
    // avoid this.
    document_->setChanged(true);
}

// Clicking the node that is already selected sends no selection signal. Refilling here puts the
// node's own text back in the field, in place of anything typed there without pressing Update.
void TForm1::TreeView1Click() { fillUpdateField(); }

void TForm1::fillUpdateField()
{
    // The field always shows the node that Update would change: a text left from another
    // node would overwrite this one.
    const DialogNode* node = selectedNode();
    // Without a selected node only the text is cleared; the field and its button keep the enabled
    // state the last node gave them.
    if (!node) {
        Edit1->clear();
        return;
    }
    // The text of a node that may not be edited is still shown, but field and button are disabled
    // together, so it can be read and not changed from here.
    const bool updatable = core::grammar::isUpdatableByClick(node->text());
    Edit1->setEnabled(updatable);
    SpeedButton13->setEnabled(updatable);
    Edit1->setText(qt(node->text()));
}

// Refills the field when the changed rows include the current one: a change covering rows 2 to 4
// matches a current row 3. Only row numbers are compared, not parents, so a change in another
// branch can match too; the field is then simply read again from the selected node.
void TForm1::selectedTextChanged(const QModelIndex& first, const QModelIndex& last)
{
    const QModelIndex current = TreeView1->currentIndex();
    if (current.isValid() && current.row() >= first.row() && current.row() <= last.row())
        fillUpdateField();
}

void TForm1::TreeView1KeyUp() { deleteSelected(); }

void TForm1::TreeView1DragDrop(const QModelIndex& target)
{
    // The guard is created before the edit step, so it is destroyed after it. Selection changes
    // that the move causes, up to the end of the step, are not taken for the author's choice by
    // TreeView1Changing.
    QuietSelection quiet(quietSelection_);
    DialogNode* dragged = selectedNode();
    EditStep step(*document_, EditStep::name(QStringLiteral("Move"), dragged ? dragged->text() : std::string()));
    step.setSubject(dragged);
    // Has to be taken before the drop, while the references still match the old dialog numbers.
    // finishKeeping gets it back after the move, with the step still open, so the move and the
    // adjusted references belong to one undo step.
    core::ReferenceKeeper keeper = document_->keepReferences();
    // dropDialog reports whether it moved anything. A refused drop leaves the changed mark alone,
    // but finishKeeping still runs in either case.
    if (core::dropDialog(document_->tree(), dragged, model_->node(target)))
        document_->setChanged(true);
    document_->finishKeeping(keeper);
}

// ------------------------------------------------------------------ references and problems

void TForm1::CheckConversation1Click()
{
    // The panel is created, placed and connected on the first use only. Later calls skip the block
    // and just show, raise and refresh it.
    if (!problemsDock_) {
        problemsDock_ = new ProblemsDock(*document_, this);
        // Where the author put the panel last (another side, floating, its size) holds;
        // the first time it goes beside the tree.
        const bool placed = panelsRestored_ && restoreDockWidget(problemsDock_);
        // Reached with false when no saved layout could be restored at the start, or when that
        // layout holds no place for this panel. Only then is the left side chosen.
        if (!placed)
            addDockWidget(Qt::LeftDockWidgetArea, problemsDock_);
        connect(problemsDock_, &ProblemsDock::problemActivated, this, &TForm1::showProblemNode);
        proofing_->extendProblems(problemsDock_);
        // Saves the arrangement of the whole window whenever the panel is docked elsewhere or made
        // to float. The connections follow the first placement, so placing the panel by default
        // does not overwrite the stored arrangement.
        const auto remember = [this] { settings::setMainWindowPanels(saveState()); };
        connect(problemsDock_, &QDockWidget::dockLocationChanged, this, remember);
        connect(problemsDock_, &QDockWidget::topLevelChanged, this, remember);
        // A panel put back in its remembered place skips this, because its size comes from the
        // stored arrangement and the window must not grow again for it.
        if (!placed && dockWidgetArea(problemsDock_) == Qt::LeftDockWidgetArea) {
            // The panel takes room beside the tree: the window grows by it where the screen
            // allows, so the tree keeps its width; where it does not, the panel takes no
            // more than the tree can give (the tree keeps its minimum width).
            ui::makeRoomForDock(this, problemsDock_);
        }
    }
    problemsDock_->show();
    problemsDock_->raise();
    problemsDock_->refresh(true);
    problemsDock_->ProblemList->setFocus();
}

void TForm1::showProblemNode(int treeIndex)
{
    const DialogNode* node = document_->tree().nodeAt(treeIndex);
    // The index can come from a list that is older than the latest edit. If it no longer leads to
    // a node, the selection and the focus stay where they are.
    if (!node)
        return;
    selectNode(node);
    TreeView1->scrollTo(model_->indexOf(node));
    TreeView1->setFocus();
}

// ------------------------------------------------------------------ playing

void TForm1::PlayConversation1Click() { openPlay(nullptr); }

// With nothing highlighted, selectedNode gives null and the command does exactly what Play
// conversation does.
void TForm1::PlayFromSelected1Click() { openPlay(selectedNode()); }

void TForm1::FindReplace1Click() { proofing_->findAndReplace(); }

void TForm1::Statistics1Click() { proofing_->statistics(); }

// Both play commands end here. A null node is what Play conversation passes; otherwise playing is
// asked to begin from the given node.
void TForm1::openPlay(const DialogNode* from)
{
    // One play window is made on the first use and kept until the destructor deletes it. The
    // function handed to it turns a node into its tree index, lets showProblemNode select and
    // scroll to it, and then brings this window to the front, over the play window.
    if (!playWindow_)
        playWindow_ = new PlayWindow(
            *document_,
            [this](const DialogNode* node) {
                showProblemNode(document_->tree().treeIndexOf(node));
                raise();
                activateWindow();
            },
            this);
    // Done at each opening, since the map panel may have been created after the play window, or
    // the play window only just now.
    if (mapDock_)
        mapDock_->followPlay(playWindow_);
    playWindow_->show();
    playWindow_->play(from);
    playWindow_->raise();
    playWindow_->activateWindow();
}

// ------------------------------------------------------------------ adding dialogs and decisions

DialogNode* TForm1::addDialog(DialogNode* sibling, DialogNode* intoParent)
{
    // A line break typed in the box counts as a carriage-return line-feed pair.
    QString typed = Memo1->toPlainText();
    // Existing pairs are reduced to single line feeds first. Otherwise the next replacement would
    // turn "a\r\nb" into "a\r\r\nb"; in this order both "a\nb" and "a\r\nb" become "a\r\nb".
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    typed.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string text = core::grammar::joinLines(utf8(typed));
    // The box afterwards holds the joined text that goes into the tree, not what was typed, so the
    // author sees the stored form.
    Memo1->setPlainText(qt(text));
    // RadioButton1 decides the speaker: checked means the player, unchecked the entity, because
    // the two radio buttons in the group exclude each other.
    return core::addSpokenDialog(document_->tree(), sibling, text, RadioButton1->isChecked(), intoParent);
}

// Turns the rows of the choice list into one decision. An empty list gives a message and a null
// pointer, with the tree untouched. The list is not cleared afterwards, so the same choices can be
// added again elsewhere.
DialogNode* TForm1::addChoice(DialogNode* sibling, DialogNode* intoParent)
{
    if (ListView1->topLevelItemCount() == 0) {
        ui::prompts().message(this, QStringLiteral("Please create a choice first!"));
        return nullptr;
    }
    std::vector<core::ChoiceRow> rows;
    rows.reserve(static_cast<std::size_t>(ListView1->topLevelItemCount()));
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        // Both columns are passed on as text, the choice number included, exactly as the list
        // shows them.
        rows.push_back({utf8(item->text(0)), utf8(item->text(1))});
    }
    return core::addDecisionDialog(document_->tree(), sibling, rows, intoParent);
}

// Brings the placement form up to date before each add command, since dialogs may have come or
// gone since it was last shown. Its number field is limited to 0 up to the current dialog counter.
// Without a placement form there is nothing to prepare.
void TForm1::preparePlacement()
{
    if (!placement_)
        return;
    placement_->refreshchoices();
    placement_->SpinEdit1->setBounds(0, document_->tree().dialogCounter());
}

// The function given to setAddMode accepts a sibling and a parent, which lets a dialog be placed
// at a chosen spot later. SpeedButton11Click registers addChoice in the same way, so the mode
// always has to be set before the placement form is shown.
void TForm1::SpeedButton7Click()
{
    document_->setAddMode(QStringLiteral("dialog"),
                          [this](DialogNode* sibling, DialogNode* intoParent) { return addDialog(sibling, intoParent); });
    preparePlacement();
    // The step stays open until the method returns, and showModal returns only when the form is
    // closed. What is added meanwhile therefore falls into this one step.
    EditStep step(*document_, QStringLiteral("Add dialog"));
    if (CheckBox3->isChecked())
        addDialog(nullptr);
    else if (placement_)
        placement_->showModal();
}

void TForm1::SpeedButton11Click()
{
    // Checked before the add mode is set or a step is opened, so a refusal changes neither. The
    // limit counts all nodes in the tree, not just dialogs.
    if (document_->tree().count() < core::kMinimumNodesForDecision) {
        ui::prompts().message(this, QStringLiteral("First Item must be a dialog!"));
        return;
    }
    document_->setAddMode(QStringLiteral("choice"),
                          [this](DialogNode* sibling, DialogNode* intoParent) { return addChoice(sibling, intoParent); });
    preparePlacement();
    EditStep step(*document_, QStringLiteral("Add decision"));
    if (CheckBox3->isChecked())
        addChoice(nullptr);
    else if (placement_)
        placement_->showModal();
}

void TForm1::SpeedButton8Click()
{
    auto* item = new QTreeWidgetItem(ListView1);
    // The new item was already attached to the list by its constructor, so the count includes it:
    // the first row gets 1, the second 2. An empty text field is accepted and gives a row without
    // text.
    item->setText(0, QString::number(ListView1->topLevelItemCount()));
    item->setText(1, Edit5->text());
}

// Selecting the whole text lets the next choice be typed straight over the last one, so several
// can be entered without using the mouse.
void TForm1::Edit5KeyUp()
{
    SpeedButton8Click();
    Edit5->selectAll();
}

void TForm1::SpeedButton9Click()
{
    if (!ui::prompts().confirm(this, QStringLiteral("Delete selected choice?")))
        return;
    // The question has been asked by now even if no row is highlighted; in that case nothing is
    // removed. Deleting a QTreeWidgetItem also takes it out of its list, and the rows that stay
    // keep the numbers they were given.
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
}

void TForm1::SpeedButton10Click() { ListView1->clear(); }

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Listens for the release of the key, not the press. Every event not handled here, including
    // those of other watched objects, goes on to QMainWindow.
    if (watched == Edit5 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding a key down produces repeated releases, which are marked as auto-repeat. Skipping
        // them makes one press of Enter add one row, however long it is held.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            Edit5KeyUp();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ actions

namespace {
// The common checks of the four action commands; true when the selected node takes actions.
bool actionTargetOk(QWidget* parent, const DialogNode* selected, const QString& decisionMessage)
{
    // All four callers pass what selectedNode returned, which may be null, and then use the node
    // as the parent of a new child without testing it again. A new outcome of checkActionTarget
    // must therefore return false here unless its node can take actions.
    switch (core::checkActionTarget(selected)) {
    case core::ActionTarget::NoDialog:
        ui::prompts().message(parent, QStringLiteral("Please select a bold dialog node first!"));
        return false;
    case core::ActionTarget::Decision:
        ui::prompts().message(parent, decisionMessage);
        return false;
    case core::ActionTarget::Dialog:
        break;
    }
    return true;
}

// Shared by the function call, goto and delete commands; the variable operation passes a message
// of its own.
const QString kFunctionOnChoice = QStringLiteral("You can only add a function to a Dialog! Not to a choice!");
} // namespace

void TForm1::SpeedButton1Click()
{
    DialogNode* dialog = selectedNode();
    if (!actionTargetOk(this, dialog,
                        QStringLiteral("You can only add a variable operation to a Dialog! Not to a choice!")))
        return;
    const QString name = ComboBox1->currentText();
    const QString type = ComboBox3->currentText();
    const QString value = Edit7->text();
    // The value is tested against the type before a step is opened, so a wrong entry leaves
    // neither a node nor an undo step behind.
    if (!core::valuefitstype(utf8(value), utf8(type))) {
        ui::prompts().message(this, kWrongType);
        return;
    }
    {
        EditStep step(*document_, QStringLiteral("Add variable operation"));
        document_->tree().addChild(dialog, core::grammar::variableText(utf8(type), utf8(name), utf8(value)));
    }
    // Offers the name for the next operation. The first item added to an empty combo box becomes
    // the current one, so the edit text is set again afterwards to keep the name just used in the
    // field.
    ComboBox1->addItem(name);
    ComboBox1->setEditText(name);
}

void TForm1::SpeedButton2Click()
{
    DialogNode* dialog = selectedNode();
    if (!actionTargetOk(this, dialog, kFunctionOnChoice))
        return;
    // The whole line is taken as typed, function name and parameters together, and callText builds
    // the node's text from it.
    const QString call = ComboBox2->currentText();
    {
        EditStep step(*document_, QStringLiteral("Add function call"));
        document_->tree().addChild(dialog, core::grammar::callText(utf8(call)));
    }
    ComboBox2->addItem(call);
    ComboBox2->setEditText(call);
}

void TForm1::SpeedButton3Click()
{
    DialogNode* dialog = selectedNode();
    if (!actionTargetOk(this, dialog, kFunctionOnChoice))
        return;
    // A dialog gets at most one goto through this command. The test comes before the step, so the
    // refusal leaves no trace in the undo list.
    if (core::gotoAlreadyPresent(dialog)) {
        ui::prompts().message(this, QStringLiteral("There is already a goto defined in this dialog!"));
        return;
    }
    EditStep step(*document_, QStringLiteral("Add goto"));
    document_->tree().addChild(dialog, core::grammar::gotoText(SpinEdit1->value()));
}

void TForm1::SpeedButton4Click()
{
    DialogNode* dialog = selectedNode();
    if (!actionTargetOk(this, dialog, kFunctionOnChoice))
        return;
    const int number = SpinEdit3->value();
    // Looks up the dialog named in "from dialog" before anything is written. If no target is
    // found, the command ends without a message and without a step.
    const DialogNode* target = core::deleteActionTarget(document_->tree(), number);
    if (!target)
        return;
    EditStep step(*document_, QStringLiteral("Add delete"));
    document_->tree().addChild(dialog, core::deleteActionText(target, SpinEdit2->value(), number));
}

void TForm1::SpinEdit3Change()
{
    // An empty result means the number gives no answer, and the choice field then stays as it was.
    // Otherwise the field follows the contained value, true or false.
    if (const std::optional<bool> enabled = core::choiceFieldEnabled(document_->tree(), SpinEdit3->value()))
        SpinEdit2->setEnabled(*enabled);
}

// ------------------------------------------------------------------ update and delete

void TForm1::SpeedButton13Click()
{
    // May be null. updateNode is called all the same, and its result decides which message
    // appears, so the rules for what can be updated stay in one place in the core.
    DialogNode* selected = selectedNode();
    core::UpdateResult result;
    {
        // The name takes the node's text before the update replaces it. The block closes the step
        // before a message is shown, so no step stays open while the author reads it.
        EditStep step(*document_, EditStep::name(QStringLiteral("Update"), selected ? selected->text() : std::string()));
        result = core::updateNode(document_->tree(), selected, utf8(Edit1->text()));
    }
    switch (result) {
    case core::UpdateResult::Updated:
        break;
    case core::UpdateResult::NothingSelected:
        ui::prompts().message(this, QStringLiteral("Select an element you want to update!"));
        break;
    case core::UpdateResult::Protected:
        ui::prompts().message(this, QStringLiteral("Changing root or dialog items is not allowed"));
        break;
    case core::UpdateResult::EmptyField:
        ui::prompts().message(this, QStringLiteral("Field is empty!"));
        break;
    case core::UpdateResult::RootText:
        ui::prompts().message(this, QStringLiteral("Root element cannot be changed!"));
        break;
    }
}

void TForm1::SpeedButton14Click() { deleteSelected(); }

// Deletes in two stages: planDelete decides what would go and which question fits, and
// carryOutDelete does it after the answer. The Delete key and SpeedButton14 both lead here, so
// they follow the same rules.
void TForm1::deleteSelected()
{
    core::DialogTree& tree = document_->tree();
    const core::DeletePlan plan = core::planDelete(tree, selectedNode());
    const QString rootRefused = QStringLiteral("Root can not be deleted!");
    bool go = false;
    switch (plan.step) {
    case core::DeleteStep::Nothing:
        return;
    case core::DeleteStep::RootRefused:
        ui::prompts().message(this, rootRefused);
        return;
    case core::DeleteStep::AskDialog:
        go = ui::prompts().confirm(this, QStringLiteral("Do you really want to delete this dialog?"));
        break;
    // The one case that proceeds without asking. It also gets a different ReferenceKeeper below.
    case core::DeleteStep::AtOnce:
        go = true;
        break;
    case core::DeleteStep::AskChoice:
        go = ui::prompts().confirm(this, QStringLiteral("You will delete an entire choice\n\rContinue?"));
        break;
    // The node to be removed is not the one the author highlighted but a dialog around it, so the
    // question quotes that dialog's text to show what would really be lost.
    case core::DeleteStep::AskEnclosing:
        go = ui::prompts().confirm(this, QStringLiteral("The dialog you need to delete is ") + qt(plan.target->text())
                                             + QStringLiteral("\r\nDo you want to delete it?"));
        break;
    }
    if (!go)
        return;
    // Raised only once the deletion is certain. Removing rows makes the view pick another current
    // node, which must not count as the author's choice.
    QuietSelection quiet(quietSelection_);
    bool deleted = false;
    {
        // The target's text is read for the step's name now, because the node may be gone once the
        // plan has been carried out.
        EditStep step(*document_, EditStep::name(QStringLiteral("Delete"), plan.target ? plan.target->text() : std::string()));
        step.setSubject(plan.target);
        // Removing an action node renumbers nothing.
        core::ReferenceKeeper keeper = plan.step == core::DeleteStep::AtOnce ? core::ReferenceKeeper(tree, false)
                                                                             : document_->keepReferences();
        deleted = core::carryOutDelete(tree, plan);
        document_->finishKeeping(keeper);  // the rewritten references belong to the same step
    }
    // Shown after the block has closed the step and its references are finished, so the message
    // does not hold an edit open.
    if (!deleted)
        ui::prompts().message(this, rootRefused);
}

// ------------------------------------------------------------------ search

void TForm1::searchStep()
{
    const core::DialogTree& tree = document_->tree();
    // One call finds one hit. The position is kept in the document between calls, so pressing
    // Search again goes on from the last result, while -1 begins a new search.
    const core::SearchOutcome out = core::searchStep(tree, utf8(Edit3->text()), document_->searchPosition());
    if (out.found >= 0) {
        selectNode(tree.nodeAt(out.found));  // the selection event resets the position first
        TreeView1->setFocus();
        // Must stay after selectNode. Selecting runs TreeView1Changing, which sets the position to
        // -1; stored before that, the position would be lost and the next search would start over
        // and stop at the same hit.
        document_->setSearchPosition(out.position);
        return;
    }
    // The position is stored without a hit as well, so the core decides where the next press
    // continues. The message appears only when the outcome says that the end was reached.
    document_->setSearchPosition(out.position);
    if (out.reachedEnd)
        ui::prompts().message(this, QStringLiteral("Reached end of file!"));
}

void TForm1::SpeedButton12Click() { searchStep(); }
void TForm1::Edit3KeyPress() { searchStep(); }
// A different search text makes the old position meaningless, so the next search begins afresh.
void TForm1::Edit3Change() { document_->setSearchPosition(-1); }

// ------------------------------------------------------------------ closing

void TForm1::closeEvent(QCloseEvent* event)
{
    // FormClose decides whether the window may close. When it says no, the event is ignored, which
    // in Qt keeps the window open.
    if (FormClose()) {
        // The arrangement is written only if one of the two panels was created in this session.
        // Otherwise the stored one stays as it was.
        if (problemsDock_ || mapDock_)
            settings::setMainWindowPanels(saveState());
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace convoria
