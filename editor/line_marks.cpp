#include "editor/line_marks.h"

#include <algorithm>

#include "text/codepage1250.h"

namespace {

bool OfKinds(const TLineMark& mark, TMarkKinds kinds) { return (MarkKindBit(mark.Kind) & kinds) != 0; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Cp1250UpperChar(static_cast<unsigned char>(a[i])) != Cp1250UpperChar(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

TLineMarks::TLineMarks(TDocument& document) : document_(document) { document_.AddListener(this); }

TLineMarks::~TLineMarks() { document_.RemoveListener(this); }

void TLineMarks::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks) {
  Settle();
  Reordered();
  std::erase_if(marks_, [&](const TLineMark& m) { return OfKinds(m, kinds); });
  const int count = document_.LineCount();
  if (count == 0) return;
  std::erase_if(marks, [&](const TLineMark& m) { return !OfKinds(m, kinds); });
  for (TLineMark& m : marks) m.Line = std::clamp(m.Line, 1, count);
  std::stable_sort(marks.begin(), marks.end(), [](const TLineMark& a, const TLineMark& b) { return a.Line < b.Line; });
  std::vector<TLineMark> merged;
  merged.reserve(marks_.size() + marks.size());
  std::merge(std::make_move_iterator(marks_.begin()), std::make_move_iterator(marks_.end()),
             std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()), std::back_inserter(merged),
             [](const TLineMark& a, const TLineMark& b) { return a.Line < b.Line; });
  marks_ = std::move(merged);
}

void TLineMarks::Clear(TMarkKinds kinds) {
  Settle();
  Reordered();
  std::erase_if(marks_, [&](const TLineMark& m) { return OfKinds(m, kinds); });
}

bool TLineMarks::Any(TMarkKinds kinds) const {
  return std::any_of(marks_.begin(), marks_.end(), [&](const TLineMark& m) { return OfKinds(m, kinds); });
}

const std::vector<TLineMark>& TLineMarks::All() const {
  Settle();
  return marks_;
}

std::size_t TLineMarks::FirstFrom(int line) const {
  std::size_t lo = 0;
  std::size_t hi = marks_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (LineAt(mid) < line) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void TLineMarks::MoveSplit(std::size_t to) const {
  if (pending_ != 0) {
    for (std::size_t i = split_; i < to; ++i) marks_[i].Line += pending_;
    for (std::size_t i = to; i < split_; ++i) marks_[i].Line -= pending_;
  }
  split_ = to;
}

void TLineMarks::Settle() const {
  MoveSplit(marks_.size());
  pending_ = 0;
}

std::span<const TLineMark> TLineMarks::MarksOf(int line) const {
  const std::size_t from = FirstFrom(line);
  const std::size_t to = FirstFrom(line + 1);
  // Their lines as they are now; painting asks for the lines near the
  // last edit, so this moves few marks.
  if (to > split_) MoveSplit(to);
  return {marks_.data() + from, to - from};
}

std::optional<int> TLineMarks::NextMarkedLine(int line, bool forward, TMarkKinds kinds) const {
  const std::size_t n = marks_.size();
  const std::size_t split = forward ? FirstFrom(line + 1) : FirstFrom(line);
  // The marks past line in the direction asked, then those from the other
  // end up to it.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? (split + k) % n : (split + n - 1 - k) % n;
    if (OfKinds(marks_[i], kinds)) return LineAt(i);
  }
  return std::nullopt;
}

std::optional<int> TLineMarks::LineOf(TMarkKind kind, TMarkTag tag) const {
  if (!indexed_) {
    for (auto& places : places_) places.clear();
    for (std::size_t i = 0; i < marks_.size(); ++i)
      places_[static_cast<std::size_t>(marks_[i].Kind)].try_emplace(marks_[i].Tag, i);
    indexed_ = true;
  }
  const auto& places = places_[static_cast<std::size_t>(kind)];
  const auto found = places.find(tag);
  if (found == places.end()) return std::nullopt;
  return LineAt(found->second);
}

// --- following the text -------------------------------------------------

void TLineMarks::TextChanging(int firstLine, int lastLine) {
  before_.clear();
  // Only a change of every line can be a whole new text; the marked
  // lines are kept as they read, to compare with the new text.
  if (marks_.empty() || firstLine > 0 || lastLine < document_.LineCount() - 1) return;
  Settle();
  for (const TLineMark& m : marks_) {
    if (before_.empty() || before_.back().first != m.Line)
      before_.emplace_back(m.Line, std::string(document_.Line(m.Line - 1)));
  }
}

void TLineMarks::TextChanged(const TTextChange& change) {
  switch (change.Kind) {
    case TTextChange::Highlighting: break;
    case TTextChange::WholeText:
      KeepUnchangedLines();
      // What was found in the text before says nothing of this one.
      ++edits_;
      logStart_ = edits_;
      log_.clear();
      break;
    case TTextChange::Edit: {
      if (marks_.empty() && !logging_) {  // nothing to move, nobody to tell later
        logStart_ = ++edits_;
        break;
      }
      const TEditStep step = StepOf(change);
      MoveWithEdit(step);
      Log(step);
      break;
    }
  }
  before_.clear();
}

void TLineMarks::KeepUnchangedLines() {
  Settle();
  Reordered();
  const int count = document_.LineCount();
  std::erase_if(marks_, [&](const TLineMark& m) {
    if (m.Line > count) return true;
    const auto was = std::lower_bound(before_.begin(), before_.end(), m.Line,
                                      [](const auto& entry, int line) { return entry.first < line; });
    return was == before_.end() || was->first != m.Line || !SameLetters(was->second, document_.Line(m.Line - 1));
  });
}

// The edit replaced lines first..lastBefore by first..lastAfter (1-based).
// What survives of first is its text before the edit (the head), of
// lastBefore its text after it (the tail), which now ends lastAfter.
TLineMarks::TEditStep TLineMarks::StepOf(const TTextChange& change) const {
  TEditStep step;
  step.first = change.FirstLine + 1;
  step.lastBefore = change.LastLineBefore + 1;
  step.lastAfter = change.LastLineAfter + 1;
  step.firstChar = change.FirstChar;
  step.lastCharBefore = change.LastCharBefore;
  step.lastCharAfter = change.LastCharAfter;
  step.bytesAfter = static_cast<int>(document_.Line(change.LastLineAfter).size()) >= change.LastCharAfter;
  return step;
}

std::vector<TLineMark>::iterator TLineMarks::MoveReplacedLines(std::vector<TLineMark>::iterator from,
                                                               std::vector<TLineMark>::iterator after,
                                                               const TEditStep& step) {
  const int first = step.first;
  const int lastBefore = step.lastBefore;
  const int lastAfter = step.lastAfter;
  // Byte offsets in the head stay; those in the tail move by what the
  // edit added to the line before them.
  const int headEnd = step.firstChar - 1;
  const int tailStart = step.lastCharBefore - 1;
  const int tailShift = step.lastCharAfter - step.lastCharBefore;
  const bool headKept = headEnd > 0;
  const bool oneLine = first == lastBefore;
  // A line edited from its start goes down with what follows the edit,
  // or with a break the new text ends in (lines inserted above it).
  const bool toTailLine = !headKept && (step.bytesAfter || step.lastCharAfter == 1);
  // The last line of several survives when the edit took only the break
  // before it, or left bytes of it.
  const bool tailKept = step.lastCharBefore == 1 || step.bytesAfter;

  auto inHead = [&](const TLineMatch& r) { return static_cast<int>(r.Start + r.Length) <= headEnd; };
  auto inTail = [&](const TLineMatch& r) { return static_cast<int>(r.Start) >= tailStart; };
  auto toTail = [&](TLineMatch& r) { r.Start = static_cast<std::size_t>(static_cast<int>(r.Start) + tailShift); };
  // Typing in the line: a range before or after the edit moves with its
  // bytes; one the edit cut into shrinks or grows with it.
  auto withinLine = [&](TLineMatch& r) {
    // Text typed where a range starts goes before it, where one ends after it.
    const int start = static_cast<int>(r.Start);
    const int end = start + static_cast<int>(r.Length);
    const int s = start < headEnd ? start : start >= tailStart ? start + tailShift : headEnd;
    const int e = end <= headEnd ? end : end >= tailStart ? end + tailShift : step.lastCharAfter - 1;
    r.Start = static_cast<std::size_t>(s);
    r.Length = static_cast<std::size_t>(std::max(0, e - s));
  };

  auto out = from;
  for (auto it = from; it != after; ++it) {
    TLineMark& m = *it;
    bool keep = true;
    if (oneLine) {
      if (first == lastAfter) {
        if (m.Range) withinLine(*m.Range);
      } else if (m.Range) {
        // The line was split: the range stays only on the part it lies in.
        if (toTailLine && inTail(*m.Range)) toTail(*m.Range);
        else if (toTailLine || !inHead(*m.Range)) m.Range.reset();
      }
      m.Line = toTailLine ? lastAfter : first;
    } else if (m.Line == first && headKept) {
      if (m.Range && !inHead(*m.Range)) m.Range.reset();
    } else if (m.Line == lastBefore && tailKept) {
      m.Line = lastAfter;
      if (m.Range && inTail(*m.Range)) toTail(*m.Range);
      else m.Range.reset();
    } else {
      keep = false;
    }
    if (keep && m.Range && m.Range->Length == 0) m.Range.reset();
    if (keep) {
      if (out != it) *out = std::move(m);
      ++out;
    }
  }
  return out;
}

void TLineMarks::MoveWithEdit(const TEditStep& step) {
  const std::size_t firstMarked = FirstFrom(step.first);
  if (firstMarked == marks_.size()) return;
  // The marks of the replaced lines, with their lines as they are now;
  // those after them move by the lines added, all at once (see split_).
  const std::size_t afterMarked = FirstFrom(step.lastBefore + 1);
  MoveSplit(afterMarked);
  const auto after = marks_.begin() + static_cast<std::ptrdiff_t>(afterMarked);
  const auto out = MoveReplacedLines(marks_.begin() + static_cast<std::ptrdiff_t>(firstMarked), after, step);
  split_ = static_cast<std::size_t>(out - marks_.begin());
  if (out != after) Reordered();
  marks_.erase(out, after);
  pending_ += step.lastAfter - step.lastBefore;
}

// --- marks found in an older text -----------------------------------------

TMarkStamp TLineMarks::Stamp() const {
  logging_ = true;
  return edits_;
}

bool TLineMarks::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since) {
  // A new text since, or edits more than the log holds.
  if (since < logStart_ || since > edits_) {
    Clear(kinds);
    return false;
  }
  for (TLineMark& m : marks) m.Line = std::max(1, m.Line);
  std::stable_sort(marks.begin(), marks.end(), [](const TLineMark& a, const TLineMark& b) { return a.Line < b.Line; });
  for (auto step = log_.begin() + static_cast<std::ptrdiff_t>(since - logStart_); step != log_.end(); ++step) {
    auto byLine = [](const TLineMark& m, int l) { return m.Line < l; };
    const auto from = std::lower_bound(marks.begin(), marks.end(), step->first, byLine);
    const auto after = std::lower_bound(from, marks.end(), step->lastBefore + 1, byLine);
    const auto out = MoveReplacedLines(from, after, *step);
    for (auto it = after; it != marks.end(); ++it) it->Line += step->lastAfter - step->lastBefore;
    marks.erase(out, after);
  }
  SetMarks(kinds, std::move(marks));
  return true;
}

void TLineMarks::Log(const TEditStep& step) {
  ++edits_;
  if (!logging_) {
    logStart_ = edits_;
    return;
  }
  log_.push_back(step);
  if (log_.size() > kLoggedEdits) {
    log_.pop_front();
    ++logStart_;
  }
}
