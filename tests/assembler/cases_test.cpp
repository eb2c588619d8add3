// Every program DSM51ASS 2.1 was run on: the listing and Intel HEX must
// come out byte for byte as it wrote them.
#include <gtest/gtest.h>

#include <cctype>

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

class DsmCase : public ::testing::TestWithParam<std::filesystem::path> {};

// Where the original program wrote what no rule gives, line by line of
// its listing: the value of a quote left open in EQU is what its memory
// held (EF47H for 'Q), and a chain of 20 macros lists line numbers from
// its memory. The rest of those listings must still agree.
struct TMemoryLines {
  const char* name;
  std::vector<std::size_t> lines;  // 1-based listing lines
};
const TMemoryLines kMemoryLines[] = {{"e05_quote", {9}}, {"m_quote_equ", {1}}, {"m_mac_chain20", {82, 83}}};

// The listing with the given lines replaced by those of another.
std::string WithLinesOf(const std::string& listing, const std::string& other, const std::vector<std::size_t>& lines) {
  std::vector<std::string> mine = SourceLines(listing);
  const std::vector<std::string> theirs = SourceLines(other);
  for (const std::size_t line : lines)
    if (line >= 1 && line <= mine.size() && line <= theirs.size()) mine[line - 1] = theirs[line - 1];
  std::string joined;
  for (const std::string& l : mine) joined += l + "\r\n";
  return joined;
}

TEST_P(DsmCase, ListingAndHexAsDsm51AssWroteThem) {
  const auto& folder = GetParam();
  const std::vector<std::string> source = CaseSource(folder);
  const TAsmResult result = Assemble(source);
  std::string listing = ReadBytes(folder / "PROG.lst");
  const std::string hex = ReadBytes(folder / "PROG.hex");
  for (const TMemoryLines& m : kMemoryLines) {
    if (folder.filename() != m.name) continue;
    const std::string replaced = WithLinesOf(listing, result.listing, m.lines);
    ASSERT_NE(replaced, listing) << "the lines from memory differ no more: " << m.name;
    listing = replaced;
  }
  EXPECT_EQ(result.listing, listing) << FirstDifference(listing, result.listing);
  EXPECT_EQ(result.hex, hex) << FirstDifference(hex, result.hex);
  // The counts agree with the listing's own marks.
  std::size_t marks = 0;
  for (std::size_t at = listing.find("*****"); at != std::string::npos; at = listing.find("*****", at + 5)) ++marks;
  EXPECT_EQ(static_cast<std::size_t>(result.errors + result.warnings) * 2, marks);
  EXPECT_EQ(result.hex.empty(), result.errors > 0);

  // The check alone finds the same records and writes nothing.
  const TAsmResult check = Assemble(source, TAsmOptions{true});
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
  for (const std::string& line : source) {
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

// Named by folder and case: "dsm51_cases2_b06_00".
std::string CaseTestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DsmCase, ::testing::ValuesIn(CasePaths()), CaseTestName);

TEST(DsmCases, BothFoldersAreThere) {
  const auto cases = CasePaths();
  const auto in = [&cases](const char* folder) {
    return std::count_if(cases.begin(), cases.end(), [folder](const auto& p) { return p.parent_path().filename() == folder; });
  };
  EXPECT_EQ(in("dsm51-cases"), 101);
  EXPECT_EQ(in("dsm51-cases2"), 395);
}

}  // namespace
