// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DialogFile.h"

#include "core/CodePages.h"
#include "core/Cp1252.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace core {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
constexpr std::uint8_t kEndOfList = 0x00;
constexpr std::uint8_t kInt8 = 0x02;
constexpr std::uint8_t kInt16 = 0x03;
constexpr std::uint8_t kInt32 = 0x04;
constexpr std::uint8_t kIdent = 0x07;
constexpr std::uint8_t kFalse = 0x08;
constexpr std::uint8_t kTrue = 0x09;
constexpr std::uint8_t kBinary = 0x0A;
constexpr std::int32_t kRecordFixed = 25;  // record bytes after the size field, without text
constexpr std::size_t kMaxText = kMaxStoredText;

const char* const kStreamRead = "Stream read error";
const char* const kStreamWrite = "Stream write error";
const char* const kInvalidFormat = "Invalid stream format";
const char* const kInvalidValue = "Invalid property value";

// ------------------------------------------------------------------ writing

class Out {
public:
    explicit Out(std::string& buffer) : b_(buffer) {}
    void byte(std::uint8_t v) { b_ += static_cast<char>(v); }
    void raw(const void* p, std::size_t n) { b_.append(static_cast<const char*>(p), n); }
    void i32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                               static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
        raw(bytes, 4);
    }
    void shortString(std::string_view s)
    {
        const std::size_t n = std::min<std::size_t>(s.size(), kMaxText);
        byte(static_cast<std::uint8_t>(n));
        raw(s.data(), n);
    }
    void integer(std::int32_t v)
    {
        if (v >= -128 && v <= 127) {
            byte(kInt8);
            byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
        } else if (v >= -32768 && v <= 32767) {
            byte(kInt16);
            const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
            byte(static_cast<std::uint8_t>(u & 0xFF));
            byte(static_cast<std::uint8_t>(u >> 8));
        } else {
            byte(kInt32);
            i32(v);
        }
    }
    void ident(std::string_view s)
    {
        byte(kIdent);
        shortString(s);
    }

private:
    std::string& b_;
};

// The stream's properties up to the node block, added to b.
void appendHeader(std::string& b, const DialogTree& tree, TreeDisplaySize size, std::uint32_t blockLength)
{
    Out o(b);
    o.raw(kSignature, 4);
    o.shortString("TTreeView");
    o.shortString("TreeView1");
    o.shortString("Left");
    o.integer(0);
    o.shortString("Top");
    o.integer(0);
    o.shortString("Width");
    o.integer(size.width);
    o.shortString("Height");
    o.integer(size.height);
    o.shortString("Align");
    o.ident("alClient");
    o.shortString("AutoExpand");
    o.byte(kTrue);
    o.shortString("DragMode");
    o.ident("dmAutomatic");
    o.shortString("Indent");
    o.integer(19);
    o.shortString("TabOrder");
    o.integer(0);
    if (!tree.empty()) {
        o.shortString("Items.Data");
        o.byte(kBinary);
        o.i32(static_cast<std::int32_t>(blockLength));
    }
}

std::string header(const DialogTree& tree, TreeDisplaySize size, std::uint32_t blockLength)
{
    std::string b;
    b.reserve(192);
    appendHeader(b, tree, size, blockLength);
    return b;
}

std::uint32_t blockLength(const DialogTree& tree)
{
    std::uint64_t length = 4;
    tree.forEach([&](const DialogNode* n) {
        const std::size_t chars = isAscii(n->text()) ? n->text().size() : utf8Length(n->text());
        length += 29 + std::min(chars, kMaxText);
    });
    return static_cast<std::uint32_t>(length);
}

// Streams the node block in tree order through sink(bytes).
// chunk is the buffer the records go to; it is handed to sink whenever it holds about 64 KB,
// and at the end. A caller that wants the whole block in one string passes that string and
// a sink that does nothing.
template <typename Sink>
void writeNodeBlockInto(const DialogTree& tree, int codePage, std::string& chunk, bool flushWhenFull, Sink&& sink)
{
    Out o(chunk);
    o.i32(tree.topLevelCount());
    const CodePageEncoder encoder(codePage);
    tree.forEach([&](const DialogNode* n) {
        // An ASCII text is written as it is; any other is converted straight behind its
        // record, whose two lengths are filled in once the converted length is known.
        const std::string_view text = n->text();
        const bool ascii = isAscii(text);
        const std::size_t at = chunk.size();
        const std::size_t known = ascii ? std::min(text.size(), kMaxText) : 0;
        const std::int32_t fields[7] = {kRecordFixed + static_cast<std::int32_t>(known),
                                        n->imageIndex(),
                                        n->selectedIndex(),
                                        n->stateIndex(),
                                        n->overlayIndex(),
                                        static_cast<std::int32_t>(n->data()),
                                        n->childCount()};
        char record[29];
        for (int f = 0; f < 7; ++f) {
            const auto u = static_cast<std::uint32_t>(fields[f]);
            for (int b = 0; b < 4; ++b)
                record[4 * f + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
        }
        record[28] = static_cast<char>(known);
        o.raw(record, sizeof record);
        if (ascii) {
            o.raw(text.data(), known);
        } else {
            encoder.append(chunk, text, kMaxText);
            const std::size_t length = chunk.size() - at - sizeof record;
            const auto total = static_cast<std::uint32_t>(kRecordFixed + static_cast<std::int32_t>(length));
            for (int b = 0; b < 4; ++b)
                chunk[at + static_cast<std::size_t>(b)] = static_cast<char>((total >> (8 * b)) & 0xFF);
            chunk[at + 28] = static_cast<char>(length);
        }
        if (flushWhenFull && chunk.size() >= (1 << 16) - 300) {
            sink(chunk);
            chunk.clear();
        }
    });
    sink(chunk);
}

template <typename Sink>
void writeNodeBlock(const DialogTree& tree, int codePage, Sink&& sink)
{
    std::string chunk;
    chunk.reserve(1 << 10);  // grows to the flush size only for trees that need it
    writeNodeBlockInto(tree, codePage, chunk, true, sink);
}

// ------------------------------------------------------------------ reading

// Reads the stream from memory or from a file through a buffer, so a large file is never
// held in memory whole. Inside the node block, reads are limited to the block's length.
// The first error ends the reading: it is kept as the message the reader reports, and every
// later read gives nothing (no exception is thrown while reading, so damaged input, which is
// the common case of a fuzzer's inputs, costs no unwinding).
class In {
public:
    explicit In(std::string_view data) : data_(data.data()), end_(data.size()) {}
    In(std::FILE* file, std::size_t bufferSize)
        : file_(file), buffer_(std::max<std::size_t>(bufferSize, 1)), data_(buffer_.data()) {}

    bool failed() const { return failed_; }
    std::string_view error() const { return fixedError_ ? std::string_view(fixedError_) : std::string_view(); }
    // Notes the error unless an earlier one ends the reading already. The reader's messages
    // are the format's own, kept as they are, without a copy.
    void fail(const char* message)
    {
        if (!failed_) {
            stop();
            fixedError_ = message;
        }
    }

    // Whether n bytes can be made readable at the read position; an end of the data is not
    // an error here.
    bool has(std::size_t n)
    {
        if (n <= limit_ && n <= end_ - pos_)
            return true;
        return refill(n);
    }
    // n bytes, or nullptr and the read error when the data ends first.
    const char* take(std::size_t n)
    {
        if (!has(n)) {
            fail(kStreamRead);
            return nullptr;
        }
        const char* p = data_ + pos_;
        pos_ += n;
        limit_ -= n;  // without a limit, it stays far above anything a file holds
        return p;
    }
    std::uint8_t byte()
    {
        const char* p = take(1);
        return p ? static_cast<std::uint8_t>(*p) : 0;
    }
    std::uint8_t peek()
    {
        if (!has(1)) {
            fail(kStreamRead);
            return 0;
        }
        return static_cast<std::uint8_t>(data_[pos_]);
    }
    std::int32_t i32()
    {
        const char* p = take(4);
        return p ? decode32(p) : 0;
    }
    std::int16_t i16()
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(take(2));
        return p ? static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))) : 0;
    }
    std::string_view shortString()
    {
        const std::uint8_t n = byte();
        const char* p = take(n);
        return p ? std::string_view(p, n) : std::string_view();
    }
    // Skips n bytes, which must all be present.
    void skip(std::uint64_t n)
    {
        while (n > 0 && !failed()) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 16));
            take(step);
            n -= step;
        }
    }
    void limitTo(std::uint64_t n) { limit_ = n; }
    std::uint64_t limitLeft() const { return limit_; }
    void unlimit() { limit_ = kNoLimit; }

    static std::int32_t decode32(const char* c)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) |
                                         (static_cast<std::uint32_t>(p[3]) << 24));
    }

    bool readFailed = false;

private:
    // After an error nothing is readable: has() fails at once and goes on failing here.
    void stop()
    {
        failed_ = true;
        end_ = pos_;
        limit_ = 0;
    }
    bool refill(std::size_t n)
    {
        if (failed_ || n > limit_ || !file_)
            return false;
        const std::size_t have = end_ - pos_;
        if (n > buffer_.size())
            buffer_.resize(n);
        std::memmove(buffer_.data(), buffer_.data() + pos_, have);
        data_ = buffer_.data();
        pos_ = 0;
        end_ = have;
        while (end_ < n) {
            const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
            if (got == 0) {
                if (std::ferror(file_))
                    readFailed = true;
                return false;
            }
            end_ += got;
        }
        return true;
    }

    static constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t limit_ = kNoLimit;
    bool failed_ = false;
    const char* fixedError_ = nullptr;
};

// An integer value of any of the three integer types; other types are refused.
std::int32_t readInteger(In& in)
{
    switch (in.byte()) {
    case kInt8: return static_cast<std::int8_t>(in.byte());
    case kInt16: return in.i16();
    case kInt32: return in.i32();
    default: in.fail(kInvalidValue); return 0;
    }
}

void readBoolean(In& in)
{
    const std::uint8_t type = in.byte();
    if (type != kFalse && type != kTrue)
        in.fail(kInvalidValue);
}

void readIdent(In& in, std::initializer_list<std::string_view> allowed)
{
    if (in.byte() != kIdent) {
        in.fail(kInvalidValue);
        return;
    }
    const std::string_view value = in.shortString();
    for (std::string_view a : allowed)
        if (value == a)
            return;
    in.fail(kInvalidValue);
}

// A short string kept apart from the read buffer, which a file's next read may overwrite.
class ShortText {
public:
    void operator=(std::string_view s)
    {
        size_ = static_cast<std::uint8_t>(s.size());  // a short string is at most 255 bytes
        if (size_ > 0)  // after an error the string is empty and points nowhere
            std::memcpy(bytes_, s.data(), size_);
    }
    std::string_view view() const { return std::string_view(bytes_, size_); }

private:
    char bytes_[255];
    std::uint8_t size_ = 0;
};

// The properties the tree display stores, found by name without making a string of it.
enum class Property { Unknown, Integer, Width, Height, Align, DragMode, AutoExpand, ItemsData };

Property propertyNamed(std::string_view name)
{
    using namespace std::string_view_literals;
    switch (name.size()) {
    case 3: return name == "Top"sv ? Property::Integer : Property::Unknown;
    case 4: return name == "Left"sv ? Property::Integer : Property::Unknown;
    case 5: return name == "Width"sv ? Property::Width : name == "Align"sv ? Property::Align : Property::Unknown;
    case 6:
        return name == "Height"sv ? Property::Height : name == "Indent"sv ? Property::Integer : Property::Unknown;
    case 8:
        return name == "TabOrder"sv ? Property::Integer : name == "DragMode"sv ? Property::DragMode : Property::Unknown;
    case 10:
        return name == "AutoExpand"sv ? Property::AutoExpand
               : name == "Items.Data"sv ? Property::ItemsData
                                        : Property::Unknown;
    default: return Property::Unknown;
    }
}

// Reads the node block (the in's limit is the block's length) into tree, node by node,
// in tree order, without recursion. Stops at the first error.
void readNodeBlock(In& in, DialogTree& tree)
{
    const std::int32_t top = in.i32();
    struct Open {
        DialogNode* node;
        std::int32_t childrenLeft;
    };
    // The nodes whose children are still to come. The usual depths fit in place; a deeper
    // tree goes on in a vector.
    constexpr std::size_t kInPlace = 32;
    Open shallow[kInPlace];
    std::vector<Open> deep;
    std::size_t depth = 0;
    auto back = [&]() -> Open& { return depth <= kInPlace ? shallow[depth - 1] : deep.back(); };
    std::string converted;
    auto readRecord = [&](DialogNode* parent) {
        const std::int32_t size = in.i32();
        if (size < kRecordFixed || size > kRecordFixed + static_cast<std::int32_t>(kMaxText)) {
            in.fail(kStreamRead);
            return;
        }
        const char* r = in.take(static_cast<std::size_t>(size));
        if (!r)
            return;
        const std::int32_t image = In::decode32(r);
        const std::int32_t selected = In::decode32(r + 4);
        const std::int32_t state = In::decode32(r + 8);
        const std::int32_t overlay = In::decode32(r + 12);
        const auto data = static_cast<std::uint32_t>(In::decode32(r + 16));
        const std::int32_t children = In::decode32(r + 20);
        const std::size_t length = static_cast<std::uint8_t>(r[24]);
        if (kRecordFixed + static_cast<std::int32_t>(length) > size) {
            in.fail(kStreamRead);  // the text runs past its record
            return;
        }
        // The renumbering runs before the node exists; the node then gets its text. Creating it
        // with its text gives the same result as setting the text right after.
        // An ASCII text reads the same in both encodings: the node copies it straight from the
        // read buffer.
        const std::string_view stored(r + 25, length);
        std::string_view text = stored;
        if (!isAscii(stored)) {
            converted.clear();
            appendCp1252ToUtf8(converted, stored);
            text = converted;
        }
        DialogNode* node = parent ? tree.addChild(parent, text) : tree.addTopLevel(text);
        tree.setAttributes(node, image, selected, state, overlay, data);
        if (children > 0) {
            if (depth < kInPlace)
                shallow[depth] = {node, children};
            else
                deep.push_back({node, children});
            ++depth;
        }
    };
    for (std::int32_t i = 0; i < top && !in.failed(); ++i) {
        readRecord(nullptr);
        while (depth > 0 && !in.failed()) {
            Open& open = back();
            if (open.childrenLeft == 0) {
                if (--depth >= kInPlace)
                    deep.pop_back();
                continue;
            }
            --open.childrenLeft;
            readRecord(open.node);
        }
    }
}

// Sets message to the pieces one after the other. The names among them are stored in
// Windows-1252 and the message is UTF-8; the other pieces are ASCII, which reads the same in both.
void composeMessage(std::string& message, std::initializer_list<std::string_view> pieces)
{
    message.clear();
    for (std::string_view p : pieces)
        appendCp1252ToUtf8(message, p);
}

// Reads the stream into result; message becomes the message of the first error, or empty
// when the whole stream was read. The message is written into the caller's string, whose
// room a caller reading many inputs keeps.
void readStream(In& in, LoadedDialog& result, std::string& message)
{
    message.clear();
    if (!in.has(4) || std::memcmp(in.take(4), kSignature, 4) != 0) {
        message = kInvalidFormat;
        return;
    }
    if (in.has(1) && in.peek() >= 0xF0) {
        const std::uint8_t flags = in.byte();
        if (flags & 0x02)
            readInteger(in);
    }
    in.shortString();  // the class name is not checked
    ShortText objectName;
    objectName = in.shortString();
    if (in.failed()) {
        message = in.error();
        return;
    }

    for (;;) {
        if (in.peek() == kEndOfList && !in.failed()) {
            in.byte();
            break;
        }
        ShortText name;
        name = in.shortString();
        if (in.failed()) {
            message = in.error();
            return;
        }
        // Only ASCII names are known; the rest are converted for the message alone.
        const Property property = propertyNamed(name.view());
        switch (property) {
        case Property::Integer:
        case Property::Width:
        case Property::Height: {
            const std::int32_t v = readInteger(in);
            if (property == Property::Width)
                result.size.width = v;
            else if (property == Property::Height)
                result.size.height = v;
            break;
        }
        case Property::Align:
            readIdent(in, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
            break;
        case Property::DragMode: readIdent(in, {"dmManual", "dmAutomatic"}); break;
        case Property::AutoExpand: readBoolean(in); break;
        case Property::ItemsData: {
            if (in.byte() != kBinary)
                in.fail(kInvalidValue);
            const auto length = static_cast<std::uint32_t>(in.i32());
            if (!in.failed()) {
                // The first block is read straight into the result (after an error the result
                // is not used); a further one replaces it only when read whole.
                const bool direct = !result.hasNodeBlock && result.tree.empty();
                std::optional<DialogTree> further;
                DialogTree& tree = direct ? result.tree : further.emplace();
                in.limitTo(length);
                readNodeBlock(in, tree);
                const std::uint64_t rest = in.limitLeft();
                in.unlimit();
                in.skip(rest);  // bytes left over at the block's end are ignored, but must be there
                if (!in.failed()) {
                    if (!direct)
                        result.tree = std::move(*further);
                    result.hasNodeBlock = true;
                }
            }
            break;
        }
        case Property::Unknown:
            composeMessage(message, {"Error reading ", objectName.view(), ".", name.view(), ": Property ",
                                     name.view(), " does not exist"});
            return;
        }
        if (in.failed()) {
            composeMessage(message, {"Error reading ", objectName.view(), ".", name.view(), ": ", in.error()});
            return;
        }
    }
    if (in.failed()) {
        message = in.error();
        return;
    }
    const std::uint8_t end = in.byte();
    if (in.failed()) {
        message = in.error();
        return;
    }
    if (end != kEndOfList)
        message = kInvalidFormat;  // the tree display never holds child objects
}

} // namespace

std::string serializeDialog(const DialogTree& tree, TreeDisplaySize size, int codePage)
{
    std::string out;
    serializeDialogInto(out, tree, size, codePage);
    return out;
}

void serializeDialogInto(std::string& out, const DialogTree& tree, TreeDisplaySize size, int codePage)
{
    // One string of the whole file's length: the header, the block and the end.
    const std::uint32_t length = blockLength(tree);
    out.clear();
    out.reserve(192 + length + 2);
    appendHeader(out, tree, size, length);
    if (!tree.empty())
        writeNodeBlockInto(tree, codePage, out, false, [](const std::string&) {});
    out += static_cast<char>(kEndOfList);
    out += static_cast<char>(kEndOfList);
}

void save(const DialogTree& tree, const std::string& path, TreeDisplaySize size, int codePage)
{
    SafeFileWriter file;
    if (!file.open(path))
        throw Failure("Cannot create file \"" + path + "\". " + systemErrorText(file.errorNumber()));
    file.write(header(tree, size, blockLength(tree)));
    if (!tree.empty())
        writeNodeBlock(tree, codePage, [&](const std::string& chunk) { file.write(chunk); });
    const char end[2] = {0, 0};
    file.write(end, 2);
    if (!file.commit())
        throw Failure(std::string(kStreamWrite) + ". " + writeFailureText(path, file.errorNumber(), file.note()));
}

LoadedDialog parseDialog(std::string_view bytes)
{
    LoadedDialog result;
    std::string error;
    if (!parseDialog(bytes, result, error))
        throw Failure(error);
    return result;
}

bool parseDialog(std::string_view bytes, LoadedDialog& result, std::string& error)
{
    In in(bytes);
    readStream(in, result, error);
    return error.empty();
}

LoadedDialog readDialogFile(const std::string& path)
{
    return readDialogFile(path, std::size_t(1) << 20);
}

LoadedDialog readDialogFile(const std::string& path, std::size_t bufferSize)
{
    int error = 0;
    const ReadHandle file = openForReading(path, &error);
    if (!file)
        throw Failure("Cannot open file \"" + path + "\". " + systemErrorText(error));
    LoadedDialog result;
    In in(file.get(), bufferSize);
    std::string message;
    readStream(in, result, message);
    if (!message.empty())
        throw Failure(message);
    return result;
}

void load(DialogTree& tree, const std::string& path)
{
    LoadedDialog loaded = readDialogFile(path);
    if (!loaded.hasNodeBlock)
        return;
    const std::int32_t counter = tree.dialogCounter();
    const bool created = !loaded.tree.empty();
    tree.replaceWith(std::move(loaded.tree));
    if (!created)
        tree.setDialogCounter(counter);  // no node was created, so no renumbering ran
}

} // namespace core
