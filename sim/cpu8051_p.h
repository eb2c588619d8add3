#pragma once
// Tables the core's files share: which SFR addresses the basic 8051 has and
// what reset puts in them, what a missing one reads, each instruction's
// machine cycles and length, and the parity of a byte.

#include <array>
#include <cstdint>

// What the basic 8051 lacks, decided here: a read of an SFR address with no
// register, or of internal RAM above 7FH through @Ri or the stack, gives
// this; a write there is lost.
constexpr std::uint8_t kMissingRead = 0xFF;

struct TSfrReset {
  std::uint8_t address;
  std::uint8_t reset;
};

// The 21 SFRs and their values after reset (SBUF is undefined on the chip).
constexpr std::array<TSfrReset, 21> kSfrTable{{
    {0x80, 0xFF}, {0x81, 0x07}, {0x82, 0x00}, {0x83, 0x00}, {0x87, 0x00},
    {0x88, 0x00}, {0x89, 0x00}, {0x8A, 0x00}, {0x8B, 0x00}, {0x8C, 0x00},
    {0x8D, 0x00}, {0x90, 0xFF}, {0x98, 0x00}, {0x99, 0x00}, {0xA0, 0xFF},
    {0xA8, 0x00}, {0xB0, 0xFF}, {0xB8, 0x00}, {0xD0, 0x00}, {0xE0, 0x00},
    {0xF0, 0x00},
}};

constexpr std::array<bool, 128> MakeSfrExists() {
  std::array<bool, 128> exists{};
  for (const TSfrReset& info : kSfrTable) exists[info.address - 0x80] = true;
  return exists;
}
constexpr std::array<bool, 128> kSfrExists = MakeSfrExists();

// Machine cycles of each opcode, row by high nibble (A5H, no instruction,
// counts 1).
constexpr std::array<std::uint8_t, 256> kCycles{
    1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 1x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 2x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 3x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 5x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 7x
    2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 8x
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 9x
    2, 2, 1, 2, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ax
    2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Bx
    2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Cx
    2, 2, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,  // Dx
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Ex
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Fx
};

// Bytes of each opcode, row by high nibble (A5H counts 1).
constexpr std::array<std::uint8_t, 256> kLengths{
    1, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x
    3, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 1x
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 2x
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 3x
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4x
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 5x
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    2, 2, 2, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 7x
    2, 2, 2, 1, 1, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 8x
    3, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 9x
    2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ax
    2, 2, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // Bx
    2, 2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Cx
    2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,  // Dx
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Ex
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Fx
};

constexpr std::array<std::uint8_t, 256> MakeParity() {
  std::array<std::uint8_t, 256> p{};
  for (int v = 0; v < 256; ++v) {
    int bits = 0;
    for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
    p[v] = static_cast<std::uint8_t>(bits & 1);
  }
  return p;
}
constexpr std::array<std::uint8_t, 256> kParity = MakeParity();
