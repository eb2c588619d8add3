// The assembler on what a user may hand it: random bytes, and the cases'
// sources cut, joined and typed over. It must end, keep its own counts
// straight and say the same with and without the listing.
#include <gtest/gtest.h>

#include <random>

#include "assembler/assembler.h"
#include "tests/assembler/asm_test_support.h"

namespace {

void ExpectConsistent(const std::vector<std::string>& lines, const std::string& what) {
  const TAsmResult full = Assemble(lines);
  int errors = 0;
  int warnings = 0;
  for (const TAsmRecord& r : full.records) {
    ASSERT_GE(r.line, 1) << what;
    ASSERT_LE(r.line, static_cast<int>(lines.size())) << what;
    (r.kind == TAsmRecord::TKind::Error ? errors : warnings)++;
    ASSERT_FALSE(r.text.empty()) << what;
  }
  ASSERT_EQ(full.errors, errors) << what;
  ASSERT_EQ(full.warnings, warnings) << what;
  ASSERT_EQ(full.hex.empty(), errors > 0) << what;
  // A line is read in pieces of 160 bytes, each counted.
  std::size_t pieces = 0;
  for (const std::string& line : lines) pieces += line.size() / 160 + 1;
  ASSERT_LE(full.lines, static_cast<int>(pieces)) << what;
  // Every source line assembled is in the listing, in order; a 1AH byte
  // ends the program where it stands.
  if (!lines.empty() && lines[0].find_first_not_of('\r') != lines[0].find('\x1a')) {
    ASSERT_FALSE(full.listing.empty()) << what;
  }
  const TAsmResult check = Assemble(lines, TAsmOptions{true});
  ASSERT_EQ(check.records.size(), full.records.size()) << what;
  for (std::size_t i = 0; i < check.records.size(); ++i) ASSERT_EQ(check.records[i].code, full.records[i].code) << what;
}

TEST(AsmRandom, RandomBytesNeverCrashOrHang) {
  std::mt19937 random(2027);
  const std::string alphabet = "\t ,;:'#@/.+-*%()$0123456789ABCDEFHQXR_abz\x80\xA5\xFF";
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> lines(random() % 12);
    for (std::string& line : lines) {
      const int length = static_cast<int>(random() % 30);
      for (int k = 0; k < length; ++k)
        line += round % 2 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    ExpectConsistent(lines, "round " + std::to_string(round));
  }
}

// Words of the dialect thrown into the cases' lines: the edits a student
// makes, half-typed.
TEST(AsmRandom, EditedCaseSourcesNeverCrashOrHang) {
  std::vector<std::vector<std::string>> sources;
  for (const auto& folder : CasePaths())
    if (auto lines = CaseSource(folder); !lines.empty()) sources.push_back(std::move(lines));
  ASSERT_GT(sources.size(), 400u);
  const std::vector<std::string> words = {"\tMACRO", "\tENDM", "\tIF\t", "\tELSE", "\tENDIF", "\tEND", "\tORG\t",
                                          "$", "'", ",", ":", "\tSET\t", "\tEQU\t", "M\tMACRO", "\tM", "(", ")",
                                          "/", "0", "H", ".", "#", "@R", "A,", "\tDB\t", "\tDW\t", "\tCJNE\t", ";",
                                          // What the dialect has beyond the four operators, macro
                                          // parameters, and the bytes reading a line cuts at.
                                          "\"", "<<", ">>", "|", "&", "^", "~", "!", "=", " ", "M\tMACRO\tX,Y",
                                          "\tM\t1,2", "X", "\f", "\r", std::string(1, '\0'), "\x1a",
                                          std::string(170, 'Q')};
  std::mt19937 random(51);
  for (int round = 0; round < 800; ++round) {
    std::vector<std::string> lines = sources[random() % sources.size()];
    const int edits = 1 + static_cast<int>(random() % 20);
    for (int e = 0; e < edits && !lines.empty(); ++e) {
      std::string& line = lines[random() % lines.size()];
      switch (random() % 5) {
        case 0: line.insert(random() % (line.size() + 1), words[random() % words.size()]); break;
        case 1:
          if (!line.empty()) line.erase(random() % line.size(), 1 + random() % 4);
          break;
        case 2: lines.insert(lines.begin() + static_cast<long>(random() % lines.size()), line); break;
        case 3: lines.erase(lines.begin() + static_cast<long>(random() % lines.size())); break;
        default: {
          const auto& other = sources[random() % sources.size()];
          line = other[random() % other.size()];
        }
      }
    }
    ExpectConsistent(lines, "round " + std::to_string(round));
  }
}

TEST(AsmRandom, DeepMacrosAndConditionsEnd) {
  std::vector<std::string> lines;
  const auto name = [](int k) { return std::string("M").append(std::to_string(k)); };
  for (int k = 0; k < 20; ++k) {
    // Each calls the one below twice, and the lowest calls the highest
    // and itself.
    lines.push_back(name(k) + "\tMACRO");
    lines.push_back(std::string("\t").append(name(k == 0 ? 19 : k - 1)));
    lines.push_back(std::string("\t").append(name(k == 0 ? 0 : k - 1)));
    lines.push_back("\tENDM");
  }
  lines.push_back("\tM19");
  for (int k = 0; k < 200; ++k) lines.push_back("\tIF\t1");
  ExpectConsistent(lines, "deep");
}

// A line is read in pieces of 160 bytes: a million brackets or signs are
// thousands of lines, each with its error, all on the one source line.
TEST(AsmRandom, AMillionBracketsOrSignsGiveAnErrorNotACrash) {
  for (const char c : {'(', '-'}) {
    const TAsmResult r = Assemble({"\tMOV\tA,#" + std::string(1000000, c) + "1"});
    ASSERT_FALSE(r.records.empty()) << c;
    EXPECT_EQ(r.records[0].code, 22) << c;
    EXPECT_EQ(r.records.back().line, 1) << c;
    EXPECT_EQ(r.lines, 1000009 / 160 + 1) << c;
  }
}

}  // namespace
