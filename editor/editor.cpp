#include "editor/editor.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "editor/undo.h"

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

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  std::vector<std::string_view> out;
  ForEachLine(text, TFinalBreak::NoLine, [&out](std::string_view line) { out.push_back(line); });
  return out;
}

// Outside texts (clipboard, SetSelText) use any of the three breaks;
// inside, '\n' alone separates lines.
std::string NormalizeBreaks(std::string_view text) {
  std::string out(text.size(), '\0');
  char* o = out.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '\r') {
      *o++ = '\n';
      if (p < end && *p == '\n') ++p;
    } else {
      *o++ = c;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string InnerToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    out.append(text, pos, at - pos);
    if (at == text.size()) break;
    out += "\r\n";
    pos = at + 1;
  }
  return out;
}

TCharSet DefaultWordChars() {
  TCharSet set;
  for (int c = 0; c < 256; ++c) {
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (ascii || c >= 128) set.set(c);
  }
  return set;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

struct TEditor::Impl {
  explicit Impl(TEditor& owner) : self(owner), clipboard(&memoryClipboard) {}

  TEditor& self;
  TEditorLines lines;
  TUndoList undo;

  TBufferCoord caret;
  TBufferCoord anchor;
  int wantedColumn = 1;
  bool insertMode = true;
  bool modified = false;
  int tabWidth = 8;
  int topLine = 1;
  int leftChar = 1;
  int linesInWindow = 0;
  int charsInWindow = 0;
  TEditorOptions options = kDefaultEditorOptions;

  TCustomHighlighter* highlighter = nullptr;
  int listenerHandle = 0;
  int lastRescan = 0;

  TMemoryClipboard memoryClipboard;
  TClipboard* clipboard;

  // The change being recorded, between BeginChange and EndChange.
  std::optional<TUndoItem> recording;

  // Notification: one event per public call, with what changed since the
  // outermost call began.
  struct Snapshot {
    TBufferCoord caret, blockBegin, blockEnd;
    int topLine, leftChar;
    bool insertMode, modified;
  };
  int depth = 0;
  Snapshot before{};
  TStatusChanges pending = 0;
  bool visibleChange = false;

  // The painted line must outlive the highlighter's look at it.
  mutable std::string paintLine;

  // ---------------------------------------------------------------------
  // Notification

  Snapshot Take() const {
    return {caret, BlockBegin(), BlockEnd(), topLine, leftChar, insertMode, modified};
  }

  void Begin() {
    if (depth++ == 0) {
      before = Take();
      pending = 0;
      visibleChange = false;
    }
  }

  void End() {
    if (--depth > 0) return;
    const Snapshot now = Take();
    TStatusChanges flags = pending;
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
    pending = 0;
    visibleChange = false;
    if (flags != 0 && self.OnStatusChange) self.OnStatusChange(flags);
    if (changed && self.OnChange) self.OnChange();
  }

  template <class F>
  void Run(F&& f) {
    Begin();
    try {
      f();
    } catch (...) {
      End();
      throw;
    }
    End();
  }

  // ---------------------------------------------------------------------
  // Positions

  int Count() const { return lines.Count(); }
  std::string_view Text(int line) const {  // 1-based; empty when out of range
    if (line < 1 || line > Count()) return {};
    return lines.Text(line - 1);
  }
  int Len(int line) const { return static_cast<int>(Text(line).size()); }

  TBufferCoord Clamp(TBufferCoord p) const {
    if (Count() == 0) return {1, 1};
    p.Line = std::clamp(p.Line, 1, Count());
    p.Char = std::clamp(p.Char, 1, Len(p.Line) + 1);
    return p;
  }
  TBufferCoord DocEnd() const {
    if (Count() == 0) return {1, 1};
    return {Len(Count()) + 1, Count()};
  }
  TBufferCoord BlockBegin() const { return std::min(anchor, caret); }
  TBufferCoord BlockEnd() const { return std::max(anchor, caret); }
  bool SelAvail() const { return anchor != caret; }

  int CharToColumn(int line, int ch) const {
    const std::string_view t = Text(line);
    int col = 1;
    const int n = std::min<int>(std::max(ch - 1, 0), static_cast<int>(t.size()));
    for (int i = 0; i < n; ++i) col = t[i] == '\t' ? ((col - 1) / tabWidth + 1) * tabWidth + 1 : col + 1;
    if (ch - 1 > static_cast<int>(t.size())) col += ch - 1 - static_cast<int>(t.size());
    return col;
  }

  int ColumnToChar(int line, int column) const {
    if (column < 1) return 1;
    const std::string_view t = Text(line);
    int col = 1;
    for (int i = 0; i < static_cast<int>(t.size()); ++i) {
      const int next = t[i] == '\t' ? ((col - 1) / tabWidth + 1) * tabWidth + 1 : col + 1;
      if (column < next) return i + 1;
      col = next;
    }
    return static_cast<int>(t.size()) + 1 + (column - col);
  }

  void PlaceCaret(TBufferCoord pos, bool extend, bool keepWanted = false) {
    caret = Clamp(pos);
    if (!extend) anchor = caret;
    if (!keepWanted) wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  // ---------------------------------------------------------------------
  // Text changes

  // Text between two positions, lines separated by '\n'.
  std::string GetRange(TBufferCoord from, TBufferCoord to) const {
    if (Count() == 0 || !(from < to)) return {};
    if (from.Line == to.Line) return std::string(Text(from.Line).substr(from.Char - 1, to.Char - from.Char));
    // Walked with a cursor: a search per line would cost more than the copy.
    std::size_t total = 0;
    TEditorLines::Cursor c = lines.Locate(from.Line - 1);
    for (int l = from.Line; l <= to.Line; ++l, lines.Advance(c)) total += lines.TextAt(c).size() + 1;
    std::string out;
    out.reserve(total);
    c = lines.Locate(from.Line - 1);
    out += lines.TextAt(c).substr(from.Char - 1);
    for (int l = from.Line + 1; l < to.Line; ++l) {
      lines.Advance(c);
      out += '\n';
      out += lines.TextAt(c);
    }
    lines.Advance(c);
    out += '\n';
    out += lines.TextAt(c).substr(0, to.Char - 1);
    return out;
  }

  // Where text inserted at from ends.
  static TBufferCoord EndOf(TBufferCoord from, std::string_view text) {
    const auto lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) return {from.Char + static_cast<int>(text.size()), from.Line};
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return {static_cast<int>(text.size() - lastBreak), from.Line + breaks};
  }

  // Replaces [from, to) by text without recording it, keeps the stored
  // range states meaningful for the rescan, and rescans. Returns the end of
  // the inserted text; created tells whether a first line had to be made.
  TBufferCoord ReplaceRaw(TBufferCoord from, TBufferCoord to, std::string_view text, bool* created = nullptr) {
    if (created) *created = false;
    if (Count() == 0) {
      lines.Insert(0, "");
      from = to = {1, 1};
      if (created) *created = true;
    }
    const int n = from.Line - 1;
    const int m = to.Line - 1;
    if (n == m && text.find('\n') == std::string_view::npos) {
      // Within one line: only the changed bytes are touched, so that a
      // very long line costs no copy of itself.
      lines.ReplaceInLine(n, from.Char - 1, to.Char - from.Char, text);
      visibleChange = true;
      Rescan(n, n);
      return {from.Char + static_cast<int>(text.size()), from.Line};
    }
    const std::string prefix(lines.Text(n).substr(0, from.Char - 1));
    const std::string suffix(lines.Text(m).substr(to.Char - 1));
    // The last replaced line's end state is what the line after the change
    // started in; the rescan compares against it.
    const RangeState endState = lines.Range(m);
    if (m > n) lines.Delete(n + 1, m - n);

    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (true) {
      const auto br = text.find('\n', pos);
      if (br == std::string_view::npos) {
        pieces.push_back(text.substr(pos));
        break;
      }
      pieces.push_back(text.substr(pos, br - pos));
      pos = br + 1;
    }
    const int k = static_cast<int>(pieces.size());
    TBufferCoord end;
    if (k == 1) {
      lines.Set(n, prefix + std::string(pieces[0]) + suffix);
      lines.SetRange(n, endState);
      end = {from.Char + static_cast<int>(pieces[0].size()), from.Line};
    } else {
      lines.Set(n, prefix + std::string(pieces[0]));
      lines.SetRange(n, kRangeNotScanned);
      const std::string last = std::string(pieces.back()) + suffix;
      std::vector<std::string_view> inserted(pieces.begin() + 1, pieces.end() - 1);
      inserted.push_back(last);
      lines.InsertLines(n + 1, inserted);
      lines.SetRange(n + k - 1, endState);
      end = {static_cast<int>(pieces.back().size()) + 1, from.Line + k - 1};
    }
    visibleChange = true;
    Rescan(n, n + k - 1);
    return end;
  }

  void BeginChange(TChangeKind kind) {
    TUndoItem item;
    item.Kind = kind;
    item.Before = {anchor, caret};
    recording = std::move(item);
  }

  // Replaces [from, to) by text ('\n' between lines) as part of the change
  // being recorded.
  TBufferCoord Replace(TBufferCoord from, TBufferCoord to, std::string_view text) {
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    TUndoChange change;
    change.From = from;
    change.Removed = GetRange(from, to);
    if (change.Removed.empty() && text.empty()) return from;
    change.Inserted.assign(text);
    const TBufferCoord end = ReplaceRaw(from, to, text, &change.CreatedLine);
    recording->Changes.push_back(std::move(change));
    return end;
  }

  void EndChange() {
    TUndoItem item = std::move(*recording);
    recording.reset();
    if (item.Changes.empty()) return;
    item.After = {anchor, caret};
    undo.Push(std::move(item), (options & eoGroupUndo) != 0);
    modified = true;
  }

  void ClearLines() {
    // A document without lines may still hold redo steps (typing into it
    // and undoing that): they belong to the text that goes, and must not
    // be replayed over the next one.
    undo.Clear();
    if (Count() == 0) return;
    lines.Clear();
    caret = anchor = {1, 1};
    wantedColumn = 1;
    topLine = 1;
    leftChar = 1;
    pending |= scAll;
    visibleChange = true;
  }

  // ---------------------------------------------------------------------
  // Highlighter passes

  // Runs the highlighter over one line up to its end; a highlighter that
  // never reports the end of the line is cut off after more calls than a
  // line of this length can need.
  void ScanLine(std::string_view text, int index) const {
    highlighter->StartLine(text, index);
    std::size_t budget = 2 * text.size() + 16;
    while (!highlighter->AtEndOfLine() && budget-- > 0) highlighter->NextToken();
  }

  void RestoreLineStart(int index) const {
    const RangeState prev = index > 0 ? lines.Range(index - 1) : kRangeNotScanned;
    if (prev == kRangeNotScanned) highlighter->ResetState();
    else highlighter->RestoreState(prev);
  }

  void LineEndPass() {
    lastRescan = 0;
    if (!highlighter || Count() == 0) return;
    highlighter->ResetState();
    TEditorLines::Cursor c = lines.Locate(0);
    for (int i = 0; i < Count(); ++i, lines.Advance(c)) {
      ScanLine(lines.TextAt(c), i);
      lines.SetRangeAt(c, highlighter->CurrentState());
    }
    lastRescan = Count();
    visibleChange = true;
  }

  // Rescans from line first (0-based) at least through lastChanged and on
  // until a line ends in the state already stored for it.
  void Rescan(int first, int lastChanged) {
    lastRescan = 0;
    if (!highlighter || Count() == 0 || first >= Count()) return;
    RestoreLineStart(first);
    TEditorLines::Cursor c = lines.Locate(first);
    for (int i = first; i < Count(); ++i, lines.Advance(c)) {
      ScanLine(lines.TextAt(c), i);
      ++lastRescan;
      const RangeState state = highlighter->CurrentState();
      const bool same = state == lines.RangeAt(c);
      lines.SetRangeAt(c, state);
      if (same && i >= lastChanged) break;
    }
  }

  TCharSet WordChars(int line) const {  // 1-based
    if (!highlighter || Count() == 0) return DefaultWordChars();
    RestoreLineStart(std::clamp(line, 1, Count()) - 1);
    return highlighter->WordChars();
  }

  // ---------------------------------------------------------------------
  // Commands

  void MoveTo(TBufferCoord pos, bool extend, bool keepWanted = false) {
    undo.BreakGroup();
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

  void DeleteSelection() { caret = anchor = Replace(BlockBegin(), BlockEnd(), ""); }

  void TypeChar(char ch) {
    if (ch == '\r' || ch == '\n') return LineBreak();
    if (SelAvail()) undo.BreakGroup();
    BeginChange(TChangeKind::Typing);
    const std::string s(1, ch);
    TBufferCoord end;
    if (SelAvail()) end = Replace(BlockBegin(), BlockEnd(), s);
    else if (!insertMode && caret.Char <= Len(caret.Line)) end = Replace(caret, {caret.Char + 1, caret.Line}, s);
    else end = Replace(caret, caret, s);
    PlaceCaret(end, false);
    EndChange();
  }

  // Delete and Backspace on a selection remove it as an undo step of its
  // own, never merged with the deletes around it.
  void DeleteSelectionAsStep(TChangeKind kind) {
    undo.BreakGroup();
    BeginChange(kind);
    DeleteSelection();
    PlaceCaret(caret, false);
    EndChange();
    undo.BreakGroup();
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
    BeginChange(TChangeKind::Delete);
    Replace(caret, to, "");
    PlaceCaret(caret, false);
    EndChange();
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
    BeginChange(TChangeKind::Backspace);
    PlaceCaret(Replace(from, caret, ""), false);
    EndChange();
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
    undo.BreakGroup();
    BeginChange(forward ? TChangeKind::Delete : TChangeKind::Backspace);
    PlaceCaret(Replace(from, to, ""), false);
    EndChange();
    undo.BreakGroup();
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
    if (SelAvail()) undo.BreakGroup();
    BeginChange(TChangeKind::LineBreak);
    if (SelAvail()) DeleteSelection();
    const std::string text = "\n" + AutoIndent();
    PlaceCaret(Replace(caret, caret, text), false);
    EndChange();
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
    BeginChange(TChangeKind::Indent);
    for (int l = first; l <= last; ++l) Replace({1, l}, {1, l}, "\t");
    auto shift = [&](TBufferCoord p) {
      if (p.Line >= first && p.Line <= last && p.Char > 1) ++p.Char;
      return p;
    };
    anchor = shift(anchor);
    caret = shift(caret);
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    EndChange();
  }

  void Unindent() {
    if (Count() == 0) return;
    const auto [firstLine, lastLine] = SelectedLines();
    const int first = firstLine;
    const int last = lastLine;
    std::vector<int> removed(last - first + 1, 0);
    BeginChange(TChangeKind::Unindent);
    for (int l = first; l <= last; ++l) {
      const std::string_view t = Text(l);
      int n = 0;
      if (!t.empty() && t[0] == '\t') n = 1;
      else
        while (n < tabWidth && n < static_cast<int>(t.size()) && t[n] == ' ') ++n;
      if (n > 0) Replace({1, l}, {n + 1, l}, "");
      removed[l - first] = n;
    }
    auto shift = [&](TBufferCoord p) {
      if (p.Line >= first && p.Line <= last) p.Char = std::max(1, p.Char - removed[p.Line - first]);
      return p;
    };
    anchor = shift(anchor);
    caret = shift(caret);
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    EndChange();
  }

  void Tab() {
    if (SelAvail() && (options & eoTabIndent)) {
      undo.BreakGroup();
      Indent();
      undo.BreakGroup();
      return;
    }
    TypeChar('\t');
  }

  void InsertText(std::string_view inner, TChangeKind kind) {
    undo.BreakGroup();
    BeginChange(kind);
    const TBufferCoord end = SelAvail() ? Replace(BlockBegin(), BlockEnd(), inner) : Replace(caret, caret, inner);
    PlaceCaret(end, false);
    EndChange();
    undo.BreakGroup();
  }

  void Copy() {
    if (SelAvail()) clipboard->SetText(InnerToCrLf(GetRange(BlockBegin(), BlockEnd())));
  }

  void Cut() {
    if (!SelAvail()) return;
    Copy();
    undo.BreakGroup();
    BeginChange(TChangeKind::Cut);
    DeleteSelection();
    PlaceCaret(caret, false);
    EndChange();
    undo.BreakGroup();
  }

  void Paste() {
    if (!clipboard->HasText()) return;
    InsertText(NormalizeBreaks(clipboard->GetText()), TChangeKind::Paste);
  }

  void SelectAll() {
    undo.BreakGroup();
    anchor = {1, 1};
    caret = DocEnd();
    wantedColumn = CharToColumn(caret.Line, caret.Char);
  }

  void DoUndo() {
    const bool grouping = (options & eoGroupUndo) != 0;
    while (undo.CanUndo()) {
      TUndoItem& item = undo.TopUndo();
      for (auto it = item.Changes.rbegin(); it != item.Changes.rend(); ++it) {
        const TBufferCoord from = Clamp(it->From);
        const TBufferCoord to = std::max(from, Clamp(EndOf(from, it->Inserted)));
        // Take out what is there now, which may differ from what was put
        // in if the line was changed directly since.
        std::string actual = GetRange(from, to);
        ReplaceRaw(from, to, it->Removed);
        it->Inserted = std::move(actual);
        if (it->CreatedLine && Count() == 1 && lines.Text(0).empty()) {
          lines.Clear();
          visibleChange = true;
        }
      }
      anchor = Clamp(item.Before.Anchor);
      caret = Clamp(item.Before.Caret);
      const bool chained = item.Chained;
      undo.MoveUndoToRedo();
      if (!(grouping && chained)) break;
    }
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    modified = !undo.AtSavePoint();
  }

  void DoRedo() {
    const bool grouping = (options & eoGroupUndo) != 0;
    while (undo.CanRedo()) {
      TUndoItem& item = undo.TopRedo();
      for (auto& change : item.Changes) {
        const TBufferCoord from = Clamp(change.From);
        const TBufferCoord to = std::max(from, Clamp(EndOf(from, change.Removed)));
        std::string actual = Count() == 0 ? std::string() : GetRange(from, to);
        ReplaceRaw(from, to, change.Inserted, &change.CreatedLine);
        change.Removed = std::move(actual);
      }
      anchor = Clamp(item.After.Anchor);
      caret = Clamp(item.After.Caret);
      undo.MoveRedoToUndo();
      if (!(grouping && undo.CanRedo() && undo.TopRedo().Chained)) break;
    }
    wantedColumn = CharToColumn(caret.Line, caret.Char);
    modified = !undo.AtSavePoint();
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

  void Execute(TEditorCommand command, char ch) {
    const bool sel = command >= ecSelLeft && command <= ecSelEditorBottom;
    switch (command) {
      case ecNone: return;
      case ecLeft:
      case ecSelLeft:
        if (caret.Char > 1) MoveTo({caret.Char - 1, caret.Line}, sel);
        else if (caret.Line > 1) MoveTo({Len(caret.Line - 1) + 1, caret.Line - 1}, sel);
        else MoveTo(caret, sel);
        break;
      case ecRight:
      case ecSelRight:
        if (caret.Char <= Len(caret.Line)) MoveTo({caret.Char + 1, caret.Line}, sel);
        else if (caret.Line < Count()) MoveTo({1, caret.Line + 1}, sel);
        else MoveTo(caret, sel);
        break;
      case ecUp:
      case ecSelUp: Vertical(-1, sel); break;
      case ecDown:
      case ecSelDown: Vertical(1, sel); break;
      case ecWordLeft:
      case ecSelWordLeft: MoveTo(WordLeftOf(caret), sel); break;
      case ecWordRight:
      case ecSelWordRight: MoveTo(WordRightOf(caret), sel); break;
      case ecLineStart:
      case ecSelLineStart: MoveTo({1, caret.Line}, sel); break;
      case ecLineEnd:
      case ecSelLineEnd: MoveTo(LineEndOf(caret), sel); break;
      case ecPageUp:
      case ecSelPageUp: Page(-1, sel); break;
      case ecPageDown:
      case ecSelPageDown: Page(1, sel); break;
      case ecEditorTop:
      case ecSelEditorTop: MoveTo({1, 1}, sel); break;
      case ecEditorBottom:
      case ecSelEditorBottom: MoveTo(DocEnd(), sel); break;
      case ecChar: TypeChar(ch); break;
      case ecDeleteChar: DeleteForward(); break;
      case ecDeleteLastChar: DeleteBackward(); break;
      case ecDeleteWord: DeleteWord(true); break;
      case ecDeleteLastWord: DeleteWord(false); break;
      case ecLineBreak: LineBreak(); break;
      case ecTab: Tab(); break;
      case ecShiftTab:
        if (options & eoTabIndent) {
          undo.BreakGroup();
          Unindent();
          undo.BreakGroup();
        }
        break;
      case ecToggleMode: insertMode = !insertMode; return;
      case ecUndo:
        undo.BreakGroup();
        DoUndo();
        break;
      case ecRedo:
        undo.BreakGroup();
        DoRedo();
        break;
      case ecCopy: Copy(); return;
      case ecCut: Cut(); break;
      case ecPaste: Paste(); break;
      case ecSelectAll: SelectAll(); break;
    }
    EnsureCaretVisible();
  }
};

// -------------------------------------------------------------------------

TEditor::TEditor() : d_(std::make_unique<Impl>(*this)) {}

TEditor::~TEditor() {
  if (d_->highlighter) d_->highlighter->RemoveChangeListener(d_->listenerHandle);
}

const TEditorLines& TEditor::Lines() const { return d_->lines; }
int TEditor::LineCount() const { return d_->lines.Count(); }
const std::string& TEditor::Line(int index) const {
  static const std::string kNone;
  if (index < 0 || index >= LineCount()) return kNone;
  return d_->lines[index];
}
std::string_view TEditor::LineBytes(int index) const { return d_->Text(index + 1); }
TLineBreak TEditor::LineBreak() const { return d_->lines.LineBreak(); }

void TEditor::ClearLines() {
  d_->Run([&] { d_->ClearLines(); });
}

void TEditor::LoadFromFile(const std::string& path) { LoadFromBytes(ReadFileBytes(path)); }

void TEditor::LoadFromBytes(std::string_view bytes) {
  d_->Run([&] {
    d_->ClearLines();
    d_->lines.AssignFileBytes(bytes);
    d_->caret = d_->anchor = {1, 1};
    d_->visibleChange = true;
    d_->LineEndPass();
  });
}

std::string TEditor::SaveToBytes() const { return d_->lines.FileBytes(); }

void TEditor::SaveToFile(const std::string& path) const { WriteFileBytes(path, SaveToBytes()); }

std::string TEditor::GetText() const { return d_->lines.Joined("\r\n"); }

void TEditor::SetText(std::string_view text) {
  d_->Run([&] {
    d_->ClearLines();
    d_->lines.AssignText(text);
    d_->caret = d_->anchor = {1, 1};
    d_->visibleChange = true;
    d_->LineEndPass();
  });
}

std::string TEditor::GetLineText() const {
  if (LineCount() == 0) return {};
  return std::string(d_->Text(d_->caret.Line));
}

void TEditor::SetLineText(std::string_view text) {
  d_->Run([&] {
    auto pieces = SplitTextLines(text);
    if (pieces.empty()) pieces.push_back({});
    Impl& d = *d_;
    int index;
    if (d.Count() == 0) {
      index = 0;
      d.lines.InsertLines(0, pieces);
    } else {
      // A line cannot hold a break; a text with breaks becomes several
      // lines rather than losing bytes.
      index = d.caret.Line - 1;
      d.lines.Set(index, pieces[0]);
      if (pieces.size() > 1) {
        const RangeState endState = d.lines.Range(index);
        d.lines.SetRange(index, kRangeNotScanned);
        d.lines.InsertLines(index + 1, std::vector<std::string_view>(pieces.begin() + 1, pieces.end()));
        d.lines.SetRange(index + static_cast<int>(pieces.size()) - 1, endState);
      }
    }
    d.caret = d.Clamp(d.caret);
    d.anchor = d.Clamp(d.anchor);
    d.visibleChange = true;
    d.Rescan(index, index + static_cast<int>(pieces.size()) - 1);
  });
}

bool TEditor::Modified() const { return d_->modified; }

void TEditor::SetModified(bool value) {
  d_->Run([&] {
    if (value) d_->undo.ForgetSavePoint();
    else d_->undo.MarkSavePoint();
    d_->modified = value;
  });
}

TBufferCoord TEditor::CaretXY() const { return d_->caret; }

void TEditor::SetCaretXY(TBufferCoord pos) {
  d_->Run([&] { d_->MoveTo(pos, false); });
}

void TEditor::MoveCaretTo(TBufferCoord pos, bool extend) {
  d_->Run([&] {
    d_->MoveTo(pos, extend);
    d_->EnsureCaretVisible();
  });
}

TBufferCoord TEditor::BlockBegin() const { return d_->BlockBegin(); }
TBufferCoord TEditor::BlockEnd() const { return d_->BlockEnd(); }
bool TEditor::SelAvail() const { return d_->SelAvail(); }

std::string TEditor::SelText() const { return InnerToCrLf(d_->GetRange(BlockBegin(), BlockEnd())); }

void TEditor::SetSelection(TBufferCoord anchor, TBufferCoord caret) {
  d_->Run([&] {
    d_->undo.BreakGroup();
    d_->anchor = d_->Clamp(anchor);
    d_->PlaceCaret(caret, true);
  });
}

void TEditor::SelectWordAt(TBufferCoord pos) {
  d_->Run([&] {
    Impl& d = *d_;
    pos = d.Clamp(pos);
    d.undo.BreakGroup();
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
  });
}

void TEditor::UpperCaseCaretLine() {
  Impl& d = *d_;
  if (d.Count() == 0) {
    // As setting the caret line does on a list without lines: it adds one.
    SetLineText("");
    return;
  }
  const int index = d.caret.Line - 1;
  const std::string_view text = d.lines.Text(index);
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto first = std::find_if(text.begin(), text.end(), lower);
  if (first == text.end()) return;  // nothing to convert: no change at all
  d.Run([&] {
    const std::span<char> bytes = d.lines.MutableText(index);
    for (auto i = static_cast<std::size_t>(first - text.begin()); i < bytes.size(); ++i) {
      if (lower(bytes[i])) bytes[i] = static_cast<char>(bytes[i] - ('a' - 'A'));
    }
    d.visibleChange = true;
    d.Rescan(index, index);
  });
}

void TEditor::SelectLine(int line) {
  d_->Run([&] {
    Impl& d = *d_;
    d.undo.BreakGroup();
    if (d.Count() == 0) return;
    line = std::clamp(line, 1, d.Count());
    d.anchor = {1, line};
    const TBufferCoord end = line < d.Count() ? TBufferCoord{1, line + 1} : TBufferCoord{d.Len(line) + 1, line};
    d.PlaceCaret(end, true);
  });
}

void TEditor::SetSelText(std::string_view text) {
  d_->Run([&] {
    d_->InsertText(NormalizeBreaks(text), TChangeKind::Replace);
    d_->EnsureCaretVisible();
  });
}

bool TEditor::MoveSelectionTo(TBufferCoord dest, bool copy) {
  bool done = false;
  d_->Run([&] {
    Impl& d = *d_;
    if (!d.SelAvail()) return;
    dest = d.Clamp(dest);
    const TBufferCoord b = d.BlockBegin();
    const TBufferCoord e = d.BlockEnd();
    if (copy ? (b < dest && dest < e) : (b <= dest && dest <= e)) return;
    const std::string text = d.GetRange(b, e);
    d.undo.BreakGroup();
    d.BeginChange(TChangeKind::DragDrop);
    TBufferCoord at = dest;
    if (!copy) {
      d.Replace(b, e, "");
      if (dest > e) {
        at = dest.Line == e.Line ? TBufferCoord{b.Char + dest.Char - e.Char, b.Line}
                                 : TBufferCoord{dest.Char, dest.Line - (e.Line - b.Line)};
      }
    }
    const TBufferCoord end = d.Replace(at, at, text);
    d.anchor = at;
    d.PlaceCaret(end, true);
    d.EndChange();
    d.undo.BreakGroup();
    d.EnsureCaretVisible();
    done = true;
  });
  return done;
}

bool TEditor::InsertMode() const { return d_->insertMode; }
void TEditor::SetInsertMode(bool value) {
  d_->Run([&] { d_->insertMode = value; });
}

int TEditor::TabWidth() const { return d_->tabWidth; }
void TEditor::SetTabWidth(int width) {
  d_->Run([&] {
    d_->tabWidth = std::max(1, width);
    d_->visibleChange = true;
  });
}
int TEditor::CharToColumn(int line, int ch) const { return d_->CharToColumn(line, ch); }
int TEditor::ColumnToChar(int line, int column) const { return d_->ColumnToChar(line, column); }

std::string TEditor::ExpandTabs(int line) const {
  const std::string_view t = d_->Text(line);
  std::string out;
  out.reserve(t.size() + 8);
  const auto tab = static_cast<std::size_t>(d_->tabWidth);
  for (char c : t) {
    if (c == '\t') out.append(tab - out.size() % tab, '\t');
    else out += c;
  }
  return out;
}

int TEditor::TopLine() const { return d_->topLine; }
void TEditor::SetTopLine(int line) {
  d_->Run([&] { d_->SetTopLine(line); });
}
int TEditor::LeftChar() const { return d_->leftChar; }
void TEditor::SetLeftChar(int column) {
  d_->Run([&] { d_->leftChar = std::max(1, column); });
}
int TEditor::LinesInWindow() const { return d_->linesInWindow; }
int TEditor::CharsInWindow() const { return d_->charsInWindow; }
void TEditor::SetWindowSize(int lines, int chars) {
  d_->Run([&] {
    d_->linesInWindow = std::max(0, lines);
    d_->charsInWindow = std::max(0, chars);
  });
}
void TEditor::EnsureCursorPosVisible() {
  d_->Run([&] { d_->EnsureCaretVisible(); });
}

TEditorOptions TEditor::Options() const { return d_->options; }
void TEditor::SetOptions(TEditorOptions options) { d_->options = options; }
int TEditor::MaxUndo() const { return d_->undo.MaxUndo(); }
void TEditor::SetMaxUndo(int steps) {
  d_->Run([&] {
    d_->undo.SetMaxUndo(steps);
    // Dropping steps may lose the way back to the save point.
    if (d_->modified) return;
    d_->modified = !d_->undo.AtSavePoint();
  });
}

void TEditor::ExecuteCommand(TEditorCommand command, char ch) {
  d_->Run([&] { d_->Execute(command, ch); });
}

bool TEditor::CanUndo() const { return d_->undo.CanUndo(); }
bool TEditor::CanRedo() const { return d_->undo.CanRedo(); }

void TEditor::SetClipboard(TClipboard* clipboard) {
  d_->clipboard = clipboard ? clipboard : &d_->memoryClipboard;
}
TClipboard& TEditor::Clipboard() { return *d_->clipboard; }

void TEditor::SetHighlighter(TCustomHighlighter* highlighter) {
  d_->Run([&] {
    Impl& d = *d_;
    if (d.highlighter == highlighter) return;
    if (d.highlighter) d.highlighter->RemoveChangeListener(d.listenerHandle);
    d.highlighter = highlighter;
    d.listenerHandle = 0;
    d.visibleChange = true;
    if (!highlighter) return;
    d.listenerHandle = highlighter->AddChangeListener([this](TCustomHighlighter*) {
      d_->Run([&] { d_->LineEndPass(); });
    });
    d.LineEndPass();
  });
}

TCustomHighlighter* TEditor::Highlighter() const { return d_->highlighter; }

RangeState TEditor::LineRange(int index) const {
  if (index < 0 || index >= LineCount()) return kRangeNotScanned;
  return d_->lines.Range(index);
}

void TEditor::PaintTokens(int index, const std::function<void(const TPaintToken&)>& sink) const {
  Impl& d = *d_;
  if (index < 0 || index >= LineCount()) return;
  d.paintLine = ExpandTabs(index + 1);
  const std::string& shown = d.paintLine;
  const int length = static_cast<int>(shown.size());
  TCustomHighlighter* hl = d.highlighter;
  if (!hl) {
    if (length > 0) sink({0, length, nullptr});
    return;
  }
  d.RestoreLineStart(index);
  hl->StartLine(shown, index);
  int covered = 0;
  while (!hl->AtEndOfLine()) {
    std::string_view text = hl->TokenText();
    if (text.empty()) {
      hl->NextToken();
      if (hl->AtEndOfLine()) break;
      text = hl->TokenText();
      if (text.empty()) throw std::runtime_error("The highlighter gave two empty tokens in a row");
    }
    const int start = hl->TokenStart();
    const int len = static_cast<int>(text.size());
    sink({start, len, hl->TokenAttribute()});
    covered = std::max(covered, start + len);
    hl->NextToken();
  }
  // A byte 0 ends the highlighter's scan early; what follows it is still
  // part of the line and is shown in the range's plain attributes.
  if (covered < length) sink({covered, length - covered, hl->DefaultAttribute(0)});
}

TColor TEditor::LineBackground(int index) const {
  if (!d_->highlighter || index < 0 || index >= LineCount()) return clNone;
  d_->RestoreLineStart(index);
  const THighlighterAttributes* attr = d_->highlighter->DefaultAttribute(4);
  return attr ? attr->Background() : clNone;
}

int TEditor::LastRescanLineCount() const { return d_->lastRescan; }

TCharSet TEditor::WordCharsAt(int index) const { return d_->WordChars(index + 1); }
