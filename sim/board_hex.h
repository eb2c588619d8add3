#pragma once
// Intel HEX as velmora-asm and DSM51ASS write it, read for the board: data
// records (00), the end record (01), and the extended address records (02,
// 04) only as far as they keep every byte below 64 KB; start addresses (03,
// 05) are ignored. Lines end with CR LF or LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct THexImage {
  // The bytes by address; `present` says which addresses a record gave.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x10000, 0);
  std::vector<bool> present = std::vector<bool>(0x10000, false);
  std::uint32_t lowest = 0x10000;
  std::uint32_t highest = 0;  // one past the last byte given
};

// Throws THexError (sim/board.h) naming the line and the reason; bytes at
// `limit` or above are refused too.
THexImage ParseHex(std::string_view text, std::uint32_t limit = 0x10000);
