// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo journal of a conversation tree (core/DialogTree.h). While a change is recorded,
// the tree reports every primitive change it makes through ChangeRecorder, in the order it
// makes them; TreeChange keeps them as records of their own kind and can revert the tree to
// exactly what it was before and replay it to exactly what it was after.
#include "core/NodeStore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class DialogTree;

// What a tree reports while it records. Each call comes before the tree makes the change,
// with what the change overwrites.
class ChangeRecorder {
public:
    virtual ~ChangeRecorder() = default;
    // node (bytes of memory with its text) was created as the last child of parent.
    virtual void inserted(DialogNode* node, DialogNode* parent, std::size_t bytes) = 0;
    // node's subtree of nodes nodes (bytes of memory) was taken out; it stood as the child of
    // parent right after prev. The subtree now belongs to the recorder.
    virtual void detached(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodes, std::size_t bytes) = 0;
    // node moves away from its place as the child of parent right after prev.
    virtual void moved(DialogNode* node, DialogNode* parent, DialogNode* prev) = 0;
    // node's text changes from before.
    virtual void textChanged(DialogNode* node, std::string_view before) = 0;
    // The renumbering gives dialog node the number now; its text read "Dialog" and the
    // number before, or before is -1 and its text is something else. inWalk: the renumbering
    // walks the whole tree in tree order, so consecutive numbers are neighbouring dialogs.
    virtual void dialogRenumbered(DialogNode* node, std::int64_t before, std::int32_t now, bool inWalk) = 0;
    // A walk over the whole tree starts.
    virtual void walkStarted() = 0;
    virtual void boldChanged(DialogNode* node, bool before) = 0;
    virtual void imageChanged(DialogNode* node, std::int32_t before) = 0;
    virtual void attributesChanged(DialogNode* node, const NodeAttributes& before) = 0;
    virtual void counterChanged(std::int32_t before) = 0;
};

// One recorded change of a tree: every primitive change in the order the tree made it (nodes
// inserted, subtrees taken out, nodes moved, texts, bold states, image indexes and the dialog
// counter set), so that it can be reverted to the tree exactly as it was before and replayed
// to the tree exactly as it was after, dialog numbers and counter included. Subtrees the
// change takes out are held here, never copied; they are freed with the change, unless the
// tree's nodes went first (cleared, replaced or destroyed).
class TreeChange : public ChangeRecorder {
public:
    TreeChange() = default;
    ~TreeChange() override;
    TreeChange(TreeChange&& other) noexcept;
    TreeChange& operator=(TreeChange&& other) noexcept;
    TreeChange(const TreeChange&) = delete;
    TreeChange& operator=(const TreeChange&) = delete;

    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    // Whether the tree stands as after the change (after recording and after replay).
    bool applied() const { return applied_; }
    // Revert to the tree before the change / replay it. Each needs the tree in the state the
    // change left it in (as after recording or replay / after revert); they return false and
    // do nothing when tree is not the tree the change was recorded on, or its nodes have
    // been replaced since.
    bool revert(DialogTree& tree);
    bool replay(DialogTree& tree);

    // The node the change acted on: the first node it inserted, took out or moved (else the
    // first it changed), unless set. The alternate is shown when the subject is out of the tree.
    DialogNode* subject() const { return subject_; }
    void setSubject(DialogNode* node, DialogNode* alternate = nullptr);
    // The node to show after a revert or replay: the subject when it stands in the tree, else
    // the alternate when that does, else the node that now stands at the subject's place.
    DialogNode* focus(const DialogTree& tree) const;

    // Bytes this change holds: its records and saved texts, and the nodes it keeps out of
    // the tree in its present state.
    std::size_t memoryBytes() const;

    // --- ChangeRecorder ---
    void inserted(DialogNode* node, DialogNode* parent, std::size_t bytes) override;
    void detached(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodes, std::size_t bytes) override;
    void moved(DialogNode* node, DialogNode* parent, DialogNode* prev) override;
    void textChanged(DialogNode* node, std::string_view before) override;
    void dialogRenumbered(DialogNode* node, std::int64_t before, std::int32_t now, bool inWalk) override;
    void walkStarted() override { runEnd_ = -1; }
    void boldChanged(DialogNode* node, bool before) override;
    void imageChanged(DialogNode* node, std::int32_t before) override;
    void attributesChanged(DialogNode* node, const NodeAttributes& before) override;
    void counterChanged(std::int32_t before) override;

private:
    friend class DialogTree;
    // The record kinds. Each keeps what the other state of the tree needs: while the change
    // stands, what the tree had before; while it is reverted, what it had after.
    struct Inserted {
        DialogNode* node;
        DialogNode* parent;
    };
    struct Detached {
        DialogNode* node;
        DialogNode* parent;
        DialogNode* prev;
        std::int32_t nodes;
    };
    struct Moved {  // the other place
        DialogNode* node;
        DialogNode* parent;
        DialogNode* prev;
    };
    struct TextSet {
        DialogNode* node;
        std::string text;
    };
    // The renumbering gave the dialogs from first to last, in tree order, numbers that
    // differ from their former ones by the same amount.
    struct NumbersShifted {
        DialogNode* first;
        DialogNode* last;
        std::int32_t shift;  // old - new
    };
    struct BoldSet {
        DialogNode* node;
        bool bold;
    };
    struct ImageSet {
        DialogNode* node;
        std::int32_t image;
    };
    struct AttributesSet {
        DialogNode* node;
        NodeAttributes attributes;
    };
    enum class Kind : std::uint8_t { Insert, Detach, Move, Text, Numbers, Bold, Image, Attributes, Counter };
    struct Entry {
        Kind kind;
        std::uint32_t index;  // in the kind's list (Counter: in counters_)
    };

    void add(Kind kind, std::size_t index);
    // The node an entry acted on (null for the counter).
    DialogNode* nodeOf(const Entry& e) const;
    void release();
    void step(DialogTree& tree, const Entry& e, bool forward, std::vector<DialogNode*>& changed);
    bool apply(DialogTree& tree, bool forward);

    std::vector<Entry> order_;
    std::vector<Inserted> inserted_;
    std::vector<Detached> detached_;
    std::vector<Moved> moved_;
    std::vector<TextSet> texts_;
    std::vector<NumbersShifted> numbers_;
    std::vector<BoldSet> bold_;
    std::vector<ImageSet> images_;
    std::vector<AttributesSet> attributes_;
    std::vector<std::int32_t> counters_;
    std::int64_t runEnd_ = -1;  // the number of the last dialog of an open NumbersShifted run
    std::weak_ptr<NodeStore::Storage> storage_;
    DialogNode* subject_ = nullptr;
    DialogNode* alternate_ = nullptr;
    bool subjectSet_ = false;
    DialogNode* place_ = nullptr;  // where the subject stood when it last went out
    bool applied_ = true;
    std::size_t heldWhenApplied_ = 0;   // bytes of the subtrees it took out
    std::size_t heldWhenReverted_ = 0;  // bytes of the nodes it inserted
};

} // namespace core
