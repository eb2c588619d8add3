// The token protocol the editor control drives, one line at a time.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"

const std::string& TConvertedLine::Text() const {
  if (stale_) {
    stale_ = false;
    text_.resize(source_.size() + 1);
    for (std::size_t i = 0; i < source_.size(); ++i) {
      text_[i] = static_cast<char>(convert_[static_cast<unsigned char>(source_[i])]);
    }
    text_[source_.size()] = 0;
  }
  return text_;
}

TConvertedLine& TConvertedLine::operator=(std::string text) {
  text_ = std::move(text);
  stale_ = false;
  return *this;
}

namespace {

// Copies n bytes with a fixed set of 8-, 4-, 2- or 1-byte words per length
// class, which may overlap: fewer branches, each as hard to predict as the
// line lengths, than a loop with a byte-wise tail or a call.
inline void CopyLine(const char* in, unsigned char* out, std::size_t n) {
  const auto word = [&](std::size_t at, auto bytes) {
    std::array<char, sizeof(bytes)> w;
    std::memcpy(w.data(), in + at, sizeof(bytes));
    std::memcpy(out + at, w.data(), sizeof(bytes));
  };
  if (n >= 8) {
    if (n <= 32) {
      for (std::size_t i = 0; i < 32; i += 8) word(std::min(i, n - 8), std::uint64_t{});
      return;
    }
    for (std::size_t i = 0; i < n - 8; i += 8) word(i, std::uint64_t{});
    word(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    word(0, std::uint32_t{});
    word(n - 4, std::uint32_t{});
  } else if (n >= 2) {
    word(0, std::uint16_t{});
    word(n - 2, std::uint16_t{});
  } else if (n == 1) {
    out[0] = static_cast<unsigned char>(in[0]);
  }
}

}  // namespace

inline void TLineBuffer::Take(std::string_view text) {
  if (text.size() + 1 > capacity_) {
    capacity_ = std::max(text.size() + 1, 2 * capacity_);
    bytes_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
  }
  CopyLine(text.data(), bytes_.get(), text.size());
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
[[gnu::always_inline]] inline const unsigned char* CutTokens(const TRangeScan::TWalk& walk, const unsigned char* line,
                                                             const unsigned char* p, TScanToken*& out,
                                                             const TScanToken* last) {
  const std::uint32_t* const next = walk.Next;
  const std::uint32_t* const start = walk.Start;
  const std::uint8_t* const column = walk.Column;
  const bool* const delimiter = walk.Delimiter;
  const TRangeScan& scan = *walk.Scan;
  const std::uint64_t changeRow = walk.ChangeRow;
  const std::uint64_t plainRow = walk.PlainRow;
  TScanToken* token = out;
  // Positions as indexes, so that a token's end is stored as it is.
  std::size_t i = static_cast<std::size_t>(p - line);
  std::uint64_t row = start[line[i]];
  for (;;) {
    ++i;  // the byte 0 is a delimiter of every prepared range
    // The byte after the token so far, kept in a register: the stores of
    // the token below may alias the line.
    unsigned c = line[i];
    std::uint64_t to = next[row | column[c]];
    // Most tokens end after their first byte.
    if (to > TRangeScan::kRunOnAsPlain) [[unlikely]] {
      do {
        row = to;
        c = line[++i];
        to = next[row | column[c]];
      } while (to > TRangeScan::kRunOnAsPlain);
    }
    if (to == TRangeScan::kRunOnAsPlain) [[unlikely]] {
      // A table step per byte waits for the one before it; the plain run
      // tests each byte on its own.
      do {
        c = line[++i];
      } while (!delimiter[c]);
      row = plainRow;
    }
    const std::uint64_t nextRow = start[c];
    token->End = static_cast<std::int32_t>(i);
    token->Stop = scan.StopOfRow(static_cast<std::uint32_t>(row));
    // The token changes the range, or the line ends (the start row of the
    // byte 0 says so): changeRow is a power of two, so one test of both
    // rows together tells.
    if ((row | nextRow) >= changeRow) break;
    if (kBounded && token == last) break;
    if (kCloseOnTerm && delimiter[c]) break;
    ++token;
    row = nextRow;
  }
  out = token;
  return line + i;
}

}  // namespace

void TRuleHighlighter::StartLine(std::string_view text, int lineIndex) {
  if (!CurrentRange->Prepared) [[unlikely]] Prepare();
  StartLineIn(text, lineIndex, *CurrentRange);
}

bool TRuleHighlighter::ContinueLine(std::string_view rest, int lineIndex, RangeState lineStartState) {
  if (!CurrentRange->Prepared) [[unlikely]] Prepare();
  const bool fromRoot = lineStartState == kRangeNotScanned || lineStartState == 0;
  const TRuleRange& lineStart = fromRoot ? *Root : *reinterpret_cast<const TRuleRange*>(lineStartState);
  StartLineIn(rest, lineIndex, lineStart);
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

void TRuleHighlighter::StartLineIn(std::string_view text, int lineIndex, const TRuleRange& lineStart) {
  if (!line_) [[unlikely]] line_ = std::make_unique<TLineBuffer>();
  TRuleRange* const range = CurrentRange;
  const TRangeScan* scan = &TRangeScan::Of(*range);
  const int fold = TRangeScan::FoldOf(lineStart);
  LineText = text;
  ConvertedLine.Set(text, TRangeScan::ConvertTableOf(lineStart));
  ScanPos = 0;
  TokenPos = 0;
  LineNumber = lineIndex;
  EndOfLine = false;
  LineEnded = false;

  TLineBuffer& buffer = *line_;
  buffer.Fold = fold;
  buffer.Take(text);
  const unsigned char* const line = buffer.Bytes();
  const unsigned char* p = line;
  TScanToken* out = buffer.Tokens();
  // The common case, cut here: ranges with an automaton that do not close
  // on a delimiter, in a line shorter than a batch (every token but an
  // empty line's holds a byte, so the batch cannot fill).
  if (*p != 0 && text.size() < TLineBuffer::kBatch) {
    while (scan->Simple) {
      p = CutTokens<false, false>(scan->Walk[fold], line, p, out, nullptr);
      if (*p == 0) {
        lastEndsLine_ = true;
        nextToken_ = buffer.Tokens();
        lastToken_ = out;
        TRuleHighlighter::NextToken();
        return;
      }
      scan = &TRangeScan::Of(*out->Stop->Next);
      ++out;
    }
  }
  ScanRest(p, scan, out);
  TRuleHighlighter::NextToken();
}

// Cuts tokens from p on, scanning with `scan`, and writes them from `out`
// on, until the line ends or the batch is full.
void TRuleHighlighter::ScanRest(const unsigned char* p, const TRangeScan* scan, TScanToken* out) {
  TLineBuffer& buffer = *line_;
  const unsigned char* const line = buffer.Bytes();
  const int fold = buffer.Fold;
  TScanToken* const last = buffer.Tokens() + TLineBuffer::kBatch - 1;
  const bool bounded = buffer.Size() - static_cast<std::size_t>(p - line) >= TLineBuffer::kBatch;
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
        p = bounded ? CutTokens<true, true>(scan->Walk[fold], line, p, out, last)
                    : CutTokens<true, false>(scan->Walk[fold], line, p, out, last);
      } else {
        p = bounded ? CutTokens<false, true>(scan->Walk[fold], line, p, out, last)
                    : CutTokens<false, false>(scan->Walk[fold], line, p, out, last);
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
  lastEndsLine_ = *p == 0;
  nextToken_ = buffer.Tokens();
  lastToken_ = out;
}

void TRuleHighlighter::ScanNextBatch() {
  ScanRest(line_->Bytes() + ScanPos, &TRangeScan::Of(*CurrentRange), line_->Tokens());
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
