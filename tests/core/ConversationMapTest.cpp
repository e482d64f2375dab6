// SPDX-License-Identifier: GPL-3.0-or-later
// The map's layout on a table of small conversations: a box per dialog, no two boxes overlap,
// every arrow joins the boxes the reading rules join, the same tree gives the same picture;
// and the DOT it writes.
#include "core/ConversationMap.h"

#include "core/ConversationCheck.h"
#include "tests/core/ConversationOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using core::ConversationMap;
using core::MapArrow;
using core::MapBox;

struct MapCase {
    const char* name;
    const char* outline;
    // Every arrow as "from>to" with its kind: "1>2" next, "3?4" choice, "6@1" goto, "7x3"
    // delete, "6!" a reference to nothing; "E" is the end. Sorted.
    std::vector<std::string> arrows;
    std::vector<int> unreachable;  // numbers of the greyed dialogs
};

std::string boxName(const ConversationMap& m, int box)
{
    const MapBox& b = m.boxes()[static_cast<std::size_t>(box)];
    return b.kind == MapBox::Kind::End ? "E" : std::to_string(b.number);
}

std::vector<std::string> arrowsOf(const ConversationMap& m)
{
    std::vector<std::string> out;
    for (const MapArrow& a : m.arrows()) {
        const char* sign = a.kind == MapArrow::Kind::Next     ? ">"
                           : a.kind == MapArrow::Kind::Choice ? "?"
                           : a.kind == MapArrow::Kind::Goto   ? "@"
                           : a.kind == MapArrow::Kind::Delete ? "x"
                                                               : "!";
        out.push_back(boxName(m, a.from) + sign + (a.to >= 0 ? boxName(m, a.to) : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

const MapCase kCases[] = {
    {"empty", "", {}, {}},
    {"one dialog", "E: Hello", {"1>E"}, {}},
    {"a line", "E: Hello\nP: Hi\nE: Bye", {"1>2", "2>3", "3>E"}, {}},
    {"decision with branches",
     "E: Hello\n?\n  1: Yes\n    E: Good\n  2: No\n    E: Bad\n    P: Sorry\nE: Bye",
     {"1>2", "2?3", "2?4", "3>6", "4>5", "5>6", "6>E"},
     {}},
    {"empty choice goes on after the decision", "?\n  1: Go\n    E: Went\n  2: Stay\nE: After",
     {"1?2", "1?3", "2>3", "3>E"},
     {}},
    {"goto replaces the next", "E: One\n  Goto = 3\nE: Two\nE: Three", {"1@3", "2>3", "3>E"}, {2}},
    {"delete is marked, broken goto", "E: One\n  Delete = 2\nE: Two\n  Goto = 9", {"1>2", "1x2", "2!"}, {}},
    {"delete of a choice", "?\n  1: A\n  2: B\nE: Two\n  Delete = 1 from 1", {"1?2", "1?2", "2>E", "2x1"}, {}},
    {"nested decisions end onwards",
     "?\n  1: A\n    ?\n      1: AA\n        E: Deep\n  2: B\nE: Last",
     {"1?2", "1?4", "2?3", "3>4", "4>E"},
     {}},
    {"loop back by goto", "E: Start\n?\n  1: Again\n    E: Once more\n      Goto = 1\n  2: Stop\nE: End",
     {"1>2", "2?3", "2?4", "3@1", "4>E"},
     {}},
};

class MapLayout : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapLayout, BoxesArrowsAndReach)
{
    const MapCase& c = GetParam();
    const core::DialogTree tree = kittest::conversation(c.outline);
    ConversationMap m;
    m.build(tree);

    // Exactly one box per dialog, and one end.
    std::set<const core::DialogNode*> dialogs;
    int dialogCount = 0;
    tree.forEach([&](const core::DialogNode* n) {
        if (core::grammar::isDialog(n->text())) {
            ++dialogCount;
            const int box = m.boxOf(n);
            ASSERT_GE(box, 0) << n->text();
            EXPECT_EQ(m.boxes()[static_cast<std::size_t>(box)].dialog, n);
        }
    });
    for (const MapBox& b : m.boxes())
        if (b.dialog)
            dialogs.insert(b.dialog);
    EXPECT_EQ(static_cast<int>(dialogs.size()), dialogCount);
    EXPECT_EQ(m.boxes().size(), static_cast<std::size_t>(dialogCount) + 1);
    ASSERT_GE(m.endBox(), 0);
    EXPECT_EQ(m.boxes()[static_cast<std::size_t>(m.endBox())].kind, MapBox::Kind::End);

    // No two boxes overlap, and every box lies inside the map; the end stands below all.
    for (std::size_t i = 0; i < m.boxes().size(); ++i) {
        const core::MapRect& r = m.boxes()[i].rect;
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.right(), m.width());
        EXPECT_LE(r.bottom(), m.height());
        for (std::size_t j = i + 1; j < m.boxes().size(); ++j)
            EXPECT_FALSE(r.intersects(m.boxes()[j].rect)) << "boxes " << i << " and " << j;
        if (i != static_cast<std::size_t>(m.endBox())) {
            EXPECT_LT(r.bottom(), m.boxes()[static_cast<std::size_t>(m.endBox())].rect.y);
        }
    }
    // Choice labels stand clear of every box.
    for (const MapArrow& a : m.arrows()) {
        if (a.kind != MapArrow::Kind::Choice)
            continue;
        for (const MapBox& b : m.boxes()) {
            EXPECT_FALSE(a.labelRect.intersects(b.rect)) << a.text();
        }
    }

    EXPECT_EQ(arrowsOf(m), c.arrows);

    std::vector<int> greyed;
    for (const MapBox& b : m.boxes())
        if (b.dialog && !b.reachable)
            greyed.push_back(static_cast<int>(b.number));
    EXPECT_EQ(greyed, c.unreachable);

    // The same tree gives the same picture.
    ConversationMap again;
    again.build(tree);
    ASSERT_EQ(again.boxes().size(), m.boxes().size());
    for (std::size_t i = 0; i < m.boxes().size(); ++i) {
        EXPECT_EQ(again.boxes()[i].rect.x, m.boxes()[i].rect.x);
        EXPECT_EQ(again.boxes()[i].rect.y, m.boxes()[i].rect.y);
    }
    EXPECT_EQ(core::mapToDot(again), core::mapToDot(m));
}

INSTANTIATE_TEST_SUITE_P(Conversations, MapLayout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(MapLayout, BranchesSideBySideAndTheLineGoesOnBelow)
{
    const core::DialogTree tree = kittest::conversation("?\n  1: A\n    E: a\n    E: aa\n  2: B\n    P: b\nE: after");
    ConversationMap m;
    m.build(tree);
    const auto rect = [&](int number) {
        for (const MapBox& b : m.boxes())
            if (b.number == number && b.dialog)
                return b.rect;
        return core::MapRect{};
    };
    EXPECT_EQ(m.boxes()[0].kind, MapBox::Kind::Decision);
    EXPECT_EQ(rect(2).y, rect(4).y);            // the first dialogs of both branches side by side
    EXPECT_LT(rect(2).right(), rect(4).x);
    EXPECT_GT(rect(3).y, rect(2).y);            // a branch runs downwards
    EXPECT_GT(rect(5).y, rect(3).bottom());     // the line goes on below the longest branch
    EXPECT_EQ(rect(5).x, rect(1).x);            // on the decision's line
}

TEST(MapLayout, LocalEditsStayLocal)
{
    // A text edited, or a dialog added in a branch, moves nothing above it or in other columns.
    const std::string before = "E: One\n?\n  1: A\n    E: a\n  2: B\n    E: b\nE: Last";
    const std::string after = "E: One, said again\n?\n  1: A\n    E: a\n    E: a2\n  2: B\n    E: b\nE: Last";
    ConversationMap m1, m2;
    const core::DialogTree t1 = kittest::conversation(before), t2 = kittest::conversation(after);
    m1.build(t1);
    m2.build(t2);
    const auto at = [](const ConversationMap& m, const std::string& words) {
        for (const MapBox& b : m.boxes())
            if (b.words() == words)
                return b.rect;
        return core::MapRect{-1, -1, 0, 0};
    };
    for (const char* w : {"a", "b"}) {
        EXPECT_EQ(at(m1, w).x, at(m2, w).x) << w;
        EXPECT_EQ(at(m1, w).y, at(m2, w).y) << w;
    }
    EXPECT_EQ(at(m1, "One").y, at(m2, "One, said again").y);
    EXPECT_EQ(at(m1, "Last").x, at(m2, "Last").x);
    EXPECT_GT(at(m2, "Last").y, at(m1, "Last").y);
}

TEST(MapLayout, ProblemsOfTheCheckLandOnTheirBoxes)
{
    const core::DialogTree tree = kittest::conversation("E: One\n  Goto = 7\nS:\nE: Three");
    core::CheckOptions options;
    options.checkFiles = false;
    const std::vector<core::Problem> problems = core::checkConversation(tree, options);
    ConversationMap m;
    m.build(tree, &problems);
    std::vector<int> marked;
    for (const MapBox& b : m.boxes())
        if (b.problems)
            marked.push_back(static_cast<int>(b.number));
    EXPECT_EQ(marked, (std::vector<int>{1, 2}));
}

TEST(MapDot, NamesEveryBoxAndTellsArrowsApart)
{
    const core::DialogTree tree = kittest::conversation(
        "E: Say \"hi\" \\\\ there\n?\n  1: Go\n    P: Went\n      Goto = 1\n  2: Stay\nE: Bye\n  Delete = 2\n  Goto = 40");
    ConversationMap m;
    m.build(tree);
    const std::string dot = core::mapToDot(m);
    EXPECT_EQ(dot.rfind("digraph conversation {\n", 0), 0u);
    EXPECT_NE(dot.find("b0 [label=\"Dialog1\\nEntity: Say \\\"hi\\\" \\\\\\\\ there\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("b1 [label=\"Dialog2\\ndecision\", shape=hexagon"), std::string::npos);
    EXPECT_NE(dot.find("b1 -> b2 [color=\"#333333\", label=\"1: Go\"]"), std::string::npos);
    EXPECT_NE(dot.find("b2 -> b0 [color=\"#7b3fbf\""), std::string::npos);        // goto
    EXPECT_NE(dot.find("b3 -> b1 [color=\"#c0392b\", style=dashed"), std::string::npos) << dot;  // delete
    EXPECT_NE(dot.find("b3 -> broken0 [color=\"#d35400\""), std::string::npos);   // nothing named 40
    EXPECT_NE(dot.find("[label=\"End\", shape=doublecircle"), std::string::npos);
    EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
}

} // namespace

namespace {

// Dialogs each placed inside the one before, `levels` deep: a made-up file, never an
// author's. Built without recursion, as the reader builds it.
core::DialogTree nestedDialogs(int levels)
{
    core::DialogTree tree;
    core::DialogNode* parent = nullptr;
    for (int i = 1; i <= levels; ++i)
        parent = tree.addChild(parent, "Dialog" + std::to_string(i));
    return tree;
}

} // namespace

TEST(MapLayout, NestingDeeperThanTheMapDrawsIsRefusedNotCrashed)
{
    ConversationMap map;
    map.build(nestedDialogs(core::kMaxMapNesting + 1));
    EXPECT_TRUE(map.unavailable().empty());
    EXPECT_EQ(map.boxes().size(), static_cast<std::size_t>(core::kMaxMapNesting + 2));  // and the end

    // Deep enough to overflow a thread's stack if it were laid out level by level.
    map.build(nestedDialogs(300000));
    EXPECT_EQ(map.unavailable(),
              "The map cannot draw this conversation: its nodes are nested 300000 levels deep, and the map draws at most "
                  + std::to_string(core::kMaxMapNesting) + ".");
    EXPECT_TRUE(map.boxes().empty());
    EXPECT_TRUE(map.arrows().empty());
    EXPECT_EQ(core::mapToDot(map).find("->"), std::string::npos);

    map.build(nestedDialogs(3));  // the next build draws again
    EXPECT_TRUE(map.unavailable().empty());
    EXPECT_EQ(map.boxes().size(), 4u);
}
