// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One language's dictionary (Hunspell's .aff and .dic) with the words the author accepted:
// the conversation's word list and the words ignored for this run of the program. Every word
// judged is kept, so that checking the conversation again after an edit looks up only the
// words that are new.
#include "spelling/TextWords.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace spelling {

// Whether this build can check spelling at all.
bool available();

// The languages ("en_US", "de_DE", ...) of the dictionaries in these folders, each once,
// sorted; a language is a NAME.aff with its NAME.dic beside it.
std::vector<std::string> languagesIn(const std::vector<std::string>& folders);
// The folders the system keeps dictionaries in (Debian's hunspell-* packages).
std::vector<std::string> systemDictionaryFolders();

class SpellChecker {
public:
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Opens the dictionary of language from the first folder that holds it. False, with the
    // reason in error, when there is none or it cannot be read; the checker then knows no language.
    bool open(const std::string& language, const std::vector<std::string>& folders, std::string* error = nullptr);
    void close();
    bool isOpen() const;
    const std::string& language() const { return language_; }

    // Whether word (UTF-8) is spelt right: in the dictionary, the word list or the ignored words.
    bool correct(std::string_view word);
    // What Hunspell offers in place of word, best first (kept per word).
    const std::vector<std::string>& suggestions(std::string_view word);

    // The conversation's word list: replaces the words of the list read before.
    void setWordList(std::vector<std::string> words);
    const std::unordered_set<std::string>& wordList() const { return wordList_; }
    void addToWordList(const std::string& word);
    // Accepts word until the program closes (or this checker goes).
    void ignore(const std::string& word);
    const std::unordered_set<std::string>& ignored() const { return ignored_; }
    // How many words were judged by the dictionary (not from the cache): for the benchmarks.
    std::size_t lookups() const { return lookups_; }

    // The misspelt words last found in a text (the checker's judgement unchanged since), or
    // null when text is not the one kept for key.
    const std::vector<WordSpan>* keptResult(const void* key, std::string_view text) const;
    void keepResult(const void* key, std::string_view text, std::vector<WordSpan> words);

private:
    bool dictionaryCorrect(const std::string& word);
    std::string toDictionary(const std::string& word) const;
    std::string fromDictionary(const std::string& word) const;

    struct Engine;
    std::unique_ptr<Engine> engine_;
    std::string language_;
    bool latin1_ = false;  // the dictionary is in ISO 8859-1 rather than UTF-8
    std::unordered_map<std::string, bool> judged_;
    std::unordered_map<std::string, std::vector<std::string>> suggested_;
    std::unordered_set<std::string> wordList_;
    std::unordered_set<std::string> ignored_;
    std::size_t lookups_ = 0;
    struct Kept {
        std::string text;
        std::vector<WordSpan> words;
    };
    std::unordered_map<const void*, Kept> kept_;
};

// The word list of a conversation: NAME.words beside NAME.dlg.
std::string wordListPath(const std::string& conversationPath);
// Reads a word list (UTF-8, one word a line, blank lines and a byte order mark passed over);
// empty when the file does not exist.
std::vector<std::string> readWordList(const std::string& path);
// Adds word as the last line of the list (creating it); throws core::Failure when it cannot.
void appendToWordList(const std::string& path, const std::string& word);

} // namespace spelling
