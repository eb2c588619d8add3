#pragma once
// Where the line turned into capitals last may hold small letters again:
// only the bytes that changes put there since. Typing on a very long line
// then has its capitals looked for where it typed, not along the whole
// line.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "editor/document.h"

class TCapitalsWatch {
 public:
  // The line (0-based) was turned into capitals as a whole: it holds no a
  // to z now.
  void Converted(int line) { state_ = {line, 0, 0}; }

  // Bytes [first, second) of the line (0-based, size bytes long) that may
  // hold a to z: all of them unless the line is the one watched.
  std::pair<std::size_t, std::size_t> MayHoldSmall(int line, std::size_t size) const {
    if (line != state_.line) return {0, size};
    const std::size_t from = std::min(static_cast<std::size_t>(state_.from), size);
    return {from, std::clamp(static_cast<std::size_t>(state_.to), from, size)};
  }

  // A change within the watched line adds the bytes it put there (the
  // earlier ones moving with the bytes around them); any other change of
  // the line, or of the lines before it, ends the watch.
  void TextChanged(const TTextChange& change) {
    if (state_.line < 0 || change.Kind == TTextChange::Highlighting) return;
    const bool withinLine = change.Kind == TTextChange::Edit && change.FirstLine == state_.line &&
                            change.LastLineBefore == state_.line && change.LastLineAfter == state_.line;
    if (!withinLine) {
      if (change.Kind != TTextChange::Edit || change.FirstLine <= state_.line) state_.line = -1;
      return;
    }
    // 0-based bytes: [start, oldEnd) was replaced by [start, newEnd).
    const int start = change.FirstChar - 1;
    const int oldEnd = change.LastCharBefore - 1;
    const int newEnd = change.LastCharAfter - 1;
    auto moved = [&](int at) { return at < start ? at : (at >= oldEnd ? at + newEnd - oldEnd : start); };
    if (state_.from < state_.to) {
      state_.from = std::min(moved(state_.from), start);
      state_.to = std::max(moved(state_.to), newEnd);
    } else {
      state_.from = start;
      state_.to = newEnd;
    }
  }

 private:
  struct TState {
    int line = -1;  // 0-based; -1: none watched
    int from = 0;
    int to = 0;
  };
  TState state_;
};
