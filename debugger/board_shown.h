#pragma once
// What the board shows at one moment, as a plain value: the panel draws
// it, the tests read it. Filled from the simulated board after each slice
// of its run.

#include <array>
#include <cstdint>
#include <string>

// The board's keys: the matrix keyboard's 0-15, then the sequential one's.
enum class TBoardKey : int {
  Matrix0 = 0,  // ... Matrix0 + 15
  Enter = 16,
  Esc,
  Left,
  Right,
  Up,
  Down,
};
constexpr TBoardKey MatrixKey(int n) { return static_cast<TBoardKey>(n); }
struct TLcdShown {
  // DDRAM by address (line 1 at 00H-27H, line 2 at 40H-67H) and CGRAM.
  std::array<std::uint8_t, 128> ddram{};
  std::array<std::uint8_t, 64> cgram{};
  // Characters the display window is shifted left by (0-39).
  int shift = 0;
  // The address counter, where the cursor stands.
  std::uint8_t cursor = 0;
  bool displayOn = true;
  bool cursorOn = false;
  bool blinkOn = false;

  bool operator==(const TLcdShown&) const = default;
  // The code of the character shown at a column (0-15) of a line (0-1).
  std::uint8_t At(int line, int column) const {
    return ddram[(line == 0 ? 0x00 : 0x40) + (column + shift) % 40];
  }
  // The column (0-15) of the cursor on a line, or -1 when it stands
  // outside that line's window.
  int CursorColumn(int line) const;
  // A line as text: the codes 20H-7DH as those ASCII characters (the yen
  // sign at 5CH as a backslash), the arrows 7EH and 7FH as '>' and '<', an
  // own character (00H-0FH) as '?', and a blank code (10H-1FH, 80H-FFH)
  // as a space.
  std::string Line(int line) const;
};

struct TBoardShown {
  TLcdShown lcd;
  // The segments seen lit on the digit that CSDS bit i drives (0: the
  // rightmost), bit 0 segment a ... bit 6 segment g, bit 7 the dot.
  std::array<std::uint8_t, 6> digits{};
  // The lamps seen lit (CSDS bit 6): bits 0-5 F1, F2, F3, F4, OK, ER.
  std::uint8_t lamps = 0;
  bool led = false;
  bool buzzer = false;
};

// The processor as the debugger's views show it: the program counter,
// internal RAM 00H-7FH with the SFRs at their addresses 80H-FFH (an
// address that is no SFR reads 0), and the time since reset.
struct TCpuShown {
  std::uint16_t pc = 0;
  std::array<std::uint8_t, 256> iram{};
  std::uint64_t cycles = 0;

  std::uint8_t Acc() const { return iram[0xE0]; }
  std::uint8_t B() const { return iram[0xF0]; }
  std::uint8_t Psw() const { return iram[0xD0]; }
  std::uint8_t Sp() const { return iram[0x81]; }
  std::uint16_t Dptr() const { return static_cast<std::uint16_t>(iram[0x83] << 8 | iram[0x82]); }
  // R0-R7 of the bank PSW selects.
  std::uint8_t R(int n) const { return iram[(Psw() >> 3 & 3) * 8 + n]; }
  int RAddress(int n) const { return (Psw() >> 3 & 3) * 8 + n; }
};

// The basic 8051's SFRs, by address, with the names of their bits (from
// bit 7 down; empty for a register that is not bit-addressable and has no
// named bits).
struct TSfrInfo {
  const char* name;
  std::uint8_t address;
  const char* bits[8];
};
extern const TSfrInfo kSfrs[21];
