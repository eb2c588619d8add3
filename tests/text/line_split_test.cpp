#include "text/line_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Splits `bytes` fed in pieces of `piece` bytes (0: in one piece).
Lines Split(std::string_view bytes, std::size_t piece = 0, TFinalBreak finalBreak = TFinalBreak::EmptyLine,
            TLineBreak* style = nullptr) {
  Lines lines;
  TLineSplitter splitter(finalBreak);
  const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t pos = 0; pos < bytes.size(); pos += piece) splitter.Feed(bytes.substr(pos, piece), onLine);
  const TLineBreak found = splitter.Finish(onLine);
  if (style) *style = found;
  return lines;
}

struct TSplitCase {
  std::string bytes;
  Lines lines;
};

TEST(LineSplitter, SplitsAFileInAnyPieces) {
  const std::vector<TSplitCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"\n", {"", ""}},
      {"\r", {"", ""}},
      {"\r\n", {"", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b", ""}},
      {"a\rb\r", {"a", "b", ""}},
      {"a\n\rb", {"a", "", "b"}},       // LF CR is two breaks
      {"a\r\r\nb", {"a", "", "b"}},     // CR, then CR LF
      {"a\r\n\nb", {"a", "", "b"}},
      {"\n\n", {"", "", ""}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3), ""}},  // a zero byte is data
      {"\tMOV A,#1 ; \xB3\n", {"\tMOV A,#1 ; \xB3", ""}},
  };
  for (const TSplitCase& c : cases) {
    // Every piece size, so that a break (CR LF above all) falls on every
    // chunk boundary.
    for (std::size_t piece = 0; piece <= c.bytes.size(); ++piece) {
      EXPECT_EQ(Split(c.bytes, piece), c.lines) << "input '" << c.bytes << "' in pieces of " << piece;
    }
  }
}

// A text (not a file): a final break starts no line; and the style the
// breaks suggest, whatever the pieces.
TEST(LineSplitter, TextLinesAndBreakStyleInAnyPieces) {
  struct TCase {
    std::string bytes;
    Lines lines;
    TLineBreak style;
  };
  const std::vector<TCase> cases = {
      {"", {}, TLineBreak::CRLF},
      {"a", {"a"}, TLineBreak::CRLF},
      {"a\r\n", {"a"}, TLineBreak::CRLF},
      {"a\nb\n", {"a", "b"}, TLineBreak::LF},
      {"a\rb\r", {"a", "b"}, TLineBreak::CR},
      {"a\r\n\n", {"a", ""}, TLineBreak::CRLF},
      {"a\rb\nc", {"a", "b", "c"}, TLineBreak::CRLF},  // mixed
      {"\r\r\n", {"", ""}, TLineBreak::CRLF},
  };
  for (const TCase& c : cases) {
    for (std::size_t piece = 0; piece <= c.bytes.size(); ++piece) {
      TLineBreak style{};
      EXPECT_EQ(Split(c.bytes, piece, TFinalBreak::NoLine, &style), c.lines) << c.bytes << " / " << piece;
      EXPECT_EQ(style, c.style) << c.bytes << " / " << piece;
    }
  }
}

TEST(LineSplitter, CarriesOnlyTheUnfinishedLine) {
  TLineSplitter splitter(TFinalBreak::EmptyLine);
  Lines lines;
  const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed("first\nsec", onLine);
  EXPECT_EQ(splitter.CarriedBytes(), 3u);
  splitter.Feed("ond\nthi", onLine);
  EXPECT_EQ(splitter.CarriedBytes(), 3u);
  splitter.Finish(onLine);
  EXPECT_EQ(lines, (Lines{"first", "second", "thi"}));

  // Finish leaves the splitter ready for the next stream, with no style
  // carried over.
  lines.clear();
  splitter.Feed("x\r", onLine);
  EXPECT_EQ(splitter.Finish(onLine), TLineBreak::CR);
  splitter.Feed("\ny", onLine);
  EXPECT_EQ(splitter.Finish(onLine), TLineBreak::LF);
  EXPECT_EQ(lines, (Lines{"x", "", "", "y"}));
}

}  // namespace
