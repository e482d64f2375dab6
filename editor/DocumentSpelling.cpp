// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DocumentSpelling.h"

#include "core/DialogTree.h"
#include "core/Failure.h"
#include "editor/ConversationDocument.h"
#include "editor/ProgramSettings.h"
#include "ui/ProgramFolder.h"

#include <QDir>
#include <QLocale>

namespace convoria {

namespace {

std::vector<std::string> utf8(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

// The folders are set in the initialiser list because setLanguage() at the end of the body already
// searches them. The changed() it emits there comes before a caller can connect, so a new owner
// has to ask for the first state itself.
DocumentSpelling::DocumentSpelling(ConversationDocument& document, QObject* parent)
    : QObject(parent), document_(document), folders_(defaultDictionaryFolders())
{
    // The word list's path is derived from the document's path, so a new path means another list
    // to read.
    connect(&document_, &ConversationDocument::pathChanged, this, [this] {
        readWordList();
        emit changed();
    });
    connect(&document_, &ConversationDocument::replaced, this, [this] {
        readWordList();
        emit changed();
    });
    setLanguage(preferredLanguage());
}

QStringList DocumentSpelling::defaultDictionaryFolders()
{
    QStringList folders{QDir(ui::programFolder()).filePath(QStringLiteral("Dictionaries"))};
    for (const std::string& f : spelling::systemDictionaryFolders())
        folders << QString::fromStdString(f);
    return folders;
}

void DocumentSpelling::setDictionaryFolders(const QStringList& folders)
{
    // Assigned before setLanguage(), which opens the dictionary from folders_. A language set
    // directly through setLanguage() gives way to the preferred one here.
    folders_ = folders;
    setLanguage(preferredLanguage());
}

QStringList DocumentSpelling::languagesIn(const QStringList& folders)
{
    QStringList out;
    for (const std::string& l : spelling::languagesIn(utf8(folders)))
        out << QString::fromStdString(l);
    return out;
}

QString DocumentSpelling::preferredLanguage() const
{
    // Tells a stored empty choice, meaning no spelling, from no choice at all; only the latter
    // falls back to the locale. A stored language is returned even if no folder has its
    // dictionary, and setLanguage() then returns false.
    bool chosen = false;
    const QString stored = settings::spellingLanguage(&chosen);
    if (chosen)
        return stored;
    // A name such as "de_DE", which must equal a listed language exactly: a dictionary listed as
    // "de" does not match it.
    const QString locale = QLocale::system().name();
    return languages().contains(locale) ? locale : QString();
}

bool DocumentSpelling::setLanguage(const QString& language)
{
    bool ok = true;
    if (language.isEmpty())
        checker_.close();
    else
        ok = checker_.open(language.toStdString(), utf8(folders_));
    // Runs after a failed open too, and listeners are told either way.
    readWordList();
    emit changed();
    return ok;
}

QString DocumentSpelling::language() const { return QString::fromStdString(checker_.language()); }

std::vector<spelling::WordSpan> DocumentSpelling::misspelt(const core::DialogNode* node)
{
    if (!node || !checker_.isOpen())
        return {};
    return spelling::misspeltWords(node, checker_);
}

std::vector<spelling::Misspelling> DocumentSpelling::findAll()
{
    return spelling::findMisspellings(document_.tree(), checker_);
}

QStringList DocumentSpelling::suggestions(const QString& word)
{
    QStringList out;
    for (const std::string& s : checker_.suggestions(word.toStdString()))
        out << QString::fromStdString(s);
    return out;
}

bool DocumentSpelling::replaceWord(core::DialogNode* node, std::size_t offset, std::size_t length,
                                   const QString& replacement)
{
    // Counted in UTF-8 bytes: in the 7-byte "Teh cat", offset 4 with length 3 ends at 7 and
    // passes, while length 4 gives 8 and is refused before an undo step is begun.
    if (!node || offset + length > node->text().size())
        return false;
    const std::string text(node->text());
    const std::string word = text.substr(offset, length);
    // Stays in scope until the return, so the setText() below happens within the step.
    EditStep step(document_, QStringLiteral("Replace '%1'").arg(QString::fromStdString(word)));
    step.setSubject(node);
    document_.tree().setText(node, spelling::replaceWord(text, offset, length, replacement.toStdString()));
    return true;
}

QString DocumentSpelling::wordListPath() const
{
    if (document_.path().isEmpty())
        return {};
    return QString::fromStdString(spelling::wordListPath(document_.path().toStdString()));
}

void DocumentSpelling::addToWordList(const QString& word)
{
    const QString path = wordListPath();
    if (path.isEmpty())
        throw core::Failure("The conversation has no file yet: save it first, its word list is kept beside it");
    // The file comes first: if writing throws, the checker keeps its words and changed() is not
    // emitted.
    spelling::appendToWordList(path.toStdString(), word.toStdString());
    checker_.addToWordList(word.toStdString());
    emit changed();
}

void DocumentSpelling::ignore(const QString& word)
{
    checker_.ignore(word.toStdString());
    emit changed();
}

void DocumentSpelling::readWordList()
{
    // Without a path an empty list is set, which drops the words of the conversation open before.
    const QString path = wordListPath();
    checker_.setWordList(path.isEmpty() ? std::vector<std::string>()
                                        : spelling::readWordList(path.toStdString()));
}

} // namespace convoria
