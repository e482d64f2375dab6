// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformText.h"
#include "TreeFixtures.h"

#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace core;
using fixtures::addDecision;
using fixtures::addRoot;
using fixtures::addSpoken;
using fixtures::outline;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Takes ints rather than chars so that values above 127, such as 0xD9, can be listed without a
// narrowing error. The bytes are appended one at a time, so zeros stay in the string instead of
// ending it.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// One length byte, then the text, so "Root" becomes 04 and four letters. The length has to fit
// that byte: 255 is the longest text this can describe, and 256 would wrap to 0.
std::string shortStr(const std::string& s) { return static_cast<char>(s.size()) + s; }

// Lowest byte first. The value goes through an unsigned type so that shifting a negative number is
// well defined: -1 gives FF FF FF FF, and 553 (0x229) gives 29 02 00 00.
std::string le32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return bytesOf({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
                    static_cast<int>(u >> 24)});
}

// Builds one node record. The declared size leaves out its own four bytes: six 4-byte fields plus
// the length byte make 25, and the text is added to that, so "Root" declares 29 and takes 33
// bytes. Passing a size of 0 or more overrides the derived one, which lets the failure cases
// declare a size that does not match the content.
std::string record(const std::string& text, std::int32_t image, std::int32_t children, std::int32_t size = -1)
{
    return le32(size < 0 ? 25 + static_cast<std::int32_t>(text.size()) : size) + le32(image) + le32(0) + le32(-1) +
           le32(-1) + le32(0) + le32(children) + shortStr(text);
}

// A file as the editor writes it around a given node block.
std::string fileWith(const std::string& block, const std::string& extraProps = {})
{
    // The extra properties stand before Items.Data, so a bad one is reported before the node block
    // is reached. The block carries its own byte length after the 0x0A type byte. Of the two
    // closing zeros the first ends the properties and the second ends the child objects.
    return "TPF0" + shortStr("TTreeView") + shortStr("TreeView1") + shortStr("Left") + bytesOf({2, 0}) + extraProps +
           shortStr("Items.Data") + bytesOf({0x0A}) + le32(static_cast<std::int32_t>(block.size())) + block +
           bytesOf({0, 0});
}

// Turns the outcome into a string that can be compared directly. Input that parses gives "no
// error", so an expected failure that does not happen shows up as a readable mismatch.
std::string messageOf(std::string_view bytes)
{
    try {
        parseDialog(bytes);
    } catch (const Failure& f) {
        return f.what();
    }
    return "no error";
}

// A folder that lives as long as one test. The destructor also runs when an ASSERT leaves the test
// early, so the files go away on that path too. It must be created inside a running test, because
// the folder name is taken from the current test info.
class TempDir {
public:
    TempDir()
    {
        path_ = fs::temp_directory_path() / ("kit-dlg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run with the same seed may have left behind. A folder that does not exist
        // is no error here. Tests that count the files in the folder rely on it starting empty.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // Only builds the path and creates nothing. An empty name gives the folder itself, which
    // FailedSaveLeavesThePreviousFile uses to list it.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

} // namespace

TEST(DialogFile, RootAloneIsTheWorkedExample)
{
    DialogTree t;
    addRoot(t);
    // The whole stream, property by property. Width D9 01 is 473 and Height 29 02 is 553, the size
    // used when the caller passes none. The block length 0x25 is 37: four bytes of node count and
    // 33 for the root record.
    const std::string expected =
        "TPF0" + shortStr("TTreeView") + shortStr("TreeView1") + shortStr("Left") + bytesOf({2, 0}) + shortStr("Top") +
        bytesOf({2, 0}) + shortStr("Width") + bytesOf({3, 0xD9, 0x01}) + shortStr("Height") + bytesOf({3, 0x29, 0x02}) +
        shortStr("Align") + bytesOf({7}) + shortStr("alClient") + shortStr("AutoExpand") + bytesOf({9}) +
        shortStr("DragMode") + bytesOf({7}) + shortStr("dmAutomatic") + shortStr("Indent") + bytesOf({2, 0x13}) +
        shortStr("TabOrder") + bytesOf({2, 0}) + shortStr("Items.Data") + bytesOf({0x0A, 0x25, 0, 0, 0}) + le32(1) +
        record("Root", 3, 0) + bytesOf({0, 0});
    const std::string written = serializeDialog(t);
    // 142 bytes up to the start of the block, 37 for the block and 2 closing zeros. Checking the
    // length separately makes a missing or extra byte visible as a number before the unreadable
    // string comparison.
    EXPECT_EQ(written.size(), 181u);
    EXPECT_EQ(written, expected);
}

TEST(DialogFile, ConfigAndOneDialogGiveSixRecords)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    t.addChild(root, grammar::configText("C:\\cfg.ini"));
    addSpoken(t, "Hi");
    // The leading count covers top-level nodes only, here Root and Dialog1. The records follow in
    // tree order, parent before children, and each parent states how many direct children come
    // next: 1 for Root, 3 for Dialog1.
    const std::string block = le32(2) + record("Root", 3, 1) + record("Config = C:\\cfg.ini", 0, 0) +
                              record("Dialog1", 1, 3) + record("Type = Text", 0, 0) + record("Speaker = Player", 0, 0) +
                              record("Text = Hi", 0, 0);
    const std::string written = serializeDialog(t);
    EXPECT_NE(written.find(block), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 2), bytesOf({0, 0}));
}

TEST(DialogFile, IntegersTakeTheSmallestType)
{
    DialogTree t;
    addRoot(t);
    struct Case {
        std::int32_t width;
        std::string encoded;
    };
    // The values sit on both sides of each limit. 127 and -128 still fit one byte (type 2), 128
    // and -32768 need two (type 3), and 32768 needs four (type 4). Since 0x80 stands for -128 in
    // one byte, 128 has to move up to the next type.
    const Case cases[] = {
        {127, bytesOf({2, 127})},
        {-128, bytesOf({2, 0x80})},
        {128, bytesOf({3, 128, 0})},
        {-32768, bytesOf({3, 0, 0x80})},
        {32768, bytesOf({4}) + le32(32768)},
    };
    for (const Case& c : cases) {
        const std::string written = serializeDialog(t, {c.width, 553});
        // The name of the following property is part of the search, so the value must have exactly
        // the expected length; a wider encoding of the same number would not match.
        EXPECT_NE(written.find(shortStr("Width") + c.encoded + shortStr("Height")), std::string::npos) << c.width;
        EXPECT_EQ(parseDialog(written).size.width, c.width);
    }
}

TEST(DialogFile, RoundTripKeepsEveryAttribute)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    t.addChild(root, grammar::configText("/home/a/panel.ini"));
    DialogNode* decision = addDecision(t, {"Yes", "No"});
    // The sibling passed in is the text node below the "Yes" choice, so the new dialog becomes a
    // child of that choice and not a top-level node.
    addSpoken(t, "Placed", decision->firstChild()->firstChild(), false);
    DialogNode* s = addSpoken(t, "Über café – “quoted”");
    t.addChild(s, grammar::variableText("Short", "counter", "5"));
    // Five different values, so two attributes swapped on the way through the file would be
    // noticed. The negative index and the data value with its top bit set check that no sign or
    // high bit is lost.
    t.setAttributes(s->firstChild(), 7, -3, 12, 99, 0xDEADBEEF);
    t.refreshlist();

    DialogTree back;
    const std::string bytes = serializeDialog(t);
    LoadedDialog loaded = parseDialog(bytes);
    ASSERT_TRUE(loaded.hasNodeBlock);
    EXPECT_EQ(outline(loaded.tree), outline(t));
    // The two trees share no nodes, so the counterpart is found by its position in tree order
    // instead of by pointer.
    const DialogNode* type = loaded.tree.nodeAt(t.treeIndexOf(s->firstChild()));
    EXPECT_EQ(type->imageIndex(), 7);
    EXPECT_EQ(type->selectedIndex(), -3);
    EXPECT_EQ(type->stateIndex(), 12);
    EXPECT_EQ(type->overlayIndex(), 99);
    EXPECT_EQ(type->data(), 0xDEADBEEFu);
    // Index 0 is Root, 1 the configuration node and 2 the decision, whose image index is 2.
    EXPECT_EQ(loaded.tree.nodeAt(2)->imageIndex(), 2);
    EXPECT_EQ(loaded.tree.dialogCounter(), 3);
    // Writing the loaded tree again must give identical bytes, which also covers fields that the
    // outline and the single checks above leave out.
    EXPECT_EQ(serializeDialog(loaded.tree), bytes);
    // Written into a string that held something: the same bytes, nothing of the old.
    std::string into = std::string(4000, 'x');
    serializeDialogInto(into, loaded.tree);
    EXPECT_EQ(into, bytes);
    // Non-ASCII text is one byte per character in the file.
    EXPECT_NE(bytes.find("Text = \xDC" "ber caf\xE9 \x96 \x93quoted\x94"), std::string::npos);
}

TEST(DialogFile, LongTextKeeps255CharactersAndEmptyTextHasSize25)
{
    DialogTree t;
    addRoot(t);
    // The node text is the 7 characters of "Text = " plus 300, so 307. The file's length byte
    // holds at most 255, which leaves room for 248 of the x characters.
    DialogNode* d = addSpoken(t, std::string(300, 'x'));
    t.setText(d->firstChild(), "");
    const std::string bytes = serializeDialog(t);
    const std::string longText = "Text = " + std::string(248, 'x');
    // 280 is the largest record size: 25 plus 255 characters. The fields are spelled out here, so
    // the expected bytes do not depend on the size that record() derives.
    EXPECT_NE(bytes.find(le32(280) + le32(0) + le32(0) + le32(-1) + le32(-1) + le32(0) + le32(0) + shortStr(longText)),
              std::string::npos);
    EXPECT_NE(bytes.find(le32(25) + le32(0) + le32(0) + le32(-1) + le32(-1) + le32(0) + le32(0) + bytesOf({0})),
              std::string::npos);
    LoadedDialog back = parseDialog(bytes);
    // Tree order is Root 0, Dialog1 1, type 2, speaker 3, text 4. The type node at 2 is the one
    // emptied above.
    EXPECT_EQ(back.tree.nodeAt(4)->text(), longText);
    EXPECT_EQ(back.tree.nodeAt(2)->text(), "");
    // The editor keeps the full text in memory until the file is read back.
    EXPECT_EQ(d->lastChild()->text().size(), 307u);
}

TEST(DialogFile, SizesDifferOnlyInWidthAndHeight)
{
    DialogTree t;
    addRoot(t);
    addSpoken(t, "a");
    // All four numbers lie between 128 and 32767 and so take the same two-byte form. That is what
    // makes the files equally long and lets them be compared by offset.
    const std::string a = serializeDialog(t, {473, 553});
    const std::string b = serializeDialog(t, {600, 700});
    ASSERT_EQ(a.size(), b.size());
    // Six bytes are skipped, the length byte and the five letters of "Width", so the slice starts
    // at the value. It runs up to the "Align" name and therefore holds the width, the name
    // "Height" and the height.
    const std::size_t width = a.find(shortStr("Width")) + 6;
    const std::size_t heightEnd = a.find(shortStr("Align"));
    EXPECT_EQ(a.substr(0, width), b.substr(0, width));
    EXPECT_EQ(a.substr(heightEnd), b.substr(heightEnd));
    EXPECT_NE(a.substr(width, heightEnd - width), b.substr(width, heightEnd - width));
    EXPECT_EQ(outline(parseDialog(a).tree), outline(parseDialog(b).tree));
}

TEST(DialogFile, DialogsOutOfOrderAreRenumberedByPlace)
{
    // The last record is a type node on purpose: its creation triggers the renumbering that still
    // reaches the third dialog. Numbers are given by place, so 9, 3, 1 become 1, 2, 3.
    const std::string block = le32(4) + record("Root", 3, 0) + record("Dialog9", 1, 1) + record("Type = Text", 0, 0) +
                              record("Dialog3", 1, 1) + record("Type = Text", 0, 0) + record("Dialog1", 1, 1) +
                              record("Type = Text", 0, 0);
    LoadedDialog loaded = parseDialog(fileWith(block));
    EXPECT_EQ(outline(loaded.tree), (Lines{"Root", "Dialog1", "  Type = Text", "Dialog2", "  Type = Text", "Dialog3",
                                           "  Type = Text"}));
    EXPECT_EQ(loaded.tree.dialogCounter(), 3);
    EXPECT_TRUE(loaded.tree.nodeAt(0)->bold());
}

TEST(DialogFile, TheNodeReadLastIsNotYetRenumbered)
{
    // The renumbering runs before each creation, so the last node read is never seen by it.
    const std::string block = le32(3) + record("Root", 3, 0) + record("Dialog5", 1, 1) + record("Type = Text", 0, 0) +
                              record("Dialog8", 1, 0);
    LoadedDialog loaded = parseDialog(fileWith(block));
    EXPECT_EQ(outline(loaded.tree), (Lines{"Root", "Dialog1", "  Type = Text", "Dialog8"}));
    // Dialog5 was renamed to Dialog1 when its type node was created. Dialog8 got its text after
    // the last renumbering, so it is neither counted, renamed nor bold.
    EXPECT_EQ(loaded.tree.dialogCounter(), 1);
    EXPECT_FALSE(loaded.tree.nodeAt(3)->bold());
    // A file of the root alone leaves it not bold; the next renumbering makes it bold.
    LoadedDialog rootOnly = parseDialog(fileWith(le32(1) + record("Root", 3, 0)));
    EXPECT_FALSE(rootOnly.tree.nodeAt(0)->bold());
    rootOnly.tree.refreshlist();
    EXPECT_TRUE(rootOnly.tree.nodeAt(0)->bold());
}

TEST(DialogFile, ReaderAcceptsWhatTheWriterNeverWrites)
{
    // A flag byte with a child position, 32-bit integers, false booleans, left-over block bytes.
    std::string bytes = "TPF0" + bytesOf({0xF2, 2, 5}) + shortStr("TTreeView") + shortStr("TreeView1") +
                        shortStr("Indent") + bytesOf({4}) + le32(19) + shortStr("AutoExpand") + bytesOf({8}) +
                        shortStr("Align") + bytesOf({7}) + shortStr("alNone") + shortStr("Items.Data") + bytesOf({0x0A});
    // The four extra bytes are included in the block length. The reader has to continue at the end
    // of the block and not after the last record, or it would take "junk" for the next property
    // name.
    const std::string block = le32(1) + record("Root", 3, 0) + "junk";
    bytes += le32(static_cast<std::int32_t>(block.size())) + block + shortStr("TabOrder") + bytesOf({3, 1, 0}) +
             bytesOf({0, 0});
    LoadedDialog loaded = parseDialog(bytes);
    EXPECT_EQ(outline(loaded.tree), (Lines{"Root"}));
    // Negative or zero counts read no records.
    EXPECT_TRUE(parseDialog(fileWith(le32(-5))).tree.empty());
    // A negative child count is treated like zero, so the root is read and stays without children.
    EXPECT_TRUE(parseDialog(fileWith(le32(1) + record("Root", 3, -2))).tree.count() == 1);
}

TEST(DialogFile, EveryFailureHasItsMessage)
{
    const std::string good = fileWith(le32(1) + record("Root", 3, 0));
    // Offset of the first block byte, counted from the end: 2 closing zeros, then 4 bytes of node
    // count, a 29-byte record body and its 4-byte size field.
    const std::size_t blockStart = good.size() - 2 - (4 + 29 + 4);
    struct Case {
        const char* what;
        std::string bytes;
        // Expected in UTF-8 even where the input bytes are Windows-1252: the byte ED in a name
        // comes out as C3 AD, and 80 as E2 82 AC.
        std::string message;
    };
    // The cuts follow the layout: signature and two names take 24 bytes, so 24 ends before the
    // first property, 26 inside the name "Left" and 30 after the type byte of its value. Once a
    // property name is complete, the message names object and property; before that it is the bare
    // stream error. The record sizes 24 and 281 lie just outside the range 25 to 280, and size 27
    // leaves room for two characters where the length byte says four.
    const Case cases[] = {
        {"empty file", "", "Invalid stream format"},
        {"wrong signature", "TPF1" + good.substr(4), "Invalid stream format"},
        {"short signature", "TPF", "Invalid stream format"},
        {"ends in the class name", "TPF0" + bytesOf({9}) + "TTree", "Stream read error"},
        {"ends before the properties end", good.substr(0, 24), "Stream read error"},
        {"ends in a property name", good.substr(0, 26), "Stream read error"},
        {"ends in a property value", good.substr(0, 30), "Error reading TreeView1.Left: Stream read error"},
        {"unknown property", fileWith(le32(0), shortStr("Visible") + bytesOf({9})),
         "Error reading TreeView1.Visible: Property Visible does not exist"},
        {"unknown property named in Windows-1252", fileWith(le32(0), shortStr("Vis\xED" "ble\x80") + bytesOf({9})),
         "Error reading TreeView1.Vis\xC3\xAD" "ble\xE2\x82\xAC: Property Vis\xC3\xAD" "ble\xE2\x82\xAC does not exist"},
        {"object named in Windows-1252",
         "TPF0" + shortStr("TTreeView") + shortStr("Tr\xE9" "e") + shortStr("Width") + bytesOf({7}) + shortStr("x"),
         "Error reading Tr\xC3\xA9" "e.Width: Invalid property value"},
        {"integer property with a string", fileWith(le32(0), shortStr("Width") + bytesOf({7}) + shortStr("x")),
         "Error reading TreeView1.Width: Invalid property value"},
        {"boolean property with an integer", fileWith(le32(0), shortStr("AutoExpand") + bytesOf({2, 1})),
         "Error reading TreeView1.AutoExpand: Invalid property value"},
        {"unknown alignment", fileWith(le32(0), shortStr("Align") + bytesOf({7}) + shortStr("alSideways")),
         "Error reading TreeView1.Align: Invalid property value"},
        {"node block without binary type",
         "TPF0" + shortStr("TTreeView") + shortStr("TreeView1") + shortStr("Items.Data") + bytesOf({2, 0, 0, 0}),
         "Error reading TreeView1.Items.Data: Invalid property value"},
        {"cut inside the node block", good.substr(0, blockStart + 20),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"record size below 25", fileWith(le32(1) + record("Root", 3, 0, 24)),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"record size above 280", fileWith(le32(1) + record("Root", 3, 0, 281)),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"text runs past its record", fileWith(le32(1) + record("Root", 3, 0, 27) + "xx"),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"children missing", fileWith(le32(1) + record("Root", 3, 2)),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"huge child count", fileWith(le32(1) + record("Root", 3, 0x7FFFFFFF)),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"block longer than the file",
         good.substr(0, blockStart - 4) + le32(1000) + good.substr(blockStart),
         "Error reading TreeView1.Items.Data: Stream read error"},
        {"missing end of child objects", good.substr(0, good.size() - 1), "Stream read error"},
        {"child objects", good.substr(0, good.size() - 1) + "x", "Invalid stream format"},
    };
    TempDir dir;
    // A caller reading input after input keeps one string for the messages; each message
    // replaces the one before whole.
    std::string error = "the message of an earlier input, longer than any message of these cases";
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf(c.bytes), c.message) << c.what;
        // The form without exceptions says the same.
        LoadedDialog loaded;
        EXPECT_FALSE(parseDialog(c.bytes, loaded, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        // So does the file reader, whatever its buffer: a small one is refilled, and moves
        // the bytes it holds, in the middle of every name.
        std::ofstream(dir.file("case.dlg"), std::ios::binary) << c.bytes;
        // With a buffer of 1 each byte needs a refill, while 1 << 20 holds every case whole. The
        // messages must not depend on where a refill falls.
        for (const std::size_t buffer : {1, 3, 7, 64, 1 << 20}) {
            try {
                readDialogFile(dir.file("case.dlg"), buffer);
                // Records the failure without leaving the test, so the remaining buffer sizes and
                // cases are still tried.
                ADD_FAILURE() << c.what << ", buffer " << buffer << ": no error";
            } catch (const Failure& f) {
                EXPECT_EQ(std::string(f.what()), c.message) << c.what << ", buffer " << buffer;
            }
        }
    }
}

TEST(DialogFile, DeepChainsReadWithoutRecursion)
{
    std::string block = le32(1);
    // Deep enough that one call frame per level would exhaust a usual stack. Reading, writing and
    // the destruction of the tree at the end of the test all meet this depth.
    const int depth = 200000;
    // Each record announces one child except the last, which announces none; otherwise the reader
    // would look for a record that is not there.
    for (int i = 0; i < depth; ++i)
        block += record("Text = x", 0, i + 1 < depth ? 1 : 0);
    LoadedDialog loaded = parseDialog(fileWith(block));
    EXPECT_EQ(loaded.tree.count(), depth);
    EXPECT_NE(serializeDialog(loaded.tree).find(block), std::string::npos);
    EXPECT_EQ(DialogTree::levelOf(loaded.tree.nodeAt(depth - 1)), depth - 1);
}

TEST(DialogFile, LoadReplacesTheTreeOnlyWhenTheWholeFileWasRead)
{
    TempDir dir;
    DialogTree open;
    addRoot(open);
    addSpoken(open, "mine");
    const Lines before = outline(open);

    // The root record is complete but promises three children that never come. The failure
    // therefore happens after a node was already read, which would show if the load filled the
    // open tree directly.
    std::ofstream(dir.file("cut.dlg"), std::ios::binary) << fileWith(le32(1) + record("Root", 3, 3));
    EXPECT_THROW(load(open, dir.file("cut.dlg")), Failure);
    EXPECT_EQ(outline(open), before);

    try {
        load(open, dir.file("missing.dlg"));
        FAIL() << "no error";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Cannot open file \"" + dir.file("missing.dlg") + "\". No such file or directory");
    }
    EXPECT_EQ(outline(open), before);

    // A file without a node block leaves the tree as it was.
    std::ofstream(dir.file("noblock.dlg"), std::ios::binary)
        << "TPF0" + shortStr("TTreeView") + shortStr("TreeView1") + bytesOf({0, 0});
    load(open, dir.file("noblock.dlg"));
    EXPECT_EQ(outline(open), before);

    DialogTree other;
    addRoot(other);
    addDecision(other, {"a"});
    save(other, dir.file("good.dlg"));
    load(open, dir.file("good.dlg"));
    // A successful load replaces everything: the dialog "mine" is gone and nothing of the old tree
    // is merged in.
    EXPECT_EQ(outline(open), outline(other));
}

TEST(DialogFile, FailedSaveLeavesThePreviousFile)
{
    TempDir dir;
    DialogTree t;
    addRoot(t);
    save(t, dir.file("talk.dlg"));
    std::string before;
    ASSERT_TRUE(readWholeFile(dir.file("talk.dlg"), before));
    // The same 181 bytes as in RootAloneIsTheWorkedExample, so the file compared later is known to
    // be complete.
    EXPECT_EQ(before.size(), 181u);

    // A folder in the way cannot be replaced by the file.
    fs::create_directories(dir.file("folder.dlg"));
    EXPECT_THROW(save(t, dir.file("folder.dlg")), Failure);

    // The parent is a file: the file cannot be created.
    try {
        save(t, dir.file("talk.dlg") + "/x.dlg");
        FAIL() << "no error";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()),
                  "Cannot create file \"" + dir.file("talk.dlg") + "/x.dlg\". " + platform::kFileInFolderPartError);
    }
    std::string after;
    ASSERT_TRUE(readWholeFile(dir.file("talk.dlg"), after));
    EXPECT_EQ(after, before);
    // Nothing is left beside the target.
    int files = 0;
    // Only regular files are counted, so folder.dlg does not matter and talk.dlg makes 1. A
    // temporary file left by either failed save would raise the count.
    for (auto& e : fs::directory_iterator(fs::path(dir.file(""))))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}
