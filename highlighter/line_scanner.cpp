// The token protocol the editor control drives, one line at a time.

#include <algorithm>
#include <cstring>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"

void TLineBuffer::Take(std::string_view text) {
  if (text.size() + 1 > capacity_) {
    capacity_ = std::max(text.size() + 1, 2 * capacity_);
    bytes_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
  }
  if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
  bytes_[text.size()] = 0;
  size_ = text.size();
}

namespace {

// A range without the automaton: its states stepped through one byte at a
// time. Returns the token's end and sets its stop. Every state ends its
// token at a delimiter that it takes no step on, and no step takes the 0
// that ends the line.
[[gnu::noinline]] std::int32_t StepThroughStates(const TRangeScan& scan, const TRangeScan::TFold& f,
                                                 const unsigned char* line, std::int32_t pos,
                                                 const TScanStop*& stop) {
  const TRangeScan::TStep* const steps = scan.Steps.data();
  std::uint32_t state = scan.Start[f.Convert[line[pos]]];
  for (std::int32_t p = pos + 1;; ++p) {
    const TRangeScan::TState& s = scan.States[state];
    const unsigned char c = f.Convert[line[p]];
    const TRangeScan::TStep* step = steps + s.FirstStep;
    const TRangeScan::TStep* const end = step + s.StepCount;
    while (step != end && step->Byte != c) ++step;
    if (step != end) {
      state = step->To;
    } else if (f.Delimiter[line[p]] || !s.RunsOnAsPlain) {
      stop = &s.Stop;
      return p;
    } else {
      state = scan.PlainRun;
    }
  }
}

// Walks the automaton over line[i, end) from `row`. Every step stores its
// position and the state it leaves at the token count, which grows by one
// where the step ends a token: the stores of a step that ends none are
// overwritten by the next.
[[gnu::always_inline]] inline std::uint32_t Walk(const TTreeScan& tree, const std::byte* const* column,
                                                 const unsigned char* line, std::size_t i, std::size_t end,
                                                 std::uint32_t row, TLineBuffer& buffer, std::size_t& count) {
  const std::uint32_t headRow = tree.HeadRow;
  std::int32_t* const ends = buffer.Ends.data();
  std::uintptr_t* const stops = buffer.Stops.data();
  std::size_t n = count;
  for (; i < end; ++i) {
    std::uint32_t to;
    std::memcpy(&to, column[line[i]] + row, sizeof to);
    ends[n] = static_cast<std::int32_t>(i);
    stops[n] = row;
    n += to >= headRow;
    row = to;
  }
  count = n;
  return row;
}

}  // namespace

// The line's index is not needed to scan it.
void TRuleHighlighter::StartLine(std::string_view text, int /*lineIndex*/) {
  if (!CurrentRange->Prepared || TTreeScan::Of(*Root) == nullptr) [[unlikely]] Prepare();
  StartLineIn(text, *CurrentRange);
}

bool TRuleHighlighter::ContinueLine(std::string_view rest, int /*lineIndex*/, RangeState lineStartState) {
  if (!CurrentRange->Prepared || TTreeScan::Of(*Root) == nullptr) [[unlikely]] Prepare();
  const bool fromRoot = lineStartState == kRangeNotScanned || lineStartState == 0;
  const TRuleRange& lineStart = fromRoot ? *Root : *reinterpret_cast<const TRuleRange*>(lineStartState);
  StartLineIn(rest, lineStart);
  return true;
}

int TRuleHighlighter::TokenLookahead() const {
  // A walk through a symbol tree that gives up goes on as plain text up to
  // a delimiter, so a token never ends before a byte the walk looked at;
  // what a token's end depends on beyond its own bytes is the one byte
  // after it (the delimiter a delimited keyword or a number needs, the
  // delimiter that closes a range on a delimiter).
  return 1;
}

void TRuleHighlighter::StartLineIn(std::string_view text, const TRuleRange& lineStart) {
  if (!line_) [[unlikely]] {
    line_ = std::make_unique<TLineBuffer>();
    tokenEnds_ = line_->Ends.data();
    tokenStops_ = line_->Stops.data();
  }
  const TTreeScan& tree = *TTreeScan::Of(*Root);
  TRuleRange* const range = CurrentRange;
  const int fold = TRangeScan::FoldOf(lineStart);
  LineText = text;
  ScanPos = 0;
  TokenPos = 0;
  EndOfLine = false;
  LineEnded = false;
  stopBase_ = tree.Base();

  TLineBuffer& buffer = *line_;
  buffer.Fold = fold;
  const auto* const line = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const TRangeScan& scan = TRangeScan::Of(*range);
  if (size == 0 || line[0] == 0) {
    // The one, empty, token of an empty line.
    buffer.Ends[0] = 0;
    buffer.Stops[0] = scan.EmptyLineStop;
    HandOut(1, true);
    TRuleHighlighter::NextToken();
    return;
  }
  // The common case, cut here: a line shorter than a batch, in a range of
  // the automaton that does not close on a delimiter, read where it
  // stands; the final 0 ends the last token.
  const std::uint32_t startRow = scan.LineStartRow;
  if (startRow != 0 && size < TLineBuffer::kBatch) {
    const std::byte* const* const column = tree.Column[fold].data();
    std::size_t count = 0;
    std::uint32_t row = TTreeScan::Step(startRow, column, line[0]);
    row = Walk(tree, column, line, 1, size, row, buffer, count);
    const std::uint32_t to = TTreeScan::Step(row, column, 0);
    buffer.Ends[count] = static_cast<std::int32_t>(size);
    buffer.Stops[count] = row;
    count += to >= tree.HeadRow;
    if (!tree.IsExit(to)) {
      HandOut(count, true);
      TRuleHighlighter::NextToken();
      return;
    }
    // A range without the automaton follows: the whole line again below.
  }
  buffer.Take(text);
  ScanRest(0, range, 0);
  TRuleHighlighter::NextToken();
}

// Cuts tokens of the line copied into line_ (not empty, no 0 at its
// start) from pos on, in `range` or, where row is not 0, inside a token in
// the automaton's state row, until the line ends or the batch is full.
void TRuleHighlighter::ScanRest(std::size_t pos, TRuleRange* range, std::uint32_t row) {
  TLineBuffer& buffer = *line_;
  const TTreeScan& tree = *TTreeScan::Of(*Root);
  const unsigned char* const line = buffer.Bytes();
  const std::size_t size = buffer.Size();
  const int fold = buffer.Fold;
  const std::byte* const* const column = tree.Column[fold].data();
  std::size_t count = 0;
  bool endsLine = false;
  for (;;) {
    if (row != 0) {
      // Up to and with the line's final 0, or as far as the batch has room.
      const std::size_t end = std::min(size + 1, pos + (TLineBuffer::kBatch - count));
      row = Walk(tree, column, line, pos, end, row, buffer, count);
      pos = end;
      if (tree.IsEnd(row)) {
        endsLine = true;
        break;
      }
      if (!tree.IsExit(row)) {
        // The batch is full (or the walk is inside a token longer than it).
        if (count != 0) break;
        continue;
      }
      // The next token is in a range without the automaton.
      pos = static_cast<std::size_t>(buffer.Ends[count - 1]);
      range = tree.StopOfRow(buffer.Stops[count - 1]).Next;
      row = 0;
    }
    if (count == TLineBuffer::kBatch) break;
    const unsigned char c = line[pos];
    const TRangeScan* scan = &TRangeScan::Of(*range);
    if (scan->CloseOnTerm && scan->Fold[fold].Delimiter[c]) {
      range = scan->Parent;
      scan = &TRangeScan::Of(*range);
    }
    if (scan->StartRow != 0) {
      row = TTreeScan::Step(scan->StartRow, column, c);
      ++pos;
      continue;
    }
    const TScanStop* stop;
    const std::int32_t end =
        StepThroughStates(*scan, scan->Fold[fold], line, static_cast<std::int32_t>(pos), stop);
    buffer.Ends[count] = end;
    buffer.Stops[count] = tree.OffsetOf(*stop);
    ++count;
    pos = static_cast<std::size_t>(end);
    range = stop->Next;
    if (line[pos] == 0) {
      endsLine = true;
      break;
    }
  }
  resumePos_ = pos;
  resumeRow_ = row;
  HandOut(count, endsLine);
}

void TRuleHighlighter::ScanNextBatch() { ScanRest(resumePos_, CurrentRange, resumeRow_); }

void TRuleHighlighter::RestoreState(RangeState state) {
  // The editor passes back only states this tree produced; the two values
  // no range can have fall back to the root rather than to a wild pointer.
  if (state == kRangeNotScanned || state == 0) {
    CurrentRange = Root.get();
    return;
  }
  CurrentRange = reinterpret_cast<TRuleRange*>(state);
}

void TRuleHighlighter::ResetState() { CurrentRange = Root.get(); }

THighlighterAttributes* TRuleHighlighter::DefaultAttribute(int index) {
  if (index < 0 || index > 4) return nullptr;
  return CurrentRange->DefaultAttri.get();
}

TCharSet TRuleHighlighter::WordChars() const {
  TCharSet chars;
  for (int c = 32; c < 256; ++c) chars[c] = !CurrentRange->DelimiterChars[c];
  return chars;
}
