#pragma once
// What the control tells its owner after each public call: which status
// flags changed and the document's changes in order, gathered however many
// steps the call takes inside and handed out once when it ends.

#include <vector>

#include "editor/buffer_coord.h"
#include "editor/document.h"

enum TStatusChange : unsigned {
  scAll = 1u << 0,
  scCaretX = 1u << 1,
  scCaretY = 1u << 2,
  scLeftChar = 1u << 3,
  scTopLine = 1u << 4,
  scInsertMode = 1u << 5,
  scModified = 1u << 6,
  scSelection = 1u << 7,
};
using TStatusChanges = unsigned;

// One change of the document's lines as the control forwards it, with the
// widths the lines it replaced had before and have now (display columns;
// measured only while someone listens, and only for Edit changes).
struct TLineChange {
  TTextChange Change;
  // The widest of the lines the change replaced; -1 when more than
  // TEditor::kLookBeforeChange of them went (not measured).
  int WidestBefore = 0;
  // The widest of lines Change.FirstLine..Change.LastLineAfter now.
  int WidestAfter = 0;
};

// What one public call of the control changed, told once when it ends.
struct TEditorChange {
  // The status flags that changed (caret, selection, scroll position,
  // insert mode, modified flag; scAll after the text was replaced).
  TStatusChanges Status = 0;
  // The document's changes during the call, in the order they happened.
  std::vector<TLineChange> Lines;
};

// The part of the control's state that the status flags speak of.
struct TControlStatus {
  TBufferCoord Caret;
  TBufferCoord BlockBegin;
  TBufferCoord BlockEnd;
  int TopLine = 1;
  int LeftChar = 1;
  bool InsertMode = true;
  bool Modified = false;
};

// The flags of what differs from before to now. A selection that moved
// counts only when there was one before or is one now.
TStatusChanges StatusChangesBetween(const TControlStatus& before, const TControlStatus& now);

// Gathers the changes of nested calls: the outermost call's begin notes
// the status, its end compares and hands out everything since.
class TChangeReport {
 public:
  void Begin(const TControlStatus& now);
  // False for an inner call's end, and for an outermost call that changed
  // nothing; otherwise true with what changed in out. Either way the
  // outermost end starts afresh.
  bool End(const TControlStatus& now, TEditorChange& out);
  bool InCall() const { return depth_ > 0; }
  // Flags raised whatever the status says (scAll).
  void Raise(TStatusChanges flags) { raised_ |= flags; }
  void AddLines(const TLineChange& line) {
    lines_.push_back(line);
    shown_ = true;
  }
  // Something the screen shows changed that no flag names (the tab width).
  void MarkShown() { shown_ = true; }

 private:
  int depth_ = 0;
  TControlStatus before_{};
  TStatusChanges raised_ = 0;
  bool shown_ = false;
  std::vector<TLineChange> lines_;
};
