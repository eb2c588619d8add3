#include "editor/scan_marks.h"

#include <algorithm>

TScanMarks::TMarks* TScanMarks::Stored(int line, RangeState start) {
  if (stored_.line != line) return nullptr;
  if (stored_.start != start) {
    stored_.line = -1;
    return nullptr;
  }
  return &stored_.marks;
}

TScanMarks::TMarks& TScanMarks::StoredAnew(int line, RangeState start) {
  if (stored_.line != line || stored_.start != start) {
    stored_.line = line;
    stored_.start = start;
    storedHasTab_ = -1;
  }
  stored_.marks.clear();
  return stored_.marks;
}

TScanMarks::TMarks& TScanMarks::Painted(int line, RangeState start, int tabWidth, std::string_view text) {
  if (stored_.line == line && stored_.start == start) {
    // Known once per line: an edit that adds or takes a TAB says so.
    if (storedHasTab_ < 0) storedHasTab_ = text.find('\t') != std::string_view::npos ? 1 : 0;
    if (storedHasTab_ == 0 || tabWidth <= 1) return stored_.marks;
  }
  if (painted_.line != line || painted_.start != start || painted_.tabWidth != tabWidth) {
    painted_.line = line;
    painted_.start = start;
    painted_.tabWidth = tabWidth;
    painted_.marks.clear();
  }
  return painted_.marks;
}

void TScanMarks::EditWithin(int line, std::size_t from, std::string_view removed, std::string_view inserted,
                            int lookahead) {
  if (stored_.line == line) {
    if (inserted.find('\t') != std::string_view::npos) {
      storedHasTab_ = 1;
    } else if (removed.find('\t') != std::string_view::npos) {
      storedHasTab_ = -1;
    }
  }
  if (painted_.line == line) {
    const long long keepBefore = static_cast<long long>(from) - lookahead;
    std::erase_if(painted_.marks, [&](const TMark& mark) { return mark.byte > keepBefore; });
  }
}

void TScanMarks::Forget() {
  stored_.line = -1;
  painted_.line = -1;
}
