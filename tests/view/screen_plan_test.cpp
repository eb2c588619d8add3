// The gutter and the carets planned as values: the numbers the rows show
// and where each caret stands on the cell grid, with its shape.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/view/line_painter.h"

void PrintTo(const TCaretMark& m, std::ostream* os) {
  *os << "{row " << m.row << ", column " << m.column << (m.shape == TCaretMark::Block ? ", block}" : ", bar}");
}

namespace {

TEST(GutterPlan, NumbersOfTheShownRowsPaddedToTheLineCountsDigits) {
  TEditor ed;
  std::string text;
  for (int i = 0; i < 1203; ++i) text += "nop\r\n";
  ed.SetText(text);
  ed.SetWindowSize(4, 20);
  ed.SetTopLine(998);
  // Four digits for 1,203 lines, more than the three asked for; rows past
  // the last line show nothing.
  EXPECT_EQ(PlanGutter(ed, 3, 3), (TGutterPlan{4, {"0998", "0999", "1000"}}));
  ed.SetTopLine(1201);
  EXPECT_EQ(ed.TopLine(), 1200);  // the last line stays at the bottom
  EXPECT_EQ(PlanGutter(ed, 6, 5), (TGutterPlan{5, {"01200", "01201", "01202", "01203"}}));
  ed.SetText("");
  EXPECT_EQ(PlanGutter(ed, 3, 3), (TGutterPlan{3, {}}));
}

TEST(CaretPlan, CaretAndDropPlaceOnTheCellGridWithTabsAndScrolling) {
  TEditor ed;
  ed.SetText("\tab\r\nx");
  ed.SetWindowSize(10, 40);
  ed.SetCaretXY({3, 1});  // after the TAB and "a": column 10
  const TBufferCoord drop{2, 2};
  EXPECT_EQ(PlanCarets(ed, true, &drop),
            (std::vector<TCaretMark>{{0, 9, TCaretMark::Bar}, {1, 1, TCaretMark::Bar}}));
  // Overwriting shows a block; a hidden caret (blink, no focus) only the
  // drop place.
  ed.SetInsertMode(false);
  EXPECT_EQ(PlanCarets(ed, true, nullptr), (std::vector<TCaretMark>{{0, 9, TCaretMark::Block}}));
  EXPECT_EQ(PlanCarets(ed, false, &drop), (std::vector<TCaretMark>{{1, 1, TCaretMark::Bar}}));
  // Scrolled: against the top line and the left column, off the screen
  // too.
  ed.SetLeftChar(5);
  EXPECT_EQ(CaretMarkAt(ed, {1, 1}, TCaretMark::Bar), (TCaretMark{0, -4, TCaretMark::Bar}));
  EXPECT_EQ(CaretMarkAt(ed, {3, 1}, TCaretMark::Bar), (TCaretMark{0, 5, TCaretMark::Bar}));
  // Past the text every position is one column.
  EXPECT_EQ(CaretMarkAt(ed, {3, 5}, TCaretMark::Bar), (TCaretMark{4, -2, TCaretMark::Bar}));
}

}  // namespace
