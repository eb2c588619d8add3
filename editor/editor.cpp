#include "editor/editor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/capitals_watch.h"
#include "editor/column_cache.h"
#include "text/ascii.h"
#include "text/line_breaks.h"
#include "text/line_split.h"
#include "text/tabs.h"

namespace {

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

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

  // The status of the control as the listeners last saw it.
  struct TStatus {
    TBufferCoord caret, blockBegin, blockEnd;
    int topLine, leftChar;
    bool insertMode, modified;
  };
  TStatus Status() const {
    return {caret, BlockBegin(), BlockEnd(), topLine, leftChar, insertMode, doc.Modified()};
  }

  // One public call, however many steps it takes inside, raises at most one
  // status change (with every flag that changed) and one OnChange. The
  // outermost batch compares the status before and after.
  class TStatusBatch {
   public:
    explicit TStatusBatch(Impl& d) : d_(d), outermost_(d.batchDepth++ == 0) {
      if (!outermost_) return;
      d_.before = d_.Status();
      d_.pending = 0;
      d_.visibleChange = false;
      d_.lineChanges.clear();
    }
    ~TStatusBatch() {
      --d_.batchDepth;
      if (outermost_) d_.Report();
    }
    TStatusBatch(const TStatusBatch&) = delete;
    TStatusBatch& operator=(const TStatusBatch&) = delete;

   private:
    Impl& d_;
    bool outermost_;
  };
  int batchDepth = 0;
  TStatus before{};
  TStatusChanges pending = 0;  // flags raised directly (scAll)
  bool visibleChange = false;

  // The document's changes since the outermost batch began.
  std::vector<TLineChange> lineChanges;
  // The width of the lines about to be replaced, from TextChanging.
  int widestGoing = 0;

  void Report() {
    const TStatus now = Status();
    TEditorChange change;
    TStatusChanges& flags = change.Status;
    flags = pending;
    if (now.caret.Char != before.caret.Char) flags |= scCaretX;
    if (now.caret.Line != before.caret.Line) flags |= scCaretY;
    if (now.blockBegin != before.blockBegin || now.blockEnd != before.blockEnd) {
      const bool hadSel = before.blockBegin != before.blockEnd;
      const bool hasSel = now.blockBegin != now.blockEnd;
      if (hadSel || hasSel) flags |= scSelection;
    }
    if (now.topLine != before.topLine) flags |= scTopLine;
    if (now.leftChar != before.leftChar) flags |= scLeftChar;
    if (now.insertMode != before.insertMode) flags |= scInsertMode;
    if (now.modified != before.modified) flags |= scModified;
    const bool changed = visibleChange || flags != 0;
    change.Lines = std::move(lineChanges);
    lineChanges.clear();
    pending = 0;
    visibleChange = false;
    if (changed && self.OnChange) self.OnChange(change);
  }

  // Whoever listens keeps the lines' widths: the lines a change replaces
  // are measured while they are still there, and again when it is done.
  bool Measuring() const { return static_cast<bool>(self.OnChange); }

  void TextChanging(int firstLine, int lastLine) override {
    widestGoing = 0;
    if (!Measuring()) return;
    if (lastLine - firstLine >= kLookBeforeChange) widestGoing = -1;
    else widestGoing = WidestLine(firstLine, lastLine);
  }

  // Every change of the document is something to show; a change made
  // outside a call of ours (new rules) is reported at once.
  void TextChanged(const TTextChange& change) override {
    columns.TextChanged(change);
    capitals.TextChanged(change);
    TLineChange line{change, widestGoing, 0};
    widestGoing = 0;
    if (Measuring() && change.Kind == TTextChange::Edit)
      line.WidestAfter = WidestLine(std::max(0, change.FirstLine), std::min(Count() - 1, change.LastLineAfter));
    if (batchDepth > 0) {
      lineChanges.push_back(line);
      visibleChange = true;
      return;
    }
    TStatusBatch batch(*this);
    lineChanges.push_back(line);
    caret = doc.Clamp(caret);
    anchor = doc.Clamp(anchor);
    visibleChange = true;
  }

  // Lines (0-based) measured in a walk; a long line's width from the
  // places remembered along it.
  int WidestLine(int first, int last) const {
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

  TCapitalsWatch capitals;

  // Turns a to z in the line (0-based) into capitals, as
  // TDocument::UpperCaseLine does, looking only where small letters can be.
  void UpperCaseLine(int index) {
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
    capitals.Converted(index);
  }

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

  void ClearLines() {
    if (doc.Clear()) ResetPlace();
  }
  // The caret and the view back at the start after the text they were in
  // went.
  void ResetPlace() {
    caret = anchor = {1, 1};
    wantedColumn = 1;
    topLine = 1;
    leftChar = 1;
    pending |= scAll;
  }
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
  // Commands

  void MoveTo(TBufferCoord pos, bool extend, bool keepWanted = false) {
    doc.BreakGroup();
    PlaceCaret(pos, extend, keepWanted);
  }

  TBufferCoord WordLeftOf(TBufferCoord p) const {
    if (p.Char <= 1) return p.Line > 1 ? TBufferCoord{Len(p.Line - 1) + 1, p.Line - 1} : p;
    const std::string_view t = Text(p.Line);
    const TCharSet wc = WordChars(p.Line);
    int i = std::min<int>(p.Char - 1, static_cast<int>(t.size()));
    while (i > 0 && !wc[static_cast<unsigned char>(t[i - 1])]) --i;
    while (i > 0 && wc[static_cast<unsigned char>(t[i - 1])]) --i;
    return {i + 1, p.Line};
  }

  TBufferCoord WordRightOf(TBufferCoord p) const {
    const std::string_view t = Text(p.Line);
    const int len = static_cast<int>(t.size());
    if (p.Char > len) return p.Line < Count() ? TBufferCoord{1, p.Line + 1} : p;
    const TCharSet wc = WordChars(p.Line);
    int i = p.Char - 1;
    while (i < len && wc[static_cast<unsigned char>(t[i])]) ++i;
    while (i < len && !wc[static_cast<unsigned char>(t[i])]) ++i;
    return {i + 1, p.Line};
  }

  // Past the blanks and punctuation and then the word that follows, or to
  // the next line's start from a line's end.
  TBufferCoord WordEndRightOf(TBufferCoord p) const {
    const std::string_view t = Text(p.Line);
    const int len = static_cast<int>(t.size());
    if (p.Char > len) return p.Line < Count() ? TBufferCoord{1, p.Line + 1} : p;
    const TCharSet wc = WordChars(p.Line);
    int i = p.Char - 1;
    while (i < len && !wc[static_cast<unsigned char>(t[i])]) ++i;
    while (i < len && wc[static_cast<unsigned char>(t[i])]) ++i;
    return {i + 1, p.Line};
  }

  TBufferCoord LineEndOf(TBufferCoord p) const {
    const std::string_view t = Text(p.Line);
    const int trueEnd = static_cast<int>(t.size()) + 1;
    if (!(options & eoEnhanceEndKey)) return {trueEnd, p.Line};
    int last = static_cast<int>(t.size());
    while (last > 0 && IsBlank(t[last - 1])) --last;
    const int shortEnd = last + 1;
    return {p.Char == shortEnd ? trueEnd : shortEnd, p.Line};
  }

  void Vertical(int delta, bool extend) {
    if (Count() == 0) return;
    const int line = std::clamp(caret.Line + delta, 1, Count());
    const int ch = std::min(ColumnToChar(line, wantedColumn), Len(line) + 1);
    MoveTo({ch, line}, extend, true);
  }

  void Page(int direction, bool extend) {
    const int step = std::max(1, linesInWindow);
    SetTopLine(topLine + direction * step);
    Vertical(direction * step, extend);
  }

  void SetTopLine(int line) {
    const int maxTop = std::max(1, Count() - std::max(linesInWindow, 1) + 1);
    topLine = std::clamp(line, 1, maxTop);
  }

  void DeleteSelection() { caret = anchor = Edit(BlockBegin(), BlockEnd(), ""); }

  void TypeChar(char ch) {
    if (ch == '\r' || ch == '\n') return LineBreak();
    if (SelAvail()) doc.BreakGroup();
    BeginStep(TChangeKind::Typing);
    const std::string s(1, ch);
    TBufferCoord end;
    if (SelAvail()) end = Edit(BlockBegin(), BlockEnd(), s);
    else if (!insertMode && caret.Char <= Len(caret.Line)) end = Edit(caret, {caret.Char + 1, caret.Line}, s);
    else end = Edit(caret, caret, s);
    PlaceCaret(end, false);
    EndStep();
  }

  // Delete and Backspace on a selection remove it as an undo step of its
  // own, never merged with the deletes around it.
  void DeleteSelectionAsStep(TChangeKind kind) {
    doc.BreakGroup();
    BeginStep(kind);
    DeleteSelection();
    PlaceCaret(caret, false);
    EndStep();
    doc.BreakGroup();
  }

  void DeleteForward() {
    if (SelAvail()) {
      DeleteSelectionAsStep(TChangeKind::Delete);
      return;
    }
    if (Count() == 0) return;
    TBufferCoord to;
    if (caret.Char <= Len(caret.Line)) to = {caret.Char + 1, caret.Line};
    else if (caret.Line < Count()) to = {1, caret.Line + 1};
    else return;
    BeginStep(TChangeKind::Delete);
    Edit(caret, to, "");
    PlaceCaret(caret, false);
    EndStep();
  }

  void DeleteBackward() {
    if (SelAvail()) {
      DeleteSelectionAsStep(TChangeKind::Backspace);
      return;
    }
    TBufferCoord from;
    if (caret.Char > 1) from = {caret.Char - 1, caret.Line};
    else if (caret.Line > 1) from = {Len(caret.Line - 1) + 1, caret.Line - 1};
    else return;
    BeginStep(TChangeKind::Backspace);
    PlaceCaret(Edit(from, caret, ""), false);
    EndStep();
  }

  // Ctrl+Delete and Ctrl+Backspace: from the caret over the blanks and
  // punctuation to the word's far end (to the line's other end joins the
  // lines, as Delete and Backspace do). One undo step each.
  void DeleteWord(bool forward) {
    if (SelAvail()) {
      DeleteSelectionAsStep(forward ? TChangeKind::Delete : TChangeKind::Backspace);
      return;
    }
    if (Count() == 0) return;
    TBufferCoord from = caret, to = caret;
    if (forward) {
      to = WordEndRightOf(caret);
    } else {
      from = WordLeftOf(caret);
    }
    if (!(from < to)) return;
    doc.BreakGroup();
    BeginStep(forward ? TChangeKind::Delete : TChangeKind::Backspace);
    PlaceCaret(Edit(from, to, ""), false);
    EndStep();
    doc.BreakGroup();
  }

  std::string AutoIndent() const {
    if (!(options & eoAutoIndent)) return {};
    for (int l = caret.Line; l >= 1; --l) {
      const std::string_view t = Text(l);
      if (t.empty()) continue;
      std::size_t n = 0;
      while (n < t.size() && IsBlank(t[n])) ++n;
      // Splitting inside the caret line's own indentation keeps only the
      // part before the caret, so the indentation is not doubled.
      if (l == caret.Line) n = std::min<std::size_t>(n, caret.Char - 1);
      return std::string(t.substr(0, n));
    }
    return {};
  }

  void LineBreak() {
    if (SelAvail()) doc.BreakGroup();
    BeginStep(TChangeKind::LineBreak);
    if (SelAvail()) DeleteSelection();
    std::string text(1, '\n');
    text += AutoIndent();
    PlaceCaret(Edit(caret, caret, text), false);
    EndStep();
  }

  // The lines a block command works on: a selection that ends at column 1
  // does not take in that line.
  std::pair<int, int> SelectedLines() const {
    const TBufferCoord b = BlockBegin();
    const TBufferCoord e = BlockEnd();
    int last = e.Line;
    if (e.Char == 1 && e.Line > b.Line) --last;
    return {b.Line, last};
  }

  void Indent() {
    const auto [firstLine, lastLine] = SelectedLines();
    const int first = firstLine;
    const int last = lastLine;
    BeginStep(TChangeKind::Indent);
    for (int l = first; l <= last; ++l) Edit({1, l}, {1, l}, "\t");
    auto shift = [&](TBufferCoord p) {
      if (p.Line >= first && p.Line <= last && p.Char > 1) ++p.Char;
      return p;
    };
    anchor = shift(anchor);
    caret = shift(caret);
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    EndStep();
  }

  void Unindent() {
    if (Count() == 0) return;
    const auto [firstLine, lastLine] = SelectedLines();
    const int first = firstLine;
    const int last = lastLine;
    std::vector<int> removed(last - first + 1, 0);
    BeginStep(TChangeKind::Unindent);
    for (int l = first; l <= last; ++l) {
      const std::string_view t = Text(l);
      int n = 0;
      if (!t.empty() && t[0] == '\t') n = 1;
      else
        while (n < tabWidth && n < static_cast<int>(t.size()) && t[n] == ' ') ++n;
      if (n > 0) Edit({1, l}, {n + 1, l}, "");
      removed[l - first] = n;
    }
    auto shift = [&](TBufferCoord p) {
      if (p.Line >= first && p.Line <= last) p.Char = std::max(1, p.Char - removed[p.Line - first]);
      return p;
    };
    anchor = shift(anchor);
    caret = shift(caret);
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    EndStep();
  }

  void Tab() {
    if (SelAvail() && (options & eoTabIndent)) {
      doc.BreakGroup();
      Indent();
      doc.BreakGroup();
      return;
    }
    TypeChar('\t');
  }

  void InsertText(std::string inner, TChangeKind kind) {
    doc.BreakGroup();
    BeginStep(kind);
    const TBufferCoord end =
        SelAvail() ? EditOwning(BlockBegin(), BlockEnd(), std::move(inner)) : EditOwning(caret, caret, std::move(inner));
    PlaceCaret(end, false);
    EndStep();
    doc.BreakGroup();
  }

  void Copy() {
    if (SelAvail()) clipboard->SetText(LFToCRLF(GetRange(BlockBegin(), BlockEnd())));
  }

  void Cut() {
    if (!SelAvail()) return;
    Copy();
    doc.BreakGroup();
    BeginStep(TChangeKind::Cut);
    DeleteSelection();
    PlaceCaret(caret, false);
    EndStep();
    doc.BreakGroup();
  }

  void Paste() {
    if (!clipboard->HasText()) return;
    InsertText(BreaksToLF(clipboard->GetText()), TChangeKind::Paste);
  }

  void SelectAll() {
    doc.BreakGroup();
    anchor = {1, 1};
    caret = doc.End();
    wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  void DoUndo() {
    doc.BreakGroup();
    if (const auto selection = doc.Undo((options & eoGroupUndo) != 0)) RestoreSelection(*selection);
  }

  void DoRedo() {
    doc.BreakGroup();
    if (const auto selection = doc.Redo((options & eoGroupUndo) != 0)) RestoreSelection(*selection);
  }

  void RestoreSelection(TSelectionState selection) {
    anchor = selection.Anchor;
    caret = selection.Caret;
    wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  void EnsureCaretVisible() {
    if (linesInWindow > 0) {
      if (caret.Line < topLine) topLine = caret.Line;
      else if (caret.Line >= topLine + linesInWindow) topLine = caret.Line - linesInWindow + 1;
    }
    if (charsInWindow > 0) {
      const int col = CharToColumn(caret.Line, caret.Char);
      if (col < leftChar) leftChar = col;
      else if (col >= leftChar + charsInWindow) leftChar = col - charsInWindow + 1;
    }
  }

  // Caret movements: where each takes the caret from p.
  TBufferCoord LeftOf(TBufferCoord p) const {
    if (p.Char > 1) return {p.Char - 1, p.Line};
    if (p.Line > 1) return {Len(p.Line - 1) + 1, p.Line - 1};
    return p;
  }
  TBufferCoord RightOf(TBufferCoord p) const {
    if (p.Char <= Len(p.Line)) return {p.Char + 1, p.Line};
    if (p.Line < Count()) return {1, p.Line + 1};
    return p;
  }

  void ShiftTab() {
    if (!(options & eoTabIndent)) return;
    doc.BreakGroup();
    Unindent();
    doc.BreakGroup();
  }

  // A caret movement with its selecting twin (ecSelLeft for ecLeft, ...)
  // folded onto the movement, and whether the twin was asked for.
  static constexpr int kSelectingOffset = ecSelLeft - ecLeft;
  static_assert(ecSelEditorBottom - ecEditorBottom == kSelectingOffset, "each movement has its selecting twin");
  static std::pair<TEditorCommand, bool> Movement(TEditorCommand command) {
    if (command >= ecSelLeft && command <= ecSelEditorBottom)
      return {static_cast<TEditorCommand>(command - kSelectingOffset), true};
    return {command, false};
  }

  void Execute(TEditorCommand command, char ch) {
    const auto [plain, sel] = Movement(command);
    switch (plain) {
      case ecNone: return;
      case ecToggleMode: insertMode = !insertMode; return;
      case ecCopy: Copy(); return;
      case ecLeft: MoveTo(LeftOf(caret), sel); break;
      case ecRight: MoveTo(RightOf(caret), sel); break;
      case ecUp: Vertical(-1, sel); break;
      case ecDown: Vertical(1, sel); break;
      case ecWordLeft: MoveTo(WordLeftOf(caret), sel); break;
      case ecWordRight: MoveTo(WordRightOf(caret), sel); break;
      case ecLineStart: MoveTo({1, caret.Line}, sel); break;
      case ecLineEnd: MoveTo(LineEndOf(caret), sel); break;
      case ecPageUp: Page(-1, sel); break;
      case ecPageDown: Page(1, sel); break;
      case ecEditorTop: MoveTo({1, 1}, sel); break;
      case ecEditorBottom: MoveTo(doc.End(), sel); break;
      case ecChar: TypeChar(ch); break;
      case ecDeleteChar: DeleteForward(); break;
      case ecDeleteLastChar: DeleteBackward(); break;
      case ecDeleteWord: DeleteWord(true); break;
      case ecDeleteLastWord: DeleteWord(false); break;
      case ecLineBreak: LineBreak(); break;
      case ecTab: Tab(); break;
      case ecShiftTab: ShiftTab(); break;
      case ecUndo: DoUndo(); break;
      case ecRedo: DoRedo(); break;
      case ecCut: Cut(); break;
      case ecPaste: Paste(); break;
      case ecSelectAll: SelectAll(); break;
      default: break;  // the selecting twins, folded above
    }
    EnsureCaretVisible();
  }
};

// -------------------------------------------------------------------------

TEditor::TEditor() : d_(std::make_unique<Impl>(*this)) {}

TEditor::~TEditor() = default;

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

std::string TEditor::SelText() const { return LFToCRLF(d_->GetRange(BlockBegin(), BlockEnd())); }

void TEditor::SetSelection(TBufferCoord anchor, TBufferCoord caret) {
  Impl::TStatusBatch batch(*d_);
  d_->doc.BreakGroup();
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
  if (d.Count() == 0) return;
  line = std::clamp(line, 1, d.Count());
  d.anchor = {1, line};
  const TBufferCoord end = line < d.Count() ? TBufferCoord{1, line + 1} : TBufferCoord{d.Len(line) + 1, line};
  d.PlaceCaret(end, true);
}

void TEditor::SetSelText(std::string_view text) {
  Impl::TStatusBatch batch(*d_);
  d_->InsertText(BreaksToLF(std::string(text)), TChangeKind::Replace);
  d_->EnsureCaretVisible();
}

void TEditor::EditAsOneStep(const std::function<void(TDocument&)>& edits) {
  Impl::TStatusBatch batch(*d_);
  Impl& d = *d_;
  d.doc.BreakGroup();
  d.BeginStep(TChangeKind::Replace);
  try {
    edits(d.doc);
  } catch (...) {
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
  d_->visibleChange = true;
}
int TEditor::CharToColumn(int line, int ch) const { return d_->CharToColumn(line, ch); }
int TEditor::ColumnToChar(int line, int column, TColumnRounding rounding) const {
  return d_->ColumnToChar(line, column, rounding);
}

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
  return d_->CharToColumn(index + 1, static_cast<int>(d_->doc.Line(index).size()) + 1) - 1;
}

TColor TEditor::LineBackground(int index) const { return d_->doc.LineBackground(index); }

int TEditor::LastRescanLineCount() const { return d_->doc.LastRescanLineCount(); }

TCharSet TEditor::WordCharsAt(int index) const { return d_->doc.WordCharsAt(index); }

void TEditor::UserAction(const std::function<void()>& steps) {
  Impl::TStatusBatch batch(*d_);
  steps();
  d_->EnsureCaretVisible();
}

int TEditor::WidestLine(int first, int last) const {
  return d_->WidestLine(std::max(0, first), std::min(LineCount() - 1, last));
}
