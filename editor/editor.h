#pragma once
// The editor control's logic, without any toolkit: caret, selection,
// viewport and the editing commands over a document (editor/document.h,
// which holds the lines, undo, the modified flag, the files and the
// highlighter passes), and the status-change notification. The Qt widget
// in editor/view draws what this class holds and turns user input into
// calls on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer_coord.h"
#include "editor/change_report.h"
#include "editor/editor_terms.h"
#include "editor/column_cache.h"
#include "editor/document.h"
#include "hlbase/highlighter_base.h"
#include "editor/lines.h"
#include "text/tabs.h"

class TEditor {
 public:
  TEditor();
  ~TEditor();
  TEditor(const TEditor&) = delete;
  TEditor& operator=(const TEditor&) = delete;

  // The text this control edits; listeners learn every change there.
  TDocument& Document();
  const TDocument& Document() const;

  // --- the lines -------------------------------------------------------
  const TEditorLines& Lines() const;
  int LineCount() const;
  // 0-based, no copy; out of range gives an empty line.
  std::string_view LineBytes(int index) const;
  TLineBreak LineBreak() const;

  // Direct line-list operations: none records undo or changes the modified
  // flag, except where said.
  // Removes all lines and empties undo and redo; if there were lines, also
  // puts the caret at 1,1, scrolls to the top-left and raises scAll.
  void ClearLines();
  // Takes a file's bytes as read brings them in pieces (see
  // TDocument::LoadFile: lines, line-break style, encoding); clears the
  // lines first. A read that throws leaves the document, its history and
  // the caret as they were.
  void LoadFile(const TFilePieces& read);
  // Fills the lines from Windows-1250 bytes as a file would bring them.
  void LoadFromBytes(std::string_view bytes);
  // The bytes a save writes (TDocument::SaveToBytes).
  std::string SaveToBytes() const;
  // Lines joined by CR LF, no break after the last.
  std::string GetText() const;
  // Clears the lines, then splits at CR, LF or CR LF; a final break starts
  // no further line. The line-break style stays.
  void SetText(std::string_view text);
  // Replaces the caret's line (adds one to an empty list); caret stays.
  void SetLineText(std::string_view text);
  // Turns a to z in the caret's line into capitals, as setting the caret
  // line to its converted text would (a direct change: no undo, no flag),
  // but touches only the bytes that change; a line without small letters
  // costs one look at its bytes and changes nothing.
  void UpperCaseCaretLine();

  bool Modified() const;
  void SetModified(bool value);  // raises scModified when it changes

  // --- caret, selection, view geometry ---------------------------------
  TBufferCoord CaretXY() const;
  void SetCaretXY(TBufferCoord pos);  // clamps; clears the selection
  int CaretX() const { return CaretXY().Char; }
  int CaretY() const { return CaretXY().Line; }
  // Moves the caret to pos; with extend the selection grows from its
  // anchor, otherwise the selection is cleared.
  void MoveCaretTo(TBufferCoord pos, bool extend);
  TBufferCoord BlockBegin() const;  // ordered selection bounds
  TBufferCoord BlockEnd() const;
  bool SelAvail() const;
  std::string SelText() const;  // lines joined by CR LF
  void SetSelection(TBufferCoord anchor, TBufferCoord caret);
  void SelectWordAt(TBufferCoord pos);  // double-click
  // Triple click: the whole line with its line break (the last line to its
  // end); the caret goes to the selection's end.
  void SelectLine(int line);
  // Replaces the selection (or inserts at the caret) as one undo step.
  void SetSelText(std::string_view text);
  // Runs edits made through the document's recorded edits (Document().Edit)
  // as one undo step of their own, with one status report; the caret and
  // the selection stay where they were, clamped to the new text.
  void EditAsOneStep(const std::function<void(TDocument&)>& edits);
  // Drag-and-drop editing: moves (or with copy, copies) the selected text
  // to dest as one undo step. Returns false when dest lies inside the
  // selection and nothing was done.
  bool MoveSelectionTo(TBufferCoord dest, bool copy);

  bool InsertMode() const;
  void SetInsertMode(bool value);

  // Display columns (1-based) with tabs expanded to the next tab stop.
  // Here `line` is 1-based like TBufferCoord::Line; positions past the
  // line's end count one column each.
  int TabWidth() const;
  void SetTabWidth(int width);
  int CharToColumn(int line, int ch) const;
  // A column inside a TAB gives the TAB's position (Down) or the nearer
  // side (Nearest, never past the line's end).
  int ColumnToChar(int line, int column, TColumnRounding rounding = TColumnRounding::Down) const;
  // Lines of this many bytes or more have their columns counted on from
  // places remembered along them, not from their start.
  static constexpr std::size_t kLineWithColumnMarks = TColumnCache::kLineWithColumnMarks;
  // The line (1-based) as painted: each TAB repeated up to the next tab
  // stop.
  std::string ExpandTabs(int line) const;

  // The view tells the control how much it shows; the control keeps the
  // caret visible by moving TopLine/LeftChar (raising scTopLine/scLeftChar).
  int TopLine() const;        // 1-based
  // Kept between 1 and the line that shows the last line at the bottom.
  void SetTopLine(int line);
  int LeftChar() const;       // 1-based display column
  void SetLeftChar(int column);
  int LinesInWindow() const;
  int CharsInWindow() const;
  void SetWindowSize(int lines, int chars);
  void EnsureCursorPosVisible();
  // Scrolls the text by lines (Ctrl+Up, Ctrl+Down); the caret moves only
  // as far as it must to stay on the screen.
  void ScrollLines(int delta);

  TEditorOptions Options() const;
  void SetOptions(TEditorOptions options);
  int MaxUndo() const;
  void SetMaxUndo(int steps);  // 1024 by default

  // --- commands ----------------------------------------------------------
  void ExecuteCommand(TEditorCommand command, char ch = 0);
  void Undo() { ExecuteCommand(ecUndo); }
  void Redo() { ExecuteCommand(ecRedo); }
  bool CanUndo() const;
  bool CanRedo() const;
  void CopyToClipboard() { ExecuteCommand(ecCopy); }
  void CutToClipboard() { ExecuteCommand(ecCut); }
  void PasteFromClipboard() { ExecuteCommand(ecPaste); }
  void SelectAll() { ExecuteCommand(ecSelectAll); }
  void SetClipboard(TClipboard* clipboard);  // not owned; null: in-memory
  TClipboard& Clipboard();

  // --- highlighter -------------------------------------------------------
  // Not owned. Attaching forgets the lines' end states, and so does the
  // highlighter's change notification; they are scanned again from the top
  // as lines are painted or asked for, and by ContinueColouring.
  void SetHighlighter(TCustomHighlighter* highlighter);
  TCustomHighlighter* Highlighter() const;
  // The end state of a line (scanned first when it is not yet;
  // kRangeNotScanned without a highlighter).
  RangeState LineRange(int index) const;
  // Scans a slice of the lines still without end states (at most lines of
  // them); true while some remain. For idle time.
  bool ContinueColouring(int lines);
  // Walks the tokens of a line as painted (tabs expanded) and reports each
  // run. Runs cover the whole displayed line: text after a byte 0 that
  // ended the scan comes as one run in the range's plain attributes, and
  // so does the rest of the line when the highlighter misbehaves (two
  // empty tokens in a row, or more tokens than the line can hold): painting
  // never throws. Without a highlighter, one run with a null Attr.
  void PaintTokens(int index, const std::function<void(const TPaintToken&)>& sink) const;
  // Only the runs that reach into display columns [firstColumn,
  // lastColumn) (0-based), as the whole line's walk gives them; a long line
  // costs about what is shown of it.
  void PaintTokens(int index, int firstColumn, int lastColumn,
                   const std::function<void(const TPaintToken&)>& sink) const;
  // The line's display width (columns, tabs expanded).
  int LineWidth(int index) const;
  // Background for the area behind the line's end: DefaultAttribute(4)
  // asked in the state the line starts in (clNone without highlighter).
  TColor LineBackground(int index) const;
  // Number of lines the last rescan scanned (for tests and benchmarks).
  int LastRescanLineCount() const;
  // Bytes a word is made of: the highlighter's WordChars in the state the
  // line (0-based) starts in, or letters, digits, '_' and 128-255.
  TCharSet WordCharsAt(int index) const;

  // --- notification --------------------------------------------------------
  // Raised once at the end of every public call that changed something the
  // view shows, with all it changed (see TEditorChange). Calls made inside
  // another (UserAction) report with it.
  std::function<void(const TEditorChange&)> OnChange;
  // Runs steps (calls on this control) as one: the caret is kept in view
  // at the end, as after a command, and OnChange is raised once for all.
  void UserAction(const std::function<void()>& steps);
  // The widest of lines first..last (0-based, within the text) in display
  // columns, measured one after the other without a search per line.
  int WidestLine(int first, int last) const;
  // Changed lines are measured before a change up to this many; a larger
  // change reports its lines' width before as unknown.
  static constexpr int kLookBeforeChange = 4096;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
