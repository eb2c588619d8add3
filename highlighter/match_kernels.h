#pragma once
// The matching steps shared by the recognisers' Match and the scanner's
// inline fast path, so that both cut tokens identically.

#include <cstdint>

#include "highlighter/rule_highlighter.h"

namespace match_kernels {

// Walks the tree from its head node (the byte at pos selected it). Longest
// path without backtracking: the node where the walk stops decides. No
// node holds the byte 0 (Prepare leaves such texts out), so the walk never
// steps past the end of the line.
inline bool Tree(const TSymbols& tree, const char* line, std::int32_t& pos, const TRuleRange& range,
                 TRuleSymbol*& symbol) {
  const TSymbols::TFlatNode* nodes = tree.FlatNodes();
  const char* chars = tree.FlatChars();
  std::uint32_t index = 0;
  bool found = false;  // whether the last step found a child
  std::int32_t p = pos;
  while (nodes[index].ChildCount != 0) {
    ++p;
    const char c = line[p];
    std::uint32_t child = nodes[index].FirstChild;
    const std::uint32_t end = child + nodes[index].ChildCount;
    while (child != end && chars[child] != c) ++child;
    found = child != end;
    if (!found) break;
    index = child;
  }
  const TSymbols::TFlatNode& node = nodes[index];
  if (node.Symbol == nullptr) {
    pos = p;
    return false;
  }
  if (!found && node.ChildCount != 0) --p;
  if (line[p] != 0) ++p;
  pos = p;
  if (node.TermKind == TermAny || range.IsDelimiter(static_cast<unsigned char>(line[p]))) {
    symbol = node.Symbol;
    return true;
  }
  return false;
}

// A run of decimal digits that must end at a delimiter.
inline bool Number(const char* line, std::int32_t& pos, const TRuleRange& range) {
  std::int32_t p = pos + 1;
  while (line[p] >= '0' && line[p] <= '9') ++p;
  pos = p;
  return range.IsDelimiter(static_cast<unsigned char>(line[p]));
}

}  // namespace match_kernels
