#include "text/codepage1250.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

namespace {

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(Codepage1250, EveryByteSurvivesTheRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(static_cast<unsigned char>(Cp1250FromUnicode(Cp1250ToUnicode(byte))), byte)
        << "byte " << b;
  }
  const std::string all = AllBytes();
  EXPECT_EQ(Cp1250FromUtf8(Cp1250ToUtf8(all)), all);
}

TEST(Codepage1250, UndefinedBytesAreTheirC1Controls) {
  for (const unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    EXPECT_EQ(Cp1250ToUnicode(b), char32_t{b});
  }
}

TEST(Codepage1250, PolishLettersBothWays) {
  const std::string utf8 = "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ €";
  const std::string bytes =
      "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF \x80";
  EXPECT_EQ(Cp1250FromUtf8(utf8), bytes);
  EXPECT_EQ(Cp1250ToUtf8(bytes), utf8);
}

TEST(Codepage1250, WhatTheCodePageCannotHoldBecomesQuestionMark) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  const Case cases[] = {
      {"Ж", "?"},                       // Cyrillic
      {"a中b", "a?b"},                  // three-byte sequence
      {"x😀y", "x?y"},                  // four-byte sequence
      {"\xC3", "?"},                    // truncated at the end
      {"\xC3(", "?("},                  // truncated before ASCII
      {"\xFF", "?"},                    // never a lead byte
      {"\x80z", "?z"},                  // stray continuation byte
      {"\xC0\x80", "?"},                // overlong NUL
      {"\xED\xA0\x80", "?"},            // UTF-16 surrogate
      {"\xF4\x90\x80\x80", "?"},        // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1250FromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(Codepage1250, UpperCasePairs) {
  const std::pair<unsigned char, unsigned char> pairs[] = {
      {'a', 'A'}, {'z', 'Z'},   {0xB9, 0xA5}, {0xE6, 0xC6}, {0xEA, 0xCA}, {0xB3, 0xA3},
      {0xF1, 0xD1}, {0xF3, 0xD3}, {0x9C, 0x8C}, {0x9F, 0x8F}, {0xBF, 0xAF}, {0x9A, 0x8A},
      {0x9D, 0x8D}, {0x9E, 0x8E}, {0xBE, 0xBC}, {0xBA, 0xAA}, {0xE0, 0xC0}, {0xFE, 0xDE},
      // No capital in the code page, or no letter at all: unchanged.
      {0xDF, 0xDF}, {0xF7, 0xF7}, {0xB5, 0xB5}, {0xFF, 0xFF}, {'A', 'A'}, {'{', '{'},
      {0, 0},       {0xA5, 0xA5},
  };
  for (const auto& [small, capital] : pairs) {
    EXPECT_EQ(Cp1250UpperChar(small), capital) << "byte " << int(small);
  }
  for (int b = 0xE0; b <= 0xFE; ++b) {
    if (b == 0xF7 || b == 0xFF) continue;
    EXPECT_EQ(Cp1250UpperChar(static_cast<unsigned char>(b)), b - 0x20) << "byte " << b;
  }
  EXPECT_EQ(Cp1250UpperCase(std::string("mov a,#0ffh \xB9\xB3\0x", 16)),
            std::string("MOV A,#0FFH \xA5\xA3\0X", 16));
}

// The C library's wide upper-casing agrees with ours on every byte whose
// capital the code page can hold.
TEST(Codepage1250, AgreesWithTheCLibrary) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "C.utf8")) {
    GTEST_SKIP() << "no UTF-8 locale";
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp1250ToUnicode(static_cast<unsigned char>(b));
    const auto cap = static_cast<char32_t>(std::towupper(static_cast<wint_t>(u)));
    const char mapped = Cp1250FromUnicode(cap);
    const int expected = (cap != u && mapped != '?') ? static_cast<unsigned char>(mapped) : b;
    EXPECT_EQ(Cp1250UpperChar(static_cast<unsigned char>(b)), expected) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
