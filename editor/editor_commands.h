#pragma once
// The editor control's state and its editing commands, private to editor/:
// the caret, the selection, the scroll position and the options over a
// document, and the commands that move the caret and edit (each edit one
// undo step). TEditor's inside builds on them with the change report and
// the document's listener (editor.cpp).

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "editor/column_cache.h"
#include "editor/document.h"
#include "editor/editor_terms.h"

// The clipboard of a control that was given none: the text kept in memory.
class TMemoryClipboard : public TClipboard {
 public:
  bool HasText() const override { return has_; }
  std::string GetText() const override { return text_; }
  void SetText(std::string_view text) override {
    text_.assign(text);
    has_ = true;
  }

 private:
  std::string text_;
  bool has_ = false;
};

// What the control holds beside the document, and the positions over it
// (lines and characters 1-based).
struct TEditorState {
  TDocument doc;
  // Columns in long lines, counted on from places remembered along them.
  mutable TColumnCache columns{doc};

  TBufferCoord caret;
  TBufferCoord anchor;
  int wantedColumn = 1;
  bool insertMode = true;
  int tabWidth = 8;
  int topLine = 1;
  int leftChar = 1;
  int linesInWindow = 0;
  int charsInWindow = 0;
  TEditorOptions options = kDefaultEditorOptions;

  TMemoryClipboard memoryClipboard;
  TClipboard* clipboard = &memoryClipboard;

  int Count() const { return doc.LineCount(); }
  std::string_view Text(int line) const { return doc.Line(line - 1); }
  int Len(int line) const { return static_cast<int>(Text(line).size()); }
  TBufferCoord Clamp(TBufferCoord p) const { return doc.Clamp(p); }
  TBufferCoord BlockBegin() const { return std::min(anchor, caret); }
  TBufferCoord BlockEnd() const { return std::max(anchor, caret); }
  bool SelAvail() const { return anchor != caret; }
  std::string GetRange(TBufferCoord from, TBufferCoord to) const { return doc.GetRange(from, to); }
  TCharSet WordChars(int line) const { return doc.WordCharsAt(line - 1); }

  int CharToColumn(int line, int ch) const { return columns.CharToColumn(line, ch, tabWidth); }
  int ColumnToChar(int line, int column, TColumnRounding rounding = TColumnRounding::Down) const {
    return columns.ColumnToChar(line, column, tabWidth, rounding);
  }

  void PlaceCaret(TBufferCoord pos, bool extend, bool keepWanted = false) {
    caret = Clamp(pos);
    if (!extend) anchor = caret;
    if (!keepWanted) wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  // Recorded changes: one undo step from BeginStep to EndStep.
  void BeginStep(TChangeKind kind) { doc.BeginStep(kind, {anchor, caret}); }
  TBufferCoord Edit(TBufferCoord from, TBufferCoord to, std::string_view text) { return doc.Edit(from, to, text); }
  TBufferCoord EditOwning(TBufferCoord from, TBufferCoord to, std::string&& text) {
    return doc.EditOwning(from, to, std::move(text));
  }
  void EndStep() { doc.EndStep({anchor, caret}, (options & eoGroupUndo) != 0); }
};

struct TEditorCommands : TEditorState {
  // Runs a command of the key table (ecChar types ch) and keeps the caret
  // in view.
  void Execute(TEditorCommand command, char ch);

  // The caret and the scroll position.
  void MoveTo(TBufferCoord pos, bool extend, bool keepWanted = false);
  void Vertical(int delta, bool extend);
  void Page(int direction, bool extend);
  void SetTopLine(int line);
  void EnsureCaretVisible();
  void SelectAll();
  // Typing and deleting.
  void TypeChar(char ch);
  void LineBreak();
  void DeleteSelection();
  void DeleteSelectionAsStep(TChangeKind kind);
  void DeleteForward();
  void DeleteBackward();
  void DeleteWord(bool forward);
  // The selected lines indented and unindented.
  std::pair<int, int> SelectedLines() const;
  void Indent();
  void Unindent();
  void Tab();
  void ShiftTab();
  // The clipboard.
  void InsertText(std::string inner, TChangeKind kind);
  void Copy();
  void Cut();
  void Paste();
  // Undo and redo.
  void DoUndo();
  void DoRedo();
  void RestoreSelection(TSelectionState selection);

  // A caret movement with its selecting twin (ecSelLeft for ecLeft, ...)
  // folded onto the movement, and whether the twin was asked for.
  static constexpr int kSelectingOffset = ecSelLeft - ecLeft;
  static_assert(ecSelEditorBottom - ecEditorBottom == kSelectingOffset, "each movement has its selecting twin");
  static std::pair<TEditorCommand, bool> Movement(TEditorCommand command) {
    if (command >= ecSelLeft && command <= ecSelEditorBottom)
      return {static_cast<TEditorCommand>(command - kSelectingOffset), true};
    return {command, false};
  }
};
