#include "editor/document.h"

#include <algorithm>
#include <stdexcept>

#include "editor/text/ascii.h"
#include "editor/text/tabs.h"

namespace {

// The highlighter's current token, past one empty token (a highlighter may
// hand one out where a range begins); false when that reaches the line's
// end. Two empty tokens in a row would never end the line.
bool NonEmptyToken(TCustomHighlighter& hl, std::string_view& token) {
  token = hl.TokenText();
  if (!token.empty()) return true;
  hl.NextToken();
  if (hl.AtEndOfLine()) return false;
  token = hl.TokenText();
  if (token.empty()) throw std::runtime_error("The highlighter gave two empty tokens in a row");
  return true;
}

// Where text inserted at from ends.
TBufferCoord EndOf(TBufferCoord from, std::string_view text) {
  const auto lastBreak = text.rfind('\n');
  if (lastBreak == std::string_view::npos) return {from.Char + static_cast<int>(text.size()), from.Line};
  const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return {static_cast<int>(text.size() - lastBreak), from.Line + breaks};
}

// A text's lines (a final break starts no line) joined by '\n'.
std::string InnerFromText(std::string_view text) {
  std::string inner;
  inner.reserve(text.size());
  bool first = true;
  ForEachLine(text, TFinalBreak::NoLine, [&](std::string_view line) {
    if (!first) inner += '\n';
    first = false;
    inner += line;
  });
  return inner;
}

}  // namespace

TDocument::TDocument() = default;

TDocument::~TDocument() {
  if (highlighter_) highlighter_->RemoveChangeListener(listenerHandle_);
}

// ------------------------------------------------------------- the lines ---

std::string_view TDocument::Line(int index) const {
  if (index < 0 || index >= LineCount()) return {};
  return lines_.Text(index);
}

TBufferCoord TDocument::Clamp(TBufferCoord p) const {
  if (LineCount() == 0) return {1, 1};
  p.Line = std::clamp(p.Line, 1, LineCount());
  p.Char = std::clamp(p.Char, 1, static_cast<int>(Line(p.Line - 1).size()) + 1);
  return p;
}

TBufferCoord TDocument::End() const {
  if (LineCount() == 0) return {1, 1};
  return {static_cast<int>(Line(LineCount() - 1).size()) + 1, LineCount()};
}

std::string TDocument::GetRange(TBufferCoord from, TBufferCoord to) const {
  if (LineCount() == 0 || !(from < to)) return {};
  if (from.Line == to.Line) return std::string(Line(from.Line - 1).substr(from.Char - 1, to.Char - from.Char));
  return lines_.JoinedRange(from.Line - 1, static_cast<std::size_t>(from.Char - 1), to.Line - 1,
                            static_cast<std::size_t>(to.Char - 1));
}

// ----------------------------------------------------------- the gateway ---

void TDocument::Changing(int first, int last) {
  for (TDocumentListener* l : listeners_) l->TextChanging(first, last);
}

void TDocument::Changed(const TTextChange& change) {
  for (TDocumentListener* l : listeners_) l->TextChanged(change);
}

void TDocument::ReplaceWhole(std::string_view text, TTextForm form) {
  TEditorLines lines;
  if (form == TTextForm::File) lines.AssignFileBytes(text);
  else lines.AssignText(text);
  lines.SetLineBreak(form == TTextForm::File ? lines.LineBreak() : lines_.LineBreak());
  ReplaceWhole(lines);
}

void TDocument::ReplaceWhole(TEditorLines& lines) {
  const int before = LineCount();
  if (before > 0) Changing(0, before - 1);
  lines_.Swap(lines);
  lines.Clear();
  LineEndPass();
  TTextChange change;
  change.Kind = TTextChange::WholeText;
  change.LastLineBefore = before - 1;
  change.LastLineAfter = LineCount() - 1;
  change.StatesChangedThrough = change.LastLineAfter;
  Changed(change);
}

TBufferCoord TDocument::ApplyEdit(TBufferCoord from, TBufferCoord to, std::string_view text, TTextForm form) {
  if (form != TTextForm::Inner) {
    ReplaceWhole(text, form);
    return End();
  }
  TTextChange change;
  if (LineCount() == 0) {
    // The first line comes into being with the edit.
    from = to = {1, 1};
    change.FirstLine = 0;
    change.LastLineBefore = -1;
    lines_.Insert(0, "");
  } else {
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    change.FirstLine = from.Line - 1;
    change.FirstChar = from.Char;
    change.LastLineBefore = to.Line - 1;
    change.LastCharBefore = to.Char;
    Changing(change.FirstLine, change.LastLineBefore);
  }
  const int n = from.Line - 1;
  const int m = to.Line - 1;
  TBufferCoord end;
  if (n == m && text.find('\n') == std::string_view::npos) {
    // Within one line: only the changed bytes are touched, so that a very
    // long line costs no copy of itself.
    lines_.ReplaceInLine(n, from.Char - 1, to.Char - from.Char, text);
    end = {from.Char + static_cast<int>(text.size()), from.Line};
    change.LastLineAfter = n;
    change.LastCharAfter = end.Char;
    // Painted token ends stay where the bytes before them (and the one
    // after) did not change.
    if (paintMarks_.line == n && highlighter_) {
      const long long keepBefore = static_cast<long long>(from.Char - 1) - highlighter_->TokenLookahead();
      std::erase_if(paintMarks_.marks, [&](const TPaintMark& mark) { return mark.byte > keepBefore; });
    }
    const RangeState before = lines_.Range(n);
    if (RescanWithinLine(n, from.Char - 1, to.Char - 1, end.Char - 1)) {
      int through = n;
      lastRescan_ = 0;
      if (lines_.Range(n) != before && n + 1 < LineCount()) through = std::max(n, Rescan(n + 1, n + 1));
      ++lastRescan_;
      change.StatesChangedThrough = through;
      Changed(change);
      return end;
    }
  } else {
    // Lines come and go: the remembered token ends no longer name a line.
    marks_.line = -1;
    paintMarks_.line = -1;
    const std::string suffix(lines_.Text(m).substr(to.Char - 1));
    // The last replaced line's end state is what the line after the change
    // started in; the rescan compares against it.
    const RangeState endState = lines_.Range(m);
    if (m > n) lines_.Delete(n + 1, m - n);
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
    const int lastSize = static_cast<int>(pieces.back().size());
    if (k == 1) {
      lines_.ReplaceInLine(n, from.Char - 1, lines_.Text(n).size() - (from.Char - 1), std::string(pieces[0]) + suffix);
      lines_.SetRange(n, endState);
      end = {from.Char + lastSize, from.Line};
    } else {
      // The first piece ends line n; the others follow it as new lines,
      // the last one carrying what stood after the replaced range.
      const std::string last = std::string(pieces.back()) + suffix;
      lines_.ReplaceInLine(n, from.Char - 1, lines_.Text(n).size() - (from.Char - 1), pieces[0]);
      lines_.SetRange(n, kRangeNotScanned);
      pieces.back() = last;
      lines_.InsertLines(n + 1, std::span<const std::string_view>(pieces).subspan(1));
      lines_.SetRange(n + k - 1, endState);
      end = {lastSize + 1, from.Line + k - 1};
    }
  }
  change.LastLineAfter = end.Line - 1;
  change.LastCharAfter = end.Char;
  change.StatesChangedThrough = std::max(change.LastLineAfter, Rescan(n, change.LastLineAfter));
  Changed(change);
  return end;
}

// --------------------------------------------------------- recorded edits ---

void TDocument::BeginStep(TChangeKind kind, TSelectionState before) {
  TUndoItem item;
  item.Kind = kind;
  item.Before = before;
  recording_ = std::move(item);
}

TBufferCoord TDocument::Edit(TBufferCoord from, TBufferCoord to, std::string_view text) {
  return EditOwning(from, to, std::string(text));
}

TBufferCoord TDocument::EditOwning(TBufferCoord from, TBufferCoord to, std::string&& text) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  TUndoChange change;
  change.From = from;
  change.Removed = GetRange(from, to);
  if (change.Removed.empty() && text.empty()) return from;
  change.CreatedLine = LineCount() == 0;
  const TBufferCoord end = ApplyEdit(from, to, text);
  change.Inserted = std::move(text);
  if (recording_) recording_->Changes.push_back(std::move(change));
  return end;
}

void TDocument::EndStep(TSelectionState after, bool grouping) {
  if (!recording_) return;
  TUndoItem item = std::move(*recording_);
  recording_.reset();
  if (item.Changes.empty()) return;
  item.After = after;
  undo_.Push(std::move(item), grouping);
  modified_ = true;
}

std::optional<TSelectionState> TDocument::Undo(bool grouping) {
  std::optional<TSelectionState> selection;
  while (undo_.CanUndo()) {
    TUndoItem& item = undo_.TopUndo();
    for (auto it = item.Changes.rbegin(); it != item.Changes.rend(); ++it) {
      const TBufferCoord from = Clamp(it->From);
      const TBufferCoord to = std::max(from, Clamp(EndOf(from, it->Inserted)));
      // Take out what is there now, which may differ from what was put in
      // if the line was changed directly since.
      std::string actual = GetRange(from, to);
      ApplyEdit(from, to, it->Removed);
      it->Inserted = std::move(actual);
      // The edit made the first line of a document without lines; without
      // it the document has none again.
      if (it->CreatedLine && LineCount() == 1 && Line(0).empty()) ApplyEdit({}, {}, "", TTextForm::Text);
    }
    selection = TSelectionState{Clamp(item.Before.Anchor), Clamp(item.Before.Caret)};
    const bool chained = item.Chained;
    undo_.MoveUndoToRedo();
    if (!(grouping && chained)) break;
  }
  modified_ = !undo_.AtSavePoint();
  return selection;
}

std::optional<TSelectionState> TDocument::Redo(bool grouping) {
  std::optional<TSelectionState> selection;
  while (undo_.CanRedo()) {
    TUndoItem& item = undo_.TopRedo();
    for (auto& change : item.Changes) {
      const TBufferCoord from = Clamp(change.From);
      const TBufferCoord to = std::max(from, Clamp(EndOf(from, change.Removed)));
      std::string actual = LineCount() == 0 ? std::string() : GetRange(from, to);
      change.CreatedLine = LineCount() == 0;
      ApplyEdit(from, to, change.Inserted);
      change.Removed = std::move(actual);
    }
    selection = TSelectionState{Clamp(item.After.Anchor), Clamp(item.After.Caret)};
    undo_.MoveRedoToUndo();
    if (!(grouping && undo_.CanRedo() && undo_.TopRedo().Chained)) break;
  }
  modified_ = !undo_.AtSavePoint();
  return selection;
}

void TDocument::SetMaxUndo(int steps) {
  undo_.SetMaxUndo(steps);
  // Dropping steps may lose the way back to the save point.
  if (!modified_) modified_ = !undo_.AtSavePoint();
}

void TDocument::SetModified(bool value) {
  if (value) undo_.ForgetSavePoint();
  else undo_.MarkSavePoint();
  modified_ = value;
}

// --------------------------------------------------------- direct changes ---

bool TDocument::Clear() {
  // A document without lines may still hold redo steps (typing into it and
  // undoing that): they belong to the text that goes, and must not be
  // replayed over the next one.
  undo_.Clear();
  if (LineCount() == 0) return false;
  ApplyEdit({}, {}, "", TTextForm::Text);
  return true;
}

void TDocument::SetText(std::string_view text) {
  undo_.Clear();
  ApplyEdit({}, {}, text, TTextForm::Text);
}

void TDocument::LoadFromBytes(std::string_view bytes) {
  undo_.Clear();
  ApplyEdit({}, {}, bytes, TTextForm::File);
}

void TDocument::LoadFromFile(const std::string& path) {
  // Read in pieces straight into line blocks (no copy of the whole file),
  // into a list of their own: a file that fails halfway leaves the
  // document as it was.
  TEditorLines loaded;
  loaded.AssignFilePieces([&](const std::function<void(std::string_view)>& sink) { ReadFileInPieces(path, sink); });
  LoadLines(loaded);
}

void TDocument::LoadLines(TEditorLines& lines) {
  undo_.Clear();
  ReplaceWhole(lines);
}

void TDocument::SaveToFile(const std::string& path) const { WriteFileBytes(path, SaveToBytes()); }

void TDocument::SetLine(int index, std::string_view text) {
  const std::string inner = InnerFromText(text);
  if (LineCount() == 0) {
    ApplyEdit({1, 1}, {1, 1}, inner);
    return;
  }
  index = std::clamp(index, 0, LineCount() - 1);
  ApplyEdit({1, index + 1}, {static_cast<int>(Line(index).size()) + 1, index + 1}, inner);
}

bool TDocument::UpperCaseLine(int index) {
  const std::string_view text = Line(index);
  const std::size_t at = FindAsciiLower(text);
  if (at == std::string_view::npos) return false;
  const auto first = text.begin() + static_cast<std::ptrdiff_t>(at);
  const auto last = text.begin() + static_cast<std::ptrdiff_t>(FindLastAsciiLower(text) + 1);
  std::string upper(first, last);
  UpperCaseAscii(upper);
  const int from = static_cast<int>(first - text.begin()) + 1;
  ApplyEdit({from, index + 1}, {from + static_cast<int>(upper.size()), index + 1}, upper);
  return true;
}

// ------------------------------------------------------------ highlighter ---

// Runs the highlighter over one line up to its end; a highlighter that
// never reports the end of the line is cut off after more calls than a line
// of this length can need.
void TDocument::ScanLine(std::string_view text, int index) {
  highlighter_->StartLine(text, index);
  std::size_t budget = 2 * text.size() + 16;
  if (text.size() < kLongLine) {
    while (!highlighter_->AtEndOfLine() && budget-- > 0) highlighter_->NextToken();
    return;
  }
  // A long line: its token ends are remembered along the way.
  marks_.line = index;
  marks_.start = LineStartState(index);
  marks_.marks.clear();
  const int size = static_cast<int>(text.size());
  int next = kMarkSpacing;
  while (!highlighter_->AtEndOfLine() && budget-- > 0) {
    const int end = highlighter_->TokenStart() + static_cast<int>(highlighter_->TokenText().size());
    if (end >= next && end < size) {
      marks_.marks.emplace_back(end, highlighter_->CurrentState());
      next = end + kMarkSpacing;
    }
    highlighter_->NextToken();
  }
}

RangeState TDocument::LineStartState(int index) const {
  return index > 0 ? lines_.Range(index - 1) : kRangeNotScanned;
}

bool TDocument::RescanWithinLine(int index, int changeStart, int oldChangeEnd, int newChangeEnd) {
  if (marks_.line != index) return false;
  const std::string_view text = lines_.Text(index);
  if (!highlighter_ || text.size() < kLongLine || marks_.start != LineStartState(index)) {
    marks_.line = -1;
    return false;
  }
  auto& marks = marks_.marks;
  const int delta = newChangeEnd - oldChangeEnd;
  // Token ends far enough before the change stay (the scan may have looked
  // past a token's end); those after it are where the old text's scan was,
  // in the new text's positions.
  const long long lookahead = highlighter_->TokenLookahead();
  const auto firstAffected =
      std::lower_bound(marks.begin(), marks.end(), changeStart, [lookahead](const auto& mark, int at) {
        return static_cast<long long>(mark.first) + lookahead <= at;
      });
  std::vector<std::pair<int, RangeState>> after;
  for (auto it = firstAffected; it != marks.end(); ++it) {
    if (it->first >= oldChangeEnd) after.emplace_back(it->first + delta, it->second);
  }
  // (A token end met at or after the change's end where the old scan had
  // one in the same state continues as before: its token was cut from the
  // new bytes, and everything after it is as it was.)
  const bool fromStart = firstAffected == marks.begin();
  const int restart = fromStart ? 0 : std::prev(firstAffected)->first;
  if (fromStart) {
    RestoreLineStart(index);
    highlighter_->StartLine(text, index);
  } else {
    highlighter_->RestoreState(std::prev(firstAffected)->second);
    if (!highlighter_->ContinueLine(text.substr(static_cast<std::size_t>(restart)), index, marks_.start)) {
      marks_.line = -1;
      return false;
    }
  }
  marks.erase(firstAffected, marks.end());
  const int size = static_cast<int>(text.size());
  int next = (marks.empty() ? 0 : marks.back().first) + kMarkSpacing;
  std::size_t budget = 2 * (text.size() - static_cast<std::size_t>(restart)) + 16;
  std::size_t j = 0;
  while (!highlighter_->AtEndOfLine() && budget-- > 0) {
    const int end = restart + highlighter_->TokenStart() + static_cast<int>(highlighter_->TokenText().size());
    const RangeState state = highlighter_->CurrentState();
    if (end >= newChangeEnd && end < size) {
      while (j < after.size() && after[j].first < end) ++j;
      if (j < after.size() && after[j].first == end && after[j].second == state) {
        // From here the line is what it was, and scans as it did: its end
        // state stays.
        marks.insert(marks.end(), after.begin() + static_cast<std::ptrdiff_t>(j), after.end());
        return true;
      }
    }
    if (end >= next && end < size) {
      marks.emplace_back(end, state);
      next = end + kMarkSpacing;
    }
    highlighter_->NextToken();
  }
  lines_.SetRange(index, highlighter_->CurrentState());
  return true;
}

void TDocument::RestoreLineStart(int index) const {
  const RangeState prev = LineStartState(index);
  if (prev == kRangeNotScanned) highlighter_->ResetState();
  else highlighter_->RestoreState(prev);
}

int TDocument::LineEndPass() {
  lastRescan_ = 0;
  marks_.line = -1;
  paintMarks_.line = -1;
  if (!highlighter_ || LineCount() == 0) return -1;
  highlighter_->ResetState();
  TEditorLines::Cursor c = lines_.Locate(0);
  for (int i = 0; i < LineCount(); ++i, lines_.Advance(c)) {
    ScanLine(lines_.TextAt(c), i);
    lines_.SetRangeAt(c, highlighter_->CurrentState());
  }
  lastRescan_ = LineCount();
  return LineCount() - 1;
}

// Rescans from line first at least through lastChanged and on until a line
// ends in the state already stored for it; returns the last line scanned.
int TDocument::Rescan(int first, int lastChanged) {
  lastRescan_ = 0;
  if (!highlighter_ || LineCount() == 0 || first >= LineCount()) return -1;
  RestoreLineStart(first);
  TEditorLines::Cursor c = lines_.Locate(first);
  int i = first;
  for (; i < LineCount(); ++i, lines_.Advance(c)) {
    ScanLine(lines_.TextAt(c), i);
    ++lastRescan_;
    const RangeState state = highlighter_->CurrentState();
    const bool same = state == lines_.RangeAt(c);
    lines_.SetRangeAt(c, state);
    if (same && i >= lastChanged) break;
  }
  return std::min(i, LineCount() - 1);
}

void TDocument::SetHighlighter(TCustomHighlighter* highlighter) {
  if (highlighter_ == highlighter) return;
  if (highlighter_) highlighter_->RemoveChangeListener(listenerHandle_);
  highlighter_ = highlighter;
  listenerHandle_ = 0;
  if (highlighter_) {
    listenerHandle_ = highlighter_->AddChangeListener([this](TCustomHighlighter*) {
      LineEndPass();
      TTextChange change;
      change.Kind = TTextChange::Highlighting;
      change.LastLineBefore = change.LastLineAfter = change.StatesChangedThrough = LineCount() - 1;
      Changed(change);
    });
    LineEndPass();
  }
  TTextChange change;
  change.Kind = TTextChange::Highlighting;
  change.LastLineBefore = change.LastLineAfter = change.StatesChangedThrough = LineCount() - 1;
  Changed(change);
}

RangeState TDocument::LineRange(int index) const {
  if (index < 0 || index >= LineCount()) return kRangeNotScanned;
  return lines_.Range(index);
}

void TDocument::PaintTokens(int index, int tabWidth, const std::function<void(const TPaintToken&)>& sink) const {
  if (index < 0 || index >= LineCount()) return;
  paintLine_ = ExpandTabs(Line(index), tabWidth);
  const std::string& shown = paintLine_;
  const int length = static_cast<int>(shown.size());
  TCustomHighlighter* hl = highlighter_;
  if (!hl) {
    if (length > 0) sink({0, length, nullptr});
    return;
  }
  RestoreLineStart(index);
  hl->StartLine(shown, index);
  int covered = 0;
  while (!hl->AtEndOfLine()) {
    std::string_view text;
    if (!NonEmptyToken(*hl, text)) break;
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

void TDocument::PaintTokens(int index, int tabWidth, int firstColumn, int lastColumn,
                            const std::function<void(const TPaintToken&)>& sink) const {
  if (index < 0 || index >= LineCount()) return;
  const std::string_view text = lines_.Text(index);
  TCustomHighlighter* hl = highlighter_;
  // The whole line's walk, kept to the runs that reach into the window.
  const auto wholeLine = [&] {
    PaintTokens(index, tabWidth, [&](const TPaintToken& token) {
      if (token.Start < lastColumn && token.Start + token.Length > firstColumn) sink(token);
    });
  };
  if (text.size() < kLongLine || hl == nullptr) {
    wholeLine();
    return;
  }
  const RangeState lineStart = LineStartState(index);
  TPaintMarks& cache = paintMarks_;
  if (cache.line != index || cache.start != lineStart || cache.tabWidth != tabWidth) {
    cache = {index, lineStart, tabWidth, {}};
  }
  // Scanned from the last token end at or before firstColumn.
  const auto after = std::upper_bound(cache.marks.begin(), cache.marks.end(), firstColumn,
                                      [](int column, const TPaintMark& mark) { return column < mark.column; });
  const TPaintMark from = after == cache.marks.begin() ? TPaintMark{0, 0, lineStart} : *std::prev(after);
  const int lookahead = hl->TokenLookahead();
  // Only the tokens that reach into the window are kept; the walk up to it
  // costs no memory per token or byte.
  std::vector<TPaintToken> tokens;
  for (long long window = std::max(lastColumn - from.column, 0) + 4096;; window *= 2) {
    // The line as painted from the mark on, window columns of it (or the
    // rest): an end of the piece that is not the line's end is no token
    // end to trust.
    paintLine_.clear();
    int column = from.column;
    std::size_t byte = static_cast<std::size_t>(from.byte);
    for (; byte < text.size() && column - from.column < window; ++byte) {
      if (text[byte] == '\t') {
        const int next = NextTabStop(column, tabWidth);
        paintLine_.append(static_cast<std::size_t>(next - column), '\t');
        column = next;
      } else {
        paintLine_ += text[byte];
        ++column;
      }
    }
    const bool wholeRest = byte == text.size();
    if (from.column == 0) {
      RestoreLineStart(index);
      hl->StartLine(paintLine_, index);
    } else {
      hl->RestoreState(from.state);
      if (!hl->ContinueLine(paintLine_, index, lineStart)) {
        cache.line = -1;
        wholeLine();
        return;
      }
    }
    tokens.clear();
    const int pieceEnd = from.column + static_cast<int>(paintLine_.size());
    int covered = from.column;
    bool complete = true;
    // The byte a column begins at, for the marks: a cursor that follows
    // the tokens along the line.
    std::size_t markByte = static_cast<std::size_t>(from.byte);
    int markColumn = from.column;
    int nextMark = (cache.marks.empty() ? 0 : cache.marks.back().column) + kMarkSpacing;
    while (!hl->AtEndOfLine()) {
      std::string_view token;
      if (!NonEmptyToken(*hl, token)) break;
      const int start = from.column + hl->TokenStart();
      if (start >= lastColumn) break;
      const int end = start + static_cast<int>(token.size());
      if (!wholeRest && static_cast<long long>(end) + lookahead > pieceEnd) {
        complete = false;  // cut by the piece's end: a larger piece
        break;
      }
      if (end > firstColumn) tokens.push_back({start, end - start, hl->TokenAttribute()});
      covered = end;
      // Remember token ends that begin a byte, along the way.
      if (end >= nextMark && end < pieceEnd) {
        while (markByte < byte && markColumn < end) {
          markColumn = text[markByte] == '\t' ? NextTabStop(markColumn, tabWidth) : markColumn + 1;
          ++markByte;
        }
        if (markByte < byte && markColumn == end) {
          const TPaintMark mark{end, static_cast<int>(markByte), hl->CurrentState()};
          const auto place = std::lower_bound(cache.marks.begin(), cache.marks.end(), end,
                                              [](const TPaintMark& m, int c) { return m.column < c; });
          if (place == cache.marks.end() || place->column != end) cache.marks.insert(place, mark);
          nextMark = end + kMarkSpacing;
        }
      }
      hl->NextToken();
    }
    if (!complete) continue;
    for (const TPaintToken& t : tokens) sink(t);
    // A byte 0 ended the scan: the rest of the line shows in the range's
    // plain attributes.
    if (hl->AtEndOfLine() && covered < pieceEnd && covered < lastColumn) {
      const int width = wholeRest ? pieceEnd
                                  : ColumnsOf(text.substr(byte), static_cast<int>(text.size() - byte), tabWidth, column);
      sink({covered, width - covered, hl->DefaultAttribute(0)});
    }
    return;
  }
}

TColor TDocument::LineBackground(int index) const {
  if (!highlighter_ || index < 0 || index >= LineCount()) return clNone;
  RestoreLineStart(index);
  const THighlighterAttributes* attr = highlighter_->DefaultAttribute(4);
  return attr ? attr->Background() : clNone;
}

TCharSet TDocument::WordCharsAt(int index) const {
  if (!highlighter_ || LineCount() == 0) {
    TCharSet set;
    for (int c = 0; c < 256; ++c) {
      const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (ascii || c >= 128) set.set(c);
    }
    return set;
  }
  RestoreLineStart(std::clamp(index, 0, LineCount() - 1));
  return highlighter_->WordChars();
}

// -------------------------------------------------------------- listeners ---

void TDocument::AddListener(TDocumentListener* listener) { listeners_.push_back(listener); }

void TDocument::RemoveListener(TDocumentListener* listener) { std::erase(listeners_, listener); }
