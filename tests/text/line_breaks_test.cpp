#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One outside text, each conversion of it.
struct TBreaksCase {
  std::string text;
  std::string toLF;     // BreaksToLF
  std::string joined;   // LinesJoinedByLF
  std::string toCRLF;   // BreaksToCRLF
  std::string pairsToLF;  // CRLFToLF
};

TEST(LineBreaks, EachConversionOfOutsideTexts) {
  const std::vector<TBreaksCase> cases = {
      {"", "", "", "", ""},
      {"abc", "abc", "abc", "abc", "abc"},
      {"a\r\nb", "a\nb", "a\nb", "a\r\nb", "a\nb"},
      {"a\nb\rc", "a\nb\nc", "a\nb\nc", "a\r\nb\r\nc", "a\nb\rc"},
      {"a\n\rb", "a\n\nb", "a\n\nb", "a\r\n\r\nb", "a\n\rb"},  // LF CR is two breaks
      {"a\r\r\n", "a\n\n", "a\n", "a\r\n\r\n", "a\r\n"},
      {"a\r\n", "a\n", "a", "a\r\n", "a\n"},  // a final break starts no line
      {"\n", "\n", "", "\r\n", "\n"},
      {std::string("x\0\r", 3), std::string("x\0\n", 3), std::string("x\0", 2), std::string("x\0\r\n", 4),
       std::string("x\0\r", 3)},
  };
  for (const TBreaksCase& c : cases) {
    EXPECT_EQ(BreaksToLF(c.text), c.toLF) << c.text;
    EXPECT_EQ(LinesJoinedByLF(c.text), c.joined) << c.text;
    EXPECT_EQ(BreaksToCRLF(c.text), c.toCRLF) << c.text;
    EXPECT_EQ(CRLFToLF(c.text), c.pairsToLF) << c.text;
  }
}

TEST(LineBreaks, InsideTextsGoOutWithCRLF) {
  EXPECT_EQ(LFToCRLF(""), "");
  EXPECT_EQ(LFToCRLF("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(LFToCRLF("\n\n"), "\r\n\r\n");
  // Inside and out again: a text with any breaks comes back with CR LF.
  EXPECT_EQ(LFToCRLF(BreaksToLF("a\rb\nc\r\n")), "a\r\nb\r\nc\r\n");
}

TEST(LineBreaks, SplitLinesLeavesNoLineAfterAFinalBreak) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("one\r\ntwo\nthree\r\rfive"), (Lines{"one", "two", "three", "", "five"}));
  EXPECT_EQ(SplitLines("a\n\n"), (Lines{"a", ""}));
  EXPECT_EQ(SplitLines("\r\n"), Lines{""});
}

}  // namespace
