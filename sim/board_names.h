#pragma once
// The board's names that programs use and the assembler knows: the chip
// selects of the I/O blocks (their low address byte, reached with P2 =
// FFH) and the monitor's routines. One table serves the assembler and the
// board, so an address is written down once.

#include <cstdint>
#include <vector>

struct TBoardName {
  const char* name;
  std::uint16_t address;
};

// The monitor's 22 routines (full code addresses).
const std::vector<TBoardName>& BoardRoutineNames();
// The chip selects the assembler knows, as full external data addresses
// (FF00H + the name's value).
const std::vector<TBoardName>& BoardIoNames();
// One chip select's full address by name; 0 when there is none.
std::uint16_t BoardIoAddress(const char* name);
