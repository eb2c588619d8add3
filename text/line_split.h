#pragma once
// Cutting text into lines. Every text that reaches the editor is cut the
// same way: CR LF, a lone LF and a lone CR are one break each (LF CR is
// two). Two rules differ only in what a break at the very end means.

#include <algorithm>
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

// The same cut for text that arrives in pieces (a file read a block at a
// time): Feed each piece, then Finish. A line that spans pieces is handed
// over whole, and so is a CR LF split between two pieces; memory grows
// with the longest line, not with the text.
class TLineSplitter {
 public:
  explicit TLineSplitter(TFinalBreak finalBreak) : finalBreak_(finalBreak) {}

  // Calls onLine(std::string_view) for every line the piece completes; the
  // view is valid only during the call.
  template <class F>
  void Feed(std::string_view piece, F&& onLine);

  // Hands over the last line and returns the style the breaks suggest: CR
  // alone if every break held a CR and none an LF, LF alone if every break
  // held an LF and none a CR, CR LF otherwise (mixed, or none). The
  // splitter is then ready for a new text.
  template <class F>
  TLineBreak Finish(F&& onLine);

  // Bytes carried over from earlier pieces (a line not yet complete).
  std::size_t CarriedBytes() const { return partial_.size(); }

 private:
  TFinalBreak finalBreak_;
  std::string partial_;  // the start of a line that goes on in the next piece
  bool afterCR_ = false;       // the last piece ended in CR
  bool lastWasBreak_ = false;  // the last byte seen was CR or LF
  bool any_ = false;
  bool anyCR_ = false;
  bool anyLF_ = false;
};

template <class F>
void TLineSplitter::Feed(std::string_view piece, F&& onLine) {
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
  const char* const data = piece.data();
  const std::size_t size = piece.size();
  const auto find = [data, size](std::size_t from, char c) {
    const void* at = std::memchr(data + from, c, size - from);
    return at == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(at) - data);
  };
  // The next CR and the next LF are each looked up again only once passed:
  // most texts use one kind of break, and the other then costs one search
  // per piece.
  std::size_t nextCR = find(pos, '\r');
  std::size_t nextLF = find(pos, '\n');
  while (pos < size) {
    if (nextCR < pos) nextCR = find(pos, '\r');
    if (nextLF < pos) nextLF = find(pos, '\n');
    const std::size_t end = std::min(nextLF, nextCR);
    if (end == size) {
      partial_.append(data + pos, size - pos);
      lastWasBreak_ = false;
      return;
    }
    if (partial_.empty()) {
      onLine(std::string_view(data + pos, end - pos));
    } else {
      partial_.append(data + pos, end - pos);
      onLine(std::string_view(partial_));
      partial_.clear();
    }
    pos = end + 1;
    if (data[end] == '\r') {
      anyCR_ = true;
      if (pos == size) {
        afterCR_ = true;
      } else if (data[pos] == '\n') {
        anyLF_ = true;
        ++pos;
      }
    } else {
      anyLF_ = true;
    }
    lastWasBreak_ = true;
  }
}

template <class F>
TLineBreak TLineSplitter::Finish(F&& onLine) {
  if (!partial_.empty()) {
    onLine(std::string_view(partial_));
    partial_.clear();
  } else if (any_ && lastWasBreak_ && finalBreak_ == TFinalBreak::EmptyLine) {
    onLine(std::string_view());
  }
  TLineBreak style = TLineBreak::CRLF;
  if (anyCR_ && !anyLF_) style = TLineBreak::CR;
  if (anyLF_ && !anyCR_) style = TLineBreak::LF;
  afterCR_ = lastWasBreak_ = any_ = anyCR_ = anyLF_ = false;
  return style;
}

// Calls onLine(line) for each line of a whole text and returns the style
// the breaks suggest (see TLineSplitter::Finish).
template <class F>
TLineBreak ForEachLine(std::string_view text, TFinalBreak finalBreak, F&& onLine) {
  TLineSplitter splitter(finalBreak);
  splitter.Feed(text, onLine);
  return splitter.Finish(onLine);
}
