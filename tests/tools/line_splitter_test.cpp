#include "tools/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Splits `bytes` fed in pieces of `piece` bytes (0: in one piece).
Lines Split(std::string_view bytes, std::size_t piece = 0) {
  Lines lines;
  TLineSplitter splitter;
  const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t pos = 0; pos < bytes.size(); pos += piece) splitter.Feed(bytes.substr(pos, piece), onLine);
  splitter.Finish(onLine);
  return lines;
}

struct TSplitCase {
  std::string bytes;
  Lines lines;
};

TEST(LineSplitter, SplitsAsTheEditorReadsAFile) {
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

TEST(LineSplitter, CarriesOnlyTheUnfinishedLine) {
  TLineSplitter splitter;
  Lines lines;
  const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed("first\nsec", onLine);
  EXPECT_EQ(splitter.CarriedBytes(), 3u);
  splitter.Feed("ond\nthi", onLine);
  EXPECT_EQ(splitter.CarriedBytes(), 3u);
  splitter.Finish(onLine);
  EXPECT_EQ(lines, (Lines{"first", "second", "thi"}));

  // Finish leaves the splitter ready for the next stream.
  lines.clear();
  splitter.Feed("x\r", onLine);
  splitter.Finish(onLine);
  splitter.Feed("\ny", onLine);
  splitter.Finish(onLine);
  EXPECT_EQ(lines, (Lines{"x", "", "", "y"}));
}

}  // namespace
