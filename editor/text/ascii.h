#pragma once
// ASCII letter case: the caret line's capitals change a to z only, whatever
// the code page holds beyond them.

#include <cstddef>
#include <span>
#include <string_view>

inline bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
inline char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

inline void UpperCaseAscii(std::span<char> bytes) {
  for (char& c : bytes) c = AsciiUpper(c);
}

// Where the first of a to z stands, or npos. Looks at 32 bytes at a time
// (a loop the compiler turns into vector instructions), so that a long line
// in capitals costs one quick pass.
inline std::size_t FindAsciiLower(std::string_view text) {
  constexpr std::size_t kChunk = 32;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + kChunk <= n; i += kChunk) {
    unsigned any = 0;
    for (std::size_t k = 0; k < kChunk; ++k) any |= static_cast<unsigned char>(p[i + k] - 'a') < 26;
    if (any) break;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i] - 'a') < 26) return i;
  }
  return std::string_view::npos;
}
