#pragma once
// The board's names from the assembler's table of built-in names (one
// table for both, so an address is written down once): the chip selects of
// the I/O blocks as full external data addresses, and the monitor's
// routines.

#include <cstdint>
#include <vector>

struct TBoardName {
  const char* name;
  std::uint16_t address;
};

// The monitor's 22 routines (full code addresses).
const std::vector<TBoardName>& BoardRoutineNames();
// The chip selects, as full external data addresses (FF00H + the name's
// value: P2 = FFH gives the high byte).
const std::vector<TBoardName>& BoardIoNames();
// One chip select's full address by name; 0 when there is none.
std::uint16_t BoardIoAddress(const char* name);
