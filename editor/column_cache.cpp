#include "editor/column_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>

void TColumnCache::Remember(TPlace place) {
  const auto at = std::lower_bound(places_.begin(), places_.end(), place);
  if (at == places_.end() || at->first != place.first) places_.insert(at, place);
}

int TColumnCache::CharToColumn(int line, int ch, int tabWidth) {
  const std::string_view t = Text(line);
  if (t.size() < kLineWithColumnMarks) return ColumnsOf(t, ch - 1, tabWidth) + 1;
  if (line_ != line || tabWidth_ != tabWidth) {
    line_ = line;
    tabWidth_ = tabWidth;
    places_.assign(1, {1, 1});
    last_ = {0, 0};
  }
  // Typing moves the caret a character at a time: the last place asked for
  // is usually the nearest.
  const auto after =
      std::upper_bound(places_.begin(), places_.end(), ch, [](int c, const TPlace& place) { return c < place.first; });
  TPlace from = *std::prev(after);
  if (last_.first > from.first && last_.first <= ch) from = last_;
  auto columnAt = [&](TPlace start, int target) {
    const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(start.first - 1), t.size());
    return ColumnsOf(t.substr(skip), target - start.first, tabWidth, start.second - 1) + 1;
  };
  for (int next = (from.first - 1) / kSpacing * kSpacing + kSpacing + 1; next <= ch; next += kSpacing) {
    from = {next, columnAt(from, next)};
    Remember(from);
  }
  const TPlace found{ch, columnAt(from, ch)};
  if (ch == static_cast<int>(t.size()) + 1) {
    // The line's end (its width) is asked for by painting and measuring
    // between keys: kept among the places, so that the caret's stays the
    // last one.
    Remember(found);
  } else {
    last_ = found;
  }
  return found.second;
}

int TColumnCache::ColumnToChar(int line, int column, int tabWidth, TColumnRounding rounding) {
  const std::string_view t = Text(line);
  if (t.size() < kLineWithColumnMarks || column <= 1) return PositionOfColumn(t, column - 1, tabWidth, rounding) + 1;
  // Counted on from the last remembered place at or before the column; the
  // places reach the line's end once its width has been asked.
  CharToColumn(line, static_cast<int>(t.size()) + 1, tabWidth);
  const auto after = std::upper_bound(places_.begin(), places_.end(), column,
                                      [](int c, const TPlace& place) { return c < place.second; });
  const TPlace from = *std::prev(after);
  const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(from.first - 1), t.size());
  return from.first + PositionOfColumn(t.substr(skip), column - 1, tabWidth, rounding, from.second - 1);
}

void TColumnCache::TextChanged(const TTextChange& change) {
  // New rules move no column.
  if (change.Kind == TTextChange::Highlighting) return;
  if (line_ < 0 || change.FirstLine > line_ - 1) return;
  if (change.Kind != TTextChange::Edit || change.FirstLine < line_ - 1) {
    line_ = -1;
    return;
  }
  std::vector<TPlace> behind;  // (old position, column)
  for (const TPlace& place : places_)
    if (place.first >= change.LastCharBefore && place.first > change.FirstChar) behind.push_back(place);
  if (last_.first >= change.LastCharBefore && last_.first > change.FirstChar) behind.push_back(last_);
  std::erase_if(places_, [&](const TPlace& place) { return place.first > change.FirstChar; });
  if (last_.first > change.FirstChar) last_ = {0, 0};
  const bool oneLine = change.LastLineBefore == change.FirstLine && change.LastLineAfter == change.FirstLine;
  if (!oneLine || behind.empty()) return;
  std::sort(behind.begin(), behind.end());
  // Columns behind the change move by what they moved at the first such
  // place until the next TAB; from there on by what that TAB leaves of it
  // (a whole number of tab stops).
  const std::string_view t = Text(line_);
  const int delta = change.LastCharAfter - change.LastCharBefore;
  const int firstNew = behind.front().first + delta;
  if (firstNew < 1 || firstNew - 1 > static_cast<int>(t.size())) return;
  const int firstColumn = CharToColumn(line_, firstNew, tabWidth_);
  const int shift = firstColumn - behind.front().second;
  const void* tab = std::memchr(t.data() + (firstNew - 1), '\t', t.size() - static_cast<std::size_t>(firstNew - 1));
  int tabAt = std::numeric_limits<int>::max();  // 1-based, new positions
  int shiftAfterTab = shift;
  if (tab != nullptr) {
    tabAt = static_cast<int>(static_cast<const char*>(tab) - t.data()) + 1;
    const int tabColumn = firstColumn + (tabAt - firstNew) - 1;  // 0-based, new text
    shiftAfterTab = NextTabStop(tabColumn, tabWidth_) - NextTabStop(tabColumn - shift, tabWidth_);
  }
  for (std::size_t i = 1; i < behind.size(); ++i) {
    const int at = behind[i].first + delta;
    if (at - 1 > static_cast<int>(t.size())) break;
    Remember({at, behind[i].second + (at > tabAt ? shiftAfterTab : shift)});
  }
}
