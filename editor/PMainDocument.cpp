// SPDX-License-Identifier: GPL-3.0-or-later
// The document commands of the main window: opening and saving conversations, the recent
// list, the configuration file, the other windows and the project generator.
#include "editor/PMain.h"

#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/References.h"
#include "core/NodeGrammar.h"
#include "core/RecentFiles.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/GeneratorPrompts.h"
#include "editor/PAbout.h"
#include "editor/PFont.h"
#include "editor/POptions.h"
#include "editor/PPlace.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace convoria {

namespace {

const QString kSaveQuestion =
    QStringLiteral("Dialog has been changed!\n\rDo you want to save your dialog file?");
const QString kDiscardQuestion =
    QStringLiteral("Dialog has been changed!\n\rDo you want to continue without saving?");
const QString kQuitQuestion = QStringLiteral("Dialog has been changed!\n\rDo you want to quit without saving?");

// The file dialogs' filters: conversations and panel configurations.
const QString kDialogFilter = QStringLiteral("*.dlg (*.dlg)");
const QString kConfigFilter = QStringLiteral("*.ini (*.ini)");

const QString kRecentFileName = QStringLiteral("Recent.txt");

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The extension of a chosen name: the file name (after the last separator or colon) from
// its last full stop on, or nothing.
QString extensionOf(const QString& name)
{
    int start = 0;
    for (int i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) {
            start = i + 1;
            break;
        }
    }
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= start ? name.mid(dot) : QString();
}

void showError(QWidget* parent, const core::Failure& failure)
{
    ui::prompts().error(parent, QString::fromStdString(failure.what()));
}

} // namespace

// ------------------------------------------------------------------ open sequence, caption

bool TForm1::openDocument(const QString& path, bool addToRecent)
{
    try {
        {
            QuietSelection quiet(quietSelection_);
            core::load(tree_, utf8(path));
        }
    } catch (const core::Failure& failure) {
        showError(this, failure);
        return false;
    }
    history_.clear();
    restartMarks();
    refreshUndoActions();
    documentPath_ = path;
    updateCaption();
    searchPosition_ = -1;
    // The update field held a text of the previous document.
    Edit1->clear();
    expandAllNodes();
    if (placement_)
        placement_->refreshchoices();
    changed_ = false;
    if (addToRecent) {
        try {
            addToRecentMenu(path);
        } catch (const core::Failure& failure) {
            showError(this, failure);
        }
    }
    return true;
}

namespace {

// Text fields claim some control keys for their own editing (Ctrl+E moves to the end of the
// line on X11), which would silence the menu shortcut of the same keys while a field of the
// main window has the focus. The menu keeps them, but for undo and redo in a field that has
// typing of its own to undo or redo.
class MenuShortcutGuard : public QObject {
public:
    explicit MenuShortcutGuard(TForm1* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : window_->findChildren<QAction*>()) {
            if (!action->isEnabled())
                continue;
            for (const QKeySequence& shortcut : action->shortcuts()) {
                if (shortcut.matches(pressed) != QKeySequence::ExactMatch)
                    continue;
                if (window_->textFieldTakesKey(widget, action, key))
                    return key->isAccepted();
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    TForm1* window_;
};

} // namespace

void TForm1::connectDocument()
{
    // Every change of the tree counts as unsaved work, so that New, Open, a recent file and
    // closing the window ask before it is lost. Loading a file and New replace the tree and
    // then clear the flag themselves.
    const auto edited = [this] { changed_ = true; };
    connect(model_, &QAbstractItemModel::rowsInserted, this, edited);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, edited);
    connect(model_, &QAbstractItemModel::rowsMoved, this, edited);
    connect(model_, &QAbstractItemModel::dataChanged, this, edited);
    connect(model_, &QAbstractItemModel::layoutChanged, this, edited);
    connect(model_, &QAbstractItemModel::modelReset, this, edited);

    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(new MenuShortcutGuard(this));
    connectHistory();
}

void TForm1::updateCaption()
{
    setWindowTitle(documentPath_.isEmpty() ? QStringLiteral("Convoria")
                                           : QStringLiteral("Convoria [") + documentPath_ + QLatin1Char(']'));
}

// ------------------------------------------------------------------ recent files

QList<QAction*> TForm1::recentEntries() const { return {N4, empty1, empty2, empty3, empty4}; }

QStringList TForm1::recentPaths() const
{
    QStringList paths;
    for (const QAction* entry : recentEntries())
        paths << qt(core::recentEntryPath(utf8(entry->text())));
    return paths;
}

void TForm1::ReadRecent()
{
    core::RecentFiles list;
    try {
        list.read(utf8(ui::programPath(kRecentFileName)));
    } catch (const core::Failure& failure) {
        showError(this, failure);
    }
    const QList<QAction*> entries = recentEntries();
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setText(qt(core::recentMenuText(list.caption(static_cast<std::size_t>(i)))));
}

void TForm1::addToRecentMenu(const QString& path)
{
    const QList<QAction*> entries = recentEntries();
    core::RecentFiles list;
    for (int i = 0; i < entries.size(); ++i)
        list.setCaption(static_cast<std::size_t>(i), core::recentEntryPath(utf8(entries[i]->text())));
    auto show = [&] {
        for (int i = 0; i < entries.size(); ++i)
            entries[i]->setText(qt(core::recentMenuText(list.caption(static_cast<std::size_t>(i)))));
    };
    try {
        list.add(utf8(path), utf8(ui::programPath(kRecentFileName)));
    } catch (const core::Failure&) {
        show();
        throw;
    }
    show();
}

void TForm1::openRecentEntry(QAction* entry)
{
    const QString path = qt(core::recentEntryPath(utf8(entry->text())));
    if (changed_ && !ui::prompts().confirm(this, kDiscardQuestion, ui::Answer::No))
        return;
    openDocument(path, false);
}

void TForm1::N4Click() { openRecentEntry(N4); }
void TForm1::empty1Click() { openRecentEntry(empty1); }
void TForm1::empty2Click() { openRecentEntry(empty2); }
void TForm1::empty3Click() { openRecentEntry(empty3); }
void TForm1::empty4Click() { openRecentEntry(empty4); }

// ------------------------------------------------------------------ document commands

QString TForm1::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString TForm1::openDialogFolder() const
{
    return documentPath_.isEmpty() ? documentsFolder() : QFileInfo(documentPath_).absolutePath();
}

QString TForm1::saveDialogStart() const
{
    // The open document's own file, else the name the dialog chose last, else the documents
    // folder; never wherever the last file dialog of any kind was.
    if (!documentPath_.isEmpty())
        return documentPath_;
    return saveDialogName_.isEmpty() ? documentsFolder() : saveDialogName_;
}

QString TForm1::askSaveName()
{
    const QString start = saveDialogStart();
    const QString name = ui::prompts().saveFileName(this, QStringLiteral("Save As"), start, kDialogFilter);
    if (name.isEmpty())
        return {};
    saveDialogName_ = QDir::toNativeSeparators(name);
    return saveDialogName_;
}

void TForm1::saveTree(const QString& path) { core::save(tree_, utf8(path), treeDisplaySize()); }

// The end of Save and Save As: the file is written, listed, and the document is unchanged.
void TForm1::saveAndRemember(const QString& path)
{
    try {
        saveTree(path);
        addToRecentMenu(path);
        changed_ = false;
    } catch (const core::Failure& failure) {
        showError(this, failure);
    }
}

void TForm1::resetDocument()
{
    {
        QuietSelection quiet(quietSelection_);
        tree_.clear();
        tree_.setDialogCounter(0);
        core::DialogNode* root = tree_.addTopLevel(core::grammar::rootText());
        tree_.SetNodeBoldState(root, true);
        tree_.setImageIndex(root, core::grammar::kRootImage);
    }
    history_.clear();
    restartMarks();
    refreshUndoActions();
    documentPath_.clear();
    updateCaption();
    searchPosition_ = -1;
    Edit1->clear();
    if (placement_)
        placement_->refreshchoices();
    changed_ = false;
}

bool TForm1::ensureDocumentPath()
{
    if (!documentPath_.isEmpty())
        return true;
    // A document without a file takes the name chosen in the save dialog, as chosen.
    const QString name = askSaveName();
    if (name.isEmpty())
        return false;
    documentPath_ = name;
    updateCaption();
    return true;
}

bool TForm1::confirmTextChanges()
{
    constexpr std::size_t kListed = 3;
    const core::SaveChanges changes = core::textsChangedBySave(tree_, kListed);
    if (changes.count == 0)
        return true;
    QString text = changes.count == 1 ? QStringLiteral("1 text will be shortened or changed when saved:")
                                      : QStringLiteral("%1 texts will be shortened or changed when saved:")
                                            .arg(changes.count);
    for (const core::SaveChange& change : changes.first) {
        QStringList what;
        if (change.shortened)
            what << QStringLiteral("cut to %1 characters").arg(core::kMaxStoredText);
        if (change.replaced)
            what << QStringLiteral("characters written as \"?\"");
        text += QStringLiteral("\n- node %1%2: \"%3\" (%4)")
                    .arg(change.index)
                    .arg(change.dialog > 0 ? QStringLiteral(" in Dialog%1").arg(change.dialog) : QString())
                    .arg(qt(core::firstWords(change.node->text(), 40)))
                    .arg(what.join(QStringLiteral(", ")));
    }
    if (changes.count > static_cast<int>(changes.first.size()))
        text += QStringLiteral("\n- and %1 more").arg(changes.count - static_cast<int>(changes.first.size()));
    text += QStringLiteral("\nSave anyway?");
    // A reflexive Enter must not throw text away.
    return ui::prompts().confirm(this, text, ui::Answer::No);
}

void TForm1::New1Click()
{
    if (changed_ && ui::prompts().confirm(this, kSaveQuestion)) {
        if (!confirmTextChanges() || !ensureDocumentPath())
            return;
        try {
            saveTree(documentPath_);
        } catch (const core::Failure& failure) {
            showError(this, failure);
            return;
        }
    }
    resetDocument();
}

void TForm1::Open1Click()
{
    const QString chosen = ui::prompts().openFileName(this, QStringLiteral("Open"), openDialogFolder(), kDialogFilter);
    if (chosen.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(chosen);
    if (changed_ && !ui::prompts().confirm(this, kDiscardQuestion, ui::Answer::No))
        return;
    openDocument(path, true);
}

void TForm1::Save1Click()
{
    if (!confirmTextChanges() || !ensureDocumentPath())
        return;
    saveAndRemember(documentPath_);
}

void TForm1::SaveAs1Click()
{
    if (!confirmTextChanges())
        return;
    QString name = askSaveName();
    if (name.isEmpty())
        return;
    if (extensionOf(name) != QLatin1String(".dlg")) {
        name += QStringLiteral(".dlg");
        saveDialogName_ = name;
    }
    documentPath_ = name;
    updateCaption();
    saveAndRemember(documentPath_);
}

void TForm1::Exit1Click() { close(); }

bool TForm1::FormClose()
{
    if (!changed_)
        return true;
    return ui::prompts().confirm(this, kQuitQuestion, ui::Answer::No);
}

// The exit button offers to save unsaved work; Yes saves as Save does. It does not close
// the window: File, Close (or the window's close box) ends the program.
void TForm1::SpeedButton5Click()
{
    if (changed_ && ui::prompts().confirm(this, kSaveQuestion))
        Save1Click();
}

// ------------------------------------------------------------------ configuration file

void TForm1::Edit4Click()
{
    const QString chosen = ui::prompts().openFileName(this, QStringLiteral("Open"), configFolder_, kConfigFilter);
    if (chosen.isEmpty())
        return;
    core::DialogNode* root = tree_.firstTopLevel();
    QuietSelection quiet(quietSelection_);
    EditStep step(*this, QStringLiteral("Change config file"));
    core::DialogNode* previous = root ? root->firstChild() : nullptr;
    tree_.removeChildren(root);
    step.setSubject(tree_.addChild(root, core::grammar::configText(utf8(QDir::toNativeSeparators(chosen)))), previous);
}

void TForm1::TreeView1DblClick()
{
    const core::DialogNode* node = selectedNode();
    if (!node)
        return;
    const QString path = qt(core::grammar::configPath(node->text()));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString program = ui::siblingProgramPath(QStringLiteral("Vistrel"));
    if (!QFileInfo(program).isFile())
        return;
    ui::prompts().startProgram(program, {path});
}

// ------------------------------------------------------------------ other windows

void TForm1::SpeedButton6Click()
{
    // The project gets a copy of the conversation: ask before anything is written. A tree
    // without a configuration node stops the generator before any write.
    const core::DialogNode* root = tree_.firstTopLevel();
    if (root && root->hasChildren() && !confirmTextChanges())
        return;
    generateProject(this, tree_, documentPath_,
                    [this](const std::string& path) { core::save(tree_, path, treeDisplaySize()); });
}

void TForm1::Options1Click()
{
    if (!optionsWindow)
        optionsWindow = new TForm8(this);
    optionsWindow->exec();
}

void TForm1::Open4Click()
{
    if (!fontWindow)
        fontWindow = new TForm5(this);
    fontWindow->exec();
}

void TForm1::About1Click()
{
    if (!aboutWindow)
        aboutWindow = new TAboutBox(this);
    aboutWindow->exec();
}

} // namespace convoria
