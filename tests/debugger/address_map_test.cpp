// The source line of each address, read from the listing that Velmora's
// assembler writes for a program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "debugger/address_map.h"
#include "debugger/board_shown.h"
#include "debugger/lcd_font.h"

namespace {

TAddressMap MapOf(const std::vector<std::string>& lines) {
  const TAsmResult result = Assemble(lines);
  EXPECT_EQ(result.errors, 0) << result.listing;
  return TAddressMap::FromListing(result.listing);
}

TEST(AddressMap, LinesOfInstructionsDataAndMacroExpansions) {
  const TAddressMap map = MapOf({
      "OPOZN\tMACRO",        // 1
      "\tNOP",               // 2
      "\tNOP",               // 3
      "\tENDM",              // 4
      "\tORG\t0",            // 5
      "\tLJMP\tSTART",       // 6: 0000-0002
      "\tORG\t100H",         // 7
      "START:\tOPOZN",       // 8: 0100, 0101 (the expansion)
      "\tMOV\tA,#5",         // 9: 0102-0103
      "\tSJMP\t$",           // 10: 0104-0105
      "T:\tDB\t'ZEGAR',0",   // 11: 0106-010B, over two listing lines
      "\tEND",               // 12
  });
  struct TCase {
    int address;
    std::optional<int> line;
  } cases[] = {{0x0000, 6}, {0x0002, 6}, {0x0003, std::nullopt}, {0x0100, 8}, {0x0101, 8},
               {0x0102, 9}, {0x0103, 9}, {0x0105, 10}, {0x0106, 11}, {0x010B, 11}, {0x010C, std::nullopt}};
  for (const TCase& c : cases) EXPECT_EQ(map.LineOf(static_cast<std::uint16_t>(c.address)), c.line) << c.address;
  EXPECT_EQ(map.AddressOf(8), 0x0100);
  EXPECT_EQ(map.AddressOf(11), 0x0106);
  EXPECT_FALSE(map.AddressOf(5));
  EXPECT_FALSE(map.AddressOf(2)) << "a macro's body has code only where it is called";
  // Each statement of the expansion starts an instruction; the bytes after
  // the first listing line of a DB do not.
  EXPECT_TRUE(map.StartsStatement(0x0101));
  EXPECT_FALSE(map.StartsStatement(0x0103));
  EXPECT_FALSE(map.StartsStatement(0x0109));
}

// A line longer than 160 bytes is listed in pieces, each numbered as a
// line: the map still names the source's lines.
TEST(AddressMap, LinesAfterALongLineAreTheSourcesLines) {
  const TAsmResult result = Assemble({"\tNOP" + std::string(200, ' '), "\tMOV\tA,#1", "\tEND"});
  ASSERT_EQ(result.errors, 0) << result.listing;
  const TAddressMap map = TAddressMap::FromListing(result.listing, result.listingLines);
  EXPECT_EQ(map.LineOf(0x0000), 1);
  EXPECT_EQ(map.LineOf(0x0001), 2);
  EXPECT_EQ(map.AddressOf(2), 0x0001);
}

TEST(AddressMap, AListingWithRecordsOrNothingOfCode) {
  EXPECT_TRUE(TAddressMap::FromListing("").Empty());
  // Records and other lines between the code lines are passed over.
  const TAddressMap map = TAddressMap::FromListing(
      "     1  0000: 74 05     \tMOV\tA,#5\r\n"
      "***** BŁĄD 26 : NIEZNANY SYMBOL *****\r\n"
      "     2  0002: 80 FE     \tSJMP\t$\r\n");
  EXPECT_EQ(map.LineOf(1), 1);
  EXPECT_EQ(map.LineOf(3), 2);
}

TEST(LcdShown, LinesCursorAndShapes) {
  TLcdShown lcd;
  lcd.ddram.fill(0x20);
  const std::string hello = "HELLO";
  for (std::size_t k = 0; k < hello.size(); ++k) lcd.ddram[k] = static_cast<std::uint8_t>(hello[k]);
  lcd.ddram[0x40] = 0x00;  // an own character
  lcd.ddram[0x41] = 0x7E;
  lcd.ddram[0x42] = 0xA0;
  EXPECT_EQ(lcd.Line(0), "HELLO           ");
  EXPECT_EQ(lcd.Line(1), "?>              ");
  // Shifted left by two: the window starts at 02H.
  lcd.shift = 2;
  EXPECT_EQ(lcd.Line(0), "LLO             ");
  lcd.cursor = 0x43;
  EXPECT_EQ(lcd.CursorColumn(1), 1);
  EXPECT_EQ(lcd.CursorColumn(0), -1);
  lcd.cursor = 0x01;
  EXPECT_EQ(lcd.CursorColumn(0), -1) << "the cursor scrolled out of the window";

  // The own characters come from CGRAM, 08H-0FH repeating 00H-07H.
  std::array<std::uint8_t, 64> cgram{};
  cgram[8 * 3 + 0] = 0x1F;
  cgram[8 * 3 + 7] = 0xFF;
  EXPECT_EQ(LcdGlyph(0x03, cgram.data())[0], 0x1F);
  EXPECT_EQ(LcdGlyph(0x0B, cgram.data())[7], 0x1F) << "only 5 dots of a row";
  // Built-in shapes: a space is dark, every printable character shows dots
  // in its 7 rows and leaves the cursor row dark, and no two are alike.
  EXPECT_EQ(LcdGlyph(0x20, nullptr), TLcdGlyph{});
  EXPECT_EQ(LcdGlyph(0x80, nullptr), TLcdGlyph{});
  std::vector<TLcdGlyph> seen;
  for (int code = 0x21; code < 0x80; ++code) {
    const TLcdGlyph glyph = LcdGlyph(static_cast<std::uint8_t>(code), nullptr);
    EXPECT_NE(glyph, TLcdGlyph{}) << code;
    EXPECT_EQ(glyph[7], 0) << code;
    for (const TLcdGlyph& other : seen) EXPECT_NE(glyph, other) << code;
    seen.push_back(glyph);
  }
  // 'T': a full top row, then the middle column.
  const TLcdGlyph t = LcdGlyph('T', nullptr);
  EXPECT_EQ(t[0], 0x1F);
  for (int row = 1; row < 7; ++row) EXPECT_EQ(t[row], 0x04) << row;
}

}  // namespace
