#include "text/codepage1250.h"

#include <array>

#include "text/utf8.h"

namespace {

// The upper half of the code page; the lower half is ASCII. The five bytes
// the code page leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Simple upper-case mapping of Unicode, for the blocks the code page draws
// its letters from (Basic Latin, Latin-1, Latin Extended-A).
char32_t UnicodeUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs capital and small letter side by side; the
  // capital sits on the even code point except in two runs where the
  // pairing is shifted by one (U+0139..U+0148 and U+0179..U+017E).
  const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool evenCapitals = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  if (evenCapitals && (c & 1) == 1) return c - 1;
  if (oddCapitals && (c & 1) == 0) return c - 1;
  return c;
}

struct Tables {
  std::array<unsigned char, 256> upper{};
  Tables() {
    for (int b = 0; b < 256; ++b) {
      const char32_t u = Cp1250ToUnicode(static_cast<unsigned char>(b));
      const char32_t cap = UnicodeUpper(u);
      const char mapped = Cp1250FromUnicode(cap);
      // A capital the code page cannot hold (ÿ, µ's Greek capital) leaves
      // the letter as it is.
      upper[b] = (cap != u && mapped != '?') ? static_cast<unsigned char>(mapped)
                                             : static_cast<unsigned char>(b);
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char32_t Cp1250ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kUpperHalf[byte - 0x80]};
}

char Cp1250FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  // Built once from the upper half: every code point the code page holds
  // lies below U+2200.
  static const auto reverse = [] {
    std::array<char, 0x2200> table{};
    table.fill('?');
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) table[kUpperHalf[i]] = static_cast<char>(0x80 + i);
    return table;
  }();
  return codePoint < reverse.size() ? reverse[codePoint] : '?';
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) AppendUtf8(out, Cp1250ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string Cp1250FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // A broken sequence is the replacement character, which the code page
  // cannot hold: '?'.
  TUtf8Decoder decoder;
  const auto onCodePoint = [&](char32_t cp) { out += Cp1250FromUnicode(cp); };
  decoder.Feed(utf8, onCodePoint, [&](std::string_view ascii) { out.append(ascii); });
  decoder.Finish(onCodePoint);
  return out;
}

unsigned char Cp1250UpperChar(unsigned char byte) { return GetTables().upper[byte]; }

std::string Cp1250UpperCase(std::string_view bytes) {
  const auto& upper = GetTables().upper;
  std::string out(bytes);
  for (char& ch : out) ch = static_cast<char>(upper[static_cast<unsigned char>(ch)]);
  return out;
}
