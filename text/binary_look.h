#pragma once
// Whether a file looks like no source text (asked before it is opened).

#include <cstdint>
#include <string_view>

// Whether a file's bytes are text: a zero byte, or more than a tenth of
// them control characters that no source text holds, say they are not.
// Tab, line breaks, form feed, escape and the old end-of-file mark (1A)
// are text.
class TBinaryLook {
 public:
  void Feed(std::string_view piece) {
    total_ += piece.size();
    for (const char c : piece) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0) zero_ = true;
      if ((b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1A && b != 0x1B) || b == 0x7F) {
        ++controls_;
      }
    }
  }
  bool Binary() const { return zero_ || controls_ * 10 > total_; }

 private:
  std::uint64_t total_ = 0;
  std::uint64_t controls_ = 0;
  bool zero_ = false;
};
