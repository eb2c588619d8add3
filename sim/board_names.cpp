#include "sim/board_names.h"

#include <cstring>

// Until the assembler's table of built-in names is shared, the values are
// these (the assembler's own).
namespace {

const std::vector<TBoardName> kRoutines = {
    {"WRITE_TEXT", 0x8100},   {"WRITE_DATA", 0x8102},    {"WRITE_HEX", 0x8104},      {"WRITE_INSTR", 0x8106},
    {"LCD_INIT", 0x8108},     {"LCD_OFF", 0x810A},       {"LCD_CLR", 0x810C},        {"DELAY_US", 0x810E},
    {"DELAY_MS", 0x8110},     {"DELAY_100MS", 0x8112},   {"WAIT_ENTER", 0x8114},     {"WAIT_ENTER_NW", 0x8116},
    {"TEST_ENTER", 0x8118},   {"WAIT_ENTER_ESC", 0x811A}, {"WAIT_KEY", 0x811C},      {"GET_NUM", 0x811E},
    {"BCD_HEX", 0x8120},      {"HEX_BCD", 0x8122},       {"MUL_2_2", 0x8124},        {"MUL_3_1", 0x8126},
    {"DIV_2_1", 0x8128},      {"DIV_4_2", 0x812A},
};

const std::vector<TBoardName> kIo = {
    {"CSKB0", 0xFF21}, {"CSKB1", 0xFF22}, {"CSDS", 0xFF30}, {"CSDB", 0xFF38},
    {"LCDWC", 0xFF80}, {"LCDWD", 0xFF81}, {"LCDRC", 0xFF82}, {"LCDRD", 0xFF83},
};

}  // namespace

const std::vector<TBoardName>& BoardRoutineNames() { return kRoutines; }
const std::vector<TBoardName>& BoardIoNames() { return kIo; }

std::uint16_t BoardIoAddress(const char* name) {
  for (const TBoardName& n : kIo)
    if (std::strcmp(n.name, name) == 0) return n.address;
  return 0;
}
