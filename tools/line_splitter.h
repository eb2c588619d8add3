#pragma once
// Splits a byte stream into lines the way the editor reads a source file,
// chunk by chunk, so that memory grows with the longest line and not with
// the input.
//
// A line runs up to the next CR or LF or the end of the data; CR LF, a lone
// LF and a lone CR are one break each (LF CR is two). When the data ends in
// a break, one more, empty, line follows. No data gives no lines.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TLineSplitter {
 public:
  // Feeds the next chunk; calls onLine(std::string_view) for every line it
  // completes. The view is valid only during the call.
  template <typename OnLine>
  void Feed(std::string_view chunk, OnLine&& onLine);
  // Ends the data; emits the last line, if any. The splitter is then ready
  // for a new stream.
  template <typename OnLine>
  void Finish(OnLine&& onLine);

  // Bytes carried over from earlier chunks (a line not yet complete).
  std::size_t CarriedBytes() const { return carry_.size(); }

 private:
  std::string carry_;
  bool skipLF_ = false;       // the previous chunk ended in CR
  bool sawData_ = false;
  bool endsInBreak_ = false;  // the last byte seen was CR or LF
};

template <typename OnLine>
void TLineSplitter::Feed(std::string_view chunk, OnLine&& onLine) {
  if (chunk.empty()) return;
  sawData_ = true;
  std::size_t pos = 0;
  if (skipLF_) {
    skipLF_ = false;
    if (chunk[0] == '\n') pos = 1;
  }
  const char* const data = chunk.data();
  const std::size_t size = chunk.size();
  const auto find = [data, size](std::size_t from, char c) {
    const void* at = std::memchr(data + from, c, size - from);
    return at == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(at) - data);
  };
  // The next CR and the next LF are each looked up again only once passed:
  // most inputs use one kind of break, and the other then costs one search
  // per chunk.
  std::size_t nextCR = find(pos, '\r');
  std::size_t nextLF = find(pos, '\n');
  while (pos < size) {
    if (nextCR < pos) nextCR = find(pos, '\r');
    if (nextLF < pos) nextLF = find(pos, '\n');
    const std::size_t end = std::min(nextLF, nextCR);
    if (end == size) {
      carry_.append(data + pos, size - pos);
      endsInBreak_ = false;
      return;
    }
    if (carry_.empty()) {
      onLine(std::string_view(data + pos, end - pos));
    } else {
      carry_.append(data + pos, end - pos);
      onLine(std::string_view(carry_));
      carry_.clear();
    }
    pos = end + 1;
    if (data[end] == '\r') {
      if (pos == size) {
        skipLF_ = true;
      } else if (data[pos] == '\n') {
        ++pos;
      }
    }
    endsInBreak_ = true;
  }
}

template <typename OnLine>
void TLineSplitter::Finish(OnLine&& onLine) {
  if (sawData_) {
    if (endsInBreak_) {
      onLine(std::string_view());
    } else {
      onLine(std::string_view(carry_));
    }
  }
  carry_.clear();
  skipLF_ = false;
  sawData_ = false;
  endsInBreak_ = false;
}
