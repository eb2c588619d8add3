#pragma once
// ASCII letter case: the caret line's capitals change a to z only, whatever
// the code page holds beyond them.

#include <span>

inline bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
inline char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

inline void UpperCaseAscii(std::span<char> bytes) {
  for (char& c : bytes) c = AsciiUpper(c);
}
