#pragma once
// The scanning steps of a rule tree done with the recognisers' Match, token
// by token: the reference the line scanner is checked against, by the tests
// and by the rules fuzzer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/recognisers_p.h"
#include "highlighter/rule_highlighter.h"

struct TReferenceToken {
  std::int32_t start;
  std::int32_t end;
  const THighlighterAttributes* attributes;
  const TRuleRange* scanning;  // the range the token was matched in
};

// The tokens of line from range on; returns the range the line ends in.
// Match reads the highlighter's ConvertedLine, ScanPos and CurrentRange:
// they are left as the steps set them (StartLine sets them anew).
inline TRuleRange* ReferenceTokens(TRuleHighlighter& highlighter, std::string_view line, TRuleRange* range,
                                   std::vector<TReferenceToken>& tokens) {
  std::string converted;
  for (const char c : line) converted += range->ConvertChar(c);
  converted += '\0';
  TScannerState scanner(highlighter);
  scanner.ConvertedLine = converted;
  std::int32_t pos = 0;
  for (;;) {
    const std::int32_t start = pos;
    const auto at = [&] { return static_cast<unsigned char>(converted[static_cast<std::size_t>(pos)]); };
    if (range->CloseOnTerm && range->DelimiterChars[at()]) range = range->Parent;
    scanner.CurrentRange = range;
    scanner.ScanPos = pos;
    TRuleSymbol* symbol = nullptr;
    const bool matched = range->SymbolTable[at()]->Match(highlighter, symbol);
    pos = scanner.ScanPos;
    TRuleRange* const scanning = range;
    if (matched) {
      if (symbol == scanning->ClosingSymbol) {
        range = scanning->Parent;
      } else if (symbol->OpenRange != nullptr) {
        range = symbol->OpenRange;
      }
    } else {
      symbol = scanning->DefaultSymbol.get();
      while (!scanning->DelimiterChars[at()]) ++pos;
    }
    tokens.push_back({start, pos, symbol->Attributes, scanning});
    if (at() == 0) break;
  }
  if (range->CloseOnEol || range->CloseOnTerm) range = range->Parent;
  return range;
}
