#pragma once
// UTF-8: whether bytes are well formed, decoding them with the one rule
// for what is not, and encoding a code point.
//
// Well formed means shortest forms, no surrogates and nothing beyond
// U+10FFFF. What is not becomes one replacement character per broken
// sequence: a byte from C0 to F7 announces one to three continuation
// bytes, and it and the continuation bytes (80 to BF) that follow it, up
// to that count, are replaced together when they are too few or encode an
// overlong form, a surrogate or a value beyond U+10FFFF; decoding resumes
// at the first byte not taken. Any other byte above 7F is replaced alone.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 bytes of one code point (up to U+10FFFF).
struct TUtf8Bytes {
  char bytes[4] = {};
  std::uint8_t size = 0;
  constexpr std::string_view View() const { return std::string_view(bytes, size); }
};

constexpr TUtf8Bytes EncodeUtf8(char32_t cp) {
  TUtf8Bytes out;
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.size = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else if (cp < 0x10000) {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  } else {
    out.bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 4;
  }
  return out;
}

inline void AppendUtf8(std::string& out, char32_t cp) { out.append(EncodeUtf8(cp).View()); }

// Checks bytes as they come, a piece at a time; a sequence may be split
// between pieces. Runs of ASCII are passed over eight and sixteen bytes at
// a time.
class TUtf8Validator {
 public:
  // Calls onCodePoint(char32_t) for every character above U+007F, once it
  // is complete; stops at the first byte that makes the text ill formed.
  template <class F>
  void Feed(std::string_view piece, F&& onCodePoint);
  void Feed(std::string_view piece) {
    Feed(piece, [](char32_t) {});
  }

  // Every byte so far well formed, and no sequence left unfinished.
  bool Valid() const { return valid_ && pending_ == 0; }
  // A byte above 7F was seen (before the text turned out ill formed, if it
  // did).
  bool SawNonAscii() const { return nonAscii_; }

 private:
  char32_t codePoint_ = 0;
  // Continuation bytes the code point still needs, and the range the next
  // one must lie in.
  int pending_ = 0;
  unsigned char nextLow_ = 0x80;
  unsigned char nextHigh_ = 0xBF;
  bool valid_ = true;
  bool nonAscii_ = false;
};

// Whole texts.
bool IsValidUtf8(std::string_view text);
bool HasNonAscii(std::string_view text);

// Decodes bytes as they come, a piece at a time, by the rule above: the
// code points are the same however the bytes are cut into pieces.
class TUtf8Decoder {
 public:
  // Calls onCodePoint(char32_t) for every character the piece completes,
  // kReplacementCharacter for every broken sequence; an unfinished
  // sequence at the end waits for the next piece.
  template <class F>
  void Feed(std::string_view piece, F&& onCodePoint) {
    Feed(piece, onCodePoint, [&](std::string_view run) {
      for (const char ch : run) onCodePoint(static_cast<char32_t>(ch));
    });
  }
  // The same, with the runs of ASCII between characters handed over whole
  // to onAsciiRun(std::string_view) instead, in their place.
  template <class F, class G>
  void Feed(std::string_view piece, F&& onCodePoint, G&& onAsciiRun);
  // The end of the text: an unfinished sequence is broken.
  template <class F>
  void Finish(F&& onCodePoint);

 private:
  // How many continuation bytes a lead byte announces; -1 for a byte that
  // leads nothing.
  static int Announced(unsigned char lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF7) return 3;
    return -1;
  }
  // The code point of a complete sequence, or the replacement character.
  char32_t Complete() const {
    static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    const bool ok = codePoint_ >= kMinimum[needed_] && codePoint_ <= 0x10FFFF &&
                    !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    return ok ? codePoint_ : kReplacementCharacter;
  }

  char32_t codePoint_ = 0;
  int needed_ = 0;  // continuation bytes of the sequence begun, 0 for none
  int taken_ = 0;
};

// A whole text: onCodePoint(char32_t) for every character.
template <class F>
void DecodeUtf8(std::string_view text, F&& onCodePoint) {
  TUtf8Decoder decoder;
  decoder.Feed(text, onCodePoint);
  decoder.Finish(onCodePoint);
}

// The text as well-formed UTF-8: every broken sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

// ---------------------------------------------------------------------------

namespace utf8_detail {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// How many bytes of a word, in memory order, come before its first byte
// above 7F (highBits: the word's high bits, not zero).
inline std::size_t AsciiBytesBefore(std::uint64_t highBits) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(highBits)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(highBits)) / 8;
  }
}

// The first byte above 7F from p on, or end: ASCII is passed over sixteen
// bytes at a time, then eight.
inline const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* const end) {
  if (end - p >= 16) {
    const unsigned char* const last = end - 16;
    do {
      const std::uint64_t first = Load8(p);
      const std::uint64_t second = Load8(p + 8);
      if (((first | second) & kHighBits) != 0) {
        const std::uint64_t highBits = first & kHighBits;
        return highBits != 0 ? p + AsciiBytesBefore(highBits) : p + 8 + AsciiBytesBefore(second & kHighBits);
      }
      p += 16;
    } while (p <= last);
  }
  if (end - p >= 8) {
    const std::uint64_t highBits = Load8(p) & kHighBits;
    if (highBits != 0) return p + AsciiBytesBefore(highBits);
    p += 8;
  }
  while (p != end && *p < 0x80) ++p;
  return p;
}

}  // namespace utf8_detail

template <class F>
void TUtf8Validator::Feed(std::string_view piece, F&& onCodePoint) {
  using namespace utf8_detail;
  if (!valid_) return;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const unsigned char* const end = p + piece.size();
  // The state in locals while the piece is read: the callback could
  // otherwise make the compiler keep it in memory.
  int pending = pending_;
  char32_t codePoint = codePoint_;
  unsigned char low = nextLow_;
  unsigned char high = nextHigh_;
  for (;;) {
    // The continuation bytes of the character begun, as far as the piece
    // goes.
    while (pending > 0) {
      if (p == end) {
        pending_ = pending;
        codePoint_ = codePoint;
        nextLow_ = low;
        nextHigh_ = high;
        return;
      }
      const unsigned char b = *p++;
      if (b < low || b > high) {
        valid_ = false;
        return;
      }
      codePoint = (codePoint << 6) | (b & 0x3F);
      low = 0x80;
      high = 0xBF;
      if (--pending == 0) onCodePoint(codePoint);
    }
    // Between characters.
    p = SkipAscii(p, end);
    if (p == end) break;
    const unsigned char b = *p++;
    nonAscii_ = true;
    // The lead byte decides the length and, for the first continuation
    // byte, the range that keeps the form shortest and within Unicode.
    if (b >= 0xC2 && b <= 0xDF) {
      // Two bytes, the common case (Polish letters): at once when the
      // piece holds both.
      if (p != end && (*p & 0xC0) == 0x80) {
        onCodePoint(static_cast<char32_t>(((b & 0x1F) << 6) | (*p++ & 0x3F)));
        continue;
      }
      pending = 1;
      codePoint = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending = 2;
      codePoint = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending = 3;
      codePoint = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      valid_ = false;
      return;
    }
  }
  pending_ = 0;
  nextLow_ = 0x80;
  nextHigh_ = 0xBF;
}

template <class F, class G>
void TUtf8Decoder::Feed(std::string_view piece, F&& onCodePoint, G&& onAsciiRun) {
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const unsigned char* const end = p + piece.size();
  while (p != end) {
    if (needed_ == 0) {
      const unsigned char* const ascii = p;
      p = utf8_detail::SkipAscii(p, end);
      if (p != ascii) onAsciiRun(std::string_view(reinterpret_cast<const char*>(ascii), static_cast<std::size_t>(p - ascii)));
      if (p == end) break;
    }
    const unsigned char b = *p++;
    if (needed_ > 0) {
      if ((b & 0xC0) == 0x80) {
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        if (++taken_ == needed_) {
          onCodePoint(Complete());
          needed_ = 0;
        }
        continue;
      }
      // Too few continuation bytes: the sequence is broken, and this byte
      // starts afresh.
      onCodePoint(kReplacementCharacter);
      needed_ = 0;
    }
    if (b < 0x80) {
      onCodePoint(char32_t{b});
      continue;
    }
    const int announced = Announced(b);
    if (announced < 0) {
      onCodePoint(kReplacementCharacter);
      continue;
    }
    needed_ = announced;
    taken_ = 0;
    codePoint_ = b & (0x3F >> announced);
  }
}

template <class F>
void TUtf8Decoder::Finish(F&& onCodePoint) {
  if (needed_ > 0) onCodePoint(kReplacementCharacter);
  needed_ = 0;
}
