#pragma once
// Helpers shared by the highlighter tests: scanning a line into tokens and
// loading rule text from a string.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/rule_highlighter.h"

struct ScannedToken {
  std::string text;
  int start;
  THighlighterAttributes* attributes;
};

// One line the way the editor scans it: StartLine, then NextToken until
// the end-of-line step.
inline std::vector<ScannedToken> ScanLine(TRuleHighlighter& hl, std::string_view line, int index = 0) {
  std::vector<ScannedToken> tokens;
  hl.StartLine(line, index);
  while (!hl.AtEndOfLine()) {
    tokens.push_back({std::string(hl.TokenText()), hl.TokenStart(), hl.TokenAttribute()});
    hl.NextToken();
  }
  return tokens;
}

inline std::vector<std::string> TokenTexts(const std::vector<ScannedToken>& tokens) {
  std::vector<std::string> texts;
  for (const auto& t : tokens) texts.push_back(t.text);
  return texts;
}

inline void LoadRules(TRuleHighlighter& hl, std::string_view text, char separator = ',') {
  std::istringstream stream{std::string(text)};
  hl.LoadFromStream(stream, separator);
}

inline std::string SaveRules(const TRuleHighlighter& hl, char separator = ',') {
  std::ostringstream stream;
  hl.SaveToStream(stream, separator);
  return stream.str();
}
