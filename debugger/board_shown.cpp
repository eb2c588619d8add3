#include "debugger/board_shown.h"

int TLcdShown::CursorColumn(int line) const {
  const int base = line == 0 ? 0x00 : 0x40;
  if (cursor < base || cursor >= base + 40) return -1;
  const int column = (cursor - base - shift + 40) % 40;
  return column < 16 ? column : -1;
}

std::string TLcdShown::Line(int line) const {
  std::string text;
  for (int column = 0; column < 16; ++column) {
    const std::uint8_t code = At(line, column);
    if (code >= 0x20 && code < 0x7E) text += static_cast<char>(code);
    else if (code == 0x7E) text += '>';
    else if (code == 0x7F) text += '<';
    else if (code < 0x10) text += '?';
    else text += ' ';
  }
  return text;
}

const TSfrInfo kSfrs[21] = {
    {"P0", 0x80, {"P0.7", "P0.6", "P0.5", "P0.4", "P0.3", "P0.2", "P0.1", "P0.0"}},
    {"SP", 0x81, {}},
    {"DPL", 0x82, {}},
    {"DPH", 0x83, {}},
    {"PCON", 0x87, {"SMOD", "-", "-", "-", "GF1", "GF0", "PD", "IDL"}},
    {"TCON", 0x88, {"TF1", "TR1", "TF0", "TR0", "IE1", "IT1", "IE0", "IT0"}},
    {"TMOD", 0x89, {"GATE", "C/T", "M1", "M0", "GATE", "C/T", "M1", "M0"}},
    {"TL0", 0x8A, {}},
    {"TL1", 0x8B, {}},
    {"TH0", 0x8C, {}},
    {"TH1", 0x8D, {}},
    {"P1", 0x90, {"P1.7", "P1.6", "P1.5", "P1.4", "P1.3", "P1.2", "P1.1", "P1.0"}},
    {"SCON", 0x98, {"SM0", "SM1", "SM2", "REN", "TB8", "RB8", "TI", "RI"}},
    {"SBUF", 0x99, {}},
    {"P2", 0xA0, {"P2.7", "P2.6", "P2.5", "P2.4", "P2.3", "P2.2", "P2.1", "P2.0"}},
    {"IE", 0xA8, {"EA", "-", "-", "ES", "ET1", "EX1", "ET0", "EX0"}},
    {"P3", 0xB0, {"P3.7", "P3.6", "P3.5", "P3.4", "P3.3", "P3.2", "P3.1", "P3.0"}},
    {"IP", 0xB8, {"-", "-", "-", "PS", "PT1", "PX1", "PT0", "PX0"}},
    {"PSW", 0xD0, {"CY", "AC", "F0", "RS1", "RS0", "OV", "-", "P"}},
    {"ACC", 0xE0, {"ACC.7", "ACC.6", "ACC.5", "ACC.4", "ACC.3", "ACC.2", "ACC.1", "ACC.0"}},
    {"B", 0xF0, {"B.7", "B.6", "B.5", "B.4", "B.3", "B.2", "B.1", "B.0"}},
};
