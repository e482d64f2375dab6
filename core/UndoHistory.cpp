// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UndoHistory.h"

#include <utility>

namespace core {

// Holds the recorded steps in one list split at position_: steps below it stand, steps from it on
// are undone. The outermost begin has the tree report into recordingStep_.change, and the matching
// end moves that step into the list; undo and redo then shift position_ by one. The outermost
// begin, undo and redo first compare the tree's count of unrecorded edits with seenEdits_ and
// empty the list when they differ.
UndoHistory::UndoHistory(DialogTree& tree, std::size_t memoryBudget)
    : tree_(tree), budget_(memoryBudget), seenEdits_(tree.unrecordedEdits())
{
}

UndoHistory::~UndoHistory()
{
    if (depth_ > 0)
        tree_.stopRecording();
}

void UndoHistory::checkTree()
{
    if (!intact())
        clear();
}

void UndoHistory::begin(const std::string& name)
{
    if (depth_++ > 0)
        return;
    checkTree();
    recordingStep_ = Step();
    recordingStep_.name = name;
    tree_.startRecording(recordingStep_.change);
}

void UndoHistory::setSubject(DialogNode* node, DialogNode* alternate)
{
    if (depth_ > 0)
        recordingStep_.change.setSubject(node, alternate);
}

bool UndoHistory::end()
{
    if (depth_ == 0 || --depth_ > 0)
        return false;
    tree_.stopRecording();
    // Moved out only after stopRecording, since until then the tree reports into this very object.
    Step step = std::move(recordingStep_);
    recordingStep_ = Step();
    if (step.change.empty())
        return false;
    // The undone steps are gone for good.
    while (steps_.size() > position_) {
        bytes_ -= steps_.back().bytes;
        steps_.pop_back();
    }
    step.bytes = measure(step);
    bytes_ += step.bytes;
    steps_.push_back(std::move(step));
    position_ = steps_.size();
    trim();
    return true;
}

bool UndoHistory::canUndo() const { return depth_ == 0 && intact() && position_ > 0; }
bool UndoHistory::canRedo() const { return depth_ == 0 && intact() && position_ < steps_.size(); }

std::string UndoHistory::undoName() const { return canUndo() ? steps_[position_ - 1].name : std::string(); }
std::string UndoHistory::redoName() const { return canRedo() ? steps_[position_].name : std::string(); }

DialogNode* UndoHistory::undo()
{
    checkTree();
    if (!canUndo())
        return nullptr;
    Step& step = steps_[position_ - 1];
    if (!step.change.revert(tree_)) {
        clear();
        return nullptr;
    }
    --position_;
    // A reverted change holds the nodes it inserted instead of those it took out, so its size
    // differs now.
    remeasure(step);
    return step.change.focus(tree_);
}

DialogNode* UndoHistory::redo()
{
    checkTree();
    if (!canRedo())
        return nullptr;
    Step& step = steps_[position_];
    if (!step.change.replay(tree_)) {
        clear();
        return nullptr;
    }
    ++position_;
    remeasure(step);
    return step.change.focus(tree_);
}

void UndoHistory::clear()
{
    // Newest first: a step's nodes never hold on to a newer step's.
    while (!steps_.empty())
        steps_.pop_back();
    position_ = 0;
    bytes_ = 0;
    // Taking the current count makes the emptied history intact again, so recording can go on.
    seenEdits_ = tree_.unrecordedEdits();
}

std::size_t UndoHistory::measure(const Step& step) const
{
    return sizeof(Step) + step.name.capacity() + step.change.memoryBytes();
}

void UndoHistory::remeasure(Step& step)
{
    bytes_ -= step.bytes;
    step.bytes = measure(step);
    bytes_ += step.bytes;
}

void UndoHistory::trim()
{
    // Runs after end has dropped the undone steps, so the front step stands and position_ falls
    // with it. With 1002 steps over budget, at most two go.
    while (steps_.size() > kMinimumSteps && bytes_ > budget_ && position_ > 0) {
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
        --position_;
    }
}

} // namespace core
