#pragma once
// Positions in the text: 1-based line and 1-based character within the
// line's bytes (a tab is one character).

#include <compare>

struct TBufferCoord {
  int Char = 1;
  int Line = 1;
  friend bool operator==(const TBufferCoord&, const TBufferCoord&) = default;
  friend auto operator<=>(const TBufferCoord& a, const TBufferCoord& b) {
    if (auto c = a.Line <=> b.Line; c != 0) return c;
    return a.Char <=> b.Char;
  }
};

// A selection: the end that stays (anchor) and the end that moves (caret).
struct TSelectionState {
  TBufferCoord Anchor;
  TBufferCoord Caret;
};
