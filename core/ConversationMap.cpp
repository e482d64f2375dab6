// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationMap.h"

#include "core/ConversationPlayer.h"
#include "core/NodeGrammar.h"
#include "core/References.h"

#include <algorithm>
#include <unordered_set>

namespace core {

namespace {

// Turns a dialog tree into boxes and arrows with coordinates, answers questions about them, and
// writes them out as DOT text. The layout runs in passes that must keep their order: boxes are
// made, sizes are measured from the leaves up, places are given from the top down, and arrows are
// drawn last. The passes share parallel vectors indexed by box number, so a box and its layout
// data have the same index. The end box is appended after the dialogs and before the arrows. Boxes
// and arrows point into the tree, so reading their texts needs that tree alive and unchanged.
constexpr std::string_view kTextPrefix = "Text = ";
constexpr std::string_view kSpeakerPrefix = "Speaker = ";

// A box with what hangs below it: the branches of a decision (one per choice) and, in trees
// edited by hand, dialogs placed straight under a dialog (one branch without a label).
struct MapItem {
    // The sizes are filled in by measureGroup and the label strip by place, so none of them means
    // anything before those passes have run.
    struct Group {
        const DialogNode* choice = nullptr;  // null: dialogs directly under the dialog
        std::vector<int> items;              // box indexes, in reading order
        int w = 0, h = 0;
        MapRect label;
    };
    std::vector<Group> groups;
    int w = 0, h = 0;
};

// Holds references to the map's own vectors, so the passes write straight into the finished map.
// Entry i of items belongs to entry i of boxes; whoever appends to one must append to the other.
// The passes call themselves once per nesting level, which is why build refuses trees that are too
// deep before it creates a Builder.
struct Builder {
    const MapMetrics& m;
    std::vector<MapBox>& boxes;
    std::vector<MapArrow>& arrows;
    std::vector<MapItem>& items;
    std::unordered_map<const DialogNode*, int>& byDialog;
    DialogIndex index;

    int boxHeight(const MapBox& b) const
    {
        return b.kind == MapBox::Kind::Decision ? m.decisionHeight : b.kind == MapBox::Kind::End ? m.endHeight : m.spokenHeight;
    }

    // Pass one: a box per dialog in tree order, with its groups.
    int makeItem(const DialogNode* d);
    // Children that are not dialogs are skipped, and a null parent gives an empty sequence. Each
    // call to makeItem may grow boxes and items, so callers must not keep references into them
    // across this call.
    std::vector<int> sequenceUnder(const DialogNode* parent)
    {
        std::vector<int> out;
        for (const DialogNode* c = parent ? parent->firstChild() : nullptr; c; c = c->nextSibling())
            if (grammar::isDialog(c->text()))
                out.push_back(makeItem(c));
        return out;
    }
    // Pass two: sizes, from the leaves up.
    void measure(int box);
    // Measures each box of the group on the way, then stacks them. A choice holding two spoken
    // dialogs is, with the default metrics, 30 + 60 + 40 + 60 = 190 high and 200 wide. An empty
    // choice still takes a full box width and its label height, so it keeps its own column.
    void measureGroup(MapItem::Group& g)
    {
        int w = m.boxWidth, h = 0;
        for (std::size_t i = 0; i < g.items.size(); ++i) {
            measure(g.items[i]);
            w = std::max(w, items[g.items[i]].w);
            h += items[g.items[i]].h + (i ? m.verticalGap : 0);
        }
        g.w = w;
        g.h = (g.choice ? m.labelHeight : m.verticalGap / 2) + h;
    }
    // Pass three: places, from the top down.
    void place(int box, int x, int y);
    // Returns the y at which one more box would stand, with the gap already added; an empty
    // sequence gives back y itself. The sizes must have been measured before.
    int placeSequence(const std::vector<int>& seq, int x, int y)
    {
        for (int b : seq) {
            place(b, x, y);
            y += items[b].h + m.verticalGap;
        }
        return y;
    }
    // Pass four: arrows. after: the box reading goes on to after the last of seq.
    void connectSequence(const std::vector<int>& seq, int after);
    void connect(int box, int after);
    void addArrow(MapArrow::Kind kind, int from, int to, const DialogNode* node, std::string label = {})
    {
        MapArrow a;
        a.kind = kind;
        a.from = from;
        a.to = to;
        a.node = node;
        a.label = std::move(label);
        arrows.push_back(std::move(a));
    }
};

// Appends the box first and descends afterwards, so a dialog has a lower index than the dialogs
// inside it and boxes stay in tree order. Returns that index, which stays valid while the vectors
// grow.
int Builder::makeItem(const DialogNode* d)
{
    const int box = static_cast<int>(boxes.size());
    boxes.emplace_back();
    items.emplace_back();
    byDialog.emplace(d, box);
    // This reference holds only until the first nested makeItem, because growing the vector may
    // move its elements. After the loop begins, the box is reached by its index again.
    MapBox& b = boxes.back();
    b.dialog = d;
    b.number = dialogNumber(d->text()).value_or(0);
    b.kind = grammar::isDecisionDialog(d) ? MapBox::Kind::Decision : MapBox::Kind::Spoken;
    // Dialogs directly under this one are collected into a single group, wherever they stand among
    // the choices. It is appended last, so it becomes the rightmost branch.
    MapItem::Group loose;
    std::vector<MapItem::Group> groups;
    bool textSeen = false;
    for (const DialogNode* c = d->firstChild(); c; c = c->nextSibling()) {
        const std::string_view t = c->text();
        if (grammar::isChoice(t)) {
            MapItem::Group g;
            g.choice = c;
            g.items = sequenceUnder(c);
            groups.push_back(std::move(g));
        } else if (grammar::isDialog(t)) {
            loose.items.push_back(makeItem(c));
        } else if (!textSeen && grammar::startsWith(t, kTextPrefix)) {
            // Only the first text node is kept, the same one the player shows.
            textSeen = true;
            boxes[static_cast<std::size_t>(box)].textNode = c;
        } else if (grammar::startsWith(t, kSpeakerPrefix)) {
            MapBox& self = boxes[static_cast<std::size_t>(box)];
            self.hasSpeaker = true;
            // The comparison is exact: any other speaker value leaves player false and is labelled
            // as the entity.
            self.player = t.substr(kSpeakerPrefix.size()) == "Player";
        }
    }
    if (!loose.items.empty())
        groups.push_back(std::move(loose));
    // The groups are built in a local vector and stored only now, since the nested calls may have
    // moved items in the meantime.
    items[static_cast<std::size_t>(box)].groups = std::move(groups);
    boxes[static_cast<std::size_t>(box)].rect.h = boxHeight(boxes[static_cast<std::size_t>(box)]);
    boxes[static_cast<std::size_t>(box)].rect.w = m.boxWidth;
    return box;
}

// A box without groups is as large as itself. Otherwise the branches stand side by side: a
// decision with two choices of one spoken dialog each is 200 + 28 + 200 = 428 wide and 44 + 40 +
// (30 + 60) = 174 high by default. The tallest branch decides the height, so whatever follows the
// decision clears all of them.
void Builder::measure(int box)
{
    MapItem& it = items[static_cast<std::size_t>(box)];
    const int own = boxes[static_cast<std::size_t>(box)].rect.h;
    if (it.groups.empty()) {
        it.w = m.boxWidth;
        it.h = own;
        return;
    }
    int w = 0, h = 0;
    for (std::size_t i = 0; i < it.groups.size(); ++i) {
        measureGroup(items[static_cast<std::size_t>(box)].groups[i]);
        const MapItem::Group& g = items[static_cast<std::size_t>(box)].groups[i];
        w += g.w + (i ? m.branchGap : 0);
        h = std::max(h, g.h);
    }
    MapItem& done = items[static_cast<std::size_t>(box)];
    done.w = std::max(m.boxWidth, w);
    done.h = own + m.verticalGap + h;
}

// Needs the widths and heights from measure. With the defaults, a decision at x 104, y 24 puts its
// labels at 24 + 44 + 40 = 108 and the first dialogs of its branches at 138. If the first branch
// is 200 wide, the second starts at 104 + 200 + 28 = 332.
void Builder::place(int box, int x, int y)
{
    MapBox& b = boxes[static_cast<std::size_t>(box)];
    b.rect.x = x;
    b.rect.y = y;
    const int groupTop = y + b.rect.h + m.verticalGap;
    int gx = x;
    const std::size_t n = items[static_cast<std::size_t>(box)].groups.size();
    for (std::size_t i = 0; i < n; ++i) {
        MapItem::Group& g = items[static_cast<std::size_t>(box)].groups[i];
        const int labelH = g.choice ? m.labelHeight : m.verticalGap / 2;
        g.label = MapRect{gx, groupTop, g.w, labelH};
        const std::vector<int> seq = g.items;
        const int w = g.w;
        placeSequence(seq, gx, groupTop + labelH);
        gx += w + m.branchGap;
    }
}

void Builder::connectSequence(const std::vector<int>& seq, int after)
{
    // Each box reads on to its neighbour in the sequence; the last one gets the target handed down
    // from outside, which is how the end of a branch finds its way back to the surrounding
    // sequence.
    for (std::size_t i = 0; i < seq.size(); ++i)
        connect(seq[i], i + 1 < seq.size() ? seq[i + 1] : after);
}

// Draws the arrows leaving one box, then descends into its groups. The end box must already be the
// last element of boxes, and place must have run, because label places are copied into the choice
// arrows.
void Builder::connect(int box, int after)
{
    const MapBox& b = boxes[static_cast<std::size_t>(box)];
    const bool decision = b.kind == MapBox::Kind::Decision;
    bool gotoSeen = false;
    for (const DialogNode* c = b.dialog->firstChild(); c; c = c->nextSibling()) {
        const std::optional<Reference> ref = parseReference(c->text());
        if (!ref)
            continue;
        const ResolvedReference r = resolveReference(*ref, index);
        const bool isGoto = ref->kind == Reference::Kind::Goto;
        gotoSeen = gotoSeen || isGoto;
        if (!r.ok()) {
            std::string why = describeTarget(r);
            // The prefix is four bytes long: three for the UTF-8 arrow and one for the blank after
            // it.
            if (why.rfind("\xE2\x86\x92 ", 0) == 0)  // the arrow the tree display puts first
                why.erase(0, 4);
            addArrow(MapArrow::Kind::Broken, box, -1, c, std::move(why));
            continue;
        }
        // A resolved dialog need not have a box, since makeItem descends only into dialogs and
        // choices. Such a reference draws no arrow.
        const auto target = byDialog.find(r.dialog);
        if (target == byDialog.end())
            continue;
        if (isGoto)
            addArrow(MapArrow::Kind::Goto, box, target->second, c);
        else
            addArrow(MapArrow::Kind::Delete, box, target->second, c,
                     ref->kind == Reference::Kind::DeleteChoice ? "choice " + std::to_string(ref->choice) : std::string());
    }
    // A goto replaces the reading order, so even a broken one suppresses this arrow. Decisions are
    // left through their choice arrows instead.
    if (!decision && !gotoSeen)
        addArrow(MapArrow::Kind::Next, box, after, nullptr);
    const std::size_t n = items[static_cast<std::size_t>(box)].groups.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MapItem::Group& g = items[static_cast<std::size_t>(box)].groups[i];
        // Dialogs placed under a choice go on after the decision; others end the conversation.
        const int groupAfter = g.choice ? after : static_cast<int>(boxes.size()) - 1;
        if (g.choice && decision) {
            // A choice without dialogs leads straight to whatever is read after the decision.
            const int first = g.items.empty() ? groupAfter : g.items.front();
            addArrow(MapArrow::Kind::Choice, box, first, g.choice);
            // Relies on addArrow having just appended the choice arrow; another arrow added in
            // between would receive the label place.
            arrows.back().labelRect = g.label;
        }
        const std::vector<int> seq = g.items;
        connectSequence(seq, groupAfter);
    }
}

} // namespace

void ConversationMap::clear()
{
    boxes_.clear();
    arrows_.clear();
    byDialog_.clear();
    firstProblems_.clear();
    endBox_ = -1;
    width_ = height_ = 0;
    unavailable_.clear();
}

namespace {

// The deepest level of any node (0 for the top level), walked without recursion.
int deepestLevel(const DialogTree& tree)
{
    // The level goes up by one on each step to a child and down by one on each step to a parent.
    // Climbing past the last top-level node makes n null, which ends the outer loop.
    int level = 0, deepest = 0;
    const DialogNode* n = tree.firstTopLevel();
    while (n) {
        if (const DialogNode* child = n->firstChild()) {
            n = child;
            deepest = std::max(deepest, ++level);
            continue;
        }
        while (n && !n->nextSibling()) {
            n = n->parent();
            --level;
        }
        if (n)
            n = n->nextSibling();
    }
    return deepest;
}

} // namespace

void ConversationMap::build(const DialogTree& tree, const std::vector<Problem>* problems, const MapMetrics& metrics)
{
    clear();
    // This check has to come before any Builder pass, as those recurse while this walk does not.
    // When it refuses, the map stays empty, with -1 as its end box and the reason in unavailable_.
    const int deepest = deepestLevel(tree);
    if (deepest > kMaxMapNesting) {
        unavailable_ = "The map cannot draw this conversation: its nodes are nested " + std::to_string(deepest + 1) +
                       " levels deep, and the map draws at most " + std::to_string(kMaxMapNesting) + ".";
        return;
    }
    std::vector<MapItem> items;
    Builder b{metrics, boxes_, arrows_, items, byDialog_, DialogIndex(tree)};
    std::vector<int> top;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextSibling())
        if (grammar::isDialog(n->text()))
            top.push_back(b.makeItem(n));
    // The end of the conversation, below everything.
    endBox_ = static_cast<int>(boxes_.size());
    // Added after the last dialog because connect finds the end as the last box. The empty item
    // keeps both vectors the same length.
    boxes_.emplace_back();
    items.emplace_back();
    boxes_.back().kind = MapBox::Kind::End;
    boxes_.back().rect.w = metrics.boxWidth;
    boxes_.back().rect.h = metrics.endHeight;

    // The whole top level is treated as one group without a choice. Only its width is used, but
    // the call also measures every box, which placeSequence depends on.
    MapItem::Group all;
    all.items = top;
    b.measureGroup(all);
    const int left = metrics.margin + metrics.sideRoom;
    // The returned y leaves one gap below the last dialog. A single spoken dialog stands at y 24
    // by default, the end at 24 + 60 + 40 = 124, and the map is 124 + 30 + 24 = 178 high.
    const int below = b.placeSequence(top, left, metrics.margin);
    boxes_[static_cast<std::size_t>(endBox_)].rect.x = left;
    boxes_[static_cast<std::size_t>(endBox_)].rect.y = below;
    width_ = left + std::max(all.w, metrics.boxWidth) + metrics.sideRoom + metrics.margin;
    height_ = below + metrics.endHeight + metrics.margin;

    b.connectSequence(top, endBox_);

    // Which dialogs a route from Dialog1 reaches, by the play's own reading steps (deletes only
    // ever take dialogs away, so they are left out: a dialog counts as reached when some play
    // can show it).
    const std::unordered_set<const DialogNode*> reached = reading::reachableFrom(b.index.find(1), b.index);
    // The end box has no dialog and counts as reachable in any case.
    for (MapBox& box : boxes_)
        box.reachable = !box.dialog || reached.count(box.dialog) != 0;

    // Findings without a dialog number, or whose dialog has no box, are left off the map. The
    // others are all counted, but only the first message per box is kept.
    if (problems) {
        for (const Problem& p : *problems) {
            if (p.dialog <= 0)
                continue;
            const DialogNode* d = b.index.find(p.dialog);
            const auto it = d ? byDialog_.find(d) : byDialog_.end();
            if (it == byDialog_.end())
                continue;
            MapBox& box = boxes_[static_cast<std::size_t>(it->second)];
            if (box.problems++ == 0)
                firstProblems_.emplace(it->second, p.message);
        }
    }
}

int ConversationMap::boxOf(const DialogNode* node) const
{
    // Climbs from the node to the nearest ancestor with a box, so a text or choice node finds its
    // dialog. Null gives -1. Parents are read here, so unlike in boxOfDialog the node must still
    // exist.
    for (const DialogNode* n = node; n; n = n->parent()) {
        const auto it = byDialog_.find(n);
        if (it != byDialog_.end())
            return it->second;
    }
    return -1;
}

std::string_view MapBox::text() const
{
    // The cut needs no length check because makeItem stores only nodes whose text starts with the
    // prefix.
    return textNode ? textNode->text().substr(kTextPrefix.size()) : std::string_view();
}

std::string MapBox::words(std::size_t maxChars) const { return firstWords(text(), maxChars); }

std::string MapArrow::text(std::size_t maxChars) const
{
    if (kind != Kind::Choice || !node)
        return label;
    const std::string_view choice = node->text();
    // The minimum keeps the start of the cut within the text, since substr throws beyond its end.
    // "Choice = 2" gives "2", followed by a colon and the first words when the choice's very first
    // child is its text node.
    std::string out(choice.substr(std::min<std::size_t>(choice.size(), 9)));  // after "Choice = "
    out += ": ";
    const DialogNode* t = node->firstChild();
    if (t && grammar::startsWith(t->text(), kTextPrefix))
        out += firstWords(t->text().substr(kTextPrefix.size()), maxChars);
    return out;
}

std::string ConversationMap::problemOf(int box) const
{
    const auto it = firstProblems_.find(box);
    return it == firstProblems_.end() ? std::string() : it->second;
}

int ConversationMap::boxOfDialog(const DialogNode* dialog) const
{
    const auto it = byDialog_.find(dialog);
    return it == byDialog_.end() ? -1 : it->second;
}

std::vector<int> ConversationMap::arrowsFrom(int box) const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < arrows_.size(); ++i)
        if (arrows_[i].from == box)
            out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> ConversationMap::arrowsTo(int box) const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < arrows_.size(); ++i)
        if (arrows_[i].to == box)
            out.push_back(static_cast<int>(i));
    return out;
}

int ConversationMap::boxAt(int x, int y) const
{
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const MapRect& r = boxes_[i].rect;
        // The right and bottom edges do not belong to a box, so a box at x 104 with width 200 is
        // hit from 104 up to 303.
        if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom())
            return static_cast<int>(i);
    }
    return -1;
}

std::size_t ConversationMap::memoryUse() const
{
    // An estimate: strings with a capacity of up to 15 are counted as stored inside their own
    // object, longer ones as a separate allocation.
    std::size_t bytes = sizeof(*this) + boxes_.capacity() * sizeof(MapBox) + arrows_.capacity() * sizeof(MapArrow);
    for (const auto& [box, message] : firstProblems_)
        bytes += sizeof(void*) * 2 + sizeof(int) + sizeof(std::string) + (message.capacity() > 15 ? message.capacity() : 0);
    for (const MapArrow& a : arrows_)
        bytes += a.label.capacity() > 15 ? a.label.capacity() : 0;
    // An unordered_map node per dialog plus its bucket.
    bytes += byDialog_.size() * (sizeof(void*) * 2 + sizeof(std::pair<const DialogNode*, int>)) + byDialog_.bucket_count() * sizeof(void*);
    return bytes;
}

namespace {

std::string dotQuoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        // Without the cast, bytes of UTF-8 characters would be negative where char is signed and
        // would turn into blanks.
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return out + "\"";
}

std::string boxName(int box) { return "b" + std::to_string(box); }

// Stored texts break lines with backslash-n; one line in a box reads them as blanks.
std::string withBlanksForBreaks(std::string text)
{
    // Has to happen before dotQuoted, which doubles each backslash and would make the break
    // visible in the label.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
        text.replace(at, 2, " ");
    return text;
}

} // namespace

std::string mapToDot(const ConversationMap& map)
{
    std::string out = "digraph conversation {\n"
                      "  node [fontname=\"DejaVu Sans\", fontsize=10];\n"
                      "  edge [fontname=\"DejaVu Sans\", fontsize=9];\n";
    const std::vector<MapBox>& boxes = map.boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const MapBox& b = boxes[i];
        std::string label, attrs;
        switch (b.kind) {
        case MapBox::Kind::End:
            label = "End";
            attrs = "shape=doublecircle, style=filled, fillcolor=\"#dddddd\"";
            break;
        case MapBox::Kind::Decision:
            label = "Dialog" + std::to_string(b.number) + "\ndecision";
            attrs = "shape=hexagon, style=filled, fillcolor=\"#fff2c8\"";
            break;
        case MapBox::Kind::Spoken:
            label = "Dialog" + std::to_string(b.number) + "\n" + (!b.hasSpeaker ? "?" : b.player ? "Player" : "Entity")
                    + ": " + withBlanksForBreaks(b.words());
            attrs = std::string("shape=box, style=\"rounded,filled\", fillcolor=")
                    + (b.player ? "\"#dbe8ff\"" : "\"#dff3df\"");
            break;
        }
        if (!b.reachable && b.kind != MapBox::Kind::End)
            attrs += ", fontcolor=\"#888888\", color=\"#aaaaaa\"";
        if (b.problems)
            attrs += ", penwidth=2, color=\"#d35400\"";
        out += "  " + boxName(static_cast<int>(i)) + " [label=" + dotQuoted(label) + ", " + attrs + "];\n";
    }
    int broken = 0;
    for (const MapArrow& a : map.arrows()) {
        // Each arrow without a target gets a small node of its own that carries the reason,
        // numbered in arrow order, so two broken references do not meet in one node.
        std::string to = a.to >= 0 ? boxName(a.to) : "broken" + std::to_string(broken++);
        if (a.kind == MapArrow::Kind::Broken)
            out += "  " + to + " [label=" + dotQuoted(a.label) + ", shape=plaintext, fontcolor=\"#d35400\"];\n";
        std::string attrs;
        switch (a.kind) {
        case MapArrow::Kind::Next: attrs = "color=\"#333333\""; break;
        case MapArrow::Kind::Choice: attrs = "color=\"#333333\", label=" + dotQuoted(a.text()); break;
        // With constraint=false the gotos and deletes do not take part in Graphviz's ranking, so
        // the boxes stay in reading order.
        case MapArrow::Kind::Goto: attrs = "color=\"#7b3fbf\", penwidth=1.5, constraint=false"; break;
        case MapArrow::Kind::Delete:
            attrs = "color=\"#c0392b\", style=dashed, constraint=false";
            if (!a.label.empty())
                attrs += ", label=" + dotQuoted(a.label);
            break;
        case MapArrow::Kind::Broken: attrs = "color=\"#d35400\", style=dotted"; break;
        }
        out += "  " + boxName(a.from) + " -> " + to + " [" + attrs + "];\n";
    }
    out += "}\n";
    return out;
}

} // namespace core
