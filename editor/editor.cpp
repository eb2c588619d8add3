#include "editor/editor.h"

#include <algorithm>

#include "editor/capitals_watch.h"
#include "editor/change_report.h"
#include "editor/editor_commands.h"
#include "text/ascii.h"
#include "text/line_breaks.h"
#include "text/tabs.h"

// The control's inside: its state and commands, the change report of each
// public call, and the document's listener.
struct TEditor::Impl final : TEditorCommands, TDocumentListener {
  // doc is inherited, so it is ready before this body runs and still there when the destructor
  // removes the listener.
  explicit Impl(TEditor& owner) : self(owner) { doc.AddListener(this); }
  ~Impl() override { doc.RemoveListener(this); }

  TEditor& self;

  // Taken at both ends of a batch. State left out here, such as the tab width, cannot be noticed
  // by comparing the two.
  TControlStatus Status() const {
    return {caret, BlockBegin(), BlockEnd(), topLine, leftChar, insertMode, doc.Modified()};
  }

  // One public call, however many steps it takes inside, raises at most one
  // OnChange, with every status flag that changed and every change of the
  // lines.
  TChangeReport report;
  // Closing in the destructor means the report also ends when the call leaves by an exception.
  // OnChange runs inside that destructor, so a handler must not let an exception out.
  class TStatusBatch {
   public:
    explicit TStatusBatch(Impl& d) : d_(d) { d_.report.Begin(d_.Status()); }
    ~TStatusBatch() {
      TEditorChange change;
      // End stands first in the condition because it must close what Begin opened even when nobody
      // has set OnChange.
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

  void ClearLines();
  void ResetPlace();
  // A new text in the document's place (it reads and checks before it
  // changes anything): the caret at its start.
  template <class Load>
  void TakeNewText(Load&& load) {
    // Asked before load, which replaces the lines. If load throws, nothing below runs and the
    // caret and view stay put. A document that was empty gets only its caret set, without the view
    // reset or the raised flags.
    const bool hadLines = Count() > 0;
    load();
    if (hadLines) ResetPlace();
    caret = anchor = {1, 1};
  }
};

// ------------------------------------------- the document's changes told ---

void TEditor::Impl::TextChanging(int firstLine, int lastLine) {
  // The old lines are gone by the time TextChanged runs, so their width is taken now and kept in
  // widestGoing until then.
  widestGoing = 0;
  if (!Measuring()) return;
  // A range this long is not walked; -1 says its width was not measured, as distinct from 0 for a
  // range that holds no line.
  if (lastLine - firstLine >= kLookBeforeChange) widestGoing = -1;
  else widestGoing = WidestLine(firstLine, lastLine);
}

// Every change of the document is something to show; a change made
// outside a call of ours (new rules) is reported at once.
void TEditor::Impl::TextChanged(const TTextChange& change) {
  // Both are told of the change before anything below measures or reads the new lines.
  columns.TextChanged(change);
  capitals.TextChanged(change);
  // The last member, the width after, stays 0 unless the change is an Edit and someone listens. An
  // edit that leaves no line in its range gives 0 too, since WidestLine gets a last line before
  // its first.
  TLineChange line{change, widestGoing, 0};
  widestGoing = 0;
  if (Measuring() && change.Kind == TTextChange::Edit)
    line.WidestAfter = WidestLine(std::max(0, change.FirstLine), std::min(Count() - 1, change.LastLineAfter));
  // Inside a public call the open batch will report this line change, and placing the caret is
  // left to that call.
  if (report.InCall()) {
    report.AddLines(line);
    return;
  }
  // The batch must be open before the lines are added. Caret and anchor are clamped while it is
  // still open, so the status it compares at its end already has them on existing text.
  TStatusBatch batch(*this);
  report.AddLines(line);
  caret = doc.Clamp(caret);
  anchor = doc.Clamp(anchor);
}

// Lines (0-based) measured in a walk; a long line's width from the
// places remembered along it.
int TEditor::Impl::WidestLine(int first, int last) const {
  if (first > last) return 0;
  const TEditorLines& lines = doc.Lines();
  int widest = 0;
  TEditorLines::Cursor c = lines.Locate(first);
  for (int i = first; i <= last; ++i, lines.Advance(c)) {
    const std::string_view text = lines.TextAt(c);
    const int width = text.size() < kLineWithColumnMarks ? DisplayWidth(text, tabWidth)
                                               : CharToColumn(i + 1, static_cast<int>(text.size()) + 1) - 1;
    widest = std::max(widest, width);
  }
  return widest;
}

// Turns a to z in the line (0-based) into capitals, changing only the
// stretch from the first small letter to the last, and looking only where
// small letters can be.
void TEditor::Impl::UpperCaseLine(int index) {
  // Works on the stretch from the first to the last small letter. If the whole of "AB cd E" may
  // hold small letters, first is 3 and the last is at 4, so two bytes are copied, at is 4, and
  // characters 4 up to 6 are replaced by "CD". The copy keeps the new text apart from the line
  // being changed. ApplyEdit records no undo step.
  const std::string_view text = doc.Line(index);
  const auto [from, to] = capitals.MayHoldSmall(index, text.size());
  const std::string_view part = text.substr(from, to - from);
  const std::size_t first = FindAsciiLower(part);
  if (first != std::string_view::npos) {
    std::string upper(part.substr(first, FindLastAsciiLower(part) + 1 - first));
    UpperCaseAscii(upper);
    const int at = static_cast<int>(from + first) + 1;
    doc.ApplyEdit({at, index + 1}, {at + static_cast<int>(upper.size()), index + 1}, upper);
  }
  // Must come after the edit, which passes through TextChanged and so tells capitals that this
  // line has changed.
  capitals.Converted(index);
}

void TEditor::Impl::ClearLines() {
  // Clear returns false for a document that had no lines, and then the caret, the view and the
  // flags are left alone.
  if (doc.Clear()) ResetPlace();
}

// The caret and the view back at the start after the text they were in
// went.
void TEditor::Impl::ResetPlace() {
  caret = anchor = {1, 1};
  wantedColumn = 1;
  topLine = 1;
  leftChar = 1;
  // Raised outright because comparing statuses would miss a caret or view that already stood at
  // the start.
  report.Raise(scAll);
}

// -------------------------------------------------------------------------

TEditor::TEditor() : d_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
TEditor::~TEditor() = default;

// An edit made directly through this reference has no batch around it unless the caller is inside
// one; TextChanged then opens its own and clamps the caret.
TDocument& TEditor::Document() { return d_->doc; }
const TDocument& TEditor::Document() const { return d_->doc; }

const TEditorLines& TEditor::Lines() const { return d_->doc.Lines(); }
int TEditor::LineCount() const { return d_->doc.LineCount(); }
std::string_view TEditor::LineBytes(int index) const { return d_->doc.Line(index); }
TLineBreak TEditor::LineBreak() const { return d_->doc.LineBreak(); }

void TEditor::ClearLines() {
  Impl::TStatusBatch batch(*d_);
  d_->ClearLines();
}

void TEditor::LoadFile(const TFilePieces& read) {
  Impl::TStatusBatch batch(*d_);
  // A file that cannot be read leaves the document, its history and the
  // caret as they were.
  d_->TakeNewText([&] { d_->doc.LoadFile(read); });
}

void TEditor::LoadFromBytes(std::string_view bytes) {
  Impl::TStatusBatch batch(*d_);
  d_->TakeNewText([&] { d_->doc.LoadFromBytes(bytes); });
}

std::string TEditor::SaveToBytes() const { return d_->doc.SaveToBytes(); }


std::string TEditor::GetText() const { return d_->doc.GetText(); }

void TEditor::SetText(std::string_view text) {
  Impl::TStatusBatch batch(*d_);
  d_->TakeNewText([&] { d_->doc.SetText(text); });
}

void TEditor::SetLineText(std::string_view text) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  // The new text may be shorter than the old line or bring several lines, so both ends of the
  // selection are made valid afterwards. Without lines the document adds one.
  d.doc.SetLine(d.caret.Line - 1, text);
  d.caret = d.Clamp(d.caret);
  d.anchor = d.Clamp(d.anchor);
}

void TEditor::UpperCaseCaretLine() {
  Impl& d = *d_;
  if (d.Count() == 0) {
    // As setting the caret line does on a list without lines: it adds one.
    SetLineText("");
    return;
  }
  Impl::TStatusBatch batch(d);
  d.UpperCaseLine(d.caret.Line - 1);
}

bool TEditor::Modified() const { return d_->doc.Modified(); }

void TEditor::SetModified(bool value) {
  Impl::TStatusBatch batch(*d_);
  d_->doc.SetModified(value);
}

TBufferCoord TEditor::CaretXY() const { return d_->caret; }

void TEditor::SetCaretXY(TBufferCoord pos) {
  Impl::TStatusBatch batch(*d_);
  d_->MoveTo(pos, false);
}

void TEditor::MoveCaretTo(TBufferCoord pos, bool extend) {
  Impl::TStatusBatch batch(*d_);
  d_->MoveTo(pos, extend);
  d_->EnsureCaretVisible();
}

TBufferCoord TEditor::BlockBegin() const { return d_->BlockBegin(); }
TBufferCoord TEditor::BlockEnd() const { return d_->BlockEnd(); }
bool TEditor::SelAvail() const { return d_->SelAvail(); }

// GetRange separates lines by LF alone; callers get CR LF, as from GetText.
std::string TEditor::SelText() const { return LFToCRLF(d_->GetRange(BlockBegin(), BlockEnd())); }

void TEditor::SetSelection(TBufferCoord anchor, TBufferCoord caret) {
  Impl::TStatusBatch batch(*d_);
  d_->doc.BreakGroup();
  // The anchor is put in place first, then the caret is placed with true so that the selection
  // runs between them.
  d_->anchor = d_->Clamp(anchor);
  d_->PlaceCaret(caret, true);
}

void TEditor::SelectWordAt(TBufferCoord pos) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  pos = d.Clamp(pos);
  d.doc.BreakGroup();
  const std::string_view t = d.Text(pos.Line);
  const TCharSet wc = d.WordChars(pos.Line);
  const int len = static_cast<int>(t.size());
  auto isWord = [&](int i) { return i >= 0 && i < len && wc[static_cast<unsigned char>(t[i])]; };
  int i = pos.Char - 1;
  // A position just past a word counts as in it. In "foo bar" at character 4, i is 3, a blank, so
  // it steps back to 2; start becomes 0 and end 3, which selects characters 1 up to 4.
  if (!isWord(i) && isWord(i - 1)) --i;
  if (!isWord(i)) {
    d.PlaceCaret(pos, false);
    return;
  }
  int start = i;
  while (isWord(start - 1)) --start;
  int end = i;
  while (isWord(end)) ++end;
  d.anchor = {start + 1, pos.Line};
  d.PlaceCaret({end + 1, pos.Line}, true);
}

void TEditor::SelectLine(int line) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  d.doc.BreakGroup();
  // std::clamp needs a lower bound no greater than the upper, so an empty document must leave
  // before it.
  if (d.Count() == 0) return;
  line = std::clamp(line, 1, d.Count());
  d.anchor = {1, line};
  const TBufferCoord end = line < d.Count() ? TBufferCoord{1, line + 1} : TBufferCoord{d.Len(line) + 1, line};
  d.PlaceCaret(end, true);
}

void TEditor::SetSelText(std::string_view text) {
  Impl::TStatusBatch batch(*d_);
  // Line breaks become LF first, the only separator an Inner edit knows.
  d_->InsertText(BreaksToLF(std::string(text)), TChangeKind::Replace);
  d_->EnsureCaretVisible();
}

void TEditor::EditAsOneStep(const std::function<void(TDocument&)>& edits) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  // Breaking the group here and again at the end keeps this step from joining its neighbours in
  // undo.
  d.doc.BreakGroup();
  d.BeginStep(TChangeKind::Replace);
  try {
    edits(d.doc);
  } catch (...) {
    // Edits made before the exception stay in the text, so they are still closed as a step, with
    // the selection made valid first, and the exception goes on to the caller.
    d.caret = d.Clamp(d.caret);
    d.anchor = d.Clamp(d.anchor);
    d.EndStep();
    throw;
  }
  d.caret = d.Clamp(d.caret);
  d.anchor = d.Clamp(d.anchor);
  d.EndStep();
  d.doc.BreakGroup();
}

bool TEditor::MoveSelectionTo(TBufferCoord dest, bool copy) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  if (!d.SelAvail()) return false;
  dest = d.Clamp(dest);
  const TBufferCoord b = d.BlockBegin();
  const TBufferCoord e = d.BlockEnd();
  // Moving a block to either of its own edges would change nothing, so it is refused; copying to
  // an edge is allowed, since it doubles the text.
  if (copy ? (b < dest && dest < e) : (b <= dest && dest <= e)) return false;
  const std::string text = d.GetRange(b, e);
  d.doc.BreakGroup();
  d.BeginStep(TChangeKind::DragDrop);
  TBufferCoord at = dest;
  if (!copy) {
    d.Edit(b, e, "");
    if (dest > e) {
      at = dest.Line == e.Line ? TBufferCoord{b.Char + dest.Char - e.Char, b.Line}
                               : TBufferCoord{dest.Char, dest.Line - (e.Line - b.Line)};
    }
  }
  const TBufferCoord end = d.Edit(at, at, text);
  d.anchor = at;
  d.PlaceCaret(end, true);
  d.EndStep();
  d.doc.BreakGroup();
  d.EnsureCaretVisible();
  return true;
}

bool TEditor::InsertMode() const { return d_->insertMode; }
void TEditor::SetInsertMode(bool value) {
  Impl::TStatusBatch batch(*d_);
  d_->insertMode = value;
}

int TEditor::TabWidth() const { return d_->tabWidth; }
void TEditor::SetTabWidth(int width) {
  Impl::TStatusBatch batch(*d_);
  d_->tabWidth = std::max(1, width);
  // The tab width is not part of Status, so the report has to be told directly.
  d_->report.MarkShown();
}
int TEditor::CharToColumn(int line, int ch) const { return d_->CharToColumn(line, ch); }
int TEditor::ColumnToChar(int line, int column, TColumnRounding rounding) const {
  return d_->ColumnToChar(line, column, rounding);
}

// The leading :: is needed, as the member's own name would otherwise hide the free function.
std::string TEditor::ExpandTabs(int line) const { return ::ExpandTabs(d_->Text(line), d_->tabWidth); }

int TEditor::TopLine() const { return d_->topLine; }
void TEditor::SetTopLine(int line) {
  Impl::TStatusBatch batch(*d_);
  d_->SetTopLine(line);
}
int TEditor::LeftChar() const { return d_->leftChar; }
void TEditor::SetLeftChar(int column) {
  Impl::TStatusBatch batch(*d_);
  d_->leftChar = std::max(1, column);
}
int TEditor::LinesInWindow() const { return d_->linesInWindow; }
int TEditor::CharsInWindow() const { return d_->charsInWindow; }
void TEditor::SetWindowSize(int lines, int chars) {
  Impl::TStatusBatch batch(*d_);
  d_->linesInWindow = std::max(0, lines);
  d_->charsInWindow = std::max(0, chars);
}
void TEditor::EnsureCursorPosVisible() {
  Impl::TStatusBatch batch(*d_);
  d_->EnsureCaretVisible();
}

TEditorOptions TEditor::Options() const { return d_->options; }
void TEditor::SetOptions(TEditorOptions options) { d_->options = options; }
int TEditor::MaxUndo() const { return d_->doc.MaxUndo(); }
void TEditor::SetMaxUndo(int steps) {
  Impl::TStatusBatch batch(*d_);
  d_->doc.SetMaxUndo(steps);
}

void TEditor::ExecuteCommand(TEditorCommand command, char ch) {
  Impl::TStatusBatch batch(*d_);
  d_->Execute(command, ch);
}

bool TEditor::CanUndo() const { return d_->doc.CanUndo(); }
bool TEditor::CanRedo() const { return d_->doc.CanRedo(); }

void TEditor::SetClipboard(TClipboard* clipboard) {
  // Null falls back to the built-in clipboard, so Clipboard can dereference the pointer without a
  // check.
  d_->clipboard = clipboard ? clipboard : &d_->memoryClipboard;
}
TClipboard& TEditor::Clipboard() { return *d_->clipboard; }

void TEditor::SetHighlighter(TCustomHighlighter* highlighter) {
  Impl::TStatusBatch batch(*d_);
  d_->doc.SetHighlighter(highlighter);
}

TCustomHighlighter* TEditor::Highlighter() const { return d_->doc.Highlighter(); }

RangeState TEditor::LineRange(int index) const { return d_->doc.LineRange(index); }

bool TEditor::ContinueColouring(int lines) { return d_->doc.ContinueColouring(lines); }

void TEditor::PaintTokens(int index, const std::function<void(const TPaintToken&)>& sink) const {
  d_->doc.PaintTokens(index, d_->tabWidth, sink);
}

void TEditor::PaintTokens(int index, int firstColumn, int lastColumn,
                          const std::function<void(const TPaintToken&)>& sink) const {
  d_->doc.PaintTokens(index, d_->tabWidth, firstColumn, lastColumn, sink);
}

int TEditor::LineWidth(int index) const {
  if (index < 0 || index >= LineCount()) return 0;
  // The column just past the end, less one. With a tab width of 4, a tab followed by "ab" has its
  // end at character 4, column 7, so the width is 6.
  return d_->CharToColumn(index + 1, static_cast<int>(d_->doc.Line(index).size()) + 1) - 1;
}

TColor TEditor::LineBackground(int index) const { return d_->doc.LineBackground(index); }

int TEditor::LastRescanLineCount() const { return d_->doc.LastRescanLineCount(); }

TCharSet TEditor::WordCharsAt(int index) const { return d_->doc.WordCharsAt(index); }

void TEditor::UserAction(const std::function<void()>& steps) {
  // The steps may call other public methods; this outer batch gathers them into one report, and
  // the view follows the caret once, after the last step.
  Impl::TStatusBatch batch(*d_);
  steps();
  d_->EnsureCaretVisible();
}

int TEditor::WidestLine(int first, int last) const {
  // Limits the range to existing lines: with ten lines, -5 to 100 measures 0 to 9. Without lines
  // the last becomes -1 and the width is 0.
  return d_->WidestLine(std::max(0, first), std::min(LineCount() - 1, last));
}
