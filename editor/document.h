#pragma once
// The document: the lines and their line-break style, undo and redo with
// the save point, the modified flag, the file bytes in and out, and the
// highlighter passes that keep each line's end state.
//
// The end states are scanned from the top on demand: reading a line's
// state (to paint it, or through LineRange) scans every line above it that
// is not scanned yet, and ContinueColouring scans on a slice at a time
// (the widget calls it while the program is idle). A new text or new rules
// thus cost only the lines above the first one shown before the first
// paint.
//
// Every change of the text goes through one gateway, ApplyEdit, which also
// rescans and tells the listeners what changed as a fact: which lines, how
// many were added or removed, and how far the highlighting changed below.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer_coord.h"
#include "hlbase/highlighter_base.h"
#include "editor/lines.h"
#include "editor/scan_marks.h"
#include "editor/undo.h"
#include "text/file_codec.h"

// Where a file's bytes come from: calls its argument with each piece in
// turn (a piece is valid during the call only), and may throw.
using TFilePieces = std::function<void(const std::function<void(std::string_view)>&)>;

// What one change did. Lines are 0-based.
struct TTextChange {
  enum TKind {
    Edit,          // a range of lines was replaced
    WholeText,     // every line was replaced (set, loaded, cleared)
    Highlighting,  // only the stored states changed (new rules)
  };
  TKind Kind = Edit;
  int FirstLine = 0;
  // Where in FirstLine the change begins (1-based; nothing before it in
  // that line changed), and where the replaced text ended in
  // LastLineBefore and the new text ends in LastLineAfter: what follows
  // them is the same bytes.
  int FirstChar = 1;
  int LastCharBefore = 1;
  int LastCharAfter = 1;
  // The last line of the changed range before and after the change; one
  // less than FirstLine when the range held no line.
  int LastLineBefore = -1;
  int LastLineAfter = -1;
  // The highlighting of the lines after the range changed too, down to
  // this line (LastLineAfter when it did not).
  int StatesChangedThrough = -1;

  int LinesAdded() const { return LastLineAfter - LastLineBefore; }
};

class TDocumentListener {
 public:
  virtual ~TDocumentListener() = default;
  // Lines firstLine..lastLine are about to be replaced; they are still
  // there to look at. WholeText changes name every line.
  virtual void TextChanging(int firstLine, int lastLine) { (void)firstLine, (void)lastLine; }
  virtual void TextChanged(const TTextChange& change) { (void)change; }
};

// One run of a painted line, as the highlighter coloured it. Start and
// Length count display columns (tabs expanded). Attr may be null.
struct TPaintToken {
  int Start;
  int Length;
  const THighlighterAttributes* Attr;
};

// How an edit's text separates its lines.
enum class TTextForm {
  Inner,  // '\n' alone; "a\n" is "a" and an empty line (undo records, edits)
  Text,   // CR, LF or CR LF; a final break starts no line; no text, no lines
  File,   // as Text, but a final break gives an empty last line
};

class TDocument {
 public:
  TDocument();
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // --- the lines -----------------------------------------------------------
  const TEditorLines& Lines() const { return lines_; }
  int LineCount() const { return lines_.Count(); }
  // 0-based; empty outside the text.
  std::string_view Line(int index) const;
  TLineBreak LineBreak() const { return lines_.LineBreak(); }
  // A position made valid: on an existing line, at most just past its end.
  TBufferCoord Clamp(TBufferCoord pos) const;
  TBufferCoord End() const;  // just past the last line's end
  // The text between two positions, lines separated by '\n'.
  std::string GetRange(TBufferCoord from, TBufferCoord to) const;
  // The lines joined by CR LF, no break after the last.
  std::string GetText() const { return lines_.Joined("\r\n"); }

  // --- the gateway ---------------------------------------------------------
  // Replaces [from, to) by text without recording it, rescans, and reports
  // the change. Returns the end of the inserted text. A document without
  // lines gets one for an Inner edit. Text and File forms replace the whole
  // text (from and to are ignored); they leave no lines for an empty text.
  TBufferCoord ApplyEdit(TBufferCoord from, TBufferCoord to, std::string_view text,
                         TTextForm form = TTextForm::Inner);

  // --- recorded edits ------------------------------------------------------
  // An undo step: every Edit between BeginStep and EndStep is one step.
  void BeginStep(TChangeKind kind, TSelectionState before);
  TBufferCoord Edit(TBufferCoord from, TBufferCoord to, std::string_view text);
  // The same, keeping the text itself for undo instead of a copy.
  TBufferCoord EditOwning(TBufferCoord from, TBufferCoord to, std::string&& text);
  // Records the step if it changed anything (the flag is then set);
  // grouping joins it to the step before when both are of a kind that
  // groups.
  void EndStep(TSelectionState after, bool grouping);
  void BreakGroup() { undo_.BreakGroup(); }
  // Take back or apply again the last step (a group with grouping); the
  // selection the step remembers, or nothing when there was none.
  std::optional<TSelectionState> Undo(bool grouping);
  std::optional<TSelectionState> Redo(bool grouping);
  bool CanUndo() const { return undo_.CanUndo(); }
  bool CanRedo() const { return undo_.CanRedo(); }
  int MaxUndo() const { return undo_.MaxUndo(); }
  void SetMaxUndo(int steps);

  bool Modified() const { return modified_; }
  // false marks the save point (the current group ends there).
  void SetModified(bool value);

  // --- direct changes: no undo step, the flag as it is --------------------
  // Removes every line and empties undo and redo; true when there were
  // lines.
  bool Clear();
  // Clears, then takes the text's lines (a final break starts no line);
  // the line-break style stays.
  void SetText(std::string_view text);
  // Clears, then takes a file's lines and their line-break style; the
  // bytes are Windows-1250.
  void LoadFromBytes(std::string_view bytes);
  // Takes a file's bytes as read pieces bring them: its lines, its
  // line-break style and its encoding (text/file_codec.h), with an empty
  // history. A read that throws leaves the document as it was.
  void LoadFile(const TFilePieces& read);
  // The bytes a save writes: the lines in the line-break style and the
  // encoding they were read with.
  std::string SaveToBytes() const;
  // The line-break style a save writes; the lines stay as they are.
  void SetLineBreak(TLineBreak style) { lines_.SetLineBreak(style); }
  const TFileEncoding& Encoding() const { return encoding_; }
  // How the text is written; the lines stay as they are.
  void SetEncoding(const TFileEncoding& encoding) { encoding_ = encoding; }
  // Replaces a line (adds one to a document without lines); a text with
  // line breaks becomes several lines.
  void SetLine(int index, std::string_view text);

  // --- highlighter -----------------------------------------------------------
  // Not owned. Attaching forgets every line's end state, and so does the
  // highlighter's change notification, which the document listens for.
  void SetHighlighter(TCustomHighlighter* highlighter);
  TCustomHighlighter* Highlighter() const { return highlighter_; }
  // The end state of a line, scanned first when it is not yet.
  RangeState LineRange(int index) const;
  // Scans on from the first line without an end state: at least one line,
  // and at most the given number of lines or about kColouringBytes bytes.
  // True while lines without one remain.
  bool ContinueColouring(int lines);
  bool ColouringPending() const { return highlighter_ && coloured_ < LineCount(); }
  // The tokens of a line as painted (tabs expanded to tabWidth); see
  // TEditor::PaintTokens.
  void PaintTokens(int index, int tabWidth, const std::function<void(const TPaintToken&)>& sink) const;
  // The same for display columns [firstColumn, lastColumn) only: the runs
  // that reach into them, as the whole line's walk gives them. A long line
  // is scanned from a token end remembered at or before firstColumn, a few
  // kilobytes at a time.
  void PaintTokens(int index, int tabWidth, int firstColumn, int lastColumn,
                   const std::function<void(const TPaintToken&)>& sink) const;
  TColor LineBackground(int index) const;
  TCharSet WordCharsAt(int index) const;
  int LastRescanLineCount() const { return lastRescan_; }

  // --- listeners -------------------------------------------------------------
  // Not owned; a listener removes itself before it goes.
  void AddListener(TDocumentListener* listener);
  void RemoveListener(TDocumentListener* listener);

 private:
  void Changing(int first, int last);
  void Changed(const TTextChange& change);
  void ReplaceWhole(std::string_view text, TTextForm form);
  // Takes the lines (and their line-break style) of a list filled outside.
  void ReplaceWhole(TEditorLines& lines);
  // The steps of ApplyEdit.
  TTextChange BeginEdit(TBufferCoord& from, TBufferCoord& to);
  TBufferCoord ReplaceWithinLine(TBufferCoord from, TBufferCoord to, std::string_view text);
  bool RescanEditedLine(TBufferCoord from, TBufferCoord to, TBufferCoord end, TTextChange& change);
  TBufferCoord ReplaceAcrossLines(TBufferCoord from, TBufferCoord to, std::string_view text);
  void ScanLine(std::string_view text, int index);
  RangeState LineStartState(int index) const;
  // A change within one long line with remembered token ends: rescans it
  // from the last token end before the change, and stops where the scan
  // meets a remembered token end after the change in the same state (the
  // rest of the line then scans as before). False when the highlighter
  // cannot scan from the middle of a line.
  bool RescanWithinLine(int index, int changeStart, int oldChangeEnd, int newChangeEnd);
  void RestoreLineStart(int index) const;
  // Forgets every end state (a new text, new rules).
  void ForgetColouring();
  // Scans the lines from the first without an end state through last.
  void ColourThrough(int last) const;
  void ScanOn(int last, std::size_t bytes);
  int Rescan(int first, int lastChanged);

  TEditorLines lines_;
  TFileEncoding encoding_;
  TUndoList undo_;
  bool modified_ = false;
  std::optional<TUndoItem> recording_;
  TCustomHighlighter* highlighter_ = nullptr;
  int listenerHandle_ = 0;
  int lastRescan_ = 0;
  // Lines [0, coloured_) hold their end states; the states of the lines
  // after them are stale. A cache of the scan, so filled from const
  // readers too.
  mutable int coloured_ = 0;
  static constexpr std::size_t kColouringBytes = std::size_t{1} << 20;
  std::vector<TDocumentListener*> listeners_;
  // Token ends along the long line scanned last, as stored and as painted
  // (see TScanMarks), so that typing in it rescans little of it and
  // painting some columns of it scans little more than those. A cache of
  // the scans, so filled from const readers too.
  static constexpr std::size_t kLineWithScanMarks = TScanMarks::kLongLine;
  mutable TScanMarks marks_;
  // A piece of a long line as painted: where it ends (byte, column) and
  // whether that is the line's end.
  struct TPaintPiece {
    std::size_t ByteEnd;
    int ColumnEnd;
    bool WholeRest;
  };
  struct TPieceScan {
    int Covered;     // the column the last token handed out ends at
    bool Complete;   // false: a token reached too near the piece's end
    bool RestPlain;  // the rest of the line shows in plain attributes
  };
  TScanMarks::TMark PaintMarkBefore(const TScanMarks::TMarks& marks, RangeState lineStart, int firstColumn) const;
  TPaintPiece ExpandPiece(std::string_view text, const TScanMarks::TMark& from, long long window, int tabWidth) const;
  TPieceScan ScanPiece(const TPaintPiece& piece, const TScanMarks::TMark& from, TScanMarks::TMarks& marks,
                       std::string_view text, int tabWidth, int firstColumn, int lastColumn,
                       std::vector<TPaintToken>& tokens) const;
  // The painted line must outlive the highlighter's look at it.
  mutable std::string paintLine_;
};
