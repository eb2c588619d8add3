#pragma once
// The recognisers' matching steps, one for each kind of slot of a range's
// SymbolTable, and the scanning steps of a rule tree done with them token
// by token: the reference the line scanner's automaton is checked against,
// by the tests and by the rules fuzzer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/recognisers_p.h"
#include "highlighter/rule_highlighter.h"

// A line as the recognisers read it: every byte through ConvertChar of the
// range the line starts in, then a byte 0.
inline std::string ConvertedLine(const TRuleRange& range, std::string_view line) {
  std::string converted;
  for (const char c : line) converted += range.ConvertChar(c);
  converted += '\0';
  return converted;
}

// Decides whether a known symbol of `range` starts at pos of the converted
// line, in the slot that the byte there selects. On true, symbol is set and
// pos is one past the token; on false, pos is at least one past the
// token's first byte and the scan continues the token as plain text.
inline bool ReferenceMatch(const TRuleRange& range, std::string_view converted, std::int32_t& pos,
                           TRuleSymbol*& symbol) {
  const auto at = [&](std::int32_t p) { return static_cast<unsigned char>(converted[static_cast<std::size_t>(p)]); };
  const TAbstractSymbol* slot = range.SymbolTable[at(pos)];
  if (const auto* tree = dynamic_cast<const TSymbols*>(slot)) {
    // Longest path without backtracking: the node where the walk stops
    // decides. No node holds the byte 0, so the walk stays in the line.
    std::int32_t p = pos;
    const TSymbolNode* node = tree->HeadNode.get();
    const TSymbolNode* found = nullptr;
    while (!node->Children.Empty()) {
      ++p;
      found = node->Children.FindNode(static_cast<char>(at(p)));
      if (found == nullptr) break;
      node = found;
    }
    if (node->Symbol == nullptr) {
      pos = p;
      return false;
    }
    if (found == nullptr && !node->Children.Empty()) --p;
    if (at(p) != 0) ++p;
    pos = p;
    if (node->TermKind == TermAny || range.DelimiterChars[at(p)]) {
      symbol = node->Symbol;
      return true;
    }
    return false;
  }
  if (const auto* number = dynamic_cast<const TNumberSymbols*>(slot)) {
    std::int32_t p = pos + 1;
    while (at(p) >= '0' && at(p) <= '9') ++p;
    pos = p;
    if (!range.DelimiterChars[at(p)]) return false;
    symbol = number->Symbol.get();
    return true;
  }
  if (const auto* term = dynamic_cast<const TDefaultTermSymbols*>(slot)) {
    if (at(pos) != 0) ++pos;
    symbol = term->Symbol.get();
    return true;
  }
  // TDefaultSymbols: plain text.
  ++pos;
  return false;
}

struct TReferenceToken {
  std::int32_t start;
  std::int32_t end;
  const THighlighterAttributes* attributes;
  const TRuleRange* scanning;  // the range the token was matched in
};

// The tokens of line from range on (prepared); returns the range the line
// ends in.
inline TRuleRange* ReferenceTokens(std::string_view line, TRuleRange* range, std::vector<TReferenceToken>& tokens) {
  const std::string converted = ConvertedLine(*range, line);
  std::int32_t pos = 0;
  for (;;) {
    const std::int32_t start = pos;
    const auto at = [&] { return static_cast<unsigned char>(converted[static_cast<std::size_t>(pos)]); };
    if (range->CloseOnTerm && range->DelimiterChars[at()]) range = range->Parent;
    TRuleSymbol* symbol = nullptr;
    const bool matched = ReferenceMatch(*range, converted, pos, symbol);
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
