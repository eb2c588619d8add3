// The token protocol the editor control drives, one line at a time.

#include <algorithm>
#include <cstring>

#include "highlighter/rule_highlighter.h"

namespace {

// The same as ConvertChar of a range that is not case-sensitive (the flag
// and the conversion always agree), on up to eight bytes at once.
template <std::size_t kBytes>
inline void UpperCaseWord(const char* in, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::uint64_t x = 0;
  std::memcpy(&x, in, kBytes);
  const std::uint64_t low7 = x & ~kHigh;
  // Bit 7 of each byte: set from 'a' on, and from past 'z' on.
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = (fromA ^ pastZ) & ~x & kHigh;
  x ^= lower >> 2;  // clears bit 5 (0x20) of each small letter
  std::memcpy(out, &x, kBytes);
}

// Words may overlap, as each converts from the source: a fixed set of
// words per length class costs fewer branches (each one as hard to predict
// as the line lengths) than a loop and a byte-wise tail.
void UpperCaseAscii(std::string_view text, char* out) {
  const char* in = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {
    if (n <= 32) {
      for (std::size_t i = 0; i < 32; i += 8) {
        const std::size_t at = std::min(i, n - 8);
        UpperCaseWord<8>(in + at, out + at);
      }
      return;
    }
    for (std::size_t i = 0; i < n - 8; i += 8) UpperCaseWord<8>(in + i, out + i);
    UpperCaseWord<8>(in + n - 8, out + n - 8);
  } else if (n >= 4) {
    UpperCaseWord<4>(in, out);
    UpperCaseWord<4>(in + n - 4, out + n - 4);
  } else if (n >= 2) {
    UpperCaseWord<2>(in, out);
    UpperCaseWord<2>(in + n - 2, out + n - 2);
  } else if (n == 1) {
    UpperCaseWord<1>(in, out);
  }
}

}  // namespace

void TRuleHighlighter::StartLine(std::string_view text, int lineIndex) {
  if (!CurrentRange->Prepared) Prepare();
  LineText = text;
  // resize keeps the capacity, so a line no longer than an earlier one
  // costs no allocation.
  ConvertedLine.resize(text.size() + 1);
  char* out = ConvertedLine.data();
  if (CurrentRange->CaseSensitive()) {
    text.copy(out, text.size());
  } else {
    UpperCaseAscii(text, out);
  }
  out[text.size()] = 0;
  ScanPos = 0;
  TokenPos = 0;
  LineNumber = lineIndex;
  EndOfLine = false;
  LineEnded = false;
  TRuleHighlighter::NextToken();
}

// A failed match: the token runs on as plain text up to a delimiter (the
// byte 0 at the latest).
inline void TRuleHighlighter::ScanPlainRun(const TRuleRange& range, const char* line, std::int32_t& pos) {
  TokenSymbol = range.DefaultSymbol.get();
  while (!range.IsDelimiter(static_cast<unsigned char>(line[pos]))) ++pos;
}

// The slot's recogniser, for a range without a scan automaton; kept out of
// line so that the common path saves no registers for a call.
[[gnu::noinline]] std::int32_t TRuleHighlighter::MatchWithRecogniser(TRuleRange& range, unsigned char first) {
  TRuleSymbol* symbol = nullptr;
  if (range.SymbolTable[first]->Match(*this, symbol)) {
    TokenSymbol = symbol;
    // Closing wins over an entry that would also open a sub-range. The
    // shared recognisers' symbols neither close nor open a range.
    if (range.SlotKind(first) == TRuleRange::skTree) {
      if (symbol == range.ClosingSymbol) {
        CurrentRange = range.Parent;
      } else if (symbol->OpenRange != nullptr) {
        CurrentRange = symbol->OpenRange;
      }
    }
    return ScanPos;
  }
  std::int32_t pos = ScanPos;
  ScanPlainRun(range, ConvertedLine.data(), pos);
  return pos;
}

void TRuleHighlighter::NextToken() {
  TRuleRange* range = CurrentRange;
  if (LineEnded) {
    if (range->CloseOnEol || range->CloseOnTerm) CurrentRange = range->Parent;
    EndOfLine = true;
    return;
  }
  const char* line = ConvertedLine.data();
  std::int32_t pos = ScanPos;
  TokenPos = pos;
  const auto first = static_cast<unsigned char>(line[pos]);
  if (range->CloseOnTerm && range->IsDelimiter(first)) {
    range = range->Parent;
    CurrentRange = range;
  }
  // Delimiters and plain first bytes, the most frequent token starts, are
  // cut here without the table walk, whose first step waits for two loads.
  const TRuleRange::TSlotKind kind = range->SlotKind(first);
  if (kind == TRuleRange::skDelimiter) {
    pos += first != 0;
    TokenSymbol = range->DefaultTermSymbols->Symbol.get();
  } else if (kind == TRuleRange::skPlain) {
    ++pos;
    ScanPlainRun(*range, line, pos);
  } else if (!range->HasScanAutomaton()) [[unlikely]] {
    pos = MatchWithRecogniser(*range, first);
  } else {
    const std::uint32_t* next = range->ScanNext();
    const std::uint8_t* columns = range->ScanColumns();
    std::uint32_t row = range->ScanStart(first);
    ++pos;  // the byte 0 is a delimiter of every prepared range
    std::uint32_t to;
    while ((to = next[row | columns[static_cast<unsigned char>(line[pos])]]) > TRuleRange::kScanRunOnAsPlain) {
      row = to;
      ++pos;
    }
    if (to == TRuleRange::kScanRunOnAsPlain) {
      // A table step per byte waits for the one before it; the plain run
      // tests each byte on its own.
      ++pos;
      ScanPlainRun(*range, line, pos);
    } else {
      const TRuleRange::TScanState& stop = range->ScanStates()[row >> range->ScanShift()];
      TokenSymbol = stop.Symbol;
      if (stop.ChangesRange) {
        // Closing wins over an entry that would also open a sub-range.
        if (TokenSymbol == range->ClosingSymbol) {
          CurrentRange = range->Parent;
        } else if (TokenSymbol->OpenRange != nullptr) {
          CurrentRange = TokenSymbol->OpenRange;
        }
      }
    }
  }
  ScanPos = pos;
  // Stored rather than tested: whether a token ends the line is as hard to
  // predict as the tokens themselves.
  LineEnded = line[pos] == 0;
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

std::string_view TRuleHighlighter::TokenText() const {
  return LineText.substr(static_cast<std::size_t>(TokenPos),
                         static_cast<std::size_t>(ScanPos - TokenPos));
}

THighlighterAttributes* TRuleHighlighter::DefaultAttribute(int index) {
  if (index < 0 || index > 4) return nullptr;
  return CurrentRange->DefaultAttri.get();
}

TCharSet TRuleHighlighter::WordChars() const {
  TCharSet chars;
  for (int c = 32; c < 256; ++c) chars[c] = !CurrentRange->DelimiterChars[c];
  return chars;
}
