#pragma once
// Display columns of positions in the document's lines (tabs expanded),
// counted fast in a long line: places along the line whose columns are
// known are remembered (one every kSpacing characters, the line's end once
// its width was asked, and the last position asked for), and a column is
// counted on from the nearest one before it instead of from the line's
// start. Short lines are counted from their start every time.
//
// One line is remembered at a time: the one asked about last. A change of
// the document keeps what it can (see TextChanged).

#include <string_view>
#include <utility>
#include <vector>

#include "editor/document.h"
#include "text/tabs.h"

class TColumnCache {
 public:
  // Lines of this many bytes or more are counted on from remembered places.
  static constexpr std::size_t kLineWithColumnMarks = 4096;

  explicit TColumnCache(const TDocument& doc) : doc_(doc) {}

  // Both 1-based, line too; positions past the line's end take one column
  // each.
  int CharToColumn(int line, int ch, int tabWidth);
  // A column inside a TAB gives the TAB's position (Down) or the nearer
  // side (Nearest, never past the line's end).
  int ColumnToChar(int line, int column, int tabWidth, TColumnRounding rounding);
  // After a change of the document: a remembered column stays right while
  // nothing before it changed; after a change within the line, the places
  // behind it move with the bytes, their columns by what the change did to
  // the columns there.
  void TextChanged(const TTextChange& change);

 private:
  static constexpr int kSpacing = 1 << 16;
  using TPlace = std::pair<int, int>;  // (char, column), both 1-based

  std::string_view Text(int line) const { return doc_.Line(line - 1); }
  void Remember(TPlace place);

  const TDocument& doc_;
  int line_ = -1;  // 1-based; -1: none
  int tabWidth_ = 8;
  std::vector<TPlace> places_;  // sorted by char; (1, 1) first
  TPlace last_;                 // the last asked for; char 0: none
};
