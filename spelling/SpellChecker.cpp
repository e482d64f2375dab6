// SPDX-License-Identifier: GPL-3.0-or-later
#include "spelling/SpellChecker.h"

#include "core/Failure.h"
#include "core/PlatformFiles.h"
#include "core/SafeFile.h"

#include <algorithm>
#include <filesystem>
#include <set>

#if KIT_HAVE_HUNSPELL
#include <hunspell/hunspell.hxx>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace spelling {

namespace fs = std::filesystem;

namespace {

// The name Hunspell opens a file by. Built with MinGW it opens narrow names in the ANSI code
// page, so on Windows the file's short name (ASCII) stands in for a name that code page lacks.
std::string hunspellFileName(const fs::path& file)
{
#ifdef _WIN32
    const std::wstring wide = file.wstring();
    // With no buffer the call returns the size needed, the closing null included, or 0 when it
    // fails, for example for a missing file; the long name is then used.
    const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n > 0) {
        std::wstring shortName(n, L'\0');
        const DWORD m = GetShortPathNameW(wide.c_str(), shortName.data(), n);
        // On success the second call returns the length without the null, so m is below n. A value
        // of n or more means the name no longer fits the buffer.
        if (m > 0 && m < n) {
            shortName.resize(m);
            return fs::path(shortName).string();
        }
    }
    return file.string();
#else
    return file.string();
#endif
}

} // namespace

// Keeps Hunspell's header out of SpellChecker.h. Without Hunspell the struct is empty and open()
// never creates one, so engine_ stays null.
struct SpellChecker::Engine {
#if KIT_HAVE_HUNSPELL
    Engine(const std::string& aff, const std::string& dic) : hunspell(aff.c_str(), dic.c_str()) {}
    Hunspell hunspell;
#endif
};

bool available() { return KIT_HAVE_HUNSPELL != 0; }

std::vector<std::string> systemDictionaryFolders()
{
#ifdef _WIN32
    return {};
#else
    return {"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"};
#endif
}

std::vector<std::string> languagesIn(const std::vector<std::string>& folders)
{
    // The set gives both the sorting and the single entry for a language found in several folders.
    std::set<std::string> found;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A folder that is missing or cannot be listed sets ec, which skips the loop instead of
        // throwing; the next folder is still searched.
        fs::directory_iterator it(core::nativePath(folder), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".aff")
                continue;
            fs::path dic = p;
            dic.replace_extension(".dic");
            if (core::fileExists(dic.u8string()) && core::fileExists(p.u8string()))
                found.insert(p.stem().u8string());
        }
    }
    return {found.begin(), found.end()};
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

// Folders are tried in the order given, and the first with both files wins, so a caller puts the
// preferred folder first.
bool SpellChecker::open(const std::string& language, const std::vector<std::string>& folders, std::string* error)
{
    // Closing first drops every result of the old dictionary and leaves the checker closed if the
    // search below fails.
    close();
    if (!available()) {
        if (error)
            *error = "this build has no spelling";
        return false;
    }
    for (const std::string& folder : folders) {
        const fs::path base = core::nativePath(folder) / core::nativePath(language);
        // The ending is appended, not swapped in as an extension, so a language name with a dot in
        // it stays whole.
        const std::string aff = base.u8string() + ".aff";
        const std::string dic = base.u8string() + ".dic";
        if (!core::fileExists(aff) || !core::fileExists(dic))
            continue;
#if KIT_HAVE_HUNSPELL
        engine_ = std::make_unique<Engine>(hunspellFileName(core::nativePath(aff)), hunspellFileName(core::nativePath(dic)));
        std::string encoding = engine_->hunspell.get_dict_encoding();
        // The encoding name is compared in capitals because dictionaries write it in either case.
        std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        latin1_ = encoding == "ISO8859-1" || encoding == "ISO-8859-1";
        language_ = language;
        return true;
#endif
    }
    if (error)
        *error = "there is no dictionary for " + language;
    return false;
}

// Forgets what depends on the dictionary. The word list, the ignored words and the lookup count
// stay, so they also hold for the next language opened.
void SpellChecker::close()
{
    engine_.reset();
    language_.clear();
    judged_.clear();
    suggested_.clear();
    kept_.clear();
}

const std::vector<WordSpan>* SpellChecker::keptResult(const void* key,
                                                                                  std::string_view text) const
{
    // The key is only compared, never followed as a pointer. Comparing the text as well rejects an
    // entry whose node was edited or whose address now belongs to another node. The pointer
    // returned lasts until that entry is replaced or kept_ is cleared.
    const auto it = kept_.find(key);
    return it != kept_.end() && it->second.text == text ? &it->second.words : nullptr;
}

void SpellChecker::keepResult(const void* key, std::string_view text,
                              std::vector<WordSpan> words)
{
    // Each key has one entry, so a new text for a node overwrites the old one.
    Kept& k = kept_[key];
    k.text.assign(text);
    k.words = std::move(words);
}

bool SpellChecker::isOpen() const { return engine_ != nullptr; }

std::string SpellChecker::toDictionary(const std::string& word) const
{
    if (!latin1_)
        return word;
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto b = static_cast<unsigned char>(word[i]);
        if (b < 0x80) {
            out += word[i];
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < word.size()) {
            // In UTF-8, C2 and C3 lead the characters U+0080 to U+00FF. For "ü", C3 BC: (C3 & 03)
            // << 6 is C0, and with BC & 3F = 3C it gives FC.
            out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(word[i + 1]) & 0x3F));
            ++i;
        } else {
            out += '?';
        }
    }
    return out;
}

std::string SpellChecker::fromDictionary(const std::string& word) const
{
    if (!latin1_)
        return word;
    std::string out;
    for (const char ch : word) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            // The way back: FC gives C0 | 3 = C3 and 80 | 3C = BC, which is "ü" again.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Needs an open engine; correct() makes sure of that before it calls.
bool SpellChecker::dictionaryCorrect(const std::string& word)
{
#if KIT_HAVE_HUNSPELL
    ++lookups_;
    return engine_->hunspell.spell(toDictionary(word));
#else
    (void)word;
    return true;
#endif
}

bool SpellChecker::correct(std::string_view word)
{
    // With no dictionary open every word passes, so nothing gets marked.
    if (!engine_)
        return true;
    std::string key(word);
    // The accepted words are looked up before the cache, so a word judged wrong earlier passes as
    // soon as it is added, without touching judged_.
    if (wordList_.count(key) || ignored_.count(key))
        return true;
    const auto it = judged_.find(key);
    if (it != judged_.end())
        return it->second;
    const bool right = dictionaryCorrect(key);
    judged_.emplace(std::move(key), right);
    return right;
}

// The reference points into suggested_. Later insertions leave it valid, since an unordered_map
// does not move its elements, but close() and open() end it.
const std::vector<std::string>& SpellChecker::suggestions(std::string_view word)
{
    std::string key(word);
    auto it = suggested_.find(key);
    if (it != suggested_.end())
        return it->second;
    std::vector<std::string> out;
#if KIT_HAVE_HUNSPELL
    if (engine_)
        for (const std::string& s : engine_->hunspell.suggest(toDictionary(key)))
            out.push_back(fromDictionary(s));
#endif
    return suggested_.emplace(std::move(key), std::move(out)).first->second;
}

void SpellChecker::setWordList(std::vector<std::string> words)
{
    wordList_.clear();
    for (std::string& w : words)
        wordList_.insert(std::move(w));
    // The kept spans were found under the old list. judged_ can stay, as it holds only the
    // dictionary's own verdicts.
    kept_.clear();
}

void SpellChecker::addToWordList(const std::string& word)
{
    wordList_.insert(word);
    kept_.clear();
}

void SpellChecker::ignore(const std::string& word)
{
    ignored_.insert(word);
    kept_.clear();
}

std::string wordListPath(const std::string& conversationPath)
{
    fs::path p = core::nativePath(conversationPath);
    p.replace_extension(".words");
    return p.u8string();
}

std::vector<std::string> readWordList(const std::string& path)
{
    std::vector<std::string> words;
    std::string bytes;
    // A file that cannot be read gives an empty list, just like a missing one.
    if (!core::fileExists(path) || !core::readWholeFile(path, bytes))
        return words;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::size_t start = 0;
    // The <= lets the last line end without a line break. For "a\n" the final pass sees an empty
    // line, which is skipped.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Taking off "\r" lets files with Windows line ends give the same words.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            words.push_back(line.substr(first));
        start = end + 1;
    }
    return words;
}

void appendToWordList(const std::string& path, const std::string& word)
{
    std::string bytes;
    // A list that exists but cannot be read stops here; going on would replace it with the new
    // word alone.
    if (core::fileExists(path) && !core::readWholeFile(path, bytes))
        throw core::Failure("Cannot open file \"" + path + "\"");
    // Keeps the new word off an unfinished last line: "foo" and then "bar" become "foo\nbar\n",
    // not "foobar\n".
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += '\n';
    bytes += word;
    bytes += '\n';
    int error = 0;
    std::string note;
    if (!core::writeFileSafely(path, bytes, &error, nullptr, &note))
        throw core::Failure(core::writeFailureText(path, error, note));
}

} // namespace spelling
