// The table of built-in names: every entry found by its name, and the
// assembler knowing each with its value.
#include <gtest/gtest.h>

#include <set>

#include "assembler/assembler.h"
#include "assembler/builtin_names.h"
#include "tests/assembler/asm_test_support.h"

namespace {

TEST(BuiltinNames, EveryNameIsFoundOnceAndOthersAreNot) {
  std::set<std::string_view> seen;
  for (const TBuiltinName& n : BuiltinNames()) {
    EXPECT_TRUE(seen.insert(n.name).second) << n.name;
    EXPECT_EQ(FindBuiltinName(n.name), &n) << n.name;
  }
  EXPECT_EQ(seen.size(), 21u + 42u + 18u + 22u);
  for (const char* other : {"", "p1", "TH2", "F1", "WAIT_ENTER_ESC", "R0", "A", "DPTR", "ZZZ", "AAA"})
    EXPECT_EQ(FindBuiltinName(other), nullptr) << other;
}

// Each name assembles to its value where its kind belongs.
TEST(BuiltinNames, TheAssemblerKnowsEachWithItsValue) {
  for (const TBuiltinName& n : BuiltinNames()) {
    std::string line;
    switch (n.kind) {
      case TBuiltinKind::Sfr: line = "\tMOV\tA," + std::string(n.name); break;
      case TBuiltinKind::Bit: line = "\tSETB\t" + std::string(n.name); break;
      case TBuiltinKind::IoAddress: line = "\tMOV\tDPTR,#" + std::string(n.name); break;
      case TBuiltinKind::Routine: line = "\tLCALL\t" + std::string(n.name); break;
    }
    const TAsmResult r = Assemble({line});
    ASSERT_EQ(r.errors, 0) << line;
    const std::vector<int> bytes = HexBytes(r.hex);
    const unsigned value = bytes.size() == 3 ? static_cast<unsigned>(bytes[1] * 256 + bytes[2]) : static_cast<unsigned>(bytes[1]);
    EXPECT_EQ(value, n.value) << line;
  }
}

}  // namespace
