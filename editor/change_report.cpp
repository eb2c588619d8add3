/*
 * Compares two snapshots of the control's state into flags, and collects changes across nested
 * calls. Each Begin needs its End, since depth_ decides which pair is the outermost. What is
 * raised or added in between is merged with the comparison there.
 */
#include "editor/change_report.h"

#include <utility>

TStatusChanges StatusChangesBetween(const TControlStatus& before, const TControlStatus& now) {
  TStatusChanges flags = 0;
  if (now.Caret.Char != before.Caret.Char) flags |= scCaretX;
  if (now.Caret.Line != before.Caret.Line) flags |= scCaretY;
  if (now.BlockBegin != before.BlockBegin || now.BlockEnd != before.BlockEnd) {
    const bool hadSelection = before.BlockBegin != before.BlockEnd;
    const bool hasSelection = now.BlockBegin != now.BlockEnd;
    if (hadSelection || hasSelection) flags |= scSelection;
  }
  if (now.TopLine != before.TopLine) flags |= scTopLine;
  if (now.LeftChar != before.LeftChar) flags |= scLeftChar;
  if (now.InsertMode != before.InsertMode) flags |= scInsertMode;
  if (now.Modified != before.Modified) flags |= scModified;
  return flags;
}

void TChangeReport::Begin(const TControlStatus& now) {
  if (depth_++ > 0) return;
  before_ = now;
  raised_ = 0;
  shown_ = false;
  lines_.clear();
}

bool TChangeReport::End(const TControlStatus& now, TEditorChange& out) {
  if (--depth_ > 0) return false;
  out.Status = raised_ | StatusChangesBetween(before_, now);
  out.Lines = std::move(lines_);
  // A moved-from vector has no specified content, so it is emptied explicitly.
  lines_.clear();
  // Line changes or MarkShown alone suffice, even with no flag set.
  const bool changed = shown_ || out.Status != 0;
  raised_ = 0;
  shown_ = false;
  return changed;
}
