// Plans of painted lines: tokens as runs with their colours resolved, TABs
// as blanks, the visible columns only, and the selection split in,
// including the line break's cell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/view/line_painter.h"
#include "test_highlighter.h"

void PrintTo(const TLineRun& r, std::ostream* os) {
  *os << "{" << r.start << "," << r.end << ",\"" << r.text << "\",back " << std::hex << r.back << ",fore " << r.fore
      << std::dec << ",style " << int(r.style) << (r.selected ? ",selected}" : "}");
}

namespace {

// Colours unlike any the highlighter uses, so that each shows where it
// came from.
constexpr TLineColors kColors{0x00000001, 0x00000002, 0x00000003, 0x00000004};
constexpr TColor kBack = kColors.back;
constexpr TColor kFore = kColors.fore;
constexpr TColor kBlue = TTestHighlighter::kBlue;

TLineRun Plain(int start, int end, std::string text, TColor back, TColor fore, TFontStyles style = 0) {
  return {start, end, std::move(text), back, fore, style, false};
}
TLineRun Selected(int start, int end, std::string text, TFontStyles style = 0) {
  return {start, end, std::move(text), kColors.selBack, kColors.selFore, style, true};
}

class LinePainterTest : public testing::Test {
 protected:
  void SetUp() override { editor.SetOptions(kDefaultEditorOptions); }
  void TearDown() override { editor.SetHighlighter(nullptr); }

  std::vector<TLineRun> Runs(int index, int first, int last) {
    const TLinePlan plan = PlanLine(editor, index, first, last, kColors);
    return plan.runs;
  }

  TEditor editor;
  TTestHighlighter highlighter;
};

}  // namespace

TEST_F(LinePainterTest, TokensTakeTheirColoursThenTheLinesThenTheEditors) {
  editor.SetText("mov x ;c");
  editor.SetHighlighter(&highlighter);
  const TColor grey = TTestHighlighter::kGrey;
  const TColor greyGreen = TTestHighlighter::kGreyGreen;
  // The comment has colours of its own; the others take `back`.
  const auto expected = [&](TColor back) {
    return std::vector<TLineRun>{
        Plain(0, 3, "mov", back, kBlue, fsBold), Plain(3, 4, " ", back, kFore), Plain(4, 5, "x", back, kFore),
        Plain(5, 6, " ", back, kFore),           Plain(6, 8, ";c", greyGreen, grey), Plain(8, 12, "", back, kFore),
    };
  };
  EXPECT_EQ(Runs(0, 0, 12), expected(kBack));

  // The line's background (the default attribute in the line's state) now
  // has a colour: tokens without one and the area behind the end take it.
  const TColor lineBack = 0x00E0FFFF;
  highlighter.plain.SetBackground(lineBack);
  highlighter.Changed();
  EXPECT_EQ(Runs(0, 0, 12), expected(lineBack));
}

TEST_F(LinePainterTest, TabsShowAsBlanksAndOnlyTheVisibleColumnsArePlanned) {
  editor.SetText("a\tbc\t\r\n\tx");
  struct Case {
    int line, first, last;
    int width;
    std::vector<TLineRun> runs;
  };
  const Case cases[] = {
      {0, 0, 20, 16, {Plain(0, 16, "a       bc      ", kBack, kFore), Plain(16, 20, "", kBack, kFore)}},
      // Scrolled into the first TAB; cut off inside the second.
      {0, 3, 12, 16, {Plain(3, 12, "     bc  ", kBack, kFore)}},
      // Scrolled past the first TAB: into the letters after it, and to
      // where the second TAB starts.
      {0, 9, 12, 16, {Plain(9, 12, "c  ", kBack, kFore)}},
      {0, 10, 14, 16, {Plain(10, 14, "    ", kBack, kFore)}},
      // Scrolled beyond the line's end.
      {0, 20, 25, 16, {Plain(20, 25, "", kBack, kFore)}},
      {1, 0, 10, 9, {Plain(0, 9, "        x", kBack, kFore), Plain(9, 10, "", kBack, kFore)}},
  };
  for (const Case& c : cases) {
    const TLinePlan plan = PlanLine(editor, c.line, c.first, c.last, kColors);
    EXPECT_EQ(plan.lineWidth, c.width);
    EXPECT_EQ(plan.runs, c.runs) << "line " << c.line << " columns " << c.first << ".." << c.last;
  }
  // Another tab width moves the stops.
  editor.SetTabWidth(4);
  EXPECT_EQ(Runs(0, 0, 9), (std::vector<TLineRun>{Plain(0, 8, "a   bc  ", kBack, kFore), Plain(8, 9, "", kBack, kFore)}));
}

TEST_F(LinePainterTest, SelectionSplitsRunsAndCoversTheLineBreak) {
  editor.SetText("mov abc\r\nxyz\r\n\tq");
  editor.SetHighlighter(&highlighter);
  editor.SetSelection({5, 1}, {2, 2});
  // From inside the first line, over its line break, into the second.
  EXPECT_EQ(Runs(0, 0, 10), (std::vector<TLineRun>{
                                Plain(0, 3, "mov", kBack, kBlue, fsBold),
                                Plain(3, 4, " ", kBack, kFore),
                                Selected(4, 7, "abc"),
                                Selected(7, 8, ""),
                                Plain(8, 10, "", kBack, kFore),
                            }));
  EXPECT_EQ(Runs(1, 0, 5), (std::vector<TLineRun>{
                               Selected(0, 1, "x"),
                               Plain(1, 3, "yz", kBack, kFore),
                               Plain(3, 5, "", kBack, kFore),
                           }));
  for (const TLineRun& run : Runs(2, 0, 10)) EXPECT_FALSE(run.selected) << run.start;
  // The selection is measured in columns: after a TAB it starts at the tab
  // stop.
  editor.SetSelection({2, 3}, {3, 3});
  EXPECT_EQ(Runs(2, 6, 12), (std::vector<TLineRun>{
                                Plain(6, 7, " ", kBack, kFore),
                                Plain(7, 8, " ", kBack, kFore),
                                Selected(8, 9, "q"),
                                Plain(9, 12, "", kBack, kFore),
                            }));
  // A selected token keeps its style.
  editor.SetSelection({1, 1}, {4, 1});
  EXPECT_EQ(Runs(0, 0, 5)[0], Selected(0, 3, "mov", fsBold));
}

// A long line's columns and tokens are counted on from places the control
// remembers along it: a window far along it, with the selection inside,
// is planned as the same bytes are at the start of a short line.
TEST_F(LinePainterTest, AWindowFarAlongALongLineIsPlannedLikeTheSameBytesInAShortLine) {
  const std::string unit = "mov\tbc x\t;c";  // 18 columns, a comment at its end
  std::string longLine;
  for (int i = 0; i < 1000; ++i) longLine += "mov\tbc x\t";  // 16 columns a piece, no comment
  const int shiftBytes = static_cast<int>(longLine.size());
  const int shift = 1000 * 16;
  longLine += unit;
  editor.SetText(unit + "\r\n" + longLine);
  editor.SetHighlighter(&highlighter);
  auto shifted = [&](std::vector<TLineRun> runs) {
    for (TLineRun& run : runs) {
      run.start += shift;
      run.end += shift;
    }
    return runs;
  };
  const std::pair<int, int> windows[] = {{0, 30}, {2, 9}, {5, 20}, {17, 26}, {24, 40}};
  const std::pair<int, int> selections[] = {{0, 0}, {2, 6}, {6, 12}, {10, 13}};  // bytes, 0-based
  for (const auto& [selFirst, selLast] : selections) {
    for (const auto& [first, last] : windows) {
      if (selFirst != selLast) editor.SetSelection({selFirst + 1, 1}, {selLast + 1, 1});
      else editor.SetCaretXY({1, 1});
      const std::vector<TLineRun> near = Runs(0, first, last);
      if (selFirst != selLast) editor.SetSelection({shiftBytes + selFirst + 1, 2}, {shiftBytes + selLast + 1, 2});
      EXPECT_EQ(Runs(1, shift + first, shift + last), shifted(near))
          << "columns " << first << ".." << last << " selection " << selFirst << ".." << selLast;
    }
  }
  EXPECT_EQ(PlanLine(editor, 1, 0, 1, kColors).lineWidth, shift + 18);
}
