// Every program DSM51ASS 2.1 was run on: the listing and Intel HEX must
// come out byte for byte as it wrote them.
#include <gtest/gtest.h>

#include "assembler/assembler.h"
#include "tests/assembler/asm_test_support.h"

namespace {

// The first line where two listings part, to make a failure readable.
std::string FirstDifference(const std::string& want, const std::string& got) {
  const auto wantLines = SourceLines(want);
  const auto gotLines = SourceLines(got);
  for (std::size_t i = 0; i < std::max(wantLines.size(), gotLines.size()); ++i) {
    const std::string w = i < wantLines.size() ? wantLines[i] : "<none>";
    const std::string g = i < gotLines.size() ? gotLines[i] : "<none>";
    if (w != g) return "line " + std::to_string(i + 1) + "\n want: " + w + "\n  got: " + g;
  }
  return "the same lines, different breaks";
}

class DsmCase : public ::testing::TestWithParam<std::string> {};

TEST_P(DsmCase, ListingAndHexAsDsm51AssWroteThem) {
  const auto folder = CasesFolder() / GetParam();
  const std::string source = ReadBytes(folder / "PROG.ASM");
  ASSERT_FALSE(source.empty());
  const TAsmResult result = Assemble(SourceLines(source));
  const std::string listing = ReadBytes(folder / "PROG.lst");
  const std::string hex = ReadBytes(folder / "PROG.hex");
  EXPECT_EQ(result.listing, listing) << FirstDifference(listing, result.listing);
  EXPECT_EQ(result.hex, hex) << FirstDifference(hex, result.hex);
  // The counts agree with the listing's own marks.
  std::size_t marks = 0;
  for (std::size_t at = listing.find("*****"); at != std::string::npos; at = listing.find("*****", at + 5)) ++marks;
  EXPECT_EQ(static_cast<std::size_t>(result.errors + result.warnings) * 2, marks);
  EXPECT_EQ(result.hex.empty(), result.errors > 0);

  // The check alone finds the same records and writes nothing.
  const TAsmResult check = Assemble(SourceLines(source), TAsmOptions{true});
  EXPECT_TRUE(check.listing.empty());
  EXPECT_TRUE(check.hex.empty());
  ASSERT_EQ(check.records.size(), result.records.size());
  for (std::size_t i = 0; i < check.records.size(); ++i) {
    EXPECT_EQ(check.records[i].line, result.records[i].line);
    EXPECT_EQ(check.records[i].code, result.records[i].code);
  }

  // And the same from the lines held in one text, as the check while
  // typing holds them.
  std::string text;
  std::vector<std::size_t> ends;
  for (const std::string& line : SourceLines(source)) {
    text += line;
    ends.push_back(text.size());
  }
  const TAsmResult joined = Assemble(text, ends, TAsmOptions{true});
  ASSERT_EQ(joined.records.size(), result.records.size());
  for (std::size_t i = 0; i < joined.records.size(); ++i) {
    EXPECT_EQ(joined.records[i].line, result.records[i].line);
    EXPECT_EQ(joined.records[i].code, result.records[i].code);
    EXPECT_EQ(joined.records[i].text, result.records[i].text);
  }
  EXPECT_EQ(joined.lines, result.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DsmCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DsmCases, AllHundredAndOneAreThere) { EXPECT_EQ(CaseNames().size(), 101u); }

}  // namespace
