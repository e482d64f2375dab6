// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo history of one conversation tree: named steps, each one recorded TreeChange.
//
// A step is recorded between begin and end; nested begins join the outer step, so a command
// that calls another command is one step. Undo reverts the newest step that stands, redo
// replays the one undone last; a new step drops the undone ones. The history is bounded by
// memory: the newest kMinimumSteps steps are always kept, older ones only while the whole
// history stays within the memory budget. A change made to the tree outside any step (a load,
// New, or any edit that was not recorded) makes the history meaningless, so it is dropped.
#include "core/DialogTree.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace core {

class UndoHistory {
public:
    static constexpr std::size_t kMinimumSteps = 1000;
    static constexpr std::size_t kDefaultMemoryBudget = std::size_t(64) << 20;

    explicit UndoHistory(DialogTree& tree, std::size_t memoryBudget = kDefaultMemoryBudget);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Recording a step. Only the outermost begin names the step and only its end stores it;
    // a step that changed nothing is not stored. end returns whether a step was stored.
    void begin(const std::string& name);
    bool end();
    bool recording() const { return depth_ > 0; }
    // The node the step being recorded acts on, and the one to show when that is gone
    // (see TreeChange::setSubject). Without it the step's first inserted, removed or moved
    // node is taken.
    void setSubject(DialogNode* node, DialogNode* alternate = nullptr);

    bool canUndo() const;
    bool canRedo() const;
    // The names of the steps undo and redo would take; empty when there is none.
    std::string undoName() const;
    std::string redoName() const;
    // Undo / redo one step; return the node to show (the node the step acted on, or the node
    // at its place when it went out of the tree), or null when there was nothing to do.
    DialogNode* undo();
    DialogNode* redo();

    void clear();
    // Steps kept, and how many of them stand (the rest are undone).
    std::size_t size() const { return steps_.size(); }
    std::size_t position() const { return position_; }
    std::size_t memoryBytes() const { return bytes_; }
    std::size_t memoryBudget() const { return budget_; }

private:
    struct Step {
        std::string name;
        TreeChange change;
        std::size_t bytes = 0;
    };
    // Drops the history when the tree changed outside it.
    void checkTree();
    bool intact() const { return tree_.unrecordedEdits() == seenEdits_; }
    std::size_t measure(const Step& step) const;
    void remeasure(Step& step);
    void trim();

    DialogTree& tree_;
    std::size_t budget_;
    std::deque<Step> steps_;
    std::size_t position_ = 0;   // steps_[0, position_) stand
    std::size_t bytes_ = 0;
    std::uint64_t seenEdits_ = 0;
    int depth_ = 0;
    Step recordingStep_;
};

} // namespace core
