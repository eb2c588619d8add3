#pragma once
// What an Intel HEX file holds, as the program's size is counted, for
// either assembler's HEX; read by the simulator's reader (text/intel_hex.h).

#include <cstdint>
#include <optional>
#include <string_view>

// The number of data bytes in an Intel HEX text (the program's size), or
// nothing when it is not one: every line a record with a valid checksum,
// the last one the end record (blank lines aside).
std::optional<std::uintmax_t> IntelHexDataBytes(std::string_view hex);
