#include "assembler/builtin_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using K = TBuiltinKind;
constexpr std::string_view k8051 = "8051";
constexpr std::string_view kBoard = "DSM-51";

// What DSM51ASS 2.1 answers for each name: the 8051's 21 registers and
// their named bits (no 8052 names such as TH2 or TF2, and no F1), the
// board's chip selects and its monitor's 22 routines, two bytes apart.
constexpr TBuiltinName kNames[] = {
    {"P0", 0x80, K::Sfr, k8051},      {"SP", 0x81, K::Sfr, k8051},     {"DPL", 0x82, K::Sfr, k8051},
    {"DPH", 0x83, K::Sfr, k8051},     {"PCON", 0x87, K::Sfr, k8051},   {"TCON", 0x88, K::Sfr, k8051},
    {"TMOD", 0x89, K::Sfr, k8051},    {"TL0", 0x8A, K::Sfr, k8051},    {"TL1", 0x8B, K::Sfr, k8051},
    {"TH0", 0x8C, K::Sfr, k8051},     {"TH1", 0x8D, K::Sfr, k8051},    {"P1", 0x90, K::Sfr, k8051},
    {"SCON", 0x98, K::Sfr, k8051},    {"SBUF", 0x99, K::Sfr, k8051},   {"P2", 0xA0, K::Sfr, k8051},
    {"IE", 0xA8, K::Sfr, k8051},      {"P3", 0xB0, K::Sfr, k8051},     {"IP", 0xB8, K::Sfr, k8051},
    {"PSW", 0xD0, K::Sfr, k8051},     {"ACC", 0xE0, K::Sfr, k8051},    {"B", 0xF0, K::Sfr, k8051},

    {"IT0", 0x88, K::Bit, k8051},     {"IE0", 0x89, K::Bit, k8051},    {"IT1", 0x8A, K::Bit, k8051},
    {"IE1", 0x8B, K::Bit, k8051},     {"TR0", 0x8C, K::Bit, k8051},    {"TF0", 0x8D, K::Bit, k8051},
    {"TR1", 0x8E, K::Bit, k8051},     {"TF1", 0x8F, K::Bit, k8051},    {"RI", 0x98, K::Bit, k8051},
    {"TI", 0x99, K::Bit, k8051},      {"RB8", 0x9A, K::Bit, k8051},    {"TB8", 0x9B, K::Bit, k8051},
    {"REN", 0x9C, K::Bit, k8051},     {"SM2", 0x9D, K::Bit, k8051},    {"SM1", 0x9E, K::Bit, k8051},
    {"SM0", 0x9F, K::Bit, k8051},     {"EX0", 0xA8, K::Bit, k8051},    {"ET0", 0xA9, K::Bit, k8051},
    {"EX1", 0xAA, K::Bit, k8051},     {"ET1", 0xAB, K::Bit, k8051},    {"ES", 0xAC, K::Bit, k8051},
    {"EA", 0xAF, K::Bit, k8051},      {"RXD", 0xB0, K::Bit, k8051},    {"TXD", 0xB1, K::Bit, k8051},
    {"INT0", 0xB2, K::Bit, k8051},    {"INT1", 0xB3, K::Bit, k8051},   {"T0", 0xB4, K::Bit, k8051},
    {"T1", 0xB5, K::Bit, k8051},      {"WR", 0xB6, K::Bit, k8051},     {"RD", 0xB7, K::Bit, k8051},
    {"PX0", 0xB8, K::Bit, k8051},     {"PT0", 0xB9, K::Bit, k8051},    {"PX1", 0xBA, K::Bit, k8051},
    {"PT1", 0xBB, K::Bit, k8051},     {"PS", 0xBC, K::Bit, k8051},     {"P", 0xD0, K::Bit, k8051},
    {"OV", 0xD2, K::Bit, k8051},      {"RS0", 0xD3, K::Bit, k8051},    {"RS1", 0xD4, K::Bit, k8051},
    {"F0", 0xD5, K::Bit, k8051},      {"AC", 0xD6, K::Bit, k8051},     {"CY", 0xD7, K::Bit, k8051},

    {"CSIC", 0x00, K::IoAddress, kBoard},   {"CSDA", 0x08, K::IoAddress, kBoard},
    {"CSAD", 0x10, K::IoAddress, kBoard},   {"CSMX", 0x18, K::IoAddress, kBoard},
    {"CSKB0", 0x21, K::IoAddress, kBoard},  {"CSKB1", 0x22, K::IoAddress, kBoard},
    {"CS55A", 0x28, K::IoAddress, kBoard},  {"CS55B", 0x29, K::IoAddress, kBoard},
    {"CS55C", 0x2A, K::IoAddress, kBoard},  {"CS55D", 0x2B, K::IoAddress, kBoard},
    {"CSDS", 0x30, K::IoAddress, kBoard},   {"CSDB", 0x38, K::IoAddress, kBoard},
    {"CSMOD", 0x40, K::IoAddress, kBoard},  {"LCDWC", 0x80, K::IoAddress, kBoard},
    {"LCDWD", 0x81, K::IoAddress, kBoard},  {"LCDRC", 0x82, K::IoAddress, kBoard},
    {"LCDRD", 0x83, K::IoAddress, kBoard},  {"CSX", 0xC0, K::IoAddress, kBoard},

    {"WRITE_TEXT", 0x8100, K::Routine, kBoard},    {"WRITE_DATA", 0x8102, K::Routine, kBoard},
    {"WRITE_HEX", 0x8104, K::Routine, kBoard},     {"WRITE_INSTR", 0x8106, K::Routine, kBoard},
    {"LCD_INIT", 0x8108, K::Routine, kBoard},      {"LCD_OFF", 0x810A, K::Routine, kBoard},
    {"LCD_CLR", 0x810C, K::Routine, kBoard},       {"DELAY_US", 0x810E, K::Routine, kBoard},
    {"DELAY_MS", 0x8110, K::Routine, kBoard},      {"DELAY_100MS", 0x8112, K::Routine, kBoard},
    {"WAIT_ENTER", 0x8114, K::Routine, kBoard},    {"WAIT_ENTER_NW", 0x8116, K::Routine, kBoard},
    {"TEST_ENTER", 0x8118, K::Routine, kBoard},    {"WAIT_ENT_ESC", 0x811A, K::Routine, kBoard},
    {"WAIT_KEY", 0x811C, K::Routine, kBoard},      {"GET_NUM", 0x811E, K::Routine, kBoard},
    {"BCD_HEX", 0x8120, K::Routine, kBoard},       {"HEX_BCD", 0x8122, K::Routine, kBoard},
    {"MUL_2_2", 0x8124, K::Routine, kBoard},       {"MUL_3_1", 0x8126, K::Routine, kBoard},
    {"DIV_2_1", 0x8128, K::Routine, kBoard},       {"DIV_4_2", 0x812A, K::Routine, kBoard},
};

constexpr std::size_t kCount = std::size(kNames);

// The table's entries sorted by name, made once at compile time, so that
// a look-up is a binary search without a start-up cost or a lock.
constexpr std::array<const TBuiltinName*, kCount> SortedByName() {
  std::array<const TBuiltinName*, kCount> sorted{};
  for (std::size_t k = 0; k < kCount; ++k) sorted[k] = &kNames[k];
  std::sort(sorted.begin(), sorted.end(), [](const TBuiltinName* a, const TBuiltinName* b) { return a->name < b->name; });
  return sorted;
}

constexpr std::array<const TBuiltinName*, kCount> kByName = SortedByName();

// Where the names of each first letter start in kByName.
constexpr std::array<std::uint8_t, 257> FirstLetterStarts() {
  std::array<std::uint8_t, 257> starts{};
  std::size_t k = 0;
  for (int c = 0; c < 256; ++c) {
    starts[c] = static_cast<std::uint8_t>(k);
    while (k < kCount && static_cast<unsigned char>(kByName[k]->name[0]) == c) ++k;
  }
  starts[256] = static_cast<std::uint8_t>(kCount);
  return starts;
}

constexpr std::array<std::uint8_t, 257> kStarts = FirstLetterStarts();

constexpr std::size_t LongestName() {
  std::size_t longest = 0;
  for (const TBuiltinName& n : kNames) longest = std::max(longest, n.name.size());
  return longest;
}

}  // namespace

std::span<const TBuiltinName> BuiltinNames() { return kNames; }

const TBuiltinName* FindBuiltinName(std::string_view upperName) {
  if (upperName.empty() || upperName.size() > LongestName()) return nullptr;
  const unsigned char first = static_cast<unsigned char>(upperName[0]);
  // A few names share a first letter: look at each of them, length first.
  for (std::size_t k = kStarts[first]; k < kStarts[first + 1]; ++k) {
    const std::string_view name = kByName[k]->name;
    if (name.size() == upperName.size() && name == upperName) return kByName[k];
  }
  return nullptr;
}
