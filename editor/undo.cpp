/*
 * Keeps the history as two stacks, with the next step to undo or redo at the back. Each pushed
 * item's fresh Id names the state it leaves, which the save point is compared with. The Move
 * methods need a non-empty source list.
 */
#include "editor/undo.h"

namespace {

bool Groups(TChangeKind kind) {
  switch (kind) {
    case TChangeKind::Typing:
    case TChangeKind::Delete:
    case TChangeKind::Backspace:
    case TChangeKind::LineBreak:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TUndoList::Push(TUndoItem item, bool grouping) {
  item.Id = ++nextId_;
  item.Chained = grouping && !groupBroken_ && !undo_.empty() && Groups(item.Kind) &&
                 undo_.back().Kind == item.Kind;
  groupBroken_ = false;
  redo_.clear();
  undo_.push_back(std::move(item));
  Trim();
}

void TUndoList::MoveUndoToRedo() {
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  // Typing after an undo must not chain to the older item now on top.
  groupBroken_ = true;
}

void TUndoList::MoveRedoToUndo() {
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  groupBroken_ = true;
}

void TUndoList::Clear() {
  const bool atSave = AtSavePoint();
  undo_.clear();
  redo_.clear();
  baseState_ = ++nextId_;
  savePoint_ = atSave ? baseState_ : kNoState;
  groupBroken_ = true;
}

void TUndoList::SetMaxUndo(int steps) {
  maxUndo_ = steps < 0 ? 0 : steps;
  Trim();
  // Redo items beyond the depth can never be reached in one piece either.
  while (static_cast<int>(redo_.size()) > maxUndo_) redo_.pop_front();
}

void TUndoList::Trim() {
  while (static_cast<int>(undo_.size()) > maxUndo_) {
    // With depth 2 and Ids 1 to 3, the base becomes 1, so a save point there still matches after
    // two undos.
    baseState_ = undo_.front().Id;
    undo_.pop_front();
  }
}
