#include "editor/document.h"

#include <algorithm>
#include <limits>

#include "text/line_breaks.h"
#include "text/tabs.h"

namespace {

// How a walk over a line's tokens ended.
enum class TTokenWalk {
  LineEnd,  // the highlighter reached the line's end
  Stopped,  // onToken asked to stop
  CutOff,   // the highlighter misbehaved
};

// Hands each token of the line the highlighter has started (StartLine or
// ContinueLine on `size` bytes) to onToken(start, text), past one empty
// token at a time (a highlighter may hand one out where a range begins),
// until the line's end or until onToken returns false. Painting cannot
// stop to report a fault: a highlighter that gives two empty tokens in a
// row, or more tokens than `size` bytes can hold, is cut off, and the
// caller shows the rest of the line plain.
template <class F>
TTokenWalk WalkTokens(TCustomHighlighter& hl, std::size_t size, F&& onToken) {
  for (std::size_t budget = 2 * size + 16; !hl.AtEndOfLine(); hl.NextToken()) {
    if (budget-- == 0) return TTokenWalk::CutOff;
    std::string_view token = hl.TokenText();
    if (token.empty()) {
      hl.NextToken();
      if (hl.AtEndOfLine()) return TTokenWalk::LineEnd;
      token = hl.TokenText();
      if (token.empty()) return TTokenWalk::CutOff;
    }
    if (!onToken(hl.TokenStart(), token)) return TTokenWalk::Stopped;
  }
  return TTokenWalk::LineEnd;
}

// Where text inserted at from ends.
TBufferCoord EndOf(TBufferCoord from, std::string_view text) {
  const auto lastBreak = text.rfind('\n');
  if (lastBreak == std::string_view::npos) return {from.Char + static_cast<int>(text.size()), from.Line};
  const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return {static_cast<int>(text.size() - lastBreak), from.Line + breaks};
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
  ForgetColouring();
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
  TTextChange change = BeginEdit(from, to);
  const bool withinLine = from.Line == to.Line && text.find('\n') == std::string_view::npos;
  const TBufferCoord end = withinLine ? ReplaceWithinLine(from, to, text) : ReplaceAcrossLines(from, to, text);
  change.LastLineAfter = end.Line - 1;
  change.LastCharAfter = end.Char;
  // The lines with end states move with the edit (BeginEdit scanned
  // through its last line); the rescan stops where they end.
  if (coloured_ > change.LastLineBefore) coloured_ += change.LinesAdded();
  if (withinLine && RescanEditedLine(from, to, end, change)) return end;
  change.StatesChangedThrough = std::max(change.LastLineAfter, Rescan(from.Line - 1, change.LastLineAfter));
  Changed(change);
  return end;
}

// Clamps and orders from and to (an empty document gets its first line
// with the edit) and tells the listeners what is about to change.
TTextChange TDocument::BeginEdit(TBufferCoord& from, TBufferCoord& to) {
  TTextChange change;
  if (LineCount() == 0) {
    from = to = {1, 1};
    change.FirstLine = 0;
    change.LastLineBefore = -1;
    lines_.Insert(0, "");
    return change;
  }
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  // The rescan compares with the end states of the replaced lines.
  ColourThrough(to.Line - 1);
  change.FirstLine = from.Line - 1;
  change.FirstChar = from.Char;
  change.LastLineBefore = to.Line - 1;
  change.LastCharBefore = to.Char;
  Changing(change.FirstLine, change.LastLineBefore);
  return change;
}

// Within one line: only the changed bytes are touched, so that a very long
// line costs no copy of itself. Returns where the new text ends.
TBufferCoord TDocument::ReplaceWithinLine(TBufferCoord from, TBufferCoord to, std::string_view text) {
  const int n = from.Line - 1;
  if (highlighter_) {
    const auto at = static_cast<std::size_t>(from.Char - 1);
    marks_.EditWithin(n, at, lines_.Text(n).substr(at, static_cast<std::size_t>(to.Char - from.Char)), text,
                      highlighter_->TokenLookahead());
  }
  lines_.ReplaceInLine(n, from.Char - 1, to.Char - from.Char, text);
  return {from.Char + static_cast<int>(text.size()), from.Line};
}

// After an edit within a long line with remembered token ends: rescans
// the line from the last token end before the change, the lines after it
// only if its end state changed, and reports the change. False when the
// line has to be rescanned as a whole.
bool TDocument::RescanEditedLine(TBufferCoord from, TBufferCoord to, TBufferCoord end, TTextChange& change) {
  const int n = from.Line - 1;
  const RangeState before = lines_.Range(n);
  if (!RescanWithinLine(n, from.Char - 1, to.Char - 1, end.Char - 1)) return false;
  int through = n;
  lastRescan_ = 0;
  if (lines_.Range(n) != before && n + 1 < LineCount()) through = std::max(n, Rescan(n + 1, n + 1));
  ++lastRescan_;
  change.StatesChangedThrough = through;
  Changed(change);
  return true;
}

// Lines come and go: lines from.Line to to.Line become the pieces of text
// between its breaks, the first starting with what stood before from, the
// last ending with what stood after to. Returns where the new text ends.
TBufferCoord TDocument::ReplaceAcrossLines(TBufferCoord from, TBufferCoord to, std::string_view text) {
  const int n = from.Line - 1;
  const int m = to.Line - 1;
  // The remembered token ends no longer name a line.
  marks_.Forget();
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
    return {from.Char + lastSize, from.Line};
  }
  // The first piece ends line n; the others follow it as new lines, the
  // last one carrying what stood after the replaced range.
  const std::string last = std::string(pieces.back()) + suffix;
  lines_.ReplaceInLine(n, from.Char - 1, lines_.Text(n).size() - (from.Char - 1), pieces[0]);
  lines_.SetRange(n, kRangeNotScanned);
  pieces.back() = last;
  lines_.InsertLines(n + 1, std::span<const std::string_view>(pieces).subspan(1));
  lines_.SetRange(n + k - 1, endState);
  return {lastSize + 1, from.Line + k - 1};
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
  encoding_ = {};
  ApplyEdit({}, {}, bytes, TTextForm::File);
}

void TDocument::LoadFile(const TFilePieces& read) {
  // Read in pieces straight into line blocks (no copy of the whole file),
  // into a list of their own: a file that fails halfway leaves the
  // document as it was.
  TEditorLines loaded;
  TUtf8Detector detector;
  loaded.AssignFilePieces([&](const std::function<void(std::string_view)>& sink) {
    read([&](std::string_view piece) {
      detector.Feed(piece);
      sink(piece);
    });
  });
  const TFileEncoding encoding = detector.Finish();
  switch (HowLinesAreHeld(encoding)) {
    case THeldLines::AsRead: break;
    case THeldLines::FirstLineCut:
      if (loaded.Count() > 0) loaded.Set(0, HeldLine(encoding, loaded.Text(0), true));
      break;
    case THeldLines::Converted: {
      TEditorLines converted;
      converted.AssignFilePieces([&](const std::function<void(std::string_view)>& sink) {
        for (int i = 0; i < loaded.Count(); ++i) {
          if (i > 0) sink("\n");
          sink(HeldLine(encoding, loaded.Text(i), i == 0));
        }
      });
      converted.SetLineBreak(loaded.LineBreak());
      loaded.Swap(converted);
      break;
    }
  }
  undo_.Clear();
  encoding_ = encoding;
  ReplaceWhole(loaded);
}

std::string TDocument::SaveToBytes() const { return FileBytes(encoding_, lines_.FileBytes()); }

void TDocument::SetLine(int index, std::string_view text) {
  const std::string inner = LinesJoinedByLF(text);
  if (LineCount() == 0) {
    ApplyEdit({1, 1}, {1, 1}, inner);
    return;
  }
  index = std::clamp(index, 0, LineCount() - 1);
  ApplyEdit({1, index + 1}, {static_cast<int>(Line(index).size()) + 1, index + 1}, inner);
}

// ------------------------------------------------------------ highlighter ---

// Runs the highlighter over one line up to its end; a highlighter that
// never reports the end of the line is cut off after more calls than a line
// of this length can need.
void TDocument::ScanLine(std::string_view text, int index) {
  highlighter_->StartLine(text, index);
  std::size_t budget = 2 * text.size() + 16;
  if (text.size() < kLineWithScanMarks) {
    while (!highlighter_->AtEndOfLine() && budget-- > 0) highlighter_->NextToken();
    return;
  }
  // A long line: its token ends are remembered along the way.
  TScanMarks::TMarks& marks = marks_.StoredAnew(index, LineStartState(index));
  const int size = static_cast<int>(text.size());
  int next = TScanMarks::kSpacing;
  while (!highlighter_->AtEndOfLine() && budget-- > 0) {
    const int end = highlighter_->TokenStart() + static_cast<int>(highlighter_->TokenText().size());
    if (end >= next && end < size) {
      marks.push_back({end, end, highlighter_->CurrentState()});
      next = end + TScanMarks::kSpacing;
    }
    highlighter_->NextToken();
  }
}

RangeState TDocument::LineStartState(int index) const {
  if (index <= 0) return kRangeNotScanned;
  ColourThrough(index - 1);
  return lines_.Range(index - 1);
}

bool TDocument::RescanWithinLine(int index, int changeStart, int oldChangeEnd, int newChangeEnd) {
  const std::string_view text = lines_.Text(index);
  const RangeState lineStart = LineStartState(index);
  TScanMarks::TMarks* const kept = marks_.Stored(index, lineStart);
  if (kept == nullptr) return false;
  if (!highlighter_ || text.size() < kLineWithScanMarks) {
    marks_.ForgetStored();
    return false;
  }
  TScanMarks::TMarks& marks = *kept;
  const int delta = newChangeEnd - oldChangeEnd;
  // Token ends far enough before the change stay (the scan may have looked
  // past a token's end); those after it are where the old text's scan was,
  // in the new text's positions.
  const long long lookahead = highlighter_->TokenLookahead();
  const auto firstAffected =
      std::lower_bound(marks.begin(), marks.end(), changeStart, [lookahead](const TScanMarks::TMark& mark, int at) {
        return static_cast<long long>(mark.byte) + lookahead <= at;
      });
  TScanMarks::TMarks after;
  for (auto it = firstAffected; it != marks.end(); ++it) {
    if (it->byte >= oldChangeEnd) after.push_back({it->byte + delta, it->byte + delta, it->state});
  }
  // (A token end met at or after the change's end where the old scan had
  // one in the same state continues as before: its token was cut from the
  // new bytes, and everything after it is as it was.)
  const bool fromStart = firstAffected == marks.begin();
  const int restart = fromStart ? 0 : std::prev(firstAffected)->byte;
  if (fromStart) {
    RestoreLineStart(index);
    highlighter_->StartLine(text, index);
  } else {
    highlighter_->RestoreState(std::prev(firstAffected)->state);
    if (!highlighter_->ContinueLine(text.substr(static_cast<std::size_t>(restart)), index, lineStart)) {
      marks_.ForgetStored();
      return false;
    }
  }
  marks.erase(firstAffected, marks.end());
  const int size = static_cast<int>(text.size());
  int next = (marks.empty() ? 0 : marks.back().byte) + TScanMarks::kSpacing;
  std::size_t budget = 2 * (text.size() - static_cast<std::size_t>(restart)) + 16;
  TCustomHighlighter& hl = *highlighter_;
  std::size_t j = 0;
  while (!hl.AtEndOfLine() && budget-- > 0) {
    const int end = restart + hl.TokenStart() + static_cast<int>(hl.TokenText().size());
    const RangeState state = hl.CurrentState();
    if (end >= newChangeEnd && end < size) {
      while (j < after.size() && after[j].byte < end) ++j;
      if (j < after.size() && after[j].byte == end && after[j].state == state) {
        // From here the line is what it was, and scans as it did: its end
        // state stays.
        marks.insert(marks.end(), after.begin() + static_cast<std::ptrdiff_t>(j), after.end());
        return true;
      }
    }
    if (end >= next && end < size) {
      marks.push_back({end, end, state});
      next = end + TScanMarks::kSpacing;
    }
    hl.NextToken();
  }
  lines_.SetRange(index, hl.CurrentState());
  return true;
}

void TDocument::RestoreLineStart(int index) const {
  const RangeState prev = LineStartState(index);
  if (prev == kRangeNotScanned) highlighter_->ResetState();
  else highlighter_->RestoreState(prev);
}

void TDocument::ForgetColouring() {
  lastRescan_ = 0;
  marks_.Forget();
  coloured_ = 0;
}

void TDocument::ColourThrough(int last) const {
  if (highlighter_ && last >= coloured_) {
    // The end states are a cache of the scan: filling it changes no text.
    const_cast<TDocument*>(this)->ScanOn(last, std::numeric_limits<std::size_t>::max());
  }
}

bool TDocument::ContinueColouring(int lines) {
  if (!ColouringPending()) return false;
  ScanOn(coloured_ + std::max(lines, 1) - 1, kColouringBytes);
  return ColouringPending();
}

// Scans from the first line without an end state through last, or fewer
// lines once they held the given number of bytes.
void TDocument::ScanOn(int last, std::size_t bytes) {
  last = std::min(last, LineCount() - 1);
  if (coloured_ > last) return;
  RestoreLineStart(coloured_);
  TEditorLines::Cursor c = lines_.Locate(coloured_);
  std::size_t scanned = 0;
  while (coloured_ <= last && scanned < bytes) {
    const std::string_view text = lines_.TextAt(c);
    ScanLine(text, coloured_);
    lines_.SetRangeAt(c, highlighter_->CurrentState());
    scanned += text.size() + 1;
    // Counted before the next line is scanned: its start state is there.
    ++coloured_;
    lines_.Advance(c);
  }
}

// Rescans from line first at least through lastChanged and on until a line
// ends in the state already stored for it, or up to the first line without
// one; returns the last line scanned.
int TDocument::Rescan(int first, int lastChanged) {
  lastRescan_ = 0;
  const int end = std::min(coloured_, LineCount());
  if (!highlighter_ || first >= end) return -1;
  RestoreLineStart(first);
  TEditorLines::Cursor c = lines_.Locate(first);
  for (int i = first; i < end; ++i, lines_.Advance(c)) {
    ScanLine(lines_.TextAt(c), i);
    ++lastRescan_;
    const RangeState state = highlighter_->CurrentState();
    const bool same = state == lines_.RangeAt(c);
    lines_.SetRangeAt(c, state);
    if (same && i >= lastChanged) return i;
  }
  return end - 1;
}

void TDocument::SetHighlighter(TCustomHighlighter* highlighter) {
  if (highlighter_ == highlighter) return;
  if (highlighter_) highlighter_->RemoveChangeListener(listenerHandle_);
  highlighter_ = highlighter;
  listenerHandle_ = 0;
  if (highlighter_) {
    listenerHandle_ = highlighter_->AddChangeListener([this](TCustomHighlighter*) {
      ForgetColouring();
      TTextChange change;
      change.Kind = TTextChange::Highlighting;
      change.LastLineBefore = change.LastLineAfter = change.StatesChangedThrough = LineCount() - 1;
      Changed(change);
    });
  }
  ForgetColouring();
  TTextChange change;
  change.Kind = TTextChange::Highlighting;
  change.LastLineBefore = change.LastLineAfter = change.StatesChangedThrough = LineCount() - 1;
  Changed(change);
}

RangeState TDocument::LineRange(int index) const {
  if (index < 0 || index >= LineCount()) return kRangeNotScanned;
  ColourThrough(index);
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
  WalkTokens(*hl, shown.size(), [&](int start, std::string_view text) {
    const int len = static_cast<int>(text.size());
    sink({start, len, hl->TokenAttribute()});
    covered = std::max(covered, start + len);
    return true;
  });
  // A byte 0 ends the highlighter's scan early, and a misbehaving
  // highlighter is cut off; what follows is still part of the line and is
  // shown in the range's plain attributes.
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
  if (text.size() < kLineWithScanMarks || hl == nullptr) {
    wholeLine();
    return;
  }
  const RangeState lineStart = LineStartState(index);
  // (Taken after the lines above were scanned: their scan may remember
  // marks of its own.)
  TScanMarks::TMarks& marks = marks_.Painted(index, lineStart, tabWidth, text);
  const TScanMarks::TMark from = PaintMarkBefore(marks, lineStart, firstColumn);
  // Only the tokens that reach into the columns asked for are kept: the
  // walk up to them costs no memory per token or byte.
  std::vector<TPaintToken> tokens;
  for (long long window = std::max(lastColumn - from.column, 0) + 4096;; window *= 2) {
    const TPaintPiece piece = ExpandPiece(text, from, window, tabWidth);
    if (from.column == 0) {
      RestoreLineStart(index);
      hl->StartLine(paintLine_, index);
    } else {
      hl->RestoreState(from.state);
      if (!hl->ContinueLine(paintLine_, index, lineStart)) {
        marks.clear();
        wholeLine();
        return;
      }
    }
    const TPieceScan scan = ScanPiece(piece, from, marks, text, tabWidth, firstColumn, lastColumn, tokens);
    if (!scan.Complete) continue;
    for (const TPaintToken& t : tokens) sink(t);
    if (scan.RestPlain && scan.Covered < piece.ColumnEnd && scan.Covered < lastColumn) {
      const int width = piece.WholeRest ? piece.ColumnEnd
                                        : ColumnsOf(text.substr(piece.ByteEnd), static_cast<int>(text.size() - piece.ByteEnd),
                                                    tabWidth, piece.ColumnEnd);
      sink({scan.Covered, width - scan.Covered, hl->DefaultAttribute(0)});
    }
    return;
  }
}

// The last token end remembered at or before firstColumn (the line's start
// when there is none).
TScanMarks::TMark TDocument::PaintMarkBefore(const TScanMarks::TMarks& marks, RangeState lineStart,
                                             int firstColumn) const {
  const auto after = std::upper_bound(marks.begin(), marks.end(), firstColumn,
                                      [](int column, const TScanMarks::TMark& mark) { return column < mark.column; });
  return after == marks.begin() ? TScanMarks::TMark{0, 0, lineStart} : *std::prev(after);
}

// The line as painted from the mark on, window columns of it (or the rest),
// into paintLine_.
TDocument::TPaintPiece TDocument::ExpandPiece(std::string_view text, const TScanMarks::TMark& from, long long window,
                                              int tabWidth) const {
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
  return {byte, column, byte == text.size()};
}

// The tokens of the piece the highlighter has started, up to lastColumn,
// with token ends remembered along the way. An end of the piece that is
// not the line's end is no token end to trust: a token that ends too near
// it makes the scan incomplete, and the caller tries a larger piece.
TDocument::TPieceScan TDocument::ScanPiece(const TPaintPiece& piece, const TScanMarks::TMark& from,
                                           TScanMarks::TMarks& marks, std::string_view text, int tabWidth,
                                           int firstColumn, int lastColumn, std::vector<TPaintToken>& tokens) const {
  TCustomHighlighter& hl = *highlighter_;
  const int lookahead = hl.TokenLookahead();
  tokens.clear();
  TPieceScan scan{from.column, true, false};
  // The byte a column begins at, for the marks: a cursor that follows the
  // tokens along the line.
  std::size_t markByte = static_cast<std::size_t>(from.byte);
  int markColumn = from.column;
  int nextMark = (marks.empty() ? 0 : marks.back().column) + TScanMarks::kSpacing;
  const TTokenWalk walk = WalkTokens(hl, paintLine_.size(), [&](int tokenStart, std::string_view token) {
    const int start = from.column + tokenStart;
    if (start >= lastColumn) return false;
    const int end = start + static_cast<int>(token.size());
    if (!piece.WholeRest && static_cast<long long>(end) + lookahead > piece.ColumnEnd) {
      scan.Complete = false;
      return false;
    }
    if (end > firstColumn) tokens.push_back({start, end - start, hl.TokenAttribute()});
    scan.Covered = end;
    // Remember token ends that begin a byte.
    if (end >= nextMark && end < piece.ColumnEnd) {
      while (markByte < piece.ByteEnd && markColumn < end) {
        markColumn = text[markByte] == '\t' ? NextTabStop(markColumn, tabWidth) : markColumn + 1;
        ++markByte;
      }
      if (markByte < piece.ByteEnd && markColumn == end) {
        const TScanMarks::TMark mark{end, static_cast<int>(markByte), hl.CurrentState()};
        const auto place = std::lower_bound(marks.begin(), marks.end(), end,
                                            [](const TScanMarks::TMark& m, int c) { return m.column < c; });
        if (place == marks.end() || place->column != end) marks.insert(place, mark);
        nextMark = end + TScanMarks::kSpacing;
      }
    }
    return true;
  });
  // A byte 0 that ended the scan, or a highlighter cut off: the rest of
  // the line shows in the range's plain attributes.
  scan.RestPlain = walk != TTokenWalk::Stopped;
  return scan;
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
