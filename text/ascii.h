#pragma once
// ASCII letter case: the caret line's capitals change a to z only, whatever
// the code page holds beyond them; and names compared or folded in ASCII
// (file names as wine and the assembler match them).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }

// A hexadecimal digit's value (either case), -1 for any other byte.
constexpr int AsciiHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline void UpperCaseAscii(std::span<char> bytes) {
  for (char& c : bytes) c = AsciiUpper(c);
}
inline void LowerCaseAscii(std::span<char> bytes) {
  for (char& c : bytes) c = AsciiLower(c);
}

// Whether a and b are the same with A to Z taken as a to z.
constexpr bool SameAsciiLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Whether 32 bytes from p hold one of a to z: eight bytes at a time, each
// byte tested for lying between '`' and '{' (exclusive) without a branch;
// bytes of 128 and more never count.
inline bool ChunkHasAsciiLower(const unsigned char* p) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;
  constexpr std::uint64_t kLow7 = kOnes * 127;
  constexpr std::uint64_t kHigh = kOnes * 128;
  std::uint64_t found = 0;
  for (int k = 0; k < 4; ++k) {
    std::uint64_t x;
    std::memcpy(&x, p + 8 * k, 8);
    const std::uint64_t low = x & kLow7;
    found |= (kOnes * (127 + 'z' + 1) - low) & ~x & (low + kOnes * (127 - ('a' - 1)));
  }
  return (found & kHigh) != 0;
}

// Where the first of a to z stands, or npos. Looks at 32 bytes at a time,
// so that a long line in capitals costs one quick pass.
inline std::size_t FindAsciiLower(std::string_view text) {
  constexpr std::size_t kChunk = 32;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i + kChunk <= n && !ChunkHasAsciiLower(p + i)) i += kChunk;
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i] - 'a') < 26) return i;
  }
  return std::string_view::npos;
}

// Where the last of a to z stands, or npos; the same pass from the line's
// end.
inline std::size_t FindLastAsciiLower(std::string_view text) {
  constexpr std::size_t kChunk = 32;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = text.size();
  while (i >= kChunk && !ChunkHasAsciiLower(p + i - kChunk)) i -= kChunk;
  while (i > 0) {
    --i;
    if (static_cast<unsigned char>(p[i] - 'a') < 26) return i;
  }
  return std::string_view::npos;
}
