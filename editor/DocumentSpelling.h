// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spelling of the open conversation: the dictionary of the language chosen in the Program
// Options, the conversation's word list (NAME.words beside its file, which a team keeps with
// it) and the words ignored until the program closes. The tree view marks the misspelt words
// of each row from it, the problems panel lists them, and its commands change them: a
// suggestion replaces a word as one undo step.
#include "spelling/SpellingCheck.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace core {
class DialogNode;
}

namespace convoria {

class ConversationDocument;

class DocumentSpelling : public QObject {
    Q_OBJECT
public:
    // Opens the language of the Program Options (or the user's locale when none was chosen and
    // a dictionary for it exists).
    explicit DocumentSpelling(ConversationDocument& document, QObject* parent = nullptr);

    // Where dictionaries are looked for: the program folder's "Dictionaries", then the
    // system's. Tests give their own.
    static QStringList defaultDictionaryFolders();
    void setDictionaryFolders(const QStringList& folders);
    const QStringList& dictionaryFolders() const { return folders_; }
    // The languages of the dictionaries found, sorted.
    QStringList languages() const { return languagesIn(folders_); }
    static QStringList languagesIn(const QStringList& folders);
    // The language of the settings: the chosen one, or the user's locale when there is a
    // dictionary for it, else none (empty).
    QString preferredLanguage() const;

    // Opens language (empty: no spelling); false when it has no dictionary.
    bool setLanguage(const QString& language);
    QString language() const;
    bool active() const { return checker_.isOpen(); }

    // The misspelt words of one node's text (byte offsets into its UTF-8 text).
    std::vector<spelling::WordSpan> misspelt(const core::DialogNode* node);
    // Every misspelt word of the conversation, in tree order.
    std::vector<spelling::Misspelling> findAll();
    QStringList suggestions(const QString& word);

    // Replaces the bytes [offset, offset + length) of node's text with replacement, as one
    // undo step; false when the word is no longer there.
    bool replaceWord(core::DialogNode* node, std::size_t offset, std::size_t length, const QString& replacement);
    // The word list of the conversation's file; empty while the conversation has no file.
    QString wordListPath() const;
    // Adds word to the word list file (throws core::Failure when it cannot be written, and
    // when the conversation has no file yet).
    void addToWordList(const QString& word);
    void ignore(const QString& word);
    spelling::SpellChecker& checker() { return checker_; }

signals:
    // Words are judged otherwise than before (language, word list, ignored words).
    void changed();

private:
    void readWordList();

    ConversationDocument& document_;
    QStringList folders_;
    spelling::SpellChecker checker_;
};

} // namespace convoria
