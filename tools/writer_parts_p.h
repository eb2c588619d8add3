#pragma once
// Inside velmora-highlight's writers: what the formats share. The byte
// tables that turn a source byte into its text in a format, the looks
// that tokens are numbered by, and the number writing.

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/token_writers.h"

namespace writers {

// What a byte becomes in a text format, as one 8-byte word: the bytes to
// write, and in the last byte how many there are (at most 5). Writing the
// whole word and moving on by that count costs no branch per byte. The
// count is the word's highest byte as a number, its last in memory.
using TByteTable = std::array<std::uint64_t, 256>;
static_assert(std::endian::native == std::endian::little, "the byte tables read the count as the highest byte");

// The source formats: printable ASCII and TAB as they are, every other
// byte as DisplayUtf8 shows it, and in HTML the three markup characters as
// entities.
extern const TByteTable kAnsiBytes;
extern const TByteTable kHtmlBytes;
// The tokens format: \\, \t, \r, \n and \xNN for the other bytes below 32.
extern const TByteTable kTokenBytes;

// Writes `text` through `table`, in pieces that each fit one reservation.
void WriteThroughTable(TOutputBuffer& out, std::string_view text, const TByteTable& table);

// What a token looks like, independent of which attribute object says so.
struct TLook {
  TColor foreground = clNone;
  TColor background = clNone;
  TFontStyles style = 0;

  static TLook Of(const THighlighterAttributes* a) {
    if (a == nullptr) return {};
    return {a->Foreground(), a->Background(), a->Style()};
  }
  bool operator==(const TLook&) const = default;
};

// Looks numbered as they are met, and the look of each attribute object.
// Tokens alternate between a few attribute objects, which stay put for the
// whole run: a small open-addressing table from object to look spares
// comparing looks for every token.
class TLooks {
 public:
  TLooks() { Add(TLook{}); }

  // 0 is "no colours, no style", also for no attributes (which finds an
  // empty slot, holding look 0, or goes the slow way).
  int Index(const THighlighterAttributes* attributes) {
    // Attribute objects are separate allocations of some dozens of bytes:
    // their addresses differ in the bits above the lowest four.
    const std::size_t slot = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(attributes) >> 4U) % kSlots;
    if (keys_[slot] == attributes) [[likely]] return slotLooks_[slot];
    return IndexSlowly(attributes, slot);
  }

  int Add(const TLook& look) {
    for (std::size_t i = 0; i < looks_.size(); ++i) {
      if (looks_[i] == look) return static_cast<int>(i);
    }
    looks_.push_back(look);
    return static_cast<int>(looks_.size() - 1);
  }
  const TLook& operator[](int index) const { return looks_[static_cast<std::size_t>(index)]; }
  std::size_t Count() const { return looks_.size(); }

 private:
  [[gnu::noinline]] int IndexSlowly(const THighlighterAttributes* attributes, std::size_t slot) {
    if (attributes == nullptr) return 0;
    for (;;) {
      if (keys_[slot] == attributes) return slotLooks_[slot];
      if (keys_[slot] == nullptr) break;
      slot = (slot + 1) % kSlots;
    }
    const int look = Add(TLook::Of(attributes));
    if (filled_ < kMaxFilled) {
      keys_[slot] = attributes;
      slotLooks_[slot] = look;
      ++filled_;
    }
    return look;
  }

  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMaxFilled = 48;

  std::vector<TLook> looks_;
  std::array<const THighlighterAttributes*, kSlots> keys_{};
  std::array<int, kSlots> slotLooks_{};
  std::size_t filled_ = 0;
};

struct TRgb {
  unsigned r, g, b;
};
inline TRgb Rgb(TColor c) {
  const auto v = static_cast<std::uint32_t>(c);
  return {v & 0xFFU, (v >> 8U) & 0xFFU, (v >> 16U) & 0xFFU};
}

inline void AppendNumber(std::string& s, std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  s.append(buf, r.ptr);
}

// The decimal digits of `value` at `d`; returns the end.
inline char* WriteDecimal(char* d, std::uint64_t value) {
  if (value < 10) {
    *d = static_cast<char>('0' + value);
    return d + 1;
  }
  if (value < 100) {
    d[0] = static_cast<char>('0' + value / 10);
    d[1] = static_cast<char>('0' + value % 10);
    return d + 2;
  }
  return std::to_chars(d, d + 20, value).ptr;
}

// The formats, each in a file of its own.
std::unique_ptr<TTokenWriter> MakeTokensWriter(TOutputBuffer& out);
std::unique_ptr<TTokenWriter> MakeAnsiWriter(TOutputBuffer& out);
std::unique_ptr<TTokenWriter> MakeHtmlWriter(TOutputBuffer& out, bool multipleFiles);

}  // namespace writers
