// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/References.h"

#include "core/Cp1252.h"
#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using core::DialogNode;
using core::DialogTree;
using core::Reference;

namespace {

// ------------------------------------------------------------------ reading

struct ParseCase {
    const char* text;
    // False when the text is no action at all. The test then returns early and the fields below
    // are mere fillers.
    bool reference;
    Reference::Kind kind;
    // False for a text that begins like an action but gives no usable number. The kind is still
    // compared, the two numbers are not.
    bool readable;
    std::int64_t dialog;
    // 0 where the action names no choice, as in "Goto = 3".
    std::int64_t choice;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseReference : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseReference, ReadsTheActionForms)
{
    const ParseCase& c = GetParam();
    const auto ref = core::parseReference(c.text);
    // Fatal on a mismatch, because the checks below dereference ref.
    ASSERT_EQ(ref.has_value(), c.reference) << c.text;
    if (!ref)
        return;
    EXPECT_EQ(ref->kind, c.kind) << c.text;
    EXPECT_EQ(ref->readable, c.readable) << c.text;
    if (c.readable) {
        EXPECT_EQ(ref->dialog, c.dialog) << c.text;
        EXPECT_EQ(ref->choice, c.choice) << c.text;
        // The round trip: a readable reference written back has to give the very text it was read
        // from.
        EXPECT_EQ(core::referenceText(*ref), c.text);
    }
}

using K = Reference::Kind;
// The unreadable rows show that the kind is settled even without a number: "Delete = 2 from " and
// "Deleted" both count as DeleteDialog. The row with twenty digits does not fit std::int64_t,
// whose largest value has nineteen. The last three rows pin down that the match is case-sensitive
// and starts at the first character.
INSTANTIATE_TEST_SUITE_P(Texts, ParseReference,
                         ::testing::Values(ParseCase{"Goto = 3", true, K::Goto, true, 3, 0},
                                           ParseCase{"Goto = 9999", true, K::Goto, true, 9999, 0},
                                           ParseCase{"Delete = 7", true, K::DeleteDialog, true, 7, 0},
                                           ParseCase{"Delete = 2 from 7", true, K::DeleteChoice, true, 7, 2},
                                           ParseCase{"Goto = ", true, K::Goto, false, 0, 0},
                                           ParseCase{"Goto = 3a", true, K::Goto, false, 0, 0},
                                           ParseCase{"Goto =3", true, K::Goto, false, 0, 0},
                                           ParseCase{"Goto = -3", true, K::Goto, false, 0, 0},
                                           ParseCase{"Goto = 99999999999999999999", true, K::Goto, false, 0, 0},
                                           ParseCase{"Delete = 2 from ", true, K::DeleteDialog, false, 0, 0},
                                           ParseCase{"Delete = from 7", true, K::DeleteDialog, false, 0, 0},
                                           ParseCase{"Deleted", true, K::DeleteDialog, false, 0, 0},
                                           ParseCase{"goto = 3", false, K::Goto, false, 0, 0},
                                           ParseCase{"Text = Goto = 3", false, K::Goto, false, 0, 0},
                                           ParseCase{"Call = Goto", false, K::Goto, false, 0, 0}));

TEST(DialogNumber, OnlyTheTextTheRenumberingWrites)
{
    EXPECT_EQ(core::dialogNumber("Dialog12"), 12);
    // Zero is a number here and has to stay distinct from the empty result that the EXPECT_FALSE
    // lines ask for.
    EXPECT_EQ(core::dialogNumber("Dialog0"), 0);
    EXPECT_FALSE(core::dialogNumber("Dialog"));
    EXPECT_FALSE(core::dialogNumber("Dialog03"));
    EXPECT_FALSE(core::dialogNumber("Dialog3 "));
    EXPECT_FALSE(core::dialogNumber("dialog3"));
    EXPECT_FALSE(core::dialogNumber("Dixie"));
}

TEST(FirstWords, CutsAtABlankAndMarksTheCut)
{
    EXPECT_EQ(core::firstWords("Halt! Who goes there?"), "Halt! Who goes there?");
    // The next word would end at character 30, past the limit, so the cut falls at the blank after
    // the comma, 21 characters in. The three bytes are the UTF-8 ellipsis, which follows the last
    // word without a blank.
    EXPECT_EQ(core::firstWords("Halt! Who goes there, stranger of the night?"), "Halt! Who goes there,\xE2\x80\xA6");
    // A single long word has no blank to cut at, so it is cut after exactly 10 characters. The
    // mark comes on top of the limit.
    EXPECT_EQ(core::firstWords("Supercalifragilisticexpialidocious!", 10), "Supercalif\xE2\x80\xA6");
    // Counted in characters, never cutting one apart.
    EXPECT_EQ(core::firstWords("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6", 3), "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x80\xA6");
    EXPECT_EQ(core::firstWords(""), "");
}

// ------------------------------------------------------------------ targets

struct TargetTree : ::testing::Test {
    DialogTree tree;
    // Gives three dialogs for the lookups: Dialog1 with a long text, Dialog2 as a decision with
    // two choices and Dialog3 without a text.
    void SetUp() override
    {
        fixtures::addRoot(tree);
        fixtures::addSpoken(tree, "Halt! Who goes there, stranger of the night?");
        fixtures::addDecision(tree, {"A friend", "Nobody"});
        // The "x" is a throwaway text that the next line overwrites, which leaves describeTarget
        // nothing to quote for Dialog3.
        core::DialogNode* silent = fixtures::addSpoken(tree, "x");
        tree.setText(silent->lastChild(), "Speaker = Player");  // no text node left
    }
    std::string describe(const std::string& text)
    {
        // Built anew for each call, so it matches the tree as it stands. The result of
        // parseReference is dereferenced unchecked, so text has to begin like an action; an
        // unreadable one such as "Goto = x" will do.
        const core::DialogIndex index(tree);
        return core::describeTarget(core::resolveReference(*core::parseReference(text), index));
    }
};

TEST_F(TargetTree, DescribesTargetsAndMissingOnes)
{
    const std::string arrow = "\xE2\x86\x92 ";
    EXPECT_EQ(describe("Goto = 1"), arrow + "Dialog1: \"Halt! Who goes there,\xE2\x80\xA6\"");
    // A decision is quoted by the text of its first choice, and a dialog without a text, as
    // Dialog3 below, by its name alone.
    EXPECT_EQ(describe("Goto = 2"), arrow + "Dialog2: \"A friend\"");
    EXPECT_EQ(describe("Delete = 2 from 2"), arrow + "Dialog2, choice 2: \"Nobody\"");
    EXPECT_EQ(describe("Delete = 3"), arrow + "Dialog3");
    // From here on the targets are missing, each for its own reason: no dialog of that number, a
    // choice past the two that exist, a choice asked of a spoken dialog, and a number that cannot
    // be read.
    EXPECT_EQ(describe("Goto = 12"), arrow + "no Dialog 12");
    EXPECT_EQ(describe("Delete = 3 from 2"), arrow + "Dialog2 has no choice 3");
    EXPECT_EQ(describe("Delete = 1 from 1"), arrow + "Dialog1 is no decision");
    EXPECT_EQ(describe("Goto = x"), arrow + "no dialog number");
}

TEST_F(TargetTree, TheIndexKeepsTheFirstOfTwoDialogsWithOneNumber)
{
    // A dialog renamed in place keeps its text until the next renumbering.
    ASSERT_EQ(tree.nodeAt(10)->text(), "Dialog3");
    // Two nodes are now called Dialog1 and none Dialog3. The earlier one in tree order has to win,
    // and 3 has to find nothing.
    tree.setText(tree.nodeAt(10), "Dialog1");
    const core::DialogIndex index(tree);
    EXPECT_EQ(index.find(1), tree.nodeAt(1));
    EXPECT_EQ(index.find(3), nullptr);
    // A negative number and one far above the last dialog have to give null like any other missing
    // number.
    EXPECT_EQ(index.find(-1), nullptr);
    EXPECT_EQ(index.find(1000000), nullptr);
}

// ------------------------------------------------------------------ keeping references

// Dialog1 "one"   Goto = 3, Delete = 2 from 4
// Dialog2 "two"   Goto = 4
// Dialog3 "three" Delete = 5, Goto = 12 (names nothing)
// Dialog4 decision: choice 1 "yes" holds Dialog5 "five" (Goto = 2), choice 2 "no"
// Dialog6 "six"   Goto = 6
struct KeepFixture {
    DialogTree tree;
    KeepFixture()
    {
        fixtures::addRoot(tree);
        tree.addChild(tree.firstTopLevel(), "Config = /p.ini");
        DialogNode* d1 = fixtures::addSpoken(tree, "one");
        tree.addChild(d1, "Goto = 3");
        tree.addChild(d1, "Delete = 2 from 4");
        tree.addChild(fixtures::addSpoken(tree, "two"), "Goto = 4");
        DialogNode* d3 = fixtures::addSpoken(tree, "three");
        tree.addChild(d3, "Delete = 5");
        tree.addChild(d3, "Goto = 12");
        DialogNode* d4 = fixtures::addDecision(tree, {"yes", "no"});
        // The first child of d4 is choice 1, and that choice's first child is the node the new
        // dialog is placed beside. So "five" lands inside the choice and is numbered before "six",
        // which is added later at the top level.
        DialogNode* d5 = core::addSpokenDialog(tree, d4->firstChild()->firstChild(), "five", true);
        tree.refreshlist();
        tree.addChild(d5, "Goto = 2");
        tree.addChild(fixtures::addSpoken(tree, "six"), "Goto = 6");
    }
    DialogNode* find(const std::string& text) { return fixtures::find(tree, text); }
    // Finds a dialog by what it says, since its number may change during a test. The text must
    // exist, because parent() is called on the result unchecked.
    DialogNode* dialogSaying(const std::string& text) { return find("Text = " + text)->parent(); }
};

// What a dialog says first (its text, or its first choice's), naming it across renumberings.
std::string opening(const DialogNode* dialog)
{
    if (!dialog)
        return "<none>";
    const DialogNode* first = dialog->firstChild();
    // A decision is recognised by its first child being a choice. The choice must have a child,
    // whose text then stands for the whole decision: "yes" for Dialog4.
    if (first && core::grammar::isChoice(first->text()))
        return std::string(first->firstChild()->text());
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
        if (core::grammar::startsWith(c->text(), "Text = "))
            return std::string(c->text());
    return "<silent>";
}

// Every reference node with its text and what it names, in tree order.
std::map<const DialogNode*, std::pair<std::string, std::string>> references(const DialogTree& tree)
{
    // Keyed by node and not by text, so a reference can be found again after its text was
    // rewritten. The second string works as an identity only because each dialog in KeepFixture
    // opens with different words.
    std::map<const DialogNode*, std::pair<std::string, std::string>> out;
    const core::DialogIndex index(tree);
    tree.forEach([&](const DialogNode* n) {
        // Only the dialog number is looked up. For "Delete = 2 from 4" the entry says what Dialog4
        // opens with, not what choice 2 says.
        if (const auto ref = core::parseReference(n->text()))
            out[n] = {std::string(n->text()), opening(index.find(ref->dialog))};
    });
    return out;
}

struct Change {
    // Also becomes the name of the test, so it has to be unique and made of letters and digits.
    const char* name;
    std::function<void(KeepFixture&)> run;
    // The order counts, since the list is compared as a vector with what finish returns; the rows
    // give it in tree order.
    std::vector<std::string> deletedTargets;  // texts of references left on a deleted dialog
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class KeepReferences : public ::testing::TestWithParam<Change> {};

TEST_P(KeepReferences, OffKeepsTheNumbersAsEnteredOnFollowsTheDialogs)
{
    const Change& change = GetParam();
    // Each change runs twice, on a fresh fixture each time, so the plain run cannot colour the one
    // that follows the dialogs.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "plain");
        KeepFixture f;
        const auto before = references(f.tree);
        // The keeper is made while the old numbers still stand, and finish is called once the
        // change is complete. Making it after the change would leave it nothing to compare with.
        core::ReferenceKeeper keeper(f.tree, keep);
        change.run(f);
        const std::vector<DialogNode*> deleted = keeper.finish();
        const auto after = references(f.tree);
        // Without this the loop below would pass on an empty map and prove nothing.
        ASSERT_FALSE(after.empty());

        std::vector<std::string> deletedTexts;
        for (const DialogNode* n : deleted)
            deletedTexts.emplace_back(n->text());
        // With keep off the list has to be empty, even when the change did delete a dialog that is
        // still referred to.
        EXPECT_EQ(deletedTexts, keep ? change.deletedTargets : std::vector<std::string>{});

        for (const auto& [node, now] : after) {
            // at throws for a node that had no entry before, so a change may move or remove
            // references but must not add one.
            const auto& [textBefore, namedBefore] = before.at(node);
            if (!keep) {
                EXPECT_EQ(now.first, textBefore);  // the plain rule: numbers stay as entered
                continue;
            }
            const bool wasDeleted = std::find(deleted.begin(), deleted.end(), node) != deleted.end();
            // A reference whose dialog was deleted, or that named nothing from the start such as
            // "Goto = 12", keeps its text. The others may get a new number but have to lead to the
            // same opening words.
            if (wasDeleted || namedBefore == "<none>")
                EXPECT_EQ(now.first, textBefore);  // left as it was
            else
                EXPECT_EQ(now.second, namedBefore) << textBefore << " became " << now.first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeepReferences,
    ::testing::Values(
        Change{"DeleteDialog2",
               [](KeepFixture& f) {
                   // Only the "Goto = 2" in Dialog5 points at "two". The "Goto = 4" inside "two"
                   // goes with it and is not reported.
                   core::carryOutDelete(f.tree, core::planDelete(f.tree, f.dialogSaying("two")));
               },
               {"Goto = 2"}},
        Change{"DeleteTheTargetOfGoto3",
               [](KeepFixture& f) {
                   // "Delete = 5" and "Goto = 12" stand inside "three" and vanish with it, so only
                   // the reference from Dialog1 is left without a target.
                   core::carryOutDelete(f.tree, core::planDelete(f.tree, f.dialogSaying("three")));
               },
               {"Goto = 3"}},
        Change{"DeleteTheWholeDecision",
               [](KeepFixture& f) {
                   // Deleting this choice takes the whole decision and with it Dialog5 inside
                   // choice 1. That is why "Delete = 5" is listed too, while Dialog5's own "Goto =
                   // 2" is gone.
                   core::carryOutDelete(f.tree, core::planDelete(f.tree, f.find("Choice = 2")));
               },
               {"Delete = 2 from 4", "Goto = 4", "Delete = 5"}},
        Change{"DragTheLastDialogToTheTop",
               [](KeepFixture& f) { core::dropDialog(f.tree, f.dialogSaying("six"), f.dialogSaying("one")); },
               {}},
        Change{"DragTheFirstDialogDown",
               [](KeepFixture& f) { core::dropDialog(f.tree, f.dialogSaying("one"), f.dialogSaying("six")); },
               {}},
        Change{"PlaceIntoAChoice",
               [](KeepFixture& f) {
                   // Choice 2 comes after Dialog5 and before "six" in tree order. The placed
                   // dialog therefore becomes Dialog6 and "six" moves to 7, which its own "Goto =
                   // 6" has to follow.
                   const core::PlacementTarget t =
                       core::placementTarget(f.tree, f.tree.treeIndexOf(f.find("Choice = 2")));
                   core::addSpokenDialog(f.tree, t.sibling, "placed", true, t.intoParent);
                   f.tree.refreshlist();
               },
               {}},
        Change{"PlaceBeforeDialog2",
               [](KeepFixture& f) {
                   // Added at the end first and then moved before Dialog2, which shifts "two" to
                   // "six" up by one: "Goto = 3" has to become "Goto = 4".
                   core::addSpokenDialog(f.tree, nullptr, "placed", true);
                   core::moveLastBeforeDialog(f.tree, 2);
                   f.tree.refreshlist();
               },
               {}}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(KeepReferencesTexts, DeletingDialog2RewritesExactlyTheShiftedNumbers)
{
    KeepFixture f;
    core::ReferenceKeeper keeper(f.tree, true);
    core::carryOutDelete(f.tree, core::planDelete(f.tree, f.dialogSaying("two")));
    const std::vector<DialogNode*> deleted = keeper.finish();
    ASSERT_EQ(deleted.size(), 1u);
    // The one reported reference is the "Goto = 2" inside "five", told apart by its parent because
    // another reference reads "Goto = 2" by now.
    EXPECT_EQ(deleted[0]->parent(), f.dialogSaying("five"));
    // Collected in tree order. In "Delete = 2 from 4" only the dialog number may shift to 3; the
    // choice number 2 stays.
    std::vector<std::string> texts;
    f.tree.forEach([&](const DialogNode* n) {
        if (core::parseReference(n->text()))
            texts.emplace_back(n->text());
    });
    // Dialog3..6 became Dialog2..5; "Goto = 12" names nothing and stays, as does Dialog5's
    // "Goto = 2", whose dialog went.
    EXPECT_EQ(texts, (std::vector<std::string>{"Goto = 2", "Delete = 2 from 3", "Delete = 4", "Goto = 12",
                                               "Goto = 2", "Goto = 5"}));
}

TEST(KeepReferencesTexts, IgnoredReferencesAreNotFollowed)
{
    KeepFixture f;
    // The keeper gets only the address of this set, so the set is declared first and outlives it.
    const std::unordered_set<const DialogNode*> ignored{f.find("Goto = 6")};
    core::ReferenceKeeper keeper(f.tree, true, &ignored);
    // "six" becomes Dialog1 and the others move up by one, so "Goto = 3" is rewritten to "Goto =
    // 4". A followed "Goto = 6" would turn into "Goto = 1"; being ignored, it has to stay.
    core::dropDialog(f.tree, f.dialogSaying("six"), f.dialogSaying("one"));
    keeper.finish();
    EXPECT_NE(f.find("Goto = 6"), nullptr);
    EXPECT_NE(f.find("Goto = 4"), nullptr);  // Dialog3 became Dialog4
}

// ------------------------------------------------------------------ stored texts

TEST(StoredTextFit, TellsWhatTheSaveCutsAndReplaces)
{
    struct Row {
        std::string text;
        bool shortened, replaced;
        // Characters of the whole text before any cut, not bytes: the euro sign takes three bytes
        // in UTF-8 and counts as one.
        std::size_t length;
        // The characters Windows-1252 lacks, each named once in order of appearance and parted by
        // blanks.
        std::string unstorable;
    };
    // A Chinese character of three bytes and a Cyrillic letter of two, neither of them in
    // Windows-1252.
    const std::string zh = "\xE4\xB8\xAD", zhe = "\xD0\x96";
    // The rows straddle the limit of 255. With 254 letters the Chinese character is number 255,
    // still gets stored and counts as replaced. With 255 letters it is number 256 and falls to the
    // cut, so the text is shortened but nothing is replaced. An invalid byte counts as one
    // character and is reported as U+FFFD.
    const std::vector<Row> rows = {
        {std::string(255, 'a'), false, false, 255, ""},
        {std::string(256, 'a'), true, false, 256, ""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xC5\xA1", false, false, 8, ""},  // all in Windows-1252
        {"a" + zh + "b" + zhe + zh, false, true, 5, zh + " " + zhe},
        {std::string(254, 'a') + zh, false, true, 255, zh},
        {std::string(255, 'a') + zh, true, false, 256, ""},  // cut before it is written
        {"bad \xFF byte", false, true, 10, "\xEF\xBF\xBD"},
        {"?", false, false, 1, ""},
    };
    for (const Row& r : rows) {
        const core::StoredTextFit fit = core::storedTextFit(r.text, 255);
        EXPECT_EQ(fit.shortened, r.shortened) << r.text;
        EXPECT_EQ(fit.replaced, r.replaced) << r.text;
        EXPECT_EQ(fit.length, r.length) << r.text;
        EXPECT_EQ(fit.unstorable, r.unstorable) << r.text;
        // The save writes exactly what the fit predicts.
        const std::string stored = core::utf8ToCp1252(r.text, 255);
        // Windows-1252 takes one byte per character, replaced ones included, so the stored size is
        // the character count capped at 255.
        EXPECT_EQ(stored.size(), std::min<std::size_t>(r.length, 255)) << r.text;
    }
}

} // namespace
