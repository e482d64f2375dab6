// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TranslationFiles.h"

#include "core/ByteScan.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>

namespace core {
namespace {

using bytescan::bytesBelow;
using bytescan::bytesEqual;
using bytescan::runWithout;
using bytescan::wordAt;

// Turns a translation catalog into the bytes of a PO, POT or CSV file and back. The path's ending
// picks the format. Writers send small appends through a buffer to a sink, which is a string in
// memory or a file being written; readers walk over the whole file's bytes by views and copy what
// an entry needs into the catalog's own storage when that entry is complete. The PO reader gathers
// an entry over several lines and closes it at a blank line, at the start of the next entry or at
// the end of the input. Malformed input throws a Failure that names the file.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether s is word, letters compared without case.
bool sameLetters(std::string_view s, std::string_view word)
{
    // Only s is lowered, so word has to be given in lower case, as the column names and the kinds
    // "obsolete" and "fuzzy" are.
    if (s.size() != word.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i])
            return false;
    return true;
}

bool endsWith(std::string_view s, std::string_view end)
{
    // The size test comes first, since s.size() - end.size() would wrap around for a shorter s.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string_view trimmedView(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    // A carriage return is dropped at the end but not at the start, so text cut from a CR LF line
    // loses its line end here.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string trimmed(std::string_view s)
{
    return std::string(trimmedView(s));
}

// The number of a "max-length:" flag as strtoul reads it; plain digits without a copy.
std::size_t lengthLimit(std::string_view digits)
{
    unsigned long value = 0;  // strtoul's type, so that a number too large fails alike
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty())
        return static_cast<std::size_t>(value);
    // Whatever from_chars did not take whole ends here: " 80" and "80px" both give 80, and a text
    // without a number gives 0. The copy supplies the terminating null that strtoul needs.
    return static_cast<std::size_t>(std::strtoul(std::string(digits).c_str(), nullptr, 10));
}

// The fields of the header the kit writes itself; others are kept as they are.
bool ownHeaderField(std::string_view key)
{
    // Fields listed here are not stored in the catalog's header when a file is read, because the
    // writer makes each of them anew; stored as well, they would be written twice.
    static const char* const kOwn[] = {"Project-Id-Version", "Language", "MIME-Version", "Content-Type",
                                       "Content-Transfer-Encoding", "X-Generator"};
    return std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* k) { return key == k; });
}

// ------------------------------------------------------------------ output

// The writers hand their bytes to a sink in pieces of about this size, so that a large catalog
// goes to its file without the whole file in memory.
constexpr std::size_t kPiece = 1 << 16;
using Sink = std::function<void(std::string_view)>;

// The bytes of a file being written, gathered for the sink. A catalog's file is made of
// hundreds of thousands of small appends; each one here is a bounds check and a copy, inline,
// where std::string's append is a call into the library that checks and updates more.
class PieceOut {
public:
    // The sink is held by reference and must outlive this object. Nothing is handed on at
    // destruction, so a writer has to call finish() or the last bytes are lost.
    explicit PieceOut(const Sink& sink) : sink_(sink), buffer_(new char[kCapacity]) {}
    PieceOut(const PieceOut&) = delete;
    PieceOut& operator=(const PieceOut&) = delete;

    PieceOut& operator+=(char c)
    {
        if (size_ == kCapacity)
            spill();
        buffer_[size_++] = c;
        return *this;
    }
    PieceOut& operator+=(std::string_view s)
    {
        // size_ never exceeds kCapacity, so the subtraction cannot wrap; comparing size_ +
        // s.size() instead could overflow for a huge view.
        if (s.size() > kCapacity - size_)
            return appendLong(s);
        if (!s.empty())  // an empty view may point nowhere, which memcpy must not be given
            std::memcpy(buffer_.get() + size_, s.data(), s.size());
        size_ += s.size();
        return *this;
    }
    // Hands the gathered bytes on once they make a piece.
    void pass()
    {
        // Called between entries. After it fewer than 65536 bytes are waiting in a buffer of
        // 131072, so an entry of up to 64 KiB is gathered without being split.
        if (size_ >= kPiece)
            spill();
    }
    // Hands on the rest.
    void finish() { spill(); }

private:
    static constexpr std::size_t kCapacity = 2 * kPiece;

    void spill()
    {
        if (size_ > 0)
            sink_(std::string_view(buffer_.get(), size_));
        size_ = 0;
    }
    PieceOut& appendLong(std::string_view s)
    {
        // The gathered bytes go first, which keeps the output in order. A text larger than the
        // whole buffer is then handed to the sink directly; any other now fits into the emptied
        // buffer.
        spill();
        if (s.size() > kCapacity) {
            sink_(s);
            return *this;
        }
        std::memcpy(buffer_.get(), s.data(), s.size());
        size_ = s.size();
        return *this;
    }

    const Sink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

// ------------------------------------------------------------------ PO writing

bool plainInPo(unsigned char c)
{
    // Bytes from 0x80 up count as plain, so UTF-8 sequences pass through unescaped, as the
    // header's charset and 8bit encoding announce.
    return c >= 0x20 && c != 0x7F && c != '"' && c != '\\';
}

// The end of the run from i on in which every byte is plainInPo.
std::size_t plainRunInPo(std::string_view text, std::size_t i)
{
#ifdef KIT_SCAN_16
    // A byte below 0x20 is one whose unsigned maximum with 0x1F is 0x1F.
    const auto special = [](__m128i w) {
        const __m128i control = _mm_set1_epi8(0x1F);
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(w, control), control), _mm_cmpeq_epi8(w, _mm_set1_epi8(0x7F))),
            _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('"')), _mm_cmpeq_epi8(w, _mm_set1_epi8('\\'))));
    };
    if (bytescan::findIn16(text, i, special))
        return i;
#endif
    // Eight bytes are tested at once. A word with a special byte in it ends this loop, and the
    // byte loop below finds the exact place; that loop also takes the last bytes that do not fill
    // a word, so no read goes past the text.
    while (i + 8 <= text.size()) {
        const std::uint64_t w = wordAt(text.data() + i);
        if (bytesBelow(w, 0x20) | bytesEqual(w, 0x7F) | bytesEqual(w, '"') | bytesEqual(w, '\\'))
            break;
        i += 8;
    }
    while (i < text.size() && plainInPo(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}


void appendQuoted(PieceOut& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // When a run was copied and text remains, the byte at i is one that needs an escape. Two
        // special bytes in a row give an empty run, and the second goes straight to the switch.
        const std::size_t run = plainRunInPo(text, i);
        if (run > i) {
            out += text.substr(i, run - i);
            i = run;
            if (i == text.size())
                break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // All three octal digits are written, since a reader takes up to three: 0x1B
                // becomes \033, and a digit that follows in the text cannot be taken for part of
                // the escape. The array has no terminating null, so its size is passed along.
                const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                      static_cast<char>('0' + (c & 7))};
                out += std::string_view(octal, sizeof octal);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// keyword "text", broken after each line break as gettext writes it; prefix starts each line.
void appendString(PieceOut& out, std::string_view prefix, std::string_view keyword, std::string_view text)
{
    out += prefix;
    out += keyword;
    out += ' ';
    // A text without a line break, or with one only at its very end, stays on the keyword's line.
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak == std::string_view::npos || firstBreak + 1 == text.size()) {
        appendQuoted(out, text);
        out += '\n';
        return;
    }
    // A text of several lines starts with an empty string, and each piece keeps its own break:
    // "Hi\nYou" gives "", then "Hi\n", then "You" on lines of their own. The reader joins adjacent
    // strings, so the value is unchanged. An obsolete entry needs its prefix on these lines too,
    // or they would read as live ones.
    out += "\"\"\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        out += prefix;
        appendQuoted(out, text.substr(start, end - start));
        out += '\n';
        start = end;
    }
}

// "2026-12-17 16:20+0000", as gettext's tools write the revision date.
std::string nowUtc()
{
    const std::time_t now = std::time(nullptr);
    // The Windows function takes the result first and the time second, the POSIX one the other way
    // round.
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
    return text;
}

// The text on one line: line breaks become blanks.
void appendOneLine(PieceOut& out, std::string_view text)
{
    // A break left in would start a line without the "#." in front, which the reader would take
    // for a keyword line and refuse. CR and LF are replaced one by one, so a CR LF gives two
    // blanks.
    for (std::size_t i = 0;;) {
        const std::size_t run = runWithout<'\n', '\r'>(text, i);
        out += text.substr(i, run - i);
        if (run == text.size())
            break;
        out += ' ';
        i = run + 1;
    }
}

// Every entry is written straight into out, without a string of its own per line: a catalog
// of a large conversation has tens of thousands of entries.
void appendEntry(PieceOut& out, const TranslationEntry& e, bool asTemplate)
{
    // Comments come before the notes, places and flags, as PO files order them. An empty comment
    // is a bare "#", without a trailing blank, and is read back as an empty comment.
    for (const std::string_view c : e.comments) {
        out += c.empty() ? "#" : "# ";
        out += c;
        out += '\n';
    }
    const std::string_view prefix = e.obsolete ? "#~ " : "";
    // Speakers, the line before and the places describe where a text stands in the conversation;
    // an obsolete text stands nowhere, so these lines are left out for it.
    if (!e.obsolete) {
        if (!e.speakers.empty()) {
            out += "#. ";
            // Speakers "Player" and "choice" give "#. Spoken by Player; A choice".
            for (std::size_t i = 0; i < e.speakers.size(); ++i) {
                if (i > 0)
                    out += "; ";
                if (e.speakers[i] == "choice") {
                    out += "A choice";
                } else {
                    out += "Spoken by ";
                    out += e.speakers[i];
                }
            }
            out += '\n';
        }
        if (!e.context.empty()) {
            out += "#. Previous line: ";
            appendOneLine(out, e.context);
            out += '\n';
        }
        if (!e.places.empty()) {
            out += "#:";
            for (const std::string_view place : e.places) {
                out += ' ';
                out += place;
            }
            out += '\n';
        }
    }
    const bool fuzzy = e.fuzzy && !asTemplate;
    // A live entry has a flag line in any case, for its length limit. An obsolete one gets it only
    // when it is fuzzy or has flags of its own, since a line with "#, " and nothing after it would
    // say nothing.
    if (fuzzy || !e.flags.empty() || !e.obsolete) {
        out += "#, ";
        bool first = true;
        const auto flag = [&](std::string_view f) {
            if (!first)
                out += ", ";
            out += f;
            first = false;
        };
        if (fuzzy)
            flag("fuzzy");
        for (const std::string_view f : e.flags)
            flag(f);
        if (!e.obsolete) {
            flag("max-length:");
            out += std::to_string(e.maxLength);
        }
        out += '\n';
    }
    // The older text is written only next to the fuzzy flag, because it explains what the
    // suggested translation was made for. A template drops it together with the flag.
    if (fuzzy && !e.previousSource.empty())
        appendString(out, e.obsolete ? "#~| " : "#| ", "msgid", e.previousSource);
    appendString(out, prefix, "msgid", e.source);
    appendString(out, prefix, "msgstr", asTemplate ? std::string_view() : std::string_view(e.translation));
}

// ------------------------------------------------------------------ PO reading

class PoReader {
public:
    // The name is copied, but the bytes are only viewed and must stay in place until read()
    // returns.
    PoReader(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    TranslationCatalog read()
    {
        if (bytes_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        // Only an estimate to make room at once: line starts with "msgid " are counted, and one is
        // added for an entry on the very first line. Obsolete entries begin with "#~" and are not
        // counted; with many of them the vector simply grows.
        std::size_t entries = 0;
        for (std::size_t at = bytes_.find("\nmsgid "); at != std::string_view::npos; at = bytes_.find("\nmsgid ", at + 1))
            ++entries;
        catalog_.entries.reserve(entries + 1);
        while (nextLine())
            line(line_);
        // The last entry may have no blank line after it, so the end of the input has to close it.
        finishEntry();
        // A member is not moved from by a plain return, hence the explicit move. It empties the
        // reader's catalog, so a reader serves for one call.
        return std::move(catalog_);
    }

private:
    // Says which string a continuation line such as "more text" belongs to. Strings for Context,
    // IdPlural and Other are dropped, and None means that no string may stand here.
    enum class Field { None, Context, Id, IdPlural, Str, PreviousId, Other };

    // The line named is the last one read. For a fault found when an entry is closed, that is the
    // line that closed it, not the one where the entry began.
    [[noreturn]] void fail(const std::string& message) const
    {
        throw Failure(name_ + ":" + std::to_string(lineNumber_) + ": " + message);
    }

    bool nextLine()
    {
        if (pos_ >= bytes_.size())
            return false;
        std::size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        line_ = bytes_.substr(pos_, end - pos_);
        if (!line_.empty() && line_.back() == '\r')
            line_.remove_suffix(1);
        // After a last line without a line break this is one past the size, which the test at the
        // top allows for.
        pos_ = end + 1;
        ++lineNumber_;
        return true;
    }

    // The quoted string at the start of s, added to out (nullptr: only checked).
    void quoted(std::string_view s, std::string* target)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        if (s.empty() || s.front() != '"')
            fail("a quoted string was expected");
        // Without a target the escapes still need somewhere to go, so that a string that is
        // dropped is checked as strictly as one that is kept.
        std::string scratch;
        std::string& out = target ? *target : scratch;
        std::size_t i = 1;
        for (;; ++i) {
            // The plain run up to the next quote or backslash, at once.
            const std::size_t run = runWithout<'"', '\\'>(s, i);
            if (run > i) {
                if (target)
                    out.append(s.data() + i, run - i);
                i = run;
            }
            if (i >= s.size())
                fail("the string has no closing quote");
            const char c = s[i];
            if (c == '"')
                break;
            // Steps from the backslash to the character it escapes. A backslash at the very end of
            // the line leaves nothing to escape and means that the string was never closed.
            if (++i >= s.size())
                fail("the string has no closing quote");
            switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '?': out += '?'; break;
            case 'x': {
                int value = 0;
                int digits = 0;
                // Takes at most two digits: \x41 gives 4 * 16 + 1 = 65, the letter A, and a third
                // digit is ordinary text.
                while (i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) && digits < 2) {
                    const char h = s[++i];
                    value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    ++digits;
                }
                if (digits == 0)
                    fail("\\x needs a hexadecimal number");
                out += static_cast<char>(value);
                break;
            }
            default:
                if (s[i] >= '0' && s[i] <= '7') {
                    int value = s[i] - '0';
                    // Up to two more octal digits join the first: \101 gives (1 * 8 + 0) * 8 + 1 =
                    // 65. Three digits can reach 511, so the value is cut to one byte below.
                    for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        value = value * 8 + (s[++i] - '0');
                    out += static_cast<char>(value & 0xFF);
                    break;
                }
                fail(std::string("unknown escape sequence \\") + s[i]);
            }
        }
        for (std::size_t j = i + 1; j < s.size(); ++j)
            if (s[j] != ' ' && s[j] != '\t')
                fail("unexpected text after the string");
    }

    void finishEntry()
    {
        // Without a msgid there is nothing to store. A block of comments or flags alone is dropped
        // quietly, while one that had already begun a string, such as a previous msgid, is an
        // error.
        if (!hasId_) {
            if (field_ != Field::None || !comments_.empty() || !flags_.empty() || fuzzy_)
                if (field_ != Field::None)
                    fail("an entry without msgid");
            resetEntry();
            return;
        }
        // Reached as well when a second msgid follows without a msgstr between them, since the new
        // msgid closes the unfinished entry first.
        if (!hasStr_)
            fail("msgid \"" + source_.substr(0, 40) + "\" has no msgstr");
        entry_.fuzzy = fuzzy_;
        // An empty msgid marks the header, whose fields are the text of its msgstr. The header
        // does not become an entry, and its comments and flags are not kept. An obsolete entry
        // with an empty msgid meets neither branch and is dropped.
        if (source_.empty() && !entry_.obsolete) {
            if (sawHeader_)
                fail("a second entry with an empty msgid");
            sawHeader_ = true;
            readHeader(translation_);
        } else if (!source_.empty()) {
            // The texts go into the catalog's own blocks; the scratch strings keep their room
            // for the next entry.
            entry_.source = catalog_.keep(source_);
            entry_.translation = catalog_.keep(translation_);
            entry_.previousSource = catalog_.keep(previous_);
            entry_.comments = catalog_.list(comments_);
            entry_.flags = catalog_.list(flags_);
            catalog_.entries.push_back(entry_);
        }
        resetEntry();
    }

    // Must run after each entry, stored or not, because comments, flags and the length limit are
    // read before the msgid they belong to. Clearing at the msgid instead would lose them. A new
    // TranslationEntry also brings the limit back to its default of 255.
    void resetEntry()
    {
        entry_ = TranslationEntry();
        source_.clear();
        translation_.clear();
        previous_.clear();
        comments_.clear();
        flags_.clear();
        field_ = Field::None;
        hasId_ = hasStr_ = fuzzy_ = false;
        pluralIndex_ = -1;
    }

    void readHeader(const std::string& text)
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view field = std::string_view(text).substr(start, end - start);
            const std::size_t colon = field.find(':');
            // A line without a colon is no field and is skipped. The split is at the first colon,
            // so a value may hold more of them, as a date's time does.
            if (colon != std::string_view::npos) {
                const std::string key = trimmed(field.substr(0, colon));
                const std::string value = trimmed(field.substr(colon + 1));
                // "charset=CHARSET" is the placeholder of a template that nobody filled in, and is
                // accepted like UTF-8. Any other charset is refused, because the bytes are taken
                // over without conversion.
                if (key == "Language")
                    catalog_.language = value;
                else if (key == "Content-Type" && value.find("charset=") != std::string::npos
                         && lower(value).find("charset=utf-8") == std::string::npos
                         && lower(value).find("charset=charset") == std::string::npos)
                    fail("only UTF-8 files can be read (the header says " + value + ")");
                else if (!ownHeaderField(key))
                    catalog_.header.emplace_back(key, value);
            }
            start = end + 1;
        }
    }

    void append(std::string_view rest)
    {
        // A target left null means that the string is checked but not kept. Of plural forms only
        // msgstr[0] is kept: an index of -1, for a plain msgstr, or 0 passes the test, and higher
        // ones do not. A string with no field open is still parsed first, so a malformed one is
        // reported as such.
        std::string* target = nullptr;
        switch (field_) {
        case Field::Context: break;  // the kit's entries are told apart by their text alone
        case Field::Id: target = &source_; break;
        case Field::Str: if (pluralIndex_ <= 0) target = &translation_; break;
        case Field::PreviousId: target = &previous_; break;
        case Field::IdPlural: case Field::Other: break;
        case Field::None: quoted(rest, nullptr); fail("a string outside an entry");
        }
        quoted(rest, target);
    }

    // One keyword line (without the "#~ " of an obsolete entry).
    void keyword(std::string_view s, bool obsolete)
    {
        // A keyword counts only with a blank, a tab or "[" after it. So "msgid_plural" is not
        // taken for "msgid", and a bare "msgid" with no string falls through to the error.
        auto starts = [&](std::string_view k) {
            return s.size() > k.size() && s.compare(0, k.size(), k) == 0 && (s[k.size()] == ' ' || s[k.size()] == '\t' || s[k.size()] == '[');
        };
        // A context line stands before its msgid, so it opens an entry and has to close one that
        // already has its msgid.
        if (starts("msgctxt")) {
            if (hasStr_ || hasId_)
                finishEntry();
            entry_.obsolete = obsolete;
            field_ = Field::Context;
            append(s.substr(7));
        } else if (starts("msgid_plural")) {
            if (!hasId_)
                fail("msgid_plural without msgid");
            field_ = Field::IdPlural;
            append(s.substr(12));
        } else if (starts("msgid")) {
            // Closes the entry before when no blank line did. Comments and flags read since then
            // already belong to this msgid, so nothing else is cleared.
            if (hasStr_ || (hasId_ && field_ != Field::Context))
                finishEntry();
            entry_.obsolete = obsolete;
            hasId_ = true;
            field_ = Field::Id;
            append(s.substr(5));
        } else if (starts("msgstr")) {
            if (!hasId_)
                fail("msgstr without msgid");
            std::string_view rest = s.substr(6);
            // Set back for each msgstr, so that a plain one is not judged by the index of an
            // earlier "msgstr[1]".
            pluralIndex_ = -1;
            if (!rest.empty() && rest.front() == '[') {
                const std::size_t close = rest.find(']');
                if (close == std::string_view::npos)
                    fail("msgstr[ without ]");
                pluralIndex_ = std::atoi(std::string(rest.substr(1, close - 1)).c_str());
                rest.remove_prefix(close + 1);
            }
            hasStr_ = true;
            field_ = Field::Str;
            append(rest);
        } else if (!s.empty() && s.front() == '"') {
            // A line that starts with a quote goes on with the string of the current field.
            append(s);
        } else {
            fail("unexpected line");
        }
    }

    void line(std::string_view s)
    {
        // A loop, not find_first_not_of, which looks each byte up in the set with a call.
        std::size_t first = 0;
        while (first < s.size() && (s[first] == ' ' || s[first] == '\t' || s[first] == '\r'))
            ++first;
        // Besides ending an entry, a blank line also drops comments that had no entry after them,
        // such as a note standing alone at the top of a file.
        if (first == s.size()) {
            finishEntry();
            return;
        }
        if (s.front() != '#') {
            keyword(s, false);
            return;
        }
        // Obsolete lines are left out of this test because "#~" also begins the continuation lines
        // of an entry's msgstr. If it were closed here, the rest of a text of several lines would
        // have no entry to go to.
        if (hasStr_ && s.substr(0, 2) != "#~")
            finishEntry();  // the comments of the next entry
        if (s.substr(0, 3) == "#~|" || s.substr(0, 2) == "#|") {
            std::string_view rest = s.substr(s[1] == '~' ? 3 : 2);
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            // Only the previous msgid is kept. A previous context or plural sets the field to
            // Other, so that the quoted lines after it are passed over and not added to the
            // previous msgid.
            if (rest.substr(0, 5) == "msgid" && rest.substr(0, 12) != "msgid_plural") {
                field_ = Field::PreviousId;
                append(rest.substr(5));
            } else if (!rest.empty() && rest.front() == '"' && field_ == Field::PreviousId) {
                append(rest);
            } else if (rest.substr(0, 7) == "msgctxt" || rest.substr(0, 12) == "msgid_plural" || (!rest.empty() && rest.front() == '"')) {
                field_ = Field::Other;
            }
            return;
        }
        if (s.substr(0, 2) == "#~") {
            std::string_view rest = s.substr(2);
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            // What follows "#~" is an ordinary keyword line or a continued string, so it takes the
            // same path as a live entry, only marked obsolete. A bare "#~" has nothing to say.
            if (!rest.empty())
                keyword(rest, true);
            return;
        }
        if (s.substr(0, 2) == "#,") {
            std::string_view flags = s.substr(2);
            // "#, fuzzy, max-length:80, no-wrap" sets the fuzzy mark, the limit 80 and one kept
            // flag, "no-wrap". The first two have fields of their own and are not put in the list,
            // or the writer would repeat them.
            while (!flags.empty()) {
                const std::size_t comma = flags.find(',');
                const std::string_view flag = trimmedView(flags.substr(0, comma));
                if (flag == "fuzzy")
                    fuzzy_ = true;
                else if (flag.substr(0, 11) == "max-length:")
                    entry_.maxLength = lengthLimit(flag.substr(11));
                else if (!flag.empty())
                    flags_.emplace_back(flag);
                if (comma == std::string_view::npos)
                    break;
                flags.remove_prefix(comma + 1);
            }
            return;
        }
        // A blank after "#" makes it a translator's comment; only these are kept. A bare "#" is
        // kept as an empty one, so the spacing between comments survives.
        if (s.size() == 1 || s[1] == ' ' || s[1] == '\t') {
            comments_.push_back(trimmed(s.substr(1)));
            return;
        }
        // "#." and "#:" are the kit's own notes, made anew from the conversation on export.
    }

    std::string_view bytes_;
    std::string name_;
    std::size_t pos_ = 0;
    std::string_view line_;
    int lineNumber_ = 0;
    TranslationCatalog catalog_;
    TranslationEntry entry_;  // its texts and lists are filled in when the entry ends
    // The strings gather here because a text can come in pieces over several lines, while the
    // catalog takes a text whole.
    std::string source_;
    std::string translation_;
    std::string previous_;
    std::vector<std::string> comments_;
    std::vector<std::string> flags_;
    Field field_ = Field::None;
    bool hasId_ = false;
    bool hasStr_ = false;
    bool fuzzy_ = false;
    bool sawHeader_ = false;
    int pluralIndex_ = -1;
};

// ------------------------------------------------------------------ CSV

void appendCsvField(PieceOut& out, std::string_view field)
{
    // Blanks at either end are quoted too, so that programs which trim bare cells do not change
    // the text. An empty field stays bare.
    const bool quote = (!field.empty() && (field.front() == ' ' || field.back() == ' '))
                       || runWithout<',', '"', '\r', '\n'>(field, 0) < field.size();
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    // Copies up to each quote and writes it twice: say "hi" becomes "say ""hi""" with its outer
    // quotes. The quote itself is not part of the run, so it is not copied a third time.
    for (std::size_t i = 0;;) {
        const std::size_t run = runWithout<'"'>(field, i);
        out += field.substr(i, run - i);
        if (run == field.size())
            break;
        out += "\"\"";
        i = run + 1;
    }
    out += '"';
}

void appendCsvRow(PieceOut& out, std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first)
            out += ',';
        appendCsvField(out, field);
        first = false;
    }
    out += "\r\n";
}

// The order is shared: the writer puts out its cells in this order, and the reader asks for them
// by these indexes, 0 for the source up to 6 for the length limit. A column moved here has to move
// in both. The names are in lower case because sameLetters needs that.
const char* const kCsvColumns[] = {"source", "translation", "kind", "speaker", "dialogs", "context", "max_length"};


// The records of an RFC 4180 text, one at a time; line ends may be CR LF or LF. A record's
// fields are read into the strings of the one before, so a large file costs no string per cell
// that is thrown away.
class CsvRecords {
public:
    // Both the text and the name are held without a copy, so they must outlive the reader; the
    // fields it hands out are views of that text as well.
    CsvRecords(std::string_view text, const std::string& name) : text_(text), name_(name)
    {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            i_ = 3;
    }

    // The next record into record (its size is the record's field count); false at the end.
    // A field is a view of the text itself, unless it is quoted and holds a doubled quote:
    // then of a string of this reader's, which the next call may change.
    bool next(std::vector<std::string_view>& record)
    {
        // Tested before a record starts, so a line break at the end of the file does not produce
        // one more empty record. An empty line in the middle is a record of one empty field.
        if (i_ >= text_.size())
            return false;
        record.clear();
        for (;;) {
            // After a comma at the very end of the text i_ equals the size. The plain branch then
            // adds an empty field, so "a," gives two fields.
            if (i_ < text_.size() && text_[i_] == '"') {
                record.push_back(quotedField(record.size()));
                if (i_ < text_.size() && text_[i_] != ',' && text_[i_] != '\n' && text_[i_] != '\r')
                    throw Failure(name_ + ":" + std::to_string(line_) + ": text after the closing quote of a field");
            } else {
                // A quote inside a field that does not begin with one is ordinary text here, since
                // the run stops only at a comma or a line end.
                const std::size_t run = runWithout<',', '\r', '\n'>(text_, i_);
                record.push_back(text_.substr(i_, run - i_));
                i_ = run;
            }
            if (i_ >= text_.size())
                return true;
            if (text_[i_] == ',') {
                ++i_;
                continue;
            }
            // CR LF is one line end; a lone CR ends the record as well.
            if (text_[i_] == '\r' && i_ + 1 < text_.size() && text_[i_ + 1] == '\n')
                ++i_;
            ++i_;
            ++line_;
            return true;
        }
    }

private:
    // The quoted field that starts at i_, the k-th of its record; i_ ends after its closing
    // quote. Its line breaks are its own, as they stand.
    std::string_view quotedField(std::size_t k)
    {
        // Remembered because line_ moves on with the breaks inside the field; an unclosed quote
        // usually runs far down, and the message should name the line where it opened.
        const int startLine = line_;
        ++i_;
        const std::size_t start = i_;
        std::string* unquoted = nullptr;  // once a doubled quote is met
        for (;;) {
            if (i_ >= text_.size())
                throw Failure(name_ + ":" + std::to_string(startLine) + ": a quoted field has no closing quote");
            const std::size_t run = runWithout<'"', '\n'>(text_, i_);
            if (unquoted)
                unquoted->append(text_.data() + i_, run - i_);
            i_ = run;
            if (i_ >= text_.size())
                continue;
            // The break belongs to the field. It is met separately only so that the line count
            // stays right for later messages.
            if (text_[i_] == '\n') {
                ++line_;
                if (unquoted)
                    *unquoted += '\n';
                ++i_;
                continue;
            }
            // Two quotes stand for one, while a single one closes the field. For "a""b" the first
            // pair copies the a read so far into a string of this reader's, adds one quote, and
            // the later runs are added to it, giving a"b. Fields without a pair cost no copy.
            if (i_ + 1 < text_.size() && text_[i_ + 1] == '"') {
                if (!unquoted) {
                    // One string for each field position, so that two unquoted fields of the same
                    // record do not overwrite each other.
                    while (unquoted_.size() <= k)
                        unquoted_.emplace_back();
                    unquoted = &unquoted_[k];
                    unquoted->assign(text_.data() + start, i_ - start);
                }
                *unquoted += '"';
                i_ += 2;
                continue;
            }
            const std::string_view plain = text_.substr(start, i_ - start);
            ++i_;
            return unquoted ? std::string_view(*unquoted) : plain;
        }
    }

    std::string_view text_;
    const std::string& name_;
    std::size_t i_ = 0;
    int line_ = 1;
    std::deque<std::string> unquoted_;  // a deque, so that views of its strings stay put
};

// The trimmed, non-empty parts of text between separators, into parts (emptied first).
void split(std::string_view text, std::string_view separator, std::vector<std::string_view>& parts)
{
    parts.clear();
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        const std::string_view part = trimmedView(text.substr(0, at));
        if (!part.empty())
            parts.push_back(part);
        // The last part has no separator after it; without this test the addition below would wrap
        // around, as npos is the largest size.
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + separator.size());
    }
}

bool isLanguageCode(std::string_view s)
{
    if (s.size() < 2 || s.size() > 10)
        return false;
    // The first two characters have to be lower case letters. After them letters and the
    // separators may follow, so "pl" and "pt_BR" pass, while "PL" does not.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (i < 2 ? !std::islower(c) : !(std::isalpha(c) || c == '_' || c == '-' || c == '@'))
            return false;
    }
    // The third character, if there is one, has to be a separator; so an ordinary word from a file
    // name, such as "example", is not taken for a language.
    return s.size() == 2 || s[2] == '_' || s[2] == '-' || s[2] == '@';
}

} // namespace

// The case of the ending does not matter, and any path without ".pot" or ".csv" at its end counts
// as PO. Reading makes no difference between PO and POT, but writing does.
TranslationFormat translationFormatOf(std::string_view path)
{
    const std::string name = lower(path);
    if (endsWith(name, ".pot"))
        return TranslationFormat::Template;
    if (endsWith(name, ".csv"))
        return TranslationFormat::Csv;
    return TranslationFormat::Po;
}

namespace {

void writePoTo(const TranslationCatalog& catalog, bool asTemplate, std::string_view project, const Sink& sink)
{
    PieceOut out(sink);
    out += "# Texts of ";
    out += project;
    out += " for translation.\n";
    if (asTemplate)
        out += "#, fuzzy\n";  // a template's header is filled in by the translator
    // Gives a pointer into the catalog's header, or null when the field is not there. An absent
    // field and one kept with an empty value are treated differently below.
    const auto kept = [&](const char* key) -> const std::string* {
        for (const auto& field : catalog.header)
            if (field.first == key)
                return &field.second;
        return nullptr;
    };
    // The fields gettext's tools expect, in their order: a template's with gettext's
    // placeholders, a language's with what the translator's tools wrote (or empty).
    std::string header;
    header += "Project-Id-Version: " + std::string(project) + "\n";
    static const char* const kLeading[] = {"Report-Msgid-Bugs-To", "POT-Creation-Date"};
    // These two are written when the catalog has them and left out otherwise, for a template as
    // for a language.
    for (const char* key : kLeading)
        if (const std::string* value = kept(key))
            header += std::string(key) + ": " + *value + "\n";
    static const char* const kTranslator[][2] = {{"PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE"},
                                                 {"Last-Translator", "FULL NAME <EMAIL@ADDRESS>"},
                                                 {"Language-Team", "LANGUAGE <LL@li.org>"}};
    // A language keeps the value it was read with, even an old revision date. Only when there is
    // no such field does the date become the current time, and the other two become empty.
    for (const auto& [key, placeholder] : kTranslator) {
        const std::string* value = kept(key);
        header += std::string(key) + ": "
                  + (asTemplate ? std::string(placeholder)
                                : value ? *value : key == std::string("PO-Revision-Date") ? nowUtc() : std::string())
                  + "\n";
    }
    header += "Language: " + (asTemplate ? std::string() : catalog.language) + "\n";
    header += "MIME-Version: 1.0\n";
    header += "Content-Type: text/plain; charset=UTF-8\n";
    header += "Content-Transfer-Encoding: 8bit\n";
    header += "X-Generator: Convoria\n";
    // The remaining fields follow in their own order. Those of the two lists above are already
    // written and are passed over, as a field given twice would be read back as two.
    if (!asTemplate)
        for (const auto& field : catalog.header) {
            const std::string& key = field.first;
            const bool written = std::any_of(std::begin(kLeading), std::end(kLeading), [&](const char* k) { return key == k; })
                                 || std::any_of(std::begin(kTranslator), std::end(kTranslator),
                                                [&](const auto& k) { return key == k[0]; });
            if (!written)
                header += key + ": " + field.second + "\n";
        }
    // The header has to be the first entry, with an empty msgid, which is how the reader knows it.
    out += "msgid \"\"\n";
    appendString(out, "", "msgstr", header);
    for (const TranslationEntry& e : catalog.entries) {
        // A template is a fresh start for any language, so texts kept only for their old
        // translation have no place in it.
        if (asTemplate && e.obsolete)
            continue;
        out += '\n';
        appendEntry(out, e, asTemplate);
        out.pass();
    }
    out.finish();
}

void writeTranslationCsvTo(const TranslationCatalog& catalog, const Sink& sink)
{
    PieceOut out(sink);
    appendCsvRow(out, {kCsvColumns[0], kCsvColumns[1], kCsvColumns[2], kCsvColumns[3], kCsvColumns[4], kCsvColumns[5],
                       kCsvColumns[6]});
    static_assert(std::size(kCsvColumns) == 7, "the header row names every column");
    // Each row is written straight into out; only the joined cells need a scratch string.
    std::string cell;
    for (const TranslationEntry& e : catalog.entries) {
        if (e.obsolete)
            continue;
        appendCsvField(out, e.source);
        out += ',';
        appendCsvField(out, e.translation);
        out += ',';
        // The mark goes in front of the kind, as in "fuzzy spoken, choice", where the reader looks
        // at the first five letters. Without a translation there is no suggestion to mark.
        cell = e.fuzzy && !e.translation.empty() ? "fuzzy " : "";
        cell += e.kind();
        appendCsvField(out, cell);
        out += ',';
        cell.clear();
        for (const std::string_view speaker : e.speakers) {
            if (!cell.empty())
                cell += ", ";
            cell += speaker;
        }
        appendCsvField(out, cell);
        out += ',';
        cell.clear();
        for (const std::string_view place : e.places) {
            // Only the part after the last colon is written: "example.dlg:Dialog3" becomes
            // "Dialog3". Read back from the file, the places therefore have no file name.
            const std::size_t colon = place.rfind(':');
            if (!cell.empty())
                cell += ' ';
            cell += colon == std::string::npos ? std::string_view(place) : std::string_view(place).substr(colon + 1);
        }
        appendCsvField(out, cell);
        out += ',';
        appendCsvField(out, e.context);
        out += ',';
        out += std::to_string(e.maxLength);
        out += "\r\n";
        out.pass();
    }
    // A second pass puts the obsolete rows at the end, whatever their order in the catalog. The
    // kind cell carries the mark, and the cells about speakers, places, context and length stay
    // empty.
    for (const TranslationEntry& e : catalog.entries)
        if (e.obsolete) {
            appendCsvRow(out, {e.source, e.translation, "obsolete", "", "", "", ""});
            out.pass();
        }
    out.finish();
}

} // namespace

std::string writePo(const TranslationCatalog& catalog, bool asTemplate, std::string_view project)
{
    std::string bytes;
    writePoTo(catalog, asTemplate, project, [&](std::string_view piece) { bytes += piece; });
    return bytes;
}

TranslationCatalog readPo(std::string_view bytes, const std::string& name)
{
    return PoReader(bytes, name).read();
}

std::string writeTranslationCsv(const TranslationCatalog& catalog)
{
    std::string bytes;
    writeTranslationCsvTo(catalog, [&](std::string_view piece) { bytes += piece; });
    return bytes;
}

TranslationCatalog readTranslationCsv(std::string_view bytes, const std::string& name)
{
    CsvRecords records(bytes, name);
    std::vector<std::string_view> record;
    if (!records.next(record))
        throw Failure(name + ": the file is empty; its first line names the columns");
    // For each known column, its position in this file, or nothing when the header row lacks it.
    // Columns may come in any order, unknown ones are ignored, and of two with the same name the
    // first counts.
    std::optional<std::size_t> column[std::size(kCsvColumns)];
    for (std::size_t i = 0; i < record.size(); ++i)
        for (std::size_t k = 0; k < std::size(kCsvColumns); ++k)
            if (sameLetters(trimmedView(record[i]), kCsvColumns[k]) && !column[k])
                column[k] = i;
    if (!column[0])
        throw Failure(name + ":1: the first line names no \"source\" column");
    TranslationCatalog catalog;
    // Room for a row a line at once (rows with line breaks in their fields take more lines).
    catalog.entries.reserve(bytescan::countOf(bytes, '\n') + 1);
    std::vector<std::string_view> parts;
    std::string speakersCell;
    TextList speakers;
    // A column the file lacks and a row too short to reach it both give an empty cell, so only the
    // source column is required. The lambda looks at the record as it is when called, so it
    // follows each next().
    auto cell = [&](std::size_t k) -> std::string_view {
        return column[k] && *column[k] < record.size() ? record[*column[k]] : std::string_view();
    };
    while (records.next(record)) {
        // Passes over blank lines, and rows with nothing in the source column.
        if (cell(0).empty())
            continue;
        TranslationEntry e;
        e.source = catalog.keep(cell(0));
        e.translation = catalog.keep(cell(1));
        const std::string_view kind = trimmedView(cell(2));
        e.obsolete = sameLetters(kind, "obsolete");
        e.fuzzy = sameLetters(kind.substr(0, 5), "fuzzy");
        // Rows mostly repeat a speaker of the row before, and the context of a row is mostly
        // the text of the row before: those are shared, not kept again.
        if (catalog.entries.empty() || cell(3) != speakersCell) {
            // Kept as a copy, not as a view, because the cell may lie in a string that the next
            // record overwrites.
            speakersCell.assign(cell(3));
            split(cell(3), ",", parts);
            speakers = catalog.list(parts);
        }
        e.speakers = speakers;
        split(cell(4), " ", parts);
        e.places = catalog.list(parts);
        e.context = !catalog.entries.empty() && cell(5) == catalog.entries.back().source ? catalog.entries.back().source
                                                                                         : catalog.keep(cell(5));
        const std::string_view max = trimmedView(cell(6));
        // An empty cell leaves the entry's default limit, which lengthLimit would turn into 0.
        if (!max.empty())
            e.maxLength = lengthLimit(max);
        catalog.entries.push_back(std::move(e));
    }
    return catalog;
}

TranslationCatalog readTranslationFile(const std::string& path)
{
    std::string bytes;
    int error = 0;
    if (!readWholeFile(path, bytes, &error))
        throw Failure("Cannot open file \"" + path + "\". " + systemErrorText(error));
    return translationFormatOf(path) == TranslationFormat::Csv ? readTranslationCsv(bytes, path) : readPo(bytes, path);
}

void writeTranslationFile(const TranslationCatalog& catalog, const std::string& path, std::string_view project)
{
    const TranslationFormat format = translationFormatOf(path);
    SafeFileWriter file;
    if (!file.open(path))
        throw Failure("Cannot create file \"" + path + "\". " + systemErrorText(file.errorNumber()));
    // The writers hand over pieces as they go, so the whole file is never put together in memory
    // here.
    const Sink sink = [&](std::string_view piece) { file.write(piece); };
    if (format == TranslationFormat::Csv)
        writeTranslationCsvTo(catalog, sink);
    else
        writePoTo(catalog, format == TranslationFormat::Template, project, sink);
    // The outcome is known only at this point, so a caller must take a Failure from here as a file
    // that was not written.
    if (!file.commit())
        throw Failure("Cannot write file \"" + path + "\". " + systemErrorText(file.errorNumber()));
}

std::string languageOfTranslation(const TranslationCatalog& catalog, std::string_view path)
{
    // The language named inside a file goes before its name. A CSV file has no field for it, so
    // its name is what remains to go by.
    if (!catalog.language.empty())
        return catalog.language;
    std::string_view name = path;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const std::size_t extension = name.rfind('.');
    if (extension == std::string_view::npos)
        return {};
    name = name.substr(0, extension);
    // With the ending gone, the part after the last dot is tried, or the whole name when there is
    // none: "example.pl.po" and "pl.po" both give "pl", and "example.csv" gives an empty string.
    const std::size_t dot = name.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    return isLanguageCode(last) ? std::string(last) : std::string();
}

} // namespace core
