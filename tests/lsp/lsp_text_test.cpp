#include "tools/lsp_text.h"

#include <gtest/gtest.h>

// The client's Unicode lines as the assembler's Windows-1250 bytes, and
// columns both ways across letters of two UTF-8 bytes (one UTF-16 unit,
// one byte) and a character beyond the first plane (four bytes, two
// units, one '?').
TEST(LspText, BytesAndColumns) {
  TLspText t;
  t.SetText("ZAŻÓŁĆ: NOP\r\nA😀B\rC\n");
  ASSERT_EQ(t.LineCount(), 4);
  EXPECT_EQ(t.Bytes()[0], "ZA\xAF\xD3\xA3\xC6: NOP");
  EXPECT_EQ(t.Bytes()[1], "A?B");
  EXPECT_EQ(t.Bytes()[2], "C");
  EXPECT_EQ(t.Bytes()[3], "");
  struct TCase {
    int line, utf16, byte;
  };
  const TCase cases[] = {
      {0, 0, 0}, {0, 6, 6}, {0, 11, 11}, {0, 99, 11},  // two-byte letters: the same columns
      {1, 1, 1}, {1, 3, 2}, {1, 4, 3},                 // after the emoji: one column less in bytes
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(t.ByteColumn(c.line, c.utf16), c.byte) << c.line << ":" << c.utf16;
    if (c.utf16 <= 11) {
      EXPECT_EQ(t.Utf16Column(c.line, c.byte), c.utf16) << c.line << ":" << c.byte;
    }
  }
  // Inside the emoji's two units: its byte.
  EXPECT_EQ(t.ByteColumn(1, 2), 1);
}

TEST(LspText, ReplaceAcrossLines) {
  TLspText t;
  t.SetText("ab😀cd\nef\ngh");
  // From after the emoji on line 0 to line 2's first character.
  ASSERT_TRUE(t.Replace(0, 4, 2, 1, "X\nż"));
  ASSERT_EQ(t.LineCount(), 2);
  EXPECT_EQ(t.Bytes()[0], "ab?X");
  EXPECT_EQ(t.Bytes()[1], "\xBFh");
  EXPECT_FALSE(t.Replace(1, 1, 0, 0, "z"));
  // Positions beyond the text are clamped to it.
  ASSERT_TRUE(t.Replace(5, 0, 9, 9, "!"));
  EXPECT_EQ(t.Bytes()[1], "\xBFh!");
}
