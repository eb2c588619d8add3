// The token protocol the editor control drives, one line at a time.

#include <algorithm>
#include <cstring>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"

void TConvertedLine::Make() const {
  if (!stale_) return;
  stale_ = false;
  text_.resize(source_.size() + 1);
  for (std::size_t i = 0; i < source_.size(); ++i) {
    text_[i] = static_cast<char>(convert_[static_cast<unsigned char>(source_[i])]);
  }
  text_[source_.size()] = 0;
}

void TLineBuffer::Take(std::string_view text) {
  if (text.size() + 1 > capacity_) {
    capacity_ = std::max(text.size() + 1, 2 * capacity_);
    bytes_ = std::make_unique<unsigned char[]>(capacity_);
  }
  // An empty view may carry no pointer at all, which memcpy must not get.
  if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
  bytes_[text.size()] = 0;
  size_ = text.size();
}

namespace {

// A range without an automaton: the recognisers' matching steps on the
// flat trees. Returns the token's end and sets its stop.
[[gnu::noinline]] std::int32_t MatchLikeTheRecognisers(const TRangeScan& scan, const TRangeScan::TFold& f,
                                                       const unsigned char* line, std::int32_t pos,
                                                       const TScanStop*& stop) {
  const auto plainRun = [&](std::int32_t p) {
    while (!f.Delimiter[line[p]]) ++p;
    stop = &scan.PlainStop;
    return p;
  };
  const unsigned char first = line[pos];
  switch (f.Slot[first]) {
    case TRangeScan::sDelimiter:
      stop = &scan.TermStop;
      return pos + (first != 0 ? 1 : 0);
    case TRangeScan::sPlain:
      return plainRun(pos + 1);
    case TRangeScan::sNumber: {
      std::int32_t p = pos + 1;
      while (line[p] >= '0' && line[p] <= '9') ++p;
      if (!f.Delimiter[line[p]]) return plainRun(p);
      stop = &scan.NumberStop;
      return p;
    }
    default: break;
  }
  // Longest path without backtracking: the node where the walk stops
  // decides. No node holds the byte 0, so the walk stays inside the line.
  const TRangeScan::TFlatTree& tree = scan.Trees[f.Tree[first]];
  const TRangeScan::TFlatNode* nodes = tree.Nodes.data();
  const char* chars = tree.Chars.data();
  std::uint32_t index = 0;
  bool found = false;
  std::int32_t p = pos;
  while (nodes[index].ChildCount != 0) {
    ++p;
    const auto c = static_cast<char>(f.Convert[line[p]]);
    std::uint32_t child = nodes[index].FirstChild;
    const std::uint32_t end = child + nodes[index].ChildCount;
    while (child != end && chars[child] != c) ++child;
    found = child != end;
    if (!found) break;
    index = child;
  }
  const TRangeScan::TFlatNode& node = nodes[index];
  if (node.Stop.Symbol == nullptr) return plainRun(p);
  if (!found && node.ChildCount != 0) --p;
  if (line[p] != 0) ++p;
  if (node.TermKind != TermAny && !f.Delimiter[line[p]]) return plainRun(p);
  stop = &node.Stop;
  return p;
}

// Cuts tokens with the range's automaton from p on, the first one
// unconditionally, and writes them from `out` on. Returns at the token (in
// `out`) that ends the line, that changes the range, that fills the batch
// (kBounded), or before a token that starts with a delimiter of a range
// that closes on one (kCloseOnTerm).
template <bool kCloseOnTerm, bool kBounded>
const unsigned char* CutTokens(const TRangeScan& scan, const TRangeScan::TFold& f, const unsigned char* line,
                               const unsigned char* p, TScanToken*& out, const TScanToken* last) {
  const std::uint32_t* const next = scan.Next.data();
  const std::uint32_t* const start = f.Start.data();
  const std::uint8_t* const column = f.Column.data();
  const bool* const delimiter = f.Delimiter.data();
  const TScanStop* const stops = scan.Stops.data();
  const unsigned shift = scan.Shift;
  const std::uint32_t changeRow = scan.ChangeRow;
  const std::uint32_t plainRow = scan.PlainRow;
  TScanToken* token = out;
  for (;;) {
    std::uint32_t row = start[*p];
    ++p;  // the byte 0 is a delimiter of every prepared range
    std::uint32_t to;
    while ((to = next[row | column[*p]]) > TRangeScan::kRunOnAsPlain) {
      row = to;
      ++p;
    }
    if (to == TRangeScan::kRunOnAsPlain) {
      // A table step per byte waits for the one before it; the plain run
      // tests each byte on its own.
      ++p;
      while (!delimiter[*p]) ++p;
      row = plainRow;
    }
    token->End = static_cast<std::int32_t>(p - line);
    token->Stop = stops + (row >> shift);
    if (*p == 0 || row >= changeRow) break;
    if (kBounded && token == last) break;
    if (kCloseOnTerm && delimiter[*p]) break;
    ++token;
  }
  out = token;
  return p;
}

}  // namespace

void TRuleHighlighter::StartLine(std::string_view text, int lineIndex) {
  if (!CurrentRange->Prepared) Prepare();
  if (!line_) line_ = std::make_unique<TLineBuffer>();
  LineText = text;
  const int fold = TRangeScan::FoldOf(*CurrentRange);
  line_->Fold = fold;
  line_->Take(text);
  ConvertedLine.Set(text, TRangeScan::Of(*CurrentRange).Fold[fold].Convert.data());
  ScanPos = 0;
  TokenPos = 0;
  LineNumber = lineIndex;
  EndOfLine = false;
  LineEnded = false;
  ScanBatch(0, CurrentRange);
  TRuleHighlighter::NextToken();
}

// Cuts tokens from `pos` on, scanning in `range`, until the line ends or
// the batch is full.
void TRuleHighlighter::ScanBatch(std::int32_t pos, TRuleRange* range) {
  TLineBuffer& buffer = *line_;
  const unsigned char* const line = buffer.Bytes();
  const int fold = buffer.Fold;
  TScanToken* out = buffer.Tokens();
  TScanToken* const last = out + TLineBuffer::kBatch - 1;
  // Every token but an empty line's holds a byte: a rest of the line
  // shorter than the batch needs no test for a full batch.
  const bool bounded = buffer.Size() - static_cast<std::size_t>(pos) >= TLineBuffer::kBatch;
  const TRangeScan* scan = &TRangeScan::Of(*range);
  const unsigned char* p = line + pos;
  for (;;) {
    if (scan->CloseOnTerm && scan->Fold[fold].Delimiter[*p]) scan = &TRangeScan::Of(*scan->Parent);
    const TRangeScan::TFold& f = scan->Fold[fold];
    const TScanStop* stop;
    if (*p == 0) {
      // The one, empty, token of an empty line.
      out->End = static_cast<std::int32_t>(p - line);
      out->Stop = &scan->TermStop;
      stop = out->Stop;
    } else if (scan->HasAutomaton()) {
      if (scan->CloseOnTerm) {
        p = bounded ? CutTokens<true, true>(*scan, f, line, p, out, last)
                    : CutTokens<true, false>(*scan, f, line, p, out, last);
      } else {
        p = bounded ? CutTokens<false, true>(*scan, f, line, p, out, last)
                    : CutTokens<false, false>(*scan, f, line, p, out, last);
      }
      stop = out->Stop;
    } else {
      const std::int32_t end = MatchLikeTheRecognisers(*scan, f, line, static_cast<std::int32_t>(p - line), stop);
      p = line + end;
      out->End = end;
      out->Stop = stop;
    }
    if (*p == 0 || out == last) break;
    ++out;
    if (stop->Next != scan->Range) scan = &TRangeScan::Of(*stop->Next);
  }
  buffer.EndsLine = *p == 0;
  nextToken_ = buffer.Tokens();
  lastToken_ = out;
}

void TRuleHighlighter::EndLine() {
  if (CurrentRange->CloseOnEol || CurrentRange->CloseOnTerm) CurrentRange = CurrentRange->Parent;
  EndOfLine = true;
}

void TRuleHighlighter::EndOfBatch() {
  if (line_->EndsLine) {
    LineEnded = true;
  } else {
    ScanBatch(ScanPos, CurrentRange);
  }
}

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
