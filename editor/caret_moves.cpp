/*
 * Works out where a key takes the caret, from line lengths and scans over a line's bytes; the text
 * itself stays as it is. Callers count lines from 1 but the document counts from 0, so Text and
 * Len convert. Char may be one past the last byte: that is the line's end, from where a move right
 * crosses to the next line.
 */
#include "editor/caret_moves.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Text(const TDocument& doc, int line) { return doc.Line(line - 1); }
int Len(const TDocument& doc, int line) { return static_cast<int>(doc.Line(line - 1).size()); }
bool IsWordByte(const TCharSet& wordChars, char c) { return wordChars[static_cast<unsigned char>(c)]; }

// From p over a run of word bytes and then one of other bytes (the other
// way round without wordFirst); from a line's end to the next line's
// start.
TBufferCoord OverTwoRuns(const TDocument& doc, TBufferCoord p, bool wordFirst) {
  const std::string_view t = Text(doc, p.Line);
  const int len = static_cast<int>(t.size());
  if (p.Char > len) return p.Line < doc.LineCount() ? TBufferCoord{1, p.Line + 1} : p;
  const TCharSet wc = doc.WordCharsAt(p.Line - 1);
  // In "ab, cd" from Char 1, word first takes i from 0 to 2 to 4 and gives Char 5, the start of
  // "cd"; otherwise the first loop stops at once and the second gives Char 3, the end of "ab".
  int i = p.Char - 1;
  while (i < len && IsWordByte(wc, t[i]) == wordFirst) ++i;
  while (i < len && IsWordByte(wc, t[i]) != wordFirst) ++i;
  return {i + 1, p.Line};
}

}  // namespace

TBufferCoord LeftOf(const TDocument& doc, TBufferCoord p) {
  if (p.Char > 1) return {p.Char - 1, p.Line};
  if (p.Line > 1) return {Len(doc, p.Line - 1) + 1, p.Line - 1};
  return p;
}

TBufferCoord RightOf(const TDocument& doc, TBufferCoord p) {
  if (p.Char <= Len(doc, p.Line)) return {p.Char + 1, p.Line};
  if (p.Line < doc.LineCount()) return {1, p.Line + 1};
  return p;
}

TBufferCoord WordLeftOf(const TDocument& doc, TBufferCoord p) {
  if (p.Char <= 1) return p.Line > 1 ? TBufferCoord{Len(doc, p.Line - 1) + 1, p.Line - 1} : p;
  const std::string_view t = Text(doc, p.Line);
  const TCharSet wc = doc.WordCharsAt(p.Line - 1);
  // A caret past the line's end starts from the end, so t[i - 1] stays inside the line.
  int i = std::min<int>(p.Char - 1, static_cast<int>(t.size()));
  while (i > 0 && !IsWordByte(wc, t[i - 1])) --i;
  while (i > 0 && IsWordByte(wc, t[i - 1])) --i;
  return {i + 1, p.Line};
}

TBufferCoord WordRightOf(const TDocument& doc, TBufferCoord p) { return OverTwoRuns(doc, p, true); }

TBufferCoord WordEndRightOf(const TDocument& doc, TBufferCoord p) { return OverTwoRuns(doc, p, false); }

TBufferCoord LineEndOf(const TDocument& doc, TBufferCoord p, bool enhanced) {
  const std::string_view t = Text(doc, p.Line);
  const int trueEnd = static_cast<int>(t.size()) + 1;
  if (!enhanced) return {trueEnd, p.Line};
  int last = static_cast<int>(t.size());
  while (last > 0 && IsBlank(t[last - 1])) --last;
  const int shortEnd = last + 1;
  // With "ab" and two blanks, shortEnd is 3 and trueEnd 5: Char 3 goes to 5, any other to 3.
  return {p.Char == shortEnd ? trueEnd : shortEnd, p.Line};
}

std::string IndentAbove(const TDocument& doc, TBufferCoord caret) {
  for (int l = caret.Line; l >= 1; --l) {
    const std::string_view t = Text(doc, l);
    // A line of blanks only is not empty, so it ends the search.
    if (t.empty()) continue;
    std::size_t n = 0;
    while (n < t.size() && IsBlank(t[n])) ++n;
    // Splitting inside the caret line's own indentation keeps only the
    // part before the caret, so the indentation is not doubled.
    if (l == caret.Line) n = std::min<std::size_t>(n, caret.Char - 1);
    return std::string(t.substr(0, n));
  }
  return {};
}
