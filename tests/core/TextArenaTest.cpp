// SPDX-License-Identifier: GPL-3.0-or-later
// The arena of node texts, alone and inside a tree: texts survive the arena's growth and its
// compaction, edits made in place again and again keep it bounded, and undo and redo bring
// back texts that a compaction moved.
#include "TreeFixtures.h"

#include "core/DialogTree.h"
#include "core/TextArena.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace core;

namespace {

// A text of the given length that tells its own index apart from any other's.
std::string sample(std::size_t index, std::size_t length)
{
    std::string s = std::to_string(index) + ":";
    while (s.size() < length)
        s += static_cast<char>('a' + (index + s.size()) % 26);
    s.resize(length);
    return s;
}

struct Stored {
    char* start;
    std::uint32_t size;
    std::string expected;
};

} // namespace

TEST(TextArena, TextsStayPutWhileItGrowsAndMoveWholeWhenCompacted)
{
    TextArena arena;
    std::vector<Stored> texts;
    // Lengths across the chunk sizes: empty, short, a chunk's quarter and beyond (own chunk).
    const std::size_t lengths[] = {0, 1, 7, 200, 255, 300, 5000, TextArena::kLargestChunk / 4,
                                   TextArena::kLargestChunk / 4 + 1, 3 * TextArena::kLargestChunk};
    for (std::size_t i = 0; i < 400; ++i) {
        const std::string s = sample(i, lengths[i % std::size(lengths)]);
        char* at = arena.add(s);
        EXPECT_EQ(at == nullptr, s.empty());
        texts.push_back({at, static_cast<std::uint32_t>(s.size()), s});
    }
    std::size_t live = 0;
    for (const Stored& t : texts) {
        ASSERT_EQ(std::string_view(t.start, t.size), t.expected);
        live += t.size;
    }
    EXPECT_EQ(arena.liveBytes(), live);
    EXPECT_GE(arena.reservedBytes(), live);

    // Drop every other text; the rest must survive compaction with their contents.
    std::vector<Stored> kept;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i % 2 == 0)
            arena.drop(texts[i].size);
        else
            kept.push_back(texts[i]);
    }
    EXPECT_TRUE(arena.wantsCompaction() || arena.deadBytes() <= arena.liveBytes());
    const std::size_t keptLive = arena.liveBytes();
    arena.compact([&](auto&& move) {
        for (Stored& t : kept)
            if (t.size > 0)
                move(t.start, t.size);
    });
    EXPECT_EQ(arena.liveBytes(), keptLive);
    EXPECT_FALSE(arena.wantsCompaction());
    EXPECT_LE(arena.deadBytes(), arena.liveBytes() / 3);
    for (const Stored& t : kept)
        ASSERT_EQ(std::string_view(t.start, t.size), t.expected);
}

TEST(TextArena, AddingATextOfTheArenaItselfCopiesIt)
{
    TextArena arena;
    char* first = arena.add("abcdef");
    // Enough texts to open new chunks while the source stays where it is.
    std::vector<std::pair<char*, std::string>> copies;
    for (int i = 0; i < 200; ++i) {
        const std::string_view source(first + (i % 3), 6 - (i % 3));
        copies.emplace_back(arena.add(source), std::string(source));
    }
    EXPECT_EQ(std::string_view(first, 6), "abcdef");
    for (const auto& [at, expected] : copies)
        EXPECT_EQ(std::string_view(at, expected.size()), expected);
}

// ---------------------------------------------------------------------------------------
// Inside a tree.

TEST(TreeTexts, EmptyLongAndBorrowedTexts)
{
    DialogTree t;
    DialogNode* root = t.addTopLevel("Root");
    const std::string longText(200000, 'x');
    DialogNode* empty = t.addChild(root, "");
    DialogNode* big = t.addChild(root, longText);
    EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(big->text(), longText);
    // A node's text as the text of another node, of a new node and of itself.
    DialogNode* copy = t.addChild(root, big->text());
    EXPECT_EQ(copy->text(), longText);
    t.setText(empty, root->text());
    EXPECT_EQ(empty->text(), "Root");
    t.setText(big, big->text().substr(199990));
    EXPECT_EQ(big->text(), "xxxxxxxxxx");
    t.setText(copy, copy->text().substr(1, 5));
    EXPECT_EQ(copy->text(), "xxxxx");
    t.setText(copy, "");
    EXPECT_EQ(copy->text(), "");
    t.setText(copy, longText + "y");
    EXPECT_EQ(copy->text().size(), longText.size() + 1);
    EXPECT_EQ(copy->text().back(), 'y');
    EXPECT_EQ(fixtures::outline(t), (std::vector<std::string>{"Root", "  Root", "  xxxxxxxxxx", "  " + longText + "y"}));
}

TEST(TreeTexts, EditsInPlaceKeepTheArenaBounded)
{
    DialogTree t;
    DialogNode* root = t.addTopLevel("Root");
    std::vector<DialogNode*> nodes;
    for (int i = 0; i < 100; ++i)
        nodes.push_back(t.addChild(root, sample(static_cast<std::size_t>(i), 40)));
    std::size_t largest = 0;
    std::mt19937 rng(7);
    std::vector<std::string> expected(nodes.size());
    for (int round = 0; round < 20000; ++round) {
        const std::size_t i = rng() % nodes.size();
        // Growing texts never fit in place: each edit leaves dead bytes behind.
        expected[i] = sample(static_cast<std::size_t>(round), 20 + rng() % 300);
        t.setText(nodes[i], expected[i]);
        largest = std::max(largest, t.texts().reservedBytes());
    }
    std::size_t live = 4;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!expected[i].empty()) {
            ASSERT_EQ(nodes[i]->text(), expected[i]) << i;
        }
        live += nodes[i]->text().size();
    }
    EXPECT_EQ(t.texts().liveBytes(), live);
    // 20,000 edits of up to 320 bytes would take over 3 MB without compaction.
    EXPECT_LT(largest, 4 * live + 4 * TextArena::kLargestChunk);
}

TEST(TreeTexts, RemovedNodesGiveTheirBytesBack)
{
    DialogTree t;
    DialogNode* root = t.addTopLevel("Root");
    for (int round = 0; round < 200; ++round) {
        DialogNode* d = t.addChild(root, sample(static_cast<std::size_t>(round), 1000));
        for (int c = 0; c < 10; ++c)
            t.addChild(d, sample(static_cast<std::size_t>(c), 500));
        t.remove(d);
    }
    EXPECT_EQ(t.texts().liveBytes(), 4u);
    EXPECT_LT(t.texts().reservedBytes(), 4 * TextArena::kLargestChunk);
}

TEST(TreeTexts, UndoAndRedoBringBackTextsThatCompactionMoved)
{
    DialogTree t;
    UndoHistory h(t);
    DialogNode* root = t.addTopLevel("Root");
    h.clear();
    std::vector<DialogNode*> nodes;
    for (int i = 0; i < 20; ++i)
        nodes.push_back(t.addChild(root, sample(static_cast<std::size_t>(i), 50)));
    h.clear();
    const std::vector<std::string> before = fixtures::outline(t);
    // Recorded edits: texts change, a subtree goes out with its texts held by the history.
    for (int round = 0; round < 300; ++round) {
        h.begin("edit");
        t.setText(nodes[static_cast<std::size_t>(round) % nodes.size()], sample(static_cast<std::size_t>(round), 200 + round % 50));
        h.end();
    }
    h.begin("remove");
    t.remove(nodes[3]);
    h.end();
    const std::vector<std::string> after = fixtures::outline(t);
    // Unrecorded-free edits that force compactions while the history holds texts and nodes.
    std::size_t compactions = 0;
    std::size_t dead = t.texts().deadBytes();
    for (int round = 0; round < 2000; ++round) {
        h.begin("churn");
        t.setText(nodes[5], sample(static_cast<std::size_t>(round), 300 + round % 7));
        h.end();
        if (t.texts().deadBytes() < dead)
            ++compactions;
        dead = t.texts().deadBytes();
        ASSERT_NE(h.undo(), nullptr);
        if (t.texts().deadBytes() < dead)
            ++compactions;
        dead = t.texts().deadBytes();
    }
    EXPECT_GT(compactions, 0u);
    EXPECT_EQ(fixtures::outline(t), after);
    // The last churn step stands undone: redo brings it back, and so does redoing everything.
    ASSERT_NE(h.redo(), nullptr);
    const std::vector<std::string> churned = fixtures::outline(t);
    EXPECT_EQ(nodes[5]->text(), sample(1999, 300 + 1999 % 7));
    while (h.canUndo())
        h.undo();
    EXPECT_EQ(fixtures::outline(t), before);
    while (h.canRedo())
        h.redo();
    EXPECT_EQ(fixtures::outline(t), churned);
}
