// The control's one report per call: the status that changed and the
// document's changes in order, each with the widths its lines had before
// and have after; and the capitals of the caret line, looked for only
// where changes put bytes since the last conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "editor_test_util.h"

namespace {

struct TReports {
  explicit TReports(TEditor& ed) {
    ed.OnChange = [this](const TEditorChange& c) { all.push_back(c); };
  }
  std::vector<TEditorChange> all;
};

TEST(ChangeReport, OneReportPerCallWithEachChangeAndItsWidths) {
  TEditor ed;
  Load(ed, {"ab\tc", "longest line", "x"});
  TReports reports(ed);
  // Typing: one report with the one change, its line measured before
  // (TAB to column 8, then c) and after.
  ed.SetCaretXY({2, 1});
  reports.all.clear();
  ed.ExecuteCommand(ecChar, 'Z');
  ASSERT_EQ(reports.all.size(), 1u);
  ASSERT_EQ(reports.all[0].Lines.size(), 1u);
  EXPECT_EQ(reports.all[0].Lines[0].WidestBefore, 9);
  EXPECT_EQ(reports.all[0].Lines[0].WidestAfter, 9);  // "aZb" still ends before the tab stop
  EXPECT_EQ(reports.all[0].Status, scCaretX | scModified);

  // A user action of several steps: one report holding every change in
  // the order they happened, the widths as they were at each.
  reports.all.clear();
  ed.UserAction([&] {
    ed.SetCaretXY({1, 3});
    ed.SetSelText("a much longer line than all");
    ed.SetCaretXY({1, 2});
    ed.ExecuteCommand(ecDeleteChar);
  });
  ASSERT_EQ(reports.all.size(), 1u);
  const auto& lines = reports.all[0].Lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Change.FirstLine, 2);
  EXPECT_EQ(lines[0].WidestBefore, 1);
  EXPECT_EQ(lines[0].WidestAfter, 28);
  EXPECT_EQ(lines[1].Change.FirstLine, 1);
  EXPECT_EQ(lines[1].WidestBefore, 12);
  EXPECT_EQ(lines[1].WidestAfter, 11);

  // More lines than are looked at before a change: their width before is
  // unknown (-1), the text replaced as a whole is not measured at all.
  std::string many;
  for (int i = 0; i <= TEditor::kLookBeforeChange + 1; ++i) many += "line\r\n";
  ed.SetText(many);
  ed.SelectAll();
  reports.all.clear();
  ed.SetSelText("");
  ASSERT_EQ(reports.all.size(), 1u);
  ASSERT_EQ(reports.all[0].Lines.size(), 1u);
  EXPECT_EQ(reports.all[0].Lines[0].WidestBefore, -1);
  reports.all.clear();
  ed.SetText("new");
  ASSERT_EQ(reports.all.size(), 1u);
  EXPECT_EQ(reports.all[0].Lines[0].Change.Kind, TTextChange::WholeText);
  EXPECT_EQ(reports.all[0].Lines[0].WidestAfter, 0);
}

TEST(ChangeReport, UserActionKeepsTheCaretInViewAndReportsOnce) {
  TEditor ed;
  Load(ed, {"0123456789012345678901234567890"});
  ed.SetWindowSize(5, 10);
  TReports reports(ed);
  ed.UserAction([&] { ed.SetCaretXY({25, 1}); });  // SetCaretXY alone does not scroll
  ASSERT_EQ(reports.all.size(), 1u);
  EXPECT_EQ(reports.all[0].Status, scCaretX | scLeftChar);
  EXPECT_EQ(ed.LeftChar(), 16);
  // Nothing changed: nothing reported.
  reports.all.clear();
  ed.UserAction([] {});
  EXPECT_TRUE(reports.all.empty());
}

TEST(ChangeReport, WidestLineCountsTabsAndLongLines) {
  TEditor ed;
  const std::string longLine = std::string(TEditor::kLineWithColumnMarks + 10, 'x') + "\tY";
  Load(ed, {"a\tb", longLine, "short"});
  EXPECT_EQ(ed.WidestLine(0, 0), 9);
  EXPECT_EQ(ed.WidestLine(0, 2), ed.LineWidth(1));
  EXPECT_EQ(ed.LineWidth(1), static_cast<int>((TEditor::kLineWithColumnMarks + 10) / 8 + 1) * 8 + 1);
  EXPECT_EQ(ed.WidestLine(2, 2), 5);
  EXPECT_EQ(ed.WidestLine(-5, 99), ed.LineWidth(1));  // kept within the text
}

// The caret line's capitals with edits of every kind in between: after
// each conversion the line is what turning every a to z of it into a
// capital gives, wherever the edits put small letters and however the
// line moved.
TEST(Capitals, OnlyWhereChangesPutBytesYetTheWholeLineInCapitals) {
  std::mt19937 rng(8051);
  const std::string letters = "abcXYZ \t;,q";
  for (int round = 0; round < 40; ++round) {
    TEditor ed;
    Load(ed, {"MOV A,#1 ; START", "NOP", "LJMP LOOP"});
    for (int step = 0; step < 60; ++step) {
      const int line = 1 + static_cast<int>(rng() % ed.LineCount());
      const int ch = 1 + static_cast<int>(rng() % (ed.LineBytes(line - 1).size() + 1));
      switch (rng() % 8) {
        case 0:
        case 1: {
          ed.SetCaretXY({ch, line});
          const int n = 1 + static_cast<int>(rng() % 4);
          for (int i = 0; i < n; ++i) ed.ExecuteCommand(ecChar, letters[rng() % letters.size()]);
          break;
        }
        case 2:
          ed.SetCaretXY({ch, line});
          ed.ExecuteCommand(rng() % 2 ? ecDeleteChar : ecDeleteLastChar);
          break;
        case 3:
          ed.SetCaretXY({ch, line});
          ed.SetSelText(rng() % 2 ? "x\r\ny" : "abc");
          break;
        case 4: ed.Undo(); break;
        case 5: ed.Redo(); break;
        case 6:
          ed.SetCaretXY({ch, line});
          ed.ExecuteCommand(ecLineBreak);
          break;
        default: {
          ed.SetCaretXY({ch, line});
          std::string expected(ed.LineBytes(line - 1));
          UpperCaseAscii(expected);
          ed.UpperCaseCaretLine();
          ASSERT_EQ(ed.LineBytes(ed.CaretY() - 1), expected) << "round " << round << " step " << step;
        }
      }
    }
  }
}

}  // namespace
