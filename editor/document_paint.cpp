#include "editor/document.h"

#include <algorithm>

#include "text/tabs.h"

// A line as painted: its tokens and their attributes over the display
// columns, a long line's from a remembered token end near the columns
// shown, and what the highlighter says of a line's background and words.

namespace {

// How a walk over a line's tokens ended.
enum class TTokenWalk {
  LineEnd,  // the highlighter reached the line's end
  Stopped,  // onToken asked to stop
  CutOff,   // the highlighter misbehaved
};

// Hands each token of the line the highlighter has started (StartLine or
// ContinueLine on `size` bytes) to onToken(start, text), past one empty
// token at a time (a highlighter may hand one out where a range begins),
// until the line's end or until onToken returns false. Painting cannot
// stop to report a fault: a highlighter that gives two empty tokens in a
// row, or more tokens than `size` bytes can hold, is cut off, and the
// caller shows the rest of the line plain.
template <class F>
TTokenWalk WalkTokens(TCustomHighlighter& hl, std::size_t size, F&& onToken) {
  for (std::size_t budget = 2 * size + 16; !hl.AtEndOfLine(); hl.NextToken()) {
    if (budget-- == 0) return TTokenWalk::CutOff;
    std::string_view token = hl.TokenText();
    if (token.empty()) {
      hl.NextToken();
      if (hl.AtEndOfLine()) return TTokenWalk::LineEnd;
      token = hl.TokenText();
      if (token.empty()) return TTokenWalk::CutOff;
    }
    if (!onToken(hl.TokenStart(), token)) return TTokenWalk::Stopped;
  }
  return TTokenWalk::LineEnd;
}

}  // namespace

void TDocument::PaintTokens(int index, int tabWidth, const std::function<void(const TPaintToken&)>& sink) const {
  if (index < 0 || index >= LineCount()) return;
  paintLine_ = ExpandTabs(Line(index), tabWidth);
  const std::string& shown = paintLine_;
  const int length = static_cast<int>(shown.size());
  TCustomHighlighter* hl = highlighter_;
  if (!hl) {
    if (length > 0) sink({0, length, nullptr});
    return;
  }
  RestoreLineStart(index);
  hl->StartLine(shown, index);
  int covered = 0;
  WalkTokens(*hl, shown.size(), [&](int start, std::string_view text) {
    const int len = static_cast<int>(text.size());
    sink({start, len, hl->TokenAttribute()});
    covered = std::max(covered, start + len);
    return true;
  });
  // A byte 0 ends the highlighter's scan early, and a misbehaving
  // highlighter is cut off; what follows is still part of the line and is
  // shown in the range's plain attributes.
  if (covered < length) sink({covered, length - covered, hl->DefaultAttribute(0)});
}

void TDocument::PaintTokens(int index, int tabWidth, int firstColumn, int lastColumn,
                            const std::function<void(const TPaintToken&)>& sink) const {
  if (index < 0 || index >= LineCount()) return;
  const std::string_view text = lines_.Text(index);
  TCustomHighlighter* hl = highlighter_;
  // The whole line's walk, kept to the runs that reach into the window.
  const auto wholeLine = [&] {
    PaintTokens(index, tabWidth, [&](const TPaintToken& token) {
      if (token.Start < lastColumn && token.Start + token.Length > firstColumn) sink(token);
    });
  };
  if (text.size() < kLineWithScanMarks || hl == nullptr) {
    wholeLine();
    return;
  }
  const RangeState lineStart = LineStartState(index);
  // (Taken after the lines above were scanned: their scan may remember
  // marks of its own.)
  TScanMarks::TMarks& marks = marks_.Painted(index, lineStart, tabWidth, text);
  const TScanMarks::TMark from = PaintMarkBefore(marks, lineStart, firstColumn);
  // Only the tokens that reach into the columns asked for are kept: the
  // walk up to them costs no memory per token or byte.
  std::vector<TPaintToken> tokens;
  for (long long window = std::max(lastColumn - from.column, 0) + 4096;; window *= 2) {
    const TPaintPiece piece = ExpandPiece(text, from, window, tabWidth);
    if (from.column == 0) {
      RestoreLineStart(index);
      hl->StartLine(paintLine_, index);
    } else {
      hl->RestoreState(from.state);
      if (!hl->ContinueLine(paintLine_, index, lineStart)) {
        marks.clear();
        wholeLine();
        return;
      }
    }
    const TPieceScan scan = ScanPiece(piece, from, marks, text, tabWidth, firstColumn, lastColumn, tokens);
    if (!scan.Complete) continue;
    for (const TPaintToken& t : tokens) sink(t);
    if (scan.RestPlain && scan.Covered < piece.ColumnEnd && scan.Covered < lastColumn) {
      const int width = piece.WholeRest ? piece.ColumnEnd
                                        : ColumnsOf(text.substr(piece.ByteEnd), static_cast<int>(text.size() - piece.ByteEnd),
                                                    tabWidth, piece.ColumnEnd);
      sink({scan.Covered, width - scan.Covered, hl->DefaultAttribute(0)});
    }
    return;
  }
}

// The last token end remembered at or before firstColumn (the line's start
// when there is none).
TScanMarks::TMark TDocument::PaintMarkBefore(const TScanMarks::TMarks& marks, RangeState lineStart,
                                             int firstColumn) const {
  const auto after = std::upper_bound(marks.begin(), marks.end(), firstColumn,
                                      [](int column, const TScanMarks::TMark& mark) { return column < mark.column; });
  return after == marks.begin() ? TScanMarks::TMark{0, 0, lineStart} : *std::prev(after);
}

// The line as painted from the mark on, window columns of it (or the rest),
// into paintLine_.
TDocument::TPaintPiece TDocument::ExpandPiece(std::string_view text, const TScanMarks::TMark& from, long long window,
                                              int tabWidth) const {
  paintLine_.clear();
  int column = from.column;
  std::size_t byte = static_cast<std::size_t>(from.byte);
  for (; byte < text.size() && column - from.column < window; ++byte) {
    if (text[byte] == '\t') {
      const int next = NextTabStop(column, tabWidth);
      paintLine_.append(static_cast<std::size_t>(next - column), '\t');
      column = next;
    } else {
      paintLine_ += text[byte];
      ++column;
    }
  }
  return {byte, column, byte == text.size()};
}

// The tokens of the piece the highlighter has started, up to lastColumn,
// with token ends remembered along the way. An end of the piece that is
// not the line's end is no token end to trust: a token that ends too near
// it makes the scan incomplete, and the caller tries a larger piece.
TDocument::TPieceScan TDocument::ScanPiece(const TPaintPiece& piece, const TScanMarks::TMark& from,
                                           TScanMarks::TMarks& marks, std::string_view text, int tabWidth,
                                           int firstColumn, int lastColumn, std::vector<TPaintToken>& tokens) const {
  TCustomHighlighter& hl = *highlighter_;
  const int lookahead = hl.TokenLookahead();
  tokens.clear();
  TPieceScan scan{from.column, true, false};
  // The byte a column begins at, for the marks: a cursor that follows the
  // tokens along the line.
  std::size_t markByte = static_cast<std::size_t>(from.byte);
  int markColumn = from.column;
  int nextMark = (marks.empty() ? 0 : marks.back().column) + TScanMarks::kSpacing;
  const TTokenWalk walk = WalkTokens(hl, paintLine_.size(), [&](int tokenStart, std::string_view token) {
    const int start = from.column + tokenStart;
    if (start >= lastColumn) return false;
    const int end = start + static_cast<int>(token.size());
    if (!piece.WholeRest && static_cast<long long>(end) + lookahead > piece.ColumnEnd) {
      scan.Complete = false;
      return false;
    }
    if (end > firstColumn) tokens.push_back({start, end - start, hl.TokenAttribute()});
    scan.Covered = end;
    // Remember token ends that begin a byte.
    if (end >= nextMark && end < piece.ColumnEnd) {
      while (markByte < piece.ByteEnd && markColumn < end) {
        markColumn = text[markByte] == '\t' ? NextTabStop(markColumn, tabWidth) : markColumn + 1;
        ++markByte;
      }
      if (markByte < piece.ByteEnd && markColumn == end) {
        const TScanMarks::TMark mark{end, static_cast<int>(markByte), hl.CurrentState()};
        const auto place = std::lower_bound(marks.begin(), marks.end(), end,
                                            [](const TScanMarks::TMark& m, int c) { return m.column < c; });
        if (place == marks.end() || place->column != end) marks.insert(place, mark);
        nextMark = end + TScanMarks::kSpacing;
      }
    }
    return true;
  });
  // A byte 0 that ended the scan, or a highlighter cut off: the rest of
  // the line shows in the range's plain attributes.
  scan.RestPlain = walk != TTokenWalk::Stopped;
  return scan;
}

TColor TDocument::LineBackground(int index) const {
  if (!highlighter_ || index < 0 || index >= LineCount()) return clNone;
  RestoreLineStart(index);
  const THighlighterAttributes* attr = highlighter_->DefaultAttribute(4);
  return attr ? attr->Background() : clNone;
}

TCharSet TDocument::WordCharsAt(int index) const {
  if (!highlighter_ || LineCount() == 0) {
    TCharSet set;
    for (int c = 0; c < 256; ++c) {
      const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (ascii || c >= 128) set.set(c);
    }
    return set;
  }
  RestoreLineStart(std::clamp(index, 0, LineCount() - 1));
  return highlighter_->WordChars();
}
