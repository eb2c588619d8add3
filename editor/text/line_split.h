#pragma once
// Cutting text into lines. Every text that reaches the editor is cut the
// same way: CR LF, a lone LF and a lone CR are one break each (LF CR is
// two). Two rules differ only in what a break at the very end means.

#include <cstring>
#include <string>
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

// The same cut for text that arrives in pieces (a file read a block at a
// time): Feed each piece, then Finish. A line that spans pieces is handed
// over whole, and so is a CR LF split between two pieces.
class TLineSplitter {
 public:
  explicit TLineSplitter(TFinalBreak finalBreak) : finalBreak_(finalBreak) {}

  template <class F>
  void Feed(std::string_view piece, F&& onLine) {
    if (piece.empty()) return;
    any_ = true;
    std::size_t pos = 0;
    // The LF that completes a CR at the end of the last piece.
    if (afterCR_) {
      afterCR_ = false;
      if (piece[0] == '\n') {
        anyLF_ = true;
        pos = 1;
      }
    }
    const std::size_t size = piece.size();
    while (pos < size) {
      const std::size_t end = FindBreak(piece, pos);
      if (end == size) {
        partial_.append(piece, pos, size - pos);
        break;
      }
      if (partial_.empty()) {
        onLine(piece.substr(pos, end - pos));
      } else {
        partial_.append(piece, pos, end - pos);
        onLine(std::string_view(partial_));
        partial_.clear();
      }
      pos = end;
      if (piece[pos] == '\r') {
        ++pos;
        anyCR_ = true;
        if (pos == size) {
          afterCR_ = true;
          lastWasBreak_ = true;
          return;
        }
      }
      if (piece[pos] == '\n') {
        ++pos;
        anyLF_ = true;
      }
    }
    lastWasBreak_ = size > 0 && (piece[size - 1] == '\r' || piece[size - 1] == '\n');
  }

  // Hands over the last line and returns the style the breaks suggest: CR
  // alone if every break held a CR and none an LF, LF alone if every break
  // held an LF and none a CR, CR LF otherwise (mixed, or none).
  template <class F>
  TLineBreak Finish(F&& onLine) {
    if (!partial_.empty()) {
      onLine(std::string_view(partial_));
      partial_.clear();
    } else if (any_ && lastWasBreak_ && finalBreak_ == TFinalBreak::EmptyLine) {
      onLine(std::string_view());
    }
    if (anyCR_ && !anyLF_) return TLineBreak::CR;
    if (anyLF_ && !anyCR_) return TLineBreak::LF;
    return TLineBreak::CRLF;
  }

 private:
  TFinalBreak finalBreak_;
  std::string partial_;  // the start of a line that goes on in the next piece
  bool afterCR_ = false;
  bool lastWasBreak_ = false;
  bool any_ = false;
  bool anyCR_ = false;
  bool anyLF_ = false;
};

// Calls onLine(line) for each line of a whole text and returns the style
// the breaks suggest (see TLineSplitter::Finish).
template <class F>
TLineBreak ForEachLine(std::string_view text, TFinalBreak finalBreak, F&& onLine) {
  TLineSplitter splitter(finalBreak);
  splitter.Feed(text, onLine);
  return splitter.Finish(onLine);
}
