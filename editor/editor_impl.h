#pragma once
// The inside of the editor control, private to editor/: its state, the
// change report and the document's listener, whose bodies are in
// editor.cpp with the public calls, and the editing commands, whose bodies
// are in editor_commands.cpp.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "editor/capitals_watch.h"
#include "editor/change_report.h"
#include "editor/column_cache.h"
#include "editor/editor.h"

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

struct TEditor::Impl final : TDocumentListener {
  explicit Impl(TEditor& owner) : self(owner), clipboard(&memoryClipboard) { doc.AddListener(this); }
  ~Impl() override { doc.RemoveListener(this); }

  TEditor& self;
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
  TClipboard* clipboard;

  TControlStatus Status() const {
    return {caret, BlockBegin(), BlockEnd(), topLine, leftChar, insertMode, doc.Modified()};
  }

  // One public call, however many steps it takes inside, raises at most one
  // OnChange, with every status flag that changed and every change of the
  // lines.
  TChangeReport report;
  class TStatusBatch {
   public:
    explicit TStatusBatch(Impl& d) : d_(d) { d_.report.Begin(d_.Status()); }
    ~TStatusBatch() {
      TEditorChange change;
      if (d_.report.End(d_.Status(), change) && d_.self.OnChange) d_.self.OnChange(change);
    }
    TStatusBatch(const TStatusBatch&) = delete;
    TStatusBatch& operator=(const TStatusBatch&) = delete;

   private:
    Impl& d_;
  };

  // The width of the lines about to be replaced, from TextChanging.
  int widestGoing = 0;

  // Whoever listens keeps the lines' widths: the lines a change replaces
  // are measured while they are still there, and again when it is done.
  bool Measuring() const { return static_cast<bool>(self.OnChange); }

  void TextChanging(int firstLine, int lastLine) override;
  void TextChanged(const TTextChange& change) override;
  // Lines (0-based) measured in a walk.
  int WidestLine(int first, int last) const;

  // Where the caret line may hold small letters, for its capitals.
  TCapitalsWatch capitals;
  void UpperCaseLine(int index);

  // ---------------------------------------------------------------------
  // Positions

  int Count() const { return doc.LineCount(); }
  std::string_view Text(int line) const { return doc.Line(line - 1); }  // 1-based
  int Len(int line) const { return static_cast<int>(Text(line).size()); }
  TBufferCoord Clamp(TBufferCoord p) const { return doc.Clamp(p); }
  TBufferCoord BlockBegin() const { return std::min(anchor, caret); }
  TBufferCoord BlockEnd() const { return std::max(anchor, caret); }
  bool SelAvail() const { return anchor != caret; }
  std::string GetRange(TBufferCoord from, TBufferCoord to) const { return doc.GetRange(from, to); }
  TCharSet WordChars(int line) const { return doc.WordCharsAt(line - 1); }  // 1-based

  int CharToColumn(int line, int ch) const { return columns.CharToColumn(line, ch, tabWidth); }
  int ColumnToChar(int line, int column, TColumnRounding rounding = TColumnRounding::Down) const {
    return columns.ColumnToChar(line, column, tabWidth, rounding);
  }

  void PlaceCaret(TBufferCoord pos, bool extend, bool keepWanted = false) {
    caret = Clamp(pos);
    if (!extend) anchor = caret;
    if (!keepWanted) wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  // ---------------------------------------------------------------------
  // Recorded changes: one undo step from BeginStep to EndStep.

  void BeginStep(TChangeKind kind) { doc.BeginStep(kind, {anchor, caret}); }
  TBufferCoord Edit(TBufferCoord from, TBufferCoord to, std::string_view text) { return doc.Edit(from, to, text); }
  TBufferCoord EditOwning(TBufferCoord from, TBufferCoord to, std::string&& text) {
    return doc.EditOwning(from, to, std::move(text));
  }
  void EndStep() { doc.EndStep({anchor, caret}, (options & eoGroupUndo) != 0); }

  void ClearLines();
  void ResetPlace();
  // A new text in the document's place (it reads and checks before it
  // changes anything): the caret at its start.
  template <class Load>
  void TakeNewText(Load&& load) {
    const bool hadLines = Count() > 0;
    load();
    if (hadLines) ResetPlace();
    caret = anchor = {1, 1};
  }

  // ---------------------------------------------------------------------
  // Commands (editor_commands.cpp)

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

  void Execute(TEditorCommand command, char ch);
};

