#pragma once
// Undo and redo lists of the editor control.
//
// A change is recorded as "at this position, this text was taken out and
// that text put in" and is replayed against whatever the lines hold when it
// is undone, so that direct changes made in between (the caret line turned
// to capitals) are taken back too instead of being overwritten by a stale
// copy. Texts inside records separate lines with '\n', which no line holds.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "editor/buffer_coord.h"

enum class TChangeKind {
  Typing,     // characters typed or a TAB inserted
  Delete,     // Delete key
  Backspace,  // Backspace key
  LineBreak,  // Enter
  Paste,
  Cut,
  Indent,
  Unindent,
  DragDrop,
  Replace,    // SetSelText and other single replacements
};

struct TUndoChange {
  TBufferCoord From;
  std::string Removed;
  std::string Inserted;
  // The change was made in a document without lines and had to create the
  // first one; undoing it removes that line again.
  bool CreatedLine = false;
};

struct TUndoItem {
  TChangeKind Kind = TChangeKind::Replace;
  std::vector<TUndoChange> Changes;  // applied in order
  TSelectionState Before;
  TSelectionState After;
  // Undone and redone together with the item below it (group undo).
  bool Chained = false;
  std::uint64_t Id = 0;
};

class TUndoList {
 public:
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // Records a new change: empties the redo list and drops the oldest items
  // beyond the depth. With grouping, the item joins the previous one when
  // both are of a kind that groups and of the same kind, and no break came
  // in between.
  void Push(TUndoItem item, bool grouping);
  // Ends the running group: the next item starts a new one.
  void BreakGroup() { groupBroken_ = true; }

  TUndoItem& TopUndo() { return undo_.back(); }
  TUndoItem& TopRedo() { return redo_.back(); }
  void MoveUndoToRedo();
  void MoveRedoToUndo();

  // Empties both lists. The document stays at the save point if it was
  // there.
  void Clear();

  int MaxUndo() const { return maxUndo_; }
  void SetMaxUndo(int steps);

  // The save point is the state of the history when the modified flag was
  // last cleared. It is lost for good when the items leading back to it are
  // dropped or replaced by new changes. Marking it ends the running group,
  // so that no undo step reaches across it.
  void MarkSavePoint() {
    savePoint_ = CurrentState();
    groupBroken_ = true;
  }
  void ForgetSavePoint() { savePoint_ = kNoState; }
  bool AtSavePoint() const { return savePoint_ == CurrentState(); }

 private:
  static constexpr std::uint64_t kNoState = ~std::uint64_t{0};
  // Names the document's state: the item that produced it, or the state
  // below the oldest item kept.
  std::uint64_t CurrentState() const { return undo_.empty() ? baseState_ : undo_.back().Id; }
  void Trim();

  std::deque<TUndoItem> undo_;
  std::deque<TUndoItem> redo_;
  int maxUndo_ = 1024;
  bool groupBroken_ = true;
  std::uint64_t nextId_ = 0;
  std::uint64_t baseState_ = 0;
  std::uint64_t savePoint_ = 0;
};
