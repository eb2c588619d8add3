#pragma once
// What an Intel HEX file holds, as the program's size is counted: the one
// reader of the format, for either assembler's HEX.

#include <cstdint>
#include <optional>
#include <string_view>

// The number of data bytes in an Intel HEX text (the program's size), or
// nothing when it is not one: every line a record with a valid checksum,
// the last one the end record.
std::optional<std::uintmax_t> IntelHexDataBytes(std::string_view hex);
