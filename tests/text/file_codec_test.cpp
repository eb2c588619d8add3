#include "text/file_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/codepage1250.h"

namespace {

TFileEncoding Detect(const std::string& bytes, std::size_t pieceSize) {
  TUtf8Detector detector;
  for (std::size_t i = 0; i < bytes.size(); i += pieceSize) detector.Feed(std::string_view(bytes).substr(i, pieceSize));
  return detector.Finish();
}

TEST(Utf8Detector, DecidesByTheWholeFileWhateverThePieces) {
  const TFileEncoding cp1250{};
  const TFileEncoding utf8{TTextEncoding::Utf8, false, false};
  const TFileEncoding utf8Bom{TTextEncoding::Utf8, true, false};
  const TFileEncoding utf8Raw{TTextEncoding::Utf8, false, true};
  struct Case {
    std::string bytes;
    TFileEncoding expected;
  };
  for (const Case& c : {
           Case{"", cp1250},
           Case{"MOV A,#1\r\n", cp1250},                              // ASCII only
           Case{"; za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9\r\n", cp1250},  // Windows-1250 Polish
           Case{"; \xC3\xB3 \xA3", cp1250},                            // valid, then a stray byte
           Case{"; zażółć gęślą jaźń", utf8},
           Case{"; € – „cytat”", utf8},                                // all in Windows-1250
           Case{"\xEF\xBB\xBFNOP", utf8Bom},
           Case{"\xEF\xBB\xBF", utf8Bom},
           Case{"; привет", utf8Raw},                                  // Cyrillic: not in Windows-1250
           Case{"; ✓", utf8Raw},
           Case{"; \xF0\x9F\x98\x80", utf8Raw},                        // beyond the BMP
           Case{"\xC0\x80", cp1250},                                   // overlong
           Case{"\xED\xA0\x80", cp1250},                               // surrogate
           Case{"\xF4\x90\x80\x80", cp1250},                           // beyond U+10FFFF
           Case{"; \xC5", cp1250},                                     // cut short
           Case{"\xEF\xBB\xBF; \xB3", {TTextEncoding::Utf8, true, true}},  // BOM, then no UTF-8
       }) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
      EXPECT_EQ(Detect(c.bytes, piece), c.expected) << c.bytes << " in pieces of " << piece;
    }
  }
}

TEST(Utf8Detector, RealPolishTextInWindows1250IsNeverTakenForUtf8) {
  // Every Windows-1250 letter of the language after every other, and a
  // sentence, in Windows-1250 bytes.
  const std::string letters = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
  std::string pairs;
  const std::string cp = Cp1250FromUtf8(letters);
  for (char a : cp) {
    for (char b : cp) pairs += std::string{a, b, ' '};
  }
  EXPECT_EQ(Detect(pairs, 7).Kind, TTextEncoding::Windows1250);
  EXPECT_EQ(Detect(Cp1250FromUtf8("Pchnąć w tę łódź jeża lub ośm skrzyń fig."), 3).Kind, TTextEncoding::Windows1250);
}

TEST(Utf8Conversion, ComesBackByteForByte) {
  const std::string utf8 = "; zażółć gęślą jaźń € „” – \xC2\x81";
  const std::string held = Utf8To1250(utf8);
  EXPECT_EQ(held, Cp1250FromUtf8(utf8));
  EXPECT_EQ(held.find('?'), std::string::npos);
  EXPECT_EQ(Utf8From1250(held), utf8);
  EXPECT_STREQ(EncodingName({}), "Windows-1250");
  EXPECT_STREQ(EncodingName({TTextEncoding::Utf8, true, true}), "UTF-8");
}

}  // namespace

namespace {

// A file's lines as the document holds them, and the bytes they give back
// when nothing changed, for each form of file.
TEST(FileCodec, HeldLinesGiveTheFileBackByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
    THeldLines how;
    std::vector<std::string> held;
  };
  const std::string cp = Cp1250FromUtf8("zażółć");
  const Case cases[] = {
      {"Windows-1250", "; " + cp + "\r\nNOP", THeldLines::AsRead, {"; " + cp, "NOP"}},
      {"UTF-8", "; zażółć\nNOP", THeldLines::Converted, {"; " + cp, "NOP"}},
      {"UTF-8 with BOM", "\xEF\xBB\xBF; zażółć\nNOP", THeldLines::Converted, {"; " + cp, "NOP"}},
      {"UTF-8 beyond Windows-1250", "; ✓ ż\nNOP", THeldLines::AsRead, {"; ✓ ż", "NOP"}},
      {"the same with BOM", "\xEF\xBB\xBF; ✓\nNOP", THeldLines::FirstLineCut, {"; ✓", "NOP"}},
      {"BOM, then no UTF-8", "\xEF\xBB\xBF; \xB3\nNOP", THeldLines::FirstLineCut, {"; \xB3", "NOP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUtf8Detector detector;
    detector.Feed(c.bytes);
    const TFileEncoding encoding = detector.Finish();
    EXPECT_EQ(HowLinesAreHeld(encoding), c.how);
    // Two lines, cut as the document cuts them.
    const std::string_view bytes = c.bytes;
    const std::size_t lf = bytes.find('\n');
    const bool crlf = bytes[lf - 1] == '\r';
    const std::vector<std::string> held = {HeldLine(encoding, bytes.substr(0, crlf ? lf - 1 : lf), true),
                                           HeldLine(encoding, bytes.substr(lf + 1), false)};
    const std::string joined = held[0] + (crlf ? "\r\n" : "\n") + held[1];
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(FileBytes(encoding, joined), c.bytes);
  }
}

// The numbers recovery copies already written carry.
TEST(FileCodec, EncodingCodesKeepTheirMeaning) {
  EXPECT_EQ(EncodingCode({}), 0);
  EXPECT_EQ(EncodingCode({TTextEncoding::Utf8, false, false}), 1);
  EXPECT_EQ(EncodingCode({TTextEncoding::Utf8, true, false}), 3);
  EXPECT_EQ(EncodingCode({TTextEncoding::Utf8, true, true}), 7);
  for (int code = 0; code < 8; ++code) EXPECT_EQ(EncodingCode(EncodingFromCode(code)), code) << code;
  EXPECT_EQ(EncodingFromCode(5), (TFileEncoding{TTextEncoding::Utf8, false, true}));
}

}  // namespace
