#include "text/console_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codepage852.h"

namespace {

// "Błąd składni w linii 3: ść" in each of the three encodings.
const std::string kCp852 = "B\x88\xA5" "d sk\x88" "adni w linii 3: \x98\x86";
const std::string kCp1250 = "B\xB3\xB9" "d sk\xB3" "adni w linii 3: \x9C\xE6";
const std::string kUtf8 = "Błąd składni w linii 3: ść";

TEST(CodePage852, PolishLettersAndTheRestOfTheUpperHalf) {
  const std::string polish = "\xA5\x86\xA9\x88\xE4\xA2\x98\xAB\xBE\xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD";
  EXPECT_EQ(Cp852ToUtf8(polish), "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  // ASCII stays, the box-drawing half and the last byte are what a console
  // shows.
  EXPECT_EQ(Cp852ToUtf8(std::string("A\x00z", 3)), std::string("A\x00z", 3));
  EXPECT_EQ(Cp852ToUnicode(0xC9), U'\x2554');
  EXPECT_EQ(Cp852ToUnicode(0xFF), U'\x00A0');
  EXPECT_EQ(Cp852ToUnicode(0x80), U'\x00C7');
}

TEST(ConsoleOutput, EachEncodingIsReadAsTheOneThatGivesPolishText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"code page 852", kCp852 + "\r\n", kUtf8 + "\n"},
      {"Windows-1250", kCp1250 + "\r\n", kUtf8 + "\n"},
      {"UTF-8", kUtf8 + "\n", kUtf8 + "\n"},
      {"ASCII", "0 errors\n", "0 errors\n"},
      // A line that cannot tell (0xA5 is ą in 852 and Ą in Windows-1250)
      // is read as the rest of the output tells.
      {"undecided line, 1250 output", "\xA5\n" + kCp1250 + "\n", "Ą\n" + kUtf8 + "\n"},
      {"undecided line, 852 output", "\xA5\n" + kCp852 + "\n", "ą\n" + kUtf8 + "\n"},
      // Nothing tells at all: the console's own code page.
      {"undecided output", "\xA5", "ą"},
      // wine's messages in UTF-8 among the program's 852 lines.
      {"mixed", kUtf8 + "\n" + kCp852 + "\n", kUtf8 + "\n" + kUtf8 + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeConsoleOutput(c.bytes), c.text);
  }
}

TEST(ConsoleOutput, EvidenceAndInvalidUtf8) {
  EXPECT_EQ(EncodingEvidence(kCp852), TConsoleEncoding::Cp852);
  EXPECT_EQ(EncodingEvidence(kCp1250), TConsoleEncoding::Cp1250);
  EXPECT_EQ(EncodingEvidence(kUtf8), TConsoleEncoding::Utf8);
  EXPECT_FALSE(EncodingEvidence("plain"));
  EXPECT_FALSE(EncodingEvidence("\xA5"));
  // Overlong forms and surrogates are no UTF-8.
  EXPECT_NE(EncodingEvidence("\xC0\xAF"), TConsoleEncoding::Utf8);
  EXPECT_NE(EncodingEvidence("\xED\xA0\x80"), TConsoleEncoding::Utf8);
  EXPECT_EQ(DecodeAs(TConsoleEncoding::Utf8, "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(ConsoleOutput, StreamedLinesKeepTheLastEncodingALineTold) {
  TConsoleDecoder decoder;
  std::string out;
  // Pieces that split lines and a UTF-8 sequence.
  const std::string all = kUtf8 + "\n" + kCp1250 + "\n\xA5\n" + "no break";
  for (std::size_t i = 0; i < all.size(); i += 3) out += decoder.Feed(all.substr(i, 3));
  EXPECT_EQ(out, kUtf8 + "\n" + kUtf8 + "\nĄ\n");
  EXPECT_EQ(decoder.Flush(), "no break");
  EXPECT_EQ(decoder.Flush(), "");

  // Before any line tells, the console's code page.
  TConsoleDecoder fresh;
  EXPECT_EQ(fresh.Feed("\xA5\r\n"), "ą\r\n");
}

}  // namespace

