// Marked byte ranges (the matches of a search) in a line's plan: their own
// background outside the selection, the selection's inside it, and columns
// counted with TABs expanded.
#include <gtest/gtest.h>

#include "editor/view/line_painter.h"

namespace {

constexpr TLineColors kColors{0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000005};

TLineRun Piece(int start, int end, std::string text, TColor back, bool selected = false) {
  return {start, end, std::move(text), back, selected ? kColors.selFore : kColors.fore, 0, selected};
}

TEST(LineMarksTest, MarksShowOutsideTheSelectionOnTheirOwnBackground) {
  TEditor editor;
  editor.SetText("\tR0,R0,R0");
  // The second R0 is selected, partly over the third mark's neighbour.
  editor.SetSelection({5, 1}, {7, 1});
  const std::vector<TLineMatch> marks = {{1, 2}, {4, 2}, {7, 2}};
  TLinePlan marked;
  PlanLine(editor, 0, 0, 20, kColors, marked, marks);
  const std::vector<TLineRun> expected = {
      Piece(0, 8, "        ", kColors.back),  Piece(8, 10, "R0", kColors.markBack), Piece(10, 11, ",", kColors.back),
      Piece(11, 13, "R0", kColors.selBack, true), Piece(13, 14, ",", kColors.back), Piece(14, 16, "R0", kColors.markBack),
      Piece(16, 20, "", kColors.back),
  };
  EXPECT_EQ(marked.runs, expected);
}

}  // namespace
