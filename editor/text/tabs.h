#pragma once
// Display columns: a TAB runs to the next tab stop, every other byte takes
// one column. Columns here are 0-based unless a name says otherwise.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// The column after a TAB that starts at column col.
inline int NextTabStop(int col, int tabWidth) { return (col / tabWidth + 1) * tabWidth; }

// Columns the first n bytes of the line take (n may exceed the line: each
// position past its end takes one column).
inline int ColumnsOf(std::string_view line, int n, int tabWidth) {
  const int inLine = std::clamp(n, 0, static_cast<int>(line.size()));
  int col = 0;
  // An empty view may have no data at all, which memchr must not be given.
  if (inLine > 0 && std::memchr(line.data(), '\t', static_cast<std::size_t>(inLine)) != nullptr) {
    for (int i = 0; i < inLine; ++i) col = line[i] == '\t' ? NextTabStop(col, tabWidth) : col + 1;
  } else {
    col = inLine;
  }
  return col + std::max(0, n - inLine);
}

// Columns the whole line takes.
inline int DisplayWidth(std::string_view line, int tabWidth) {
  return ColumnsOf(line, static_cast<int>(line.size()), tabWidth);
}

// How a column that falls inside a TAB is resolved to a byte position.
enum class TColumnRounding {
  Down,     // the position of the TAB itself (caret movement)
  Nearest,  // whichever side of the TAB is closer (a click)
};

// The 0-based byte position for a column. Down: positions past the line's
// end count one column each; Nearest: never past the line's end.
inline int PositionOfColumn(std::string_view line, int column, int tabWidth, TColumnRounding rounding) {
  if (column <= 0) return 0;
  int col = 0;
  const int size = static_cast<int>(line.size());
  for (int i = 0; i < size; ++i) {
    const int next = line[i] == '\t' ? NextTabStop(col, tabWidth) : col + 1;
    if (column < next) {
      if (rounding == TColumnRounding::Down) return i;
      return (column - col) * 2 >= (next - col) ? i + 1 : i;
    }
    col = next;
  }
  return rounding == TColumnRounding::Down ? size + (column - col) : size;
}

// The line as painted: each TAB repeated up to the next tab stop, so that
// byte positions equal columns.
inline std::string ExpandTabs(std::string_view line, int tabWidth) {
  std::string out;
  out.reserve(line.size() + 8);
  for (const char c : line) {
    if (c == '\t') out.append(static_cast<std::size_t>(NextTabStop(static_cast<int>(out.size()), tabWidth)) - out.size(), '\t');
    else out += c;
  }
  return out;
}
