// The token protocol the editor control drives, one line at a time.

#include "highlighter/rule_highlighter.h"

void TRuleHighlighter::StartLine(std::string_view text, int lineIndex) {
  if (!CurrentRange->Prepared) Prepare();
  LineText = text;
  // resize keeps the capacity, so a line no longer than an earlier one
  // costs no allocation.
  ConvertedLine.resize(text.size() + 1);
  const unsigned char* convert = CurrentRange->ConvertTable();
  char* out = ConvertedLine.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char>(convert[static_cast<unsigned char>(text[i])]);
  }
  out[text.size()] = 0;
  ScanPos = 0;
  TokenPos = 0;
  LineNumber = lineIndex;
  EndOfLine = false;
  LineEnded = false;
  NextToken();
}

void TRuleHighlighter::NextToken() {
  TRuleRange* range = CurrentRange;
  if (LineEnded) {
    if (range->CloseOnEol || range->CloseOnTerm) CurrentRange = range->Parent;
    EndOfLine = true;
    return;
  }
  const char* line = ConvertedLine.data();
  TokenPos = ScanPos;
  auto byteAt = [line](std::int32_t pos) { return static_cast<unsigned char>(line[pos]); };
  if (range->CloseOnTerm && range->IsDelimiter(byteAt(ScanPos))) {
    range = range->Parent;
    CurrentRange = range;
  }
  if (range->SymbolTable[byteAt(ScanPos)]->Match(*this, TokenSymbol)) {
    // Closing wins over an entry that would also open a sub-range.
    if (TokenSymbol == range->ClosingSymbol) {
      CurrentRange = range->Parent;
    } else if (TokenSymbol->OpenRange != nullptr) {
      CurrentRange = TokenSymbol->OpenRange;
    }
  } else {
    TokenSymbol = range->DefaultSymbol.get();
    std::int32_t pos = ScanPos;
    while (!range->IsDelimiter(byteAt(pos))) ++pos;
    ScanPos = pos;
  }
  if (line[ScanPos] == 0) LineEnded = true;
}

bool TRuleHighlighter::AtEndOfLine() const { return EndOfLine; }

RangeState TRuleHighlighter::CurrentState() const {
  return reinterpret_cast<RangeState>(CurrentRange);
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

int TRuleHighlighter::TokenStart() const { return TokenPos; }

int TRuleHighlighter::TokenKind() const { return 1; }

THighlighterAttributes* TRuleHighlighter::TokenAttribute() const {
  return TokenSymbol != nullptr ? TokenSymbol->Attributes : nullptr;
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
