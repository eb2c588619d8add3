#include <gtest/gtest.h>

#include "editor/editor.h"
#include "tests/editor/editor_test_util.h"
#include "tests/editor/fake_highlighter.h"

namespace {

std::vector<RangeState> States(const TEditor& ed) {
  std::vector<RangeState> out;
  for (int i = 0; i < ed.LineCount(); ++i) out.push_back(ed.LineRange(i));
  return out;
}

using S = std::vector<RangeState>;

TEST(Highlighting, StatesAreScannedOnDemandAndInSlices) {
  TFakeHighlighter hl;
  TEditor ed;
  Load(ed, {"a \"b", "c", "d\" e", "f", "\"g"});
  EXPECT_EQ(ed.LineRange(0), kRangeNotScanned);
  ed.SetHighlighter(&hl);
  // Asking for a line scans the lines down to it, once.
  EXPECT_EQ(hl.startLineCalls, 0);
  EXPECT_EQ(ed.LineRange(1), 1);
  EXPECT_EQ(hl.startLineCalls, 2);
  EXPECT_EQ(ed.LineRange(0), 1);
  EXPECT_EQ(hl.startLineCalls, 2);
  // Slices go on from there; the last one says nothing is left.
  EXPECT_TRUE(ed.ContinueColouring(2));
  EXPECT_EQ(hl.startLineCalls, 4);
  EXPECT_FALSE(ed.ContinueColouring(2));
  EXPECT_FALSE(ed.ContinueColouring(2));
  EXPECT_EQ(hl.startLineCalls, 5);
  EXPECT_EQ(States(ed), (S{1, 1, 0, 0, 1}));
  // New rules and a new text are scanned again from the top.
  hl.Notify();
  EXPECT_EQ(hl.startLineCalls, 5);
  EXPECT_EQ(States(ed), (S{1, 1, 0, 0, 1}));
  EXPECT_EQ(hl.startLineCalls, 10);
  Load(ed, {"\"", "x"});
  EXPECT_EQ(States(ed), (S{1, 1}));
}

// An edit above the lines still to be scanned moves them; the rescan stops
// where they begin, and the slices after it go on from the right line.
TEST(Highlighting, EditsAboveTheUnscannedLines) {
  TFakeHighlighter hl;
  TEditor ed;
  ed.SetHighlighter(&hl);
  Load(ed, {"a", "b", "c", "d", "e", "f"});
  EXPECT_EQ(ed.LineRange(1), 0);
  ed.SetCaretXY({1, 1});
  ed.ExecuteCommand(ecChar, '"');
  // Line 1 and line 2 (scanned to compare with) are rescanned; line 3 is
  // not scanned yet.
  EXPECT_EQ(ed.LastRescanLineCount(), 2);
  ed.ExecuteCommand(ecLineBreak);
  ed.ExecuteCommand(ecLineBreak);
  while (ed.ContinueColouring(1)) {
  }
  TEditor fresh;
  fresh.SetHighlighter(&hl);
  fresh.SetText(ed.GetText());
  EXPECT_EQ(States(ed), States(fresh));
  EXPECT_EQ(States(ed), (S{1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(Highlighting, ListenerGoesWithTheEditor) {
  TFakeHighlighter hl;
  {
    TEditor ed;
    ed.SetText("x");
    ed.SetHighlighter(&hl);
  }
  hl.Notify();  // must not reach the destroyed editor
  TEditor ed;
  ed.SetText("x");
  ed.SetHighlighter(&hl);
  ed.SetHighlighter(nullptr);
  const int before = hl.startLineCalls;
  hl.Notify();
  EXPECT_EQ(hl.startLineCalls, before);
}

TEST(Highlighting, RescanStopsAtTheFirstUnchangedLine) {
  TFakeHighlighter hl;
  TEditor ed;
  Load(ed, {"mov a", "nop", "nop", "nop", "nop"});
  ed.SetHighlighter(&hl);
  States(ed);  // every line scanned, as the idle passes leave it
  ed.SetCaretXY({3, 2});
  ed.ExecuteCommand(ecChar, 'x');
  EXPECT_EQ(ed.LastRescanLineCount(), 1);

  // An unterminated string runs on to the end of the text...
  ed.SetCaretXY({1, 2});
  ed.ExecuteCommand(ecChar, '"');
  EXPECT_EQ(ed.LastRescanLineCount(), 4);
  EXPECT_EQ(States(ed), (S{0, 1, 1, 1, 1}));
  // ...and closing it on the next line scans only as far as it mattered.
  ed.SetCaretXY({1, 3});
  ed.ExecuteCommand(ecChar, '"');
  EXPECT_EQ(ed.LastRescanLineCount(), 3);
  EXPECT_EQ(States(ed), (S{0, 1, 0, 0, 0}));
  // A direct change of the caret line rescans as well: the capitals end
  // like before, one more quote does not.
  ed.SetLineText("\"NOP");
  EXPECT_EQ(ed.LastRescanLineCount(), 1);
  ed.SetLineText("\"N\"OP");
  EXPECT_EQ(ed.LastRescanLineCount(), 3);
  EXPECT_EQ(States(ed), (S{0, 1, 1, 1, 1}));
}

TEST(Highlighting, JoiningLinesComparesWithTheStateOfTheLastJoinedLine) {
  TFakeHighlighter hl;
  TEditor ed;
  Load(ed, {"a", "\"b", "c\"", "d"});
  ed.SetHighlighter(&hl);
  EXPECT_EQ(States(ed), (S{0, 1, 0, 0}));
  // Deleting the quote, the b and the break makes line 2 read c" and open a
  // string. The rescan must compare it with how the old line 3 ended, not
  // the old line 2, or it would stop before "d".
  ed.SetSelection({1, 2}, {1, 3});
  ed.ExecuteCommand(ecDeleteChar);
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"a", "c\"", "d"}));
  EXPECT_EQ(States(ed), (S{0, 1, 1}));
  ed.Undo();
  EXPECT_EQ(States(ed), (S{0, 1, 0, 0}));
}

struct TRun {
  int start;
  int length;
  const THighlighterAttributes* attr;
  friend bool operator==(const TRun&, const TRun&) = default;
};

std::vector<TRun> Paint(const TEditor& ed, int index) {
  std::vector<TRun> runs;
  ed.PaintTokens(index, [&](const TPaintToken& t) { runs.push_back({t.Start, t.Length, t.Attr}); });
  return runs;
}

TEST(Painting, RunsCoverTheDisplayedLine) {
  TFakeHighlighter hl;
  TEditor ed;
  Load(ed, {"a\t\"b", "c\"d", "", std::string("x\0yz", 4), std::string("\0q", 2)});
  EXPECT_EQ(Paint(ed, 0), (std::vector<TRun>{{0, 10, nullptr}}));  // no highlighter
  ed.SetHighlighter(&hl);
  // The tab fills up to column 8, so the quote stands at display column 8.
  EXPECT_EQ(Paint(ed, 0), (std::vector<TRun>{{0, 8, &hl.plain}, {8, 1, &hl.quote}, {9, 1, &hl.str}}));
  // The next line starts inside the string.
  EXPECT_EQ(Paint(ed, 1), (std::vector<TRun>{{0, 1, &hl.str}, {1, 1, &hl.quote}, {2, 1, &hl.plain}}));
  EXPECT_TRUE(Paint(ed, 2).empty());
  // Bytes after a byte 0 are shown, in the range's plain attributes.
  EXPECT_EQ(Paint(ed, 3), (std::vector<TRun>{{0, 1, &hl.plain}, {1, 3, &hl.plain}}));
  EXPECT_EQ(Paint(ed, 4), (std::vector<TRun>{{0, 2, &hl.plain}}));
  EXPECT_EQ(ed.LineBackground(0), hl.plain.Background());
  EXPECT_EQ(ed.LineBackground(1), hl.str.Background());
}

// A misbehaving highlighter is cut off where painting stops trusting it,
// and the rest of the line shows plain: painting runs inside the window's
// paint event, where an error has nowhere to go.
TEST(Painting, AMisbehavingHighlighterLeavesTheRestOfTheLinePlain) {
  const std::string longLine(70000, 'a');  // painted a piece at a time
  for (const bool empty : {true, false}) {
    TFakeHighlighter hl;
    TEditor ed;
    Load(ed, {"abc", "def", longLine});
    (empty ? hl.brokenEmpty : hl.endless) = true;
    ed.SetHighlighter(&hl);  // the passes must still end
    ed.ExecuteCommand(ecChar, 'x');
    std::vector<TRun> runs;
    ASSERT_NO_THROW(runs = Paint(ed, 0)) << empty;
    ASSERT_FALSE(runs.empty());
    // The line is covered to its end, the last run in plain attributes.
    EXPECT_EQ(runs.back().start + runs.back().length, 4) << empty;
    EXPECT_EQ(runs.back().attr, &hl.plain) << empty;

    std::vector<TRun> window;
    ASSERT_NO_THROW(ed.PaintTokens(2, 100, 200, [&](const TPaintToken& t) {
      window.push_back({t.Start, t.Length, t.Attr});
    })) << empty;
    ASSERT_FALSE(window.empty()) << empty;
    EXPECT_LE(window.front().start, 100) << empty;
    EXPECT_GE(window.back().start + window.back().length, 200) << empty;
    EXPECT_EQ(window.back().attr, &hl.plain) << empty;
  }
}

TEST(Highlighting, WordsFollowTheHighlightersWordChars) {
  TFakeHighlighter hl;
  TEditor ed;
  Load(ed, {"ab12cd ef"});
  ed.SetHighlighter(&hl);  // letters only
  ed.ExecuteCommand(ecWordRight);
  EXPECT_EQ(ed.CaretX(), 5);
  ed.SetHighlighter(nullptr);  // digits belong to words again
  ed.SetCaretXY({1, 1});
  ed.ExecuteCommand(ecWordRight);
  EXPECT_EQ(ed.CaretX(), 8);
}

}  // namespace
