// Macros with parameters: each operand of a call stands for its name in
// the body, wherever the name is, down through nested calls.
#include <gtest/gtest.h>

#include "assembler/assembler.h"
#include "tests/assembler/asm_test_support.h"

namespace {

const std::vector<std::string> kMacros = {
    "CZEKAJ\tMACRO\tILE",  "\tMOV\tR7,#ILE", "\tENDM",
    "KOPIUJ\tMACRO\tDO,Z", "\tMOV\tDO,Z",    "\tENDM",
    "PETLA\tMACRO\tREJ,ILE,CEL", "\tCJNE\tREJ,#ILE,CEL", "\tENDM",
    // Calls the one above with its own parameter.
    "DWA\tMACRO\tX", "\tKOPIUJ\tX,#1", "\tKOPIUJ\tX,#X+2", "\tENDM",
    // A parameter named like a register stands for its operand too.
    "ZERUJ\tMACRO\tR0", "\tMOV\tR0,#0", "\tENDM",
    // ILE in the comment and in the string stays as written.
    "NAPIS\tMACRO\tILE", "\tDB\t'ILE',ILE\t;ILE", "\tENDM",
};

TAsmResult WithMacros(std::vector<std::string> calls) {
  std::vector<std::string> lines = kMacros;
  lines.insert(lines.end(), calls.begin(), calls.end());
  return Assemble(lines);
}

TEST(AsmMacros, EachOperandStandsForItsParameterInEveryPosition) {
  const std::pair<const char*, const char*> table[] = {
      {"\tCZEKAJ\t100", "7F 64"},
      {"\tKOPIUJ\tA,R1", "E9"},
      {"\tKOPIUJ\t30H,#7", "75 30 07"},
      {"\tKOPIUJ\tR2,40H", "AA 40"},
      {"TU:\tPETLA\tA,3,TU", "B4 03 FD"},
      {"\tPETLA\t@R1,0FFH,$+3", "B7 FF 00"},
      {"\tDWA\t40H", "75 40 01 75 40 42"},
      {"\tZERUJ\t35H", "75 35 00"},
      {"\tNAPIS\t7", "49 4C 45 07"},
  };
  for (const auto& [call, bytes] : table) {
    const TAsmResult r = WithMacros({call});
    EXPECT_EQ(r.errors, 0) << call;
    EXPECT_EQ(Hex(HexBytes(r.hex)), bytes) << call;
  }
}

TEST(AsmMacros, TooFewOrTooManyOperandsIsErrorNineOnTheCall) {
  const int callLine = static_cast<int>(kMacros.size()) + 1;
  // Too many: the body is expanded with the ones it names.
  TAsmResult r = WithMacros({"\tKOPIUJ\tA,R1,R2"});
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].code, 9);
  EXPECT_EQ(r.records[0].line, callLine);
  EXPECT_NE(r.listing.find(">    1  0000: E9        \tMOV\tA,R1"), std::string::npos) << r.listing;
  // Too few: the missing one is nothing, and the body's line then fails
  // on its own, on the call's line.
  r = WithMacros({"\tKOPIUJ\tA"});
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].code, 9);
  EXPECT_EQ(r.records[1].code, 9);
  EXPECT_EQ(r.records[1].line, callLine);
  EXPECT_TRUE(r.hex.empty());
  // A macro without parameters takes no operands.
  r = Assemble({"M\tMACRO", "\tNOP", "\tENDM", "\tM\t1"});
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].code, 9);
}

TEST(AsmMacros, NestedExpansionsAreMarkedWithTheirDepth) {
  const TAsmResult r = WithMacros({"\tDWA\t40H"});
  EXPECT_NE(r.listing.find(">    1                  \tKOPIUJ\t40H,#1"), std::string::npos) << r.listing;
  EXPECT_NE(r.listing.find("2>   1  0000: 75 40 01  \tMOV\t40H,#1"), std::string::npos) << r.listing;
}

// Deeper than the original program can list, and a macro calling itself,
// end with error 37 on the call instead of running on.
TEST(AsmMacros, AChainTooDeepEndsWithAnError) {
  std::vector<std::string> lines = {"M0\tMACRO", "\tNOP", "\tENDM"};
  for (int k = 1; k < 40; ++k) {
    // append, not +: GCC 12 warns of an overlap that is not there.
    lines.push_back(std::string("M").append(std::to_string(k)).append("\tMACRO"));
    lines.push_back(std::string("\tM").append(std::to_string(k - 1)));
    lines.push_back("\tENDM");
  }
  lines.push_back("\tM39");
  const TAsmResult r = Assemble(lines);
  ASSERT_EQ(r.errors, 1);
  EXPECT_EQ(r.records[0].code, 37);
  EXPECT_EQ(r.records[0].line, static_cast<int>(lines.size()));
  lines.back() = "\tM20";
  EXPECT_EQ(Assemble(lines).errors, 0);
}

}  // namespace
