#pragma once
// The tests' look inside a highlighter: its scanner's state, to read and
// set.

#include <cstdint>
#include <string_view>

#include "highlighter/rule_highlighter.h"

class TScannerState {
 public:
  explicit TScannerState(TRuleHighlighter& highlighter)
      : EndOfLine(highlighter.EndOfLine),
        LineText(highlighter.LineText),
        ScanPos(highlighter.ScanPos),
        TokenPos(highlighter.TokenPos),
        TokenSymbol(highlighter.TokenSymbol),
        CurrentRange(highlighter.CurrentRange) {}

  bool& EndOfLine;
  std::string_view& LineText;
  std::int32_t& ScanPos;
  std::int32_t& TokenPos;
  TRuleSymbol*& TokenSymbol;
  TRuleRange*& CurrentRange;
};
