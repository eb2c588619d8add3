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
// One chip select's full external data address by name (FF00H + the
// name's value: P2 = FFH gives the high byte); 0 when there is none.
std::uint16_t BoardIoAddress(const char* name);
