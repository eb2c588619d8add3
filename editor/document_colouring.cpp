#include "editor/document.h"

#include <algorithm>
#include <limits>

// The highlighter passes: each line's end state, scanned from the top on
// demand or a slice at a time, and rescanned after an edit only as far as
// the states change.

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
