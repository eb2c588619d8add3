#pragma once
// Cutting text into lines. Every text that reaches the editor is cut the
// same way: CR LF, a lone LF and a lone CR are one break each (LF CR is
// two). Two rules differ only in what a break at the very end means.

#include <cstring>
#include <string_view>

enum class TLineBreak { CRLF, LF, CR };

enum class TFinalBreak {
  // A file: the final break is kept as an empty last line, so that saving
  // writes it back ("a\r\n" is "a" and ""). No bytes give no lines.
  EmptyLine,
  // A text (the whole text set anew, a caret line, pasted text): the final
  // break starts no further line ("a\r\n" is "a"). No bytes give no lines.
  NoLine,
};

// The next CR or LF at or after pos, or the text's size.
inline std::size_t FindBreak(std::string_view text, std::size_t pos) {
  const char* data = text.data();
  const std::size_t size = text.size();
  while (pos < size) {
    const char c = data[pos];
    if (c == '\r' || c == '\n') return pos;
    ++pos;
  }
  return size;
}

// Calls onLine(line) for each line and returns the style that the breaks
// suggest: CR alone if every break held a CR and none an LF, LF alone if
// every break held an LF and none a CR, CR LF otherwise (mixed, or none).
template <class F>
TLineBreak ForEachLine(std::string_view text, TFinalBreak finalBreak, F&& onLine) {
  bool anyCR = false;
  bool anyLF = false;
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t end = FindBreak(text, pos);
    onLine(text.substr(pos, end - pos));
    pos = end;
    if (pos < size && text[pos] == '\r') {
      ++pos;
      anyCR = true;
    }
    if (pos < size && text[pos] == '\n') {
      ++pos;
      anyLF = true;
    }
  }
  if (finalBreak == TFinalBreak::EmptyLine && size > 0 &&
      (text[size - 1] == '\r' || text[size - 1] == '\n')) {
    onLine(std::string_view());
  }
  if (anyCR && !anyLF) return TLineBreak::CR;
  if (anyLF && !anyCR) return TLineBreak::LF;
  return TLineBreak::CRLF;
}
