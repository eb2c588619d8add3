#pragma once
// Display columns: a TAB runs to the next tab stop, every other byte takes
// one column. Columns here are 0-based unless a name says otherwise.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

// The column after a TAB that starts at column col.
inline int NextTabStop(int col, int tabWidth) { return (col / tabWidth + 1) * tabWidth; }

// The column after the first n bytes of the line (n may exceed the line:
// each position past its end takes one column), the line's first byte
// standing at startColumn (a line's start, or a place within it).
inline int ColumnsOf(std::string_view line, int n, int tabWidth, int startColumn = 0) {
  const int inLine = std::clamp(n, 0, static_cast<int>(line.size()));
  // From TAB to TAB: the bytes between take a column each.
  const char* p = line.data();
  const char* const end = p + inLine;
  int col = startColumn;
  // (An empty view may have no data at all, which memchr must not be given.)
  while (p < end) {
    const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
    if (tab == nullptr) break;
    col = NextTabStop(col + static_cast<int>(static_cast<const char*>(tab) - p), tabWidth);
    p = static_cast<const char*>(tab) + 1;
  }
  return col + static_cast<int>(end - p) + std::max(0, n - inLine);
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
// end count one column each; Nearest: never past the line's end. The
// line's first byte stands at startColumn (see ColumnsOf).
inline int PositionOfColumn(std::string_view line, int column, int tabWidth, TColumnRounding rounding,
                            int startColumn = 0) {
  if (column <= startColumn) return 0;
  int col = startColumn;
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
