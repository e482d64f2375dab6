// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonForest.h"

#include "core/Failure.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace cli {
namespace {

using json = nlohmann::json;

// One node as read, in tree order; the tree is built from these once the JSON is known to be
// valid, so that every node is created and given its text in the order a file load uses.
struct Record {
    std::string text;
    std::int32_t image = 0;
    std::int32_t selected = 0;
    std::int32_t state = -1;
    std::int32_t overlay = -1;
    std::uint32_t data = 0;
    // Direct children only. Together with the tree order of the records this is enough to rebuild
    // the nesting, so no record needs a link to another.
    std::uint32_t childCount = 0;
    // Tells a node with an empty text, which is valid, from one whose text is absent or not a
    // string.
    bool hasText = false;
};

// The keys of a node, in the order their faults are reported.
enum Field : int { Text, ImageIndex, SelectedIndex, StateIndex, OverlayIndex, Data, Children, FieldCount, Other };
// Must keep the order of the enumerators of Field: fieldNamed turns an index into this array
// straight into a Field, and nodeFault goes the other way.
constexpr const char* kFieldNames[FieldCount] = {"text", "imageIndex", "selectedIndex", "stateIndex",
                                                 "overlayIndex", "data", "children"};

enum class Fault : unsigned char { None, NotString, NotInteger, OutOfRange, NotArray };

// A key outside the table gives Other, and the value of such a key is passed over without a fault.
Field fieldNamed(const std::string& key)
{
    for (int f = 0; f < FieldCount; ++f)
        if (key == kFieldNames[f])
            return static_cast<Field>(f);
    return Other;
}

// The parser's message quotes the text it stopped at ("last read: '...'", "number overflow
// parsing '...'"), however long; a long quote is cut to its start and its end.
std::string withShortQuote(const std::string& message)
{
    // Cutting leaves 24 + 3 + 24 = 51 bytes, so quotes of up to 51 bytes are returned whole and 52
    // is the first length that is cut.
    constexpr std::size_t kKept = 24;  // bytes kept on each side of the cut
    std::size_t open = std::string::npos;
    for (const char* marker : {"last read: '", "parsing '"}) {
        const std::size_t at = message.find(marker);
        if (at != std::string::npos) {
            // Each marker ends with the opening quote mark, so its length less one leads to that
            // mark: "last read: '" has 12 characters, and found at 10 it gives 21.
            open = at + std::char_traits<char>::length(marker) - 1;
            break;
        }
    }
    // Searched from the end, because the quoted text may contain quote marks itself.
    const std::size_t close = message.rfind('\'');
    if (open == std::string::npos || close <= open || close - open - 1 <= 2 * kKept + 3)
        return message;
    const auto isContinuation = [&](std::size_t i) { return (static_cast<unsigned char>(message[i]) & 0xC0) == 0x80; };
    // One past the last byte kept. If the byte there continues a UTF-8 character, the cut would
    // split that character, so the end moves back to where it begins. The tail moves forward for
    // the same reason, and either side may keep a little less than 24 bytes.
    std::size_t headEnd = open + 1 + kKept;
    while (headEnd > open + 1 && isContinuation(headEnd))
        --headEnd;
    std::size_t tailBegin = close - kKept;
    while (tailBegin < close && isContinuation(tailBegin))
        ++tailBegin;
    return message.substr(0, headEnd) + "..." + message.substr(tailBegin);
}

// Collects the nodes as flat records while the parser calls it for each JSON token. frames_ is the
// stack of open arrays and objects being read, and skipped_ counts the depth inside values that
// are not. A misplaced value does not stop the parse: the handlers return true and remember one
// fault, so a syntax error further on is still found. Use records only when both syntaxError and
// fault are empty.
class ForestReader final : public nlohmann::json_sax<json> {
public:
    std::vector<Record> records;

    // The first fault in tree order, or empty.
    const std::string& fault() const { return fault_.message; }
    const std::string& syntaxError() const { return syntax_; }

    bool null() override { return scalar(Kind::Other); }
    bool boolean(bool) override { return scalar(Kind::Other); }
    bool number_integer(number_integer_t value) override { return scalar(Kind::Integer, value); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Such a value does not fit the signed type that scalar takes. Passing it as Huge makes it
        // "out of range" instead of "not an integer".
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return scalar(Kind::Huge);
        return scalar(Kind::Integer, static_cast<std::int64_t>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other); }
    bool string(string_t& value) override { return scalar(Kind::String, 0, &value); }
    bool binary(binary_t&) override { return scalar(Kind::Other); }

    bool start_object(std::size_t) override
    {
        if (skipped_ != 0)
            return skip();
        // No frame is open, so this object is the whole document.
        if (frames_.empty()) {
            notAnArray();
            return skip();
        }
        Frame& f = frames_.back();
        switch (f.kind) {
        case Frame::Forest:
        case Frame::Children: {
            // Nodes are referred to by index, since adding a record may move all of them in
            // memory. The index is also the node's place in tree order.
            const std::size_t index = records.size();
            records.emplace_back();
            if (f.kind == Frame::Children)
                ++records[f.record].childCount;
            Frame node{Frame::Node};
            node.record = index;
            // f is used for the last time here: the push_back below may move the frames and leave
            // the reference dangling.
            node.position = f.next++;
            frames_.push_back(node);
            return true;
        }
        case Frame::Node:
            wrongValue(f);
            break;
        }
        return skip();
    }

    bool key(string_t& name) override
    {
        // The key is remembered until its value arrives in the next call. Keys inside skipped
        // values must not touch the frame of the node around them.
        if (skipped_ == 0 && !frames_.empty() && frames_.back().kind == Frame::Node)
            frames_.back().field = fieldNamed(name);
        return true;
    }

    bool end_object() override
    {
        if (skipped_ != 0) {
            --skipped_;
            return true;
        }
        Frame& f = frames_.back();
        if (f.kind == Frame::Node) {
            // A missing text and one of the wrong type get the same message. This can be decided
            // only now, as "text" may be the last key of the object.
            if (!records[f.record].hasText)
                f.faults[Text] = Fault::NotString;
            // Only the first fault in Field order is reported, so the message does not depend on
            // the order of the keys in the JSON.
            for (int field = 0; field < FieldCount; ++field) {
                if (f.faults[field] != Fault::None) {
                    report(static_cast<long long>(f.record), field, [&] { return nodeFault(field, f.faults[field]); });
                    break;
                }
            }
        }
        // Popped after the report, because pathTo reads this node's position from the stack.
        frames_.pop_back();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (skipped_ != 0)
            return skip();
        // The outermost array holds the top-level nodes.
        if (frames_.empty())
            return push(Frame::Forest);
        Frame& f = frames_.back();
        switch (f.kind) {
        case Frame::Forest:
        case Frame::Children:
            notAnObject(f);
            return skip();
        case Frame::Node: {
            const Field field = f.field;
            f.field = Other;
            if (field != Children) {
                if (field != Other)
                    f.faults[field] = field == Text ? Fault::NotString : Fault::NotInteger;
                return skip();
            }
            // Clears the fault of an earlier value, so that "children": 5 followed by "children":
            // [] in the same object is accepted.
            f.faults[Children] = Fault::None;
            // A repeated "children" key replaces the children read so far, as the last value
            // of a key counts.
            Record& node = records[f.record];
            if (node.childCount != 0) {
                // The node is still open, so every record after its own is a descendant and can be
                // dropped by shortening the list.
                records.resize(f.record + 1);
                records[f.record].childCount = 0;
                // A fault kept from one of the dropped nodes goes with them, while a fault of an
                // earlier node stays.
                if (fault_.set && fault_.preorder > static_cast<long long>(f.record))
                    fault_ = {};
            }
            Frame children{Frame::Children};
            children.record = f.record;
            frames_.push_back(children);
            return true;
        }
        }
        return skip();
    }

    bool end_array() override
    {
        if (skipped_ != 0) {
            --skipped_;
            return true;
        }
        frames_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        // Returning false ends the parse. The message is kept for readJsonForest, which throws it
        // with the file's name.
        syntax_ = withShortQuote(error.what());
        return false;
    }

private:
    enum class Kind { Other, Integer, Huge, String };

    struct Frame {
        enum Kind { Forest, Node, Children } kind;
        std::size_t record = 0;    // Node: its record; Children: the record of the node owning them
        std::size_t position = 0;  // Node: its index in the array holding it
        std::size_t next = 0;      // Forest, Children: the index of the next element
        Field field = Other;       // Node: the key whose value comes next
        std::array<Fault, FieldCount> faults{};  // Node: what is wrong with each key's value
    };

    struct FoundFault {
        bool set = false;
        long long preorder = 0;  // the node it belongs to, in tree order
        int rank = 0;            // its place among the node's faults
        std::string message;
    };

    bool push(Frame::Kind kind)
    {
        frames_.push_back(Frame{kind});
        return true;
    }

    // Enters an object or array whose content is not read: only its depth is counted, so that
    // nesting costs no memory.
    bool skip()
    {
        ++skipped_;
        return true;
    }

    // Keeps the fault that the earlier of two tree-order walks would meet first.
    template <typename MakeMessage>
    void report(long long preorder, int rank, MakeMessage&& makeMessage)
    {
        // Faults do not arrive in tree order, since a child's object closes before its parent's.
        // If node 1 has reported a fault and its parent, node 0, then reports one, the parent's
        // replaces it. The message is built only for a fault that is kept.
        if (fault_.set && (fault_.preorder < preorder || (fault_.preorder == preorder && fault_.rank <= rank)))
            return;
        fault_ = {true, preorder, rank, makeMessage()};
    }

    // "[0].children[2]" for the node frames up to and including frames_[upTo].
    std::string pathTo(std::size_t upTo) const
    {
        std::string path;
        bool first = true;
        for (std::size_t i = 0; i <= upTo && i < frames_.size(); ++i) {
            if (frames_[i].kind != Frame::Node)
                continue;
            if (!first)
                path += ".children";
            path += "[" + std::to_string(frames_[i].position) + "]";
            first = false;
        }
        return path;
    }

    std::string nodeFault(int field, Fault fault) const
    {
        // The node's own frame is on top of the stack, so the path ends with it, as in
        // "[0].children[2].stateIndex is out of range".
        std::string message = pathTo(frames_.size() - 1) + "." + kFieldNames[field];
        switch (fault) {
        case Fault::NotString: return message + " must be a string";
        case Fault::NotInteger: return message + " must be an integer";
        case Fault::OutOfRange: return message + " is out of range";
        case Fault::NotArray: return message + " must be an array";
        case Fault::None: break;
        }
        return message;
    }

    void notAnArray()
    {
        // Position -1 sorts before every record.
        report(-1, 0, [] { return std::string("the JSON must be an array of nodes"); });
    }

    // An element of the top-level array or of a children array that is no object.
    void notAnObject(Frame& array)
    {
        const std::size_t position = array.next++;
        // The element has no record, so it takes the index that the next node will get, and rank
        // -1 puts it before that node's own faults. In [5, {}] the 5 is reported as (0, -1) and
        // the missing text of {} as (0, 0), so "[0] must be an object" is kept.
        report(static_cast<long long>(records.size()), -1, [&] {
            const std::string owner = array.kind == Frame::Children ? pathTo(frames_.size() - 1) + ".children" : "";
            return owner + "[" + std::to_string(position) + "] must be an object";
        });
    }

    // An object or array where a node's key wants a string or a number.
    void wrongValue(Frame& node)
    {
        const Field field = node.field;
        node.field = Other;
        if (field == Text)
            node.faults[Text] = Fault::NotString;
        else if (field == Children)
            node.faults[Children] = Fault::NotArray;
        else if (field != Other)
            node.faults[field] = Fault::NotInteger;
    }

    // Handles every value that is neither object nor array. For a repeated key the last value
    // counts: a good one clears the fault of the one before, and a bad one sets it again.
    bool scalar(Kind kind, std::int64_t integer = 0, std::string* text = nullptr)
    {
        if (skipped_ != 0)
            return true;
        if (frames_.empty()) {
            notAnArray();
            return true;
        }
        Frame& f = frames_.back();
        if (f.kind == Frame::Forest || f.kind == Frame::Children) {
            notAnObject(f);
            return true;
        }
        const Field field = f.field;
        f.field = Other;
        Record& node = records[f.record];
        switch (field) {
        case Text:
            if (kind == Kind::String) {
                // The parser hands its string over for changing, so a long text is moved and not
                // copied.
                node.text = std::move(*text);
                node.hasText = true;
                f.faults[Text] = Fault::None;
            } else {
                // Needed when a valid "text" came earlier in the same object; otherwise the node
                // would still pass as having one.
                node.hasText = false;
                f.faults[Text] = Fault::NotString;
            }
            break;
        case Children:
            f.faults[Children] = Fault::NotArray;
            break;
        case ImageIndex:
        case SelectedIndex:
        case StateIndex:
        case OverlayIndex:
        case Data: {
            if (kind != Kind::Integer && kind != Kind::Huge) {
                f.faults[field] = Fault::NotInteger;
                break;
            }
            // data is unsigned, 0 to 4294967295, and the other four are signed 32-bit numbers. So
            // -1 is valid for stateIndex and out of range for data.
            const std::int64_t lo = field == Data ? 0 : std::numeric_limits<std::int32_t>::min();
            const std::int64_t hi = field == Data ? std::numeric_limits<std::uint32_t>::max()
                                                  : std::numeric_limits<std::int32_t>::max();
            // Huge is tested first because its integer argument is the default 0, which would pass
            // both limits.
            if (kind == Kind::Huge || integer < lo || integer > hi) {
                f.faults[field] = Fault::OutOfRange;
                break;
            }
            f.faults[field] = Fault::None;
            // Exact for the four signed fields after the range check: -1 becomes 0xFFFFFFFF and
            // then -1 again. data is stored from integer instead, since its upper half would turn
            // negative here.
            const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer & 0xFFFFFFFF));
            switch (field) {
            case ImageIndex: node.image = value; break;
            case SelectedIndex: node.selected = value; break;
            case StateIndex: node.state = value; break;
            case OverlayIndex: node.overlay = value; break;
            default: node.data = static_cast<std::uint32_t>(integer); break;
            }
            break;
        }
        case FieldCount:
        case Other:
            break;
        }
        return true;
    }

    std::vector<Frame> frames_;
    std::size_t skipped_ = 0;  // depth inside a value that is not read
    FoundFault fault_;
    std::string syntax_;
};

// Levels below this one are indented as it is, so that the output grows with the number of
// nodes and not with the square of the depth.
constexpr std::size_t kIndentedLevels = 32;

// Levels 0 to 32 are returned unchanged, and level 40 gives 32.
std::size_t indentedLevel(std::size_t level) { return level < kIndentedLevels ? level : kIndentedLevels; }

void indent(std::ostream& out, std::size_t blanks)
{
    static const std::string spaces(64, ' ');
    // The deepest indentation in use is 2 + 4 * 32 + 2 = 132 blanks, written as 64, 64 and 4.
    while (blanks > spaces.size()) {
        out.write(spaces.data(), static_cast<std::streamsize>(spaces.size()));
        blanks -= spaces.size();
    }
    out.write(spaces.data(), static_cast<std::streamsize>(blanks));
}

void writeString(std::ostream& out, const std::string& text)
{
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default
    // would throw in the middle of the output. Characters beyond ASCII are written as they are.
    out << json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Two digits, so code must be below 256: 10 gives \x0A.
void appendEscape(std::string& out, unsigned code)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[(code >> 4) & 0xF];
    out += digits[code & 0xF];
}

} // namespace

core::DialogTree readJsonForest(std::FILE* file, const std::string& name)
{
    ForestReader reader;
    const bool parsed = json::sax_parse(file, &reader);
    // Syntax comes before structure: a document that is not valid JSON is reported as such even if
    // a misplaced value was met earlier in it.
    if (!parsed || !reader.syntaxError().empty())
        throw core::Failure(name + ": invalid JSON: " + reader.syntaxError());
    if (!reader.fault().empty())
        throw core::Failure(reader.fault());

    core::DialogTree tree;
    // Nodes whose children are still to come, with how many.
    std::vector<std::pair<core::DialogNode*, std::uint32_t>> open;
    for (Record& r : reader.records) {
        // A loop, since one node can be the last child on several levels at once. With child
        // counts 2, 0, 1, 0 the fourth record uses up both the third and the first, and a fifth
        // one becomes top-level.
        while (!open.empty() && open.back().second == 0)
            open.pop_back();
        core::DialogNode* parent = open.empty() ? nullptr : open.back().first;
        core::DialogNode* node = parent ? tree.addChild(parent, std::string()) : tree.addTopLevel(std::string());
        // Counted before the node itself may be pushed below, while the top of the stack is still
        // its parent.
        if (parent)
            --open.back().second;
        tree.setText(node, r.text);
        // Swapping with an empty string frees the memory at once, so a large forest is not held
        // twice while the tree grows.
        std::string().swap(r.text);
        tree.setAttributes(node, r.image, r.selected, r.state, r.overlay, r.data);
        if (r.childCount != 0)
            open.emplace_back(node, r.childCount);
    }
    return tree;
}

// Walks the tree by its links and without recursion, so the depth of a conversation costs no call
// stack. level follows the current node and serves only the indentation.
void writeJsonForest(const core::DialogTree& tree, std::ostream& out)
{
    const core::DialogNode* node = tree.firstTopLevel();
    if (!node) {
        out << "[]\n";
        return;
    }
    out << "[\n";
    std::size_t level = 0;
    while (node) {
        // Braces stand at 2 blanks on level 0, keys at 4, and the braces of the children at 6.
        const std::size_t braces = 2 + 4 * indentedLevel(level);
        indent(out, braces);
        out << "{\n";
        indent(out, braces + 2);
        out << "\"text\": ";
        writeString(out, std::string(node->text()));
        out << ",\n";
        const std::pair<const char*, long long> numbers[] = {
            {"imageIndex", node->imageIndex()},     {"selectedIndex", node->selectedIndex()},
            {"stateIndex", node->stateIndex()},     {"overlayIndex", node->overlayIndex()},
            {"data", static_cast<long long>(node->data())}};
        for (const auto& [key, value] : numbers) {
            indent(out, braces + 2);
            // The comma is always right, because "children" follows the numbers in every object.
            out << '"' << key << "\": " << value << ",\n";
        }
        indent(out, braces + 2);
        out << "\"children\": ";
        if (node->firstChild()) {
            out << "[\n";
            // The object stays open and its closing bracket and brace are written by the loop
            // below, once the last of its descendants is done.
            node = node->firstChild();
            ++level;
            continue;
        }
        out << "[]\n";
        indent(out, braces);
        out << '}';
        // Close every object whose last child this was.
        while (node && !node->nextSibling()) {
            node = node->parent();
            if (!node)
                break;
            // Lowered before the bracket is written, which belongs to the parent. After the last
            // child on level 1, "]" goes to 4 blanks and "}" to 2.
            --level;
            out << '\n';
            indent(out, 4 + 4 * indentedLevel(level));
            out << "]\n";
            indent(out, 2 + 4 * indentedLevel(level));
            out << '}';
        }
        // The walk has climbed past the last top-level node, and only the outer array remains to
        // be closed.
        if (!node)
            break;
        out << ",\n";
        node = node->nextSibling();
    }
    out << "\n]\n";
}

std::string plainDumpText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // ASCII control characters and DEL are single bytes in UTF-8. The next branch takes U+0080
        // to U+009F, which are 0xC2 and a second byte; that byte equals the code and is consumed
        // with it, so U+0085 becomes \x85.
        if (c < 0x20 || c == 0x7F) {
            appendEscape(out, c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            appendEscape(out, static_cast<unsigned char>(text[++i]));
        } else if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && isHexDigit(text[i + 2])
                   && isHexDigit(text[i + 3])) {
            // Only a backslash that would read as an escape is replaced: the four characters \x41
            // become \x5Cx41, while \n typed as two characters stays. A \xHH in the output is
            // therefore always an escape.
            appendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace cli
