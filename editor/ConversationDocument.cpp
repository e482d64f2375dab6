// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ConversationDocument.h"

#include "core/ConversationCheck.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "editor/DialogTreeModel.h"
#include "editor/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace convoria {

namespace {

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
QString message(const core::Failure& failure) { return QString::fromStdString(failure.what()); }

// Steps are named in the menu with a node's text; long texts are cut.
constexpr int kNameLength = 40;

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

// While it lives, the tree is changed by the document itself.
using Replacing = DepthGuard;

} // namespace

ConversationDocument::ConversationDocument(DocumentQuestions* questions, QObject* parent)
    : QObject(parent), questions_(questions)
{
    model_ = new DialogTreeModel(tree_, this);
    startTree();
    // Every change of the tree counts as unsaved work, so that New, Open, a recent file and
    // closing ask before it is lost. Loading a file and New replace the tree and then clear
    // the flag themselves.
    const auto edited = [this] { changed_ = true; };
    connect(model_, &QAbstractItemModel::rowsInserted, this, edited);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, edited);
    connect(model_, &QAbstractItemModel::rowsMoved, this, edited);
    connect(model_, &QAbstractItemModel::dataChanged, this, edited);
    connect(model_, &QAbstractItemModel::layoutChanged, this, edited);
    connect(model_, &QAbstractItemModel::modelReset, this, edited);
    // An in-place edit is a step of its own.
    model_->setTextEditor([this](core::DialogNode* node, const std::string& text) {
        EditStep step(*this, EditStep::name(QStringLiteral("Edit"), node->text()));
        tree_.setText(node, text);
    });
    restartMarks();
}

ConversationDocument::~ConversationDocument()
{
    // The model goes before the tree it shows.
    delete model_;
    model_ = nullptr;
    tree_.setObserver(nullptr);
}

void ConversationDocument::startTree()
{
    Replacing replacing(replacing_);
    tree_.clear();
    tree_.setDialogCounter(0);
    core::DialogNode* root = tree_.addTopLevel(core::grammar::rootText());
    tree_.SetNodeBoldState(root, true);
    tree_.setImageIndex(root, core::grammar::kRootImage);
    changed_ = false;
}

void ConversationDocument::reset()
{
    startTree();
    history_.clear();
    restartMarks();
    emit historyChanged();
    path_.clear();
    emit pathChanged();
    searchPosition_ = -1;
    emit replaced();
    changed_ = false;
}

// ------------------------------------------------------------------ what the placement adds

void ConversationDocument::setAddMode(const QString& mode, Adder add)
{
    addMode_ = mode;
    adder_ = std::move(add);
}

core::DialogNode* ConversationDocument::addPending(core::DialogNode* sibling, core::DialogNode* intoParent)
{
    return adder_ ? adder_(sibling, intoParent) : nullptr;
}

// ------------------------------------------------------------------ references

core::ReferenceKeeper ConversationDocument::keepReferences()
{
    return core::ReferenceKeeper(tree_, settings::keepReferences(), &model_->deletedTargets());
}

void ConversationDocument::finishKeeping(core::ReferenceKeeper& keeper)
{
    model_->holdChanges();  // one announcement for all rewritten references
    const std::vector<core::DialogNode*> deleted = keeper.finish();
    model_->releaseChanges();
    model_->markDeletedTargets(deleted);
}

// ------------------------------------------------------------------ undo and redo

void ConversationDocument::restartMarks() { marksOfStates_.assign(1, model_->deletedTargets()); }

void ConversationDocument::keepMarksOfStep(std::size_t stepsBefore, std::size_t keptBefore)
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

core::DialogNode* ConversationDocument::step(bool forward)
{
    core::DialogNode* shown = nullptr;
    bool stepped = false;
    {
        Replacing replacing(replacing_);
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
    }
    emit historyChanged();
    return stepped ? shown : nullptr;
}

EditStep::EditStep(ConversationDocument& document, const QString& name) : document_(document)
{
    document_.history_.begin(utf8(name));
}

EditStep::~EditStep()
{
    core::UndoHistory& history = document_.history_;
    const std::size_t stepsBefore = history.position();
    const std::size_t keptBefore = history.size();
    if (history.end()) {
        document_.changed_ = true;
        document_.keepMarksOfStep(stepsBefore, keptBefore);
    }
    if (!history.recording())
        emit document_.historyChanged();
}

void EditStep::setSubject(core::DialogNode* node, core::DialogNode* alternate)
{
    document_.history_.setSubject(node, alternate);
}

QString EditStep::name(const QString& verb, std::string_view text)
{
    QString shown = qt(text);
    if (shown.size() > kNameLength)
        shown = shown.left(kNameLength - 3) + QStringLiteral("...");
    return shown.isEmpty() ? verb : verb + QLatin1Char(' ') + shown;
}

// ------------------------------------------------------------------ files

core::TreeDisplaySize ConversationDocument::displaySize() const
{
    return displaySize_ ? displaySize_() : core::TreeDisplaySize{};
}

QString ConversationDocument::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString ConversationDocument::openDialogFolder() const
{
    return path_.isEmpty() ? documentsFolder() : QFileInfo(path_).absolutePath();
}

QString ConversationDocument::saveDialogStart() const
{
    // The open document's own file, else the name the dialog chose last, else the documents
    // folder; never wherever the last file dialog of any kind was.
    if (!path_.isEmpty())
        return path_;
    return saveDialogName_.isEmpty() ? documentsFolder() : saveDialogName_;
}

QString ConversationDocument::askSaveName()
{
    const QString name = questions_ ? questions_->saveFileName(saveDialogStart()) : QString();
    if (name.isEmpty())
        return {};
    saveDialogName_ = QDir::toNativeSeparators(name);
    return saveDialogName_;
}

bool ConversationDocument::ensurePath()
{
    if (!path_.isEmpty())
        return true;
    // A document without a file takes the name chosen in the save dialog, as chosen.
    const QString name = askSaveName();
    if (name.isEmpty())
        return false;
    path_ = name;
    emit pathChanged();
    return true;
}

bool ConversationDocument::confirmTextChanges()
{
    constexpr std::size_t kListed = 3;
    const core::SaveChanges changes = core::textsChangedBySave(tree_, kListed);
    if (changes.count == 0)
        return true;
    return questions_ && questions_->saveDespiteTextChanges(changes);
}

DocumentOutcome ConversationDocument::writeAndRemember(const QString& path)
{
    // The file is written, listed, and the document is unchanged; a failure on the way ends
    // it there.
    try {
        core::save(tree_, utf8(path), displaySize());
        if (addToRecent_)
            addToRecent_(path);
        changed_ = false;
    } catch (const core::Failure& failure) {
        return DocumentOutcome::failure(message(failure));
    }
    return {};
}

DocumentOutcome ConversationDocument::load(const QString& path, bool listed)
{
    try {
        Replacing replacing(replacing_);
        core::load(tree_, utf8(path));
    } catch (const core::Failure& failure) {
        return DocumentOutcome::failure(message(failure));
    }
    history_.clear();
    restartMarks();
    emit historyChanged();
    path_ = path;
    emit pathChanged();
    searchPosition_ = -1;
    emit replaced();
    changed_ = false;
    DocumentOutcome outcome;
    if (listed && addToRecent_) {
        try {
            addToRecent_(path);
        } catch (const core::Failure& failure) {
            outcome.message = message(failure);
        }
    }
    return outcome;
}

DocumentOutcome ConversationDocument::open(const QString& path, bool listed)
{
    if (changed_ && !(questions_ && questions_->discardChanges()))
        return DocumentOutcome::cancel();
    return load(path, listed);
}

DocumentOutcome ConversationDocument::newDocument()
{
    if (changed_ && questions_ && questions_->saveChanges()) {
        if (!confirmTextChanges() || !ensurePath())
            return DocumentOutcome::cancel();
        try {
            core::save(tree_, utf8(path_), displaySize());
        } catch (const core::Failure& failure) {
            return DocumentOutcome::failure(message(failure));
        }
    }
    reset();
    return {};
}

DocumentOutcome ConversationDocument::save()
{
    if (!confirmTextChanges() || !ensurePath())
        return DocumentOutcome::cancel();
    return writeAndRemember(path_);
}

DocumentOutcome ConversationDocument::saveAs()
{
    if (!confirmTextChanges())
        return DocumentOutcome::cancel();
    QString name = askSaveName();
    if (name.isEmpty())
        return DocumentOutcome::cancel();
    if (extensionOf(name) != QLatin1String(".dlg")) {
        name += QStringLiteral(".dlg");
        saveDialogName_ = name;
    }
    path_ = name;
    emit pathChanged();
    return writeAndRemember(path_);
}

DocumentOutcome ConversationDocument::offerSave()
{
    if (changed_ && questions_ && questions_->saveChanges())
        return save();
    return DocumentOutcome::cancel();
}

bool ConversationDocument::mayClose() { return !changed_ || (questions_ && questions_->quitWithoutSaving()); }

DocumentOutcome ConversationDocument::generate(core::GeneratorPrompts& prompts, const QString& programFolder)
{
    // The project gets a copy of the conversation: ask before anything is written. A tree
    // without a configuration node stops the generator before any write.
    const core::DialogNode* root = tree_.firstTopLevel();
    if (root && root->hasChildren() && !confirmTextChanges())
        return DocumentOutcome::cancel();
    try {
        const core::GeneratorResult result = core::generateProject(
            tree_, utf8(QDir::toNativeSeparators(path_)), utf8(QDir::toNativeSeparators(programFolder)), prompts,
            [this](const std::string& path) { core::save(tree_, path, displaySize()); });
        return result.completed ? DocumentOutcome{} : DocumentOutcome::cancel();
    } catch (const core::Failure& failure) {
        return DocumentOutcome::failure(message(failure));
    }
}

} // namespace convoria
