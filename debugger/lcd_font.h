#pragma once
// The LCD's character shapes: 5 x 8 dots per character, a row's dots in
// bits 4 (left) to 0 (right), rows top to bottom.

#include <array>
#include <cstdint>

using TLcdGlyph = std::array<std::uint8_t, 8>;

// The shape of a character code as the LCD draws it: 00H-0FH the eight own
// characters from cgram (64 bytes, 8 per character; null: none written),
// 20H-7FH the built-in ones, every other code blank.
TLcdGlyph LcdGlyph(std::uint8_t code, const std::uint8_t* cgram);
