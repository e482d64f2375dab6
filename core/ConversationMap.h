// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation as a flowchart: one box per dialog, the arrows of the reading order, the
// gotos and deletes, and where everything stands. Geometry only (no drawing, no Qt), so the
// editor's map, its pictures and convoria-cli share it.
//
// The layout is a structured flowchart built in one walk over the tree: a sequence of dialogs
// runs top to bottom on one left edge; a decision's choices stand side by side below its box,
// each branch holding the dialogs placed into that choice, and the sequence goes on below the
// widest branch. Boxes have fixed sizes, so editing a text never moves anything; adding or
// removing a dialog moves only what stands below it or to its right. Nothing of it is stored.
#include "core/ConversationCheck.h"
#include "core/DialogTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace core {

struct MapRect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    int centerX() const { return x + w / 2; }
    int centerY() const { return y + h / 2; }
    bool intersects(const MapRect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

struct MapMetrics {
    int boxWidth = 200;
    int spokenHeight = 60;
    int decisionHeight = 44;
    int endHeight = 30;
    int verticalGap = 40;
    int branchGap = 28;
    int labelHeight = 30;
    int margin = 24;
    int sideRoom = 80;  // beside the boxes, for the curves of gotos (right) and deletes (left)
    int choiceInset = 24;  // where a choice's arrow enters its first dialog, from the left edge
    std::size_t wordsLength = 48;
    std::size_t labelLength = 28;
};

struct MapBox {
    enum class Kind { Spoken, Decision, End };
    Kind kind = Kind::Spoken;
    const DialogNode* dialog = nullptr;  // null for the end
    std::int64_t number = 0;             // the dialog's number (0 when its text holds none)
    bool player = false;                 // Spoken: the player speaks
    bool hasSpeaker = false;             // Spoken: a "Speaker = " node is there
    const DialogNode* textNode = nullptr; // Spoken: its "Text = " node
    MapRect rect;
    bool reachable = true;   // some route from Dialog1 arrives here
    int problems = 0;        // findings of the conversation check on this dialog

    // The texts are read from the tree when asked for (the map keeps no copies), so they are
    // valid only while the tree is as the map was built from.
    // Spoken: the whole text as stored.
    std::string_view text() const;
    // Spoken: the first words of its text.
    std::string words(std::size_t maxChars = MapMetrics{}.wordsLength) const;
};

struct MapArrow {
    enum class Kind {
        Next,    // reading order: a dialog to the next, the end of a choice onwards, to the end
        Choice,  // a decision to the first dialog of a choice (or onwards when it holds none)
        Goto,    // a goto to its target
        Delete,  // a delete to the dialog (or decision) it removes
        Broken,  // a goto or delete naming nothing
    };
    Kind kind = Kind::Next;
    int from = -1;  // box index
    int to = -1;    // box index; -1 for Broken
    const DialogNode* node = nullptr;  // the choice, goto or delete node (null for Next)
    std::string label;                 // Delete: "choice k" or empty; Broken: why
    MapRect labelRect;                 // Choice: where its label stands

    // What the arrow is labelled with: for a choice "k: its first words", read from the tree
    // when asked for; otherwise label.
    std::string text(std::size_t maxChars = MapMetrics{}.labelLength) const;
};


// The layout follows the nesting of dialogs and choices level by level on the call stack; a
// conversation nested deeper than this (only a made-up file is) is not drawn, so that the
// stack of the window's thread, 1 MB on Windows, is never at risk.
constexpr int kMaxMapNesting = 400;

class ConversationMap {
public:
    // Lays the tree out. problems: the conversation check's findings (marked on their boxes).
    void build(const DialogTree& tree, const std::vector<Problem>* problems = nullptr,
               const MapMetrics& metrics = {});

    const std::vector<MapBox>& boxes() const { return boxes_; }
    const std::vector<MapArrow>& arrows() const { return arrows_; }
    // The box of a dialog (or of the dialog holding node), or -1.
    int boxOf(const DialogNode* node) const;
    // The box of exactly this dialog node, or -1; the node is never read, so it may be gone.
    int boxOfDialog(const DialogNode* dialog) const;
    // The box that marks the end of the conversation.
    int endBox() const { return endBox_; }
    // Why the map is empty although the conversation is not: its nodes are nested deeper than
    // the map lays out (kMaxMapNesting levels). Empty when the map was drawn.
    const std::string& unavailable() const { return unavailable_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Arrows leaving or arriving at a box (indexes into arrows()).
    std::vector<int> arrowsFrom(int box) const;
    std::vector<int> arrowsTo(int box) const;
    // The box at a point, or -1.
    int boxAt(int x, int y) const;
    // The first finding of the conversation check on a box ("" for none).
    std::string problemOf(int box) const;
    // Bytes held, for measuring.
    std::size_t memoryUse() const;

private:
    void clear();

    std::vector<MapBox> boxes_;
    std::vector<MapArrow> arrows_;
    std::unordered_map<const DialogNode*, int> byDialog_;
    std::unordered_map<int, std::string> firstProblems_;
    int endBox_ = -1;
    std::string unavailable_;
    int width_ = 0;
    int height_ = 0;
};

// Graphviz's DOT of the map: the boxes with their numbers, speakers and first words, the arrows
// with their kinds told apart by style and colour.
std::string mapToDot(const ConversationMap& map);

} // namespace core
