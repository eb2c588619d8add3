// The token protocol the editor control drives, one line at a time.

#include <cstring>

#include "highlighter/rule_highlighter.h"

namespace {

// The same as ConvertChar of a range that is not case-sensitive (the flag
// and the conversion always agree), eight bytes at a time: lines are
// short, too short for the compiler's vector loop to pay off.
void UpperCaseAscii(std::string_view text, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    const std::uint64_t low7 = x & ~kHigh;
    // Bit 7 of each byte: set from 'a' on, and from past 'z' on.
    const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;
    const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;
    const std::uint64_t lower = (fromA ^ pastZ) & ~x & kHigh;
    x ^= lower >> 2;  // clears bit 5 (0x20) of each small letter
    std::memcpy(out + i, &x, 8);
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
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
  if (!range->HasScanAutomaton()) [[unlikely]] {
    pos = MatchWithRecogniser(*range, first);
  } else {
    const std::uint32_t* next = range->ScanNext();
    const std::uint8_t* columns = range->ScanColumns();
    std::uint32_t row = range->ScanStart(first);
    // The final byte 0 is a token of no bytes; its state takes no step.
    pos += first != 0;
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
