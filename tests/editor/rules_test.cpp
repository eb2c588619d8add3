// The editor control with the built-in 8051 rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "editor/editor.h"
#include "text/tabs.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"
#include "tests/editor/editor_test_util.h"

namespace {

class BuiltinRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ed.SetText("\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:");
    ed.SetHighlighter(&rules);
    std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
    rules.LoadFromStream(in);  // the notification forgets the states
    // Every line scanned, as the idle passes leave it.
    while (ed.ContinueColouring(1)) {
    }
  }

  struct TRun {
    int start, length;
    const THighlighterAttributes* attr;
  };
  std::vector<TRun> Paint(int index) {
    std::vector<TRun> runs;
    ed.PaintTokens(index, [&](const TPaintToken& t) { runs.push_back({t.Start, t.Length, t.Attr}); });
    return runs;
  }
  // The runs must tile the displayed line without gaps or overlaps.
  void ExpectTiled(const std::vector<TRun>& runs, int length) {
    int at = 0;
    for (const auto& r : runs) {
      EXPECT_EQ(r.start, at);
      at = r.start + r.length;
    }
    EXPECT_EQ(at, length);
  }

  TRuleHighlighter rules;
  TEditor ed;
};

TEST_F(BuiltinRules, InstructionsAreBoldAndCommentsReachTheLineEnd) {
  ed.SetCaretXY({1, 1});
  ed.SetLineText("\tmov a,#10 ; komentarz");
  const auto runs = Paint(0);
  ExpectTiled(runs, static_cast<int>(ed.ExpandTabs(1).size()));
  // mov starts after the TAB's eight columns.
  const auto mov = std::find_if(runs.begin(), runs.end(), [](const TRun& r) { return r.start == 8; });
  ASSERT_NE(mov, runs.end());
  EXPECT_EQ(mov->length, 3);
  ASSERT_NE(mov->attr, nullptr);
  EXPECT_TRUE(mov->attr->Style() & fsBold);
  // The comment's attributes carry its background, also behind the line.
  const TRun& last = runs.back();
  ASSERT_NE(last.attr, nullptr);
  EXPECT_NE(last.attr->Background(), clNone);
  EXPECT_NE(last.attr, mov->attr);
  EXPECT_EQ(ed.LineBackground(1), ed.LineBackground(0));
}

TEST_F(BuiltinRules, UnterminatedStringRunsIntoTheNextLines) {
  const RangeState root = ed.LineRange(0);
  ed.SetCaretXY({1, 2});
  ed.ExecuteCommand(ecChar, '\'');
  EXPECT_EQ(ed.LastRescanLineCount(), 2);
  EXPECT_NE(ed.LineRange(1), root);
  EXPECT_NE(ed.LineRange(2), root);
  ed.Undo();
  EXPECT_EQ(ed.LineRange(1), root);
  EXPECT_EQ(ed.LineRange(2), root);
  // Typing inside a line touches that line only.
  ed.SetCaretXY({3, 2});
  ed.ExecuteCommand(ecChar, 'X');
  EXPECT_EQ(ed.LastRescanLineCount(), 1);
}

TEST_F(BuiltinRules, TextAfterAByteZeroIsStillPainted) {
  ed.SetCaretXY({1, 3});
  ed.SetLineText(std::string("MOV\0 A ; x", 10));
  const auto runs = Paint(2);
  ExpectTiled(runs, 10);
  EXPECT_EQ(runs.back().attr, rules.DefaultAttribute(0));
}

}  // namespace

namespace {

// A long line is rescanned from the token ends remembered along it, and
// its columns and painted tokens are counted on from remembered places:
// after any mix of edits, the caret line's capitals, undo, saves and
// reloads, the states, columns and tokens must be those a fresh document
// of the same text (or the whole line's walk) gives. The line is made of
// pieces; a TAB is typed into it now and then.
void ExpectLongLineEditsGiveAFreshScan(const std::vector<const char*>& pieces) {
  TRuleHighlighter rules;
  std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
  rules.LoadFromStream(in);
  std::mt19937 rng(8051);
  std::string line;
  // Long enough for remembered token ends and column places.
  while (line.size() < 300'000) line += pieces[rng() % pieces.size()];
  TEditor ed;
  ed.SetHighlighter(&rules);
  ed.SetText("first\r\n" + line + "\r\nlast 'x");
  std::string saved = ed.SaveToBytes();
  ed.SetModified(false);
  bool capitalsSinceSave = false;
  const int size = static_cast<int>(line.size());
  for (int step = 0; step < 300; ++step) {
    // Mostly near one place, as typing is; sometimes anywhere.
    const int at = step % 10 == 0 ? static_cast<int>(rng() % size) : size / 2 + static_cast<int>(rng() % 64);
    ed.SetCaretXY({at, 2});
    switch (rng() % 8) {
      case 0: ed.ExecuteCommand(ecChar, "a'\t;x"[rng() % 5]); break;
      case 1: ed.ExecuteCommand(ecDeleteChar); break;
      case 2: ed.ExecuteCommand(ecDeleteLastChar); break;
      case 3:  // changes the text without a step of its own
        ed.UpperCaseCaretLine();
        capitalsSinceSave = true;
        break;
      case 4: ed.Undo(); break;
      case 5:  // saved
        saved = ed.SaveToBytes();
        ed.SetModified(false);
        capitalsSinceSave = false;
        break;
      case 6:  // undone back to where it was saved, if undo reaches it
        while (ed.Modified() && ed.CanUndo()) ed.Undo();
        if (!ed.Modified() && !capitalsSinceSave) {
          ASSERT_TRUE(ed.SaveToBytes() == saved) << "step " << step;
        }
        break;
      case 7:  // the saved file opened again
        ed.LoadFromBytes(saved);
        capitalsSinceSave = false;
        break;
    }
    TEditor fresh;
    fresh.SetHighlighter(&rules);
    fresh.SetText(ed.GetText());
    for (int i = 0; i < ed.LineCount(); ++i) ASSERT_EQ(ed.LineRange(i), fresh.LineRange(i)) << "line " << i << " step " << step;
    const TBufferCoord caret = ed.CaretXY();
    ASSERT_EQ(ed.CharToColumn(caret.Line, caret.Char), fresh.CharToColumn(caret.Line, caret.Char)) << "step " << step;
    const int probe = 1 + static_cast<int>(rng() % (ed.LineBytes(1).size() + 1));
    ASSERT_EQ(ed.CharToColumn(2, probe), fresh.CharToColumn(2, probe)) << "step " << step;
    const int end = static_cast<int>(ed.LineBytes(1).size()) + 1;  // the line's width
    ASSERT_EQ(ed.CharToColumn(2, end), fresh.CharToColumn(2, end)) << "step " << step;
    // A window of the line, as a scrolled view paints it: the runs the
    // whole line's walk gives there, and the byte at its first column.
    const int width = ed.LineWidth(1);
    ASSERT_EQ(width, fresh.CharToColumn(2, end) - 1);
    const int first = step % 3 == 0 ? static_cast<int>(rng() % width)
                                    : std::max(0, ed.CharToColumn(2, caret.Char) - 1 - static_cast<int>(rng() % 100));
    const int last = first + 1 + static_cast<int>(rng() % 300);
    for (const TColumnRounding rounding : {TColumnRounding::Down, TColumnRounding::Nearest}) {
      ASSERT_EQ(ed.ColumnToChar(2, first + 1, rounding),
                PositionOfColumn(ed.LineBytes(1), first, ed.TabWidth(), rounding) + 1) << "step " << step;
    }
    std::vector<std::tuple<int, int, const void*>> whole, window;
    ed.PaintTokens(1, [&](const TPaintToken& t) {
      if (t.Start < last && t.Start + t.Length > first) whole.emplace_back(t.Start, t.Length, t.Attr);
    });
    ed.PaintTokens(1, first, last, [&](const TPaintToken& t) { window.emplace_back(t.Start, t.Length, t.Attr); });
    ASSERT_EQ(window, whole) << "step " << step << " columns " << first << ".." << last;
    fresh.SetHighlighter(nullptr);
  }
  // The remembered ends spare the rescan most of the line: one line
  // scanned, and the keystroke far cheaper than the line (see the
  // benchmark); here only that the rescan stays on the line.
  ed.SetCaretXY({size / 2, 2});
  ed.ExecuteCommand(ecChar, 'x');
  EXPECT_EQ(ed.LastRescanLineCount(), 1);
  ed.SetHighlighter(nullptr);
}

TEST(LongLines, EditsGiveTheStatesAndColumnsOfAFreshScan) {
  // Strings all along it (a quote typed or taken away turns the rest of
  // the line inside out); a semicolon typed comments out the rest.
  ExpectLongLineEditsGiveAFreshScan({"MOV A,#10H ", "\tDB 'x' ", "nop ", "\tADD\tA,R1 ", "LJMP 'start' "});
}

TEST(LongLines, EditsInALineWithoutTabsGiveTheStatesAndColumnsOfAFreshScan) {
  // Painting reads the token ends the rescan keeps, until a TAB is typed.
  ExpectLongLineEditsGiveAFreshScan({"MOV A,#10H ", " DB 'x' ", "nop ", " ADD A,R1 ", "LJMP 'start' "});
}

}  // namespace

namespace {

// A byte 0 ends the highlighter's scan; the rest of a long line still
// shows, as one run to the line's end, in any window of it.
TEST(LongLines, AWindowAfterAByteZeroShowsTheRestOfTheLine) {
  TRuleHighlighter rules;
  std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
  rules.LoadFromStream(in);
  std::string line = "MOV A,#1 ";
  line += '\0';
  while (line.size() < 200'000) line += "\tADD A,R1 ; x ";
  TEditor ed;
  ed.SetHighlighter(&rules);
  ed.SetText(line);
  const int width = ed.LineWidth(0);
  for (const auto& [first, last] : {std::pair{0, 80}, std::pair{5, 20}, std::pair{width / 2, width / 2 + 80},
                                    std::pair{width - 10, width + 10}}) {
    std::vector<std::tuple<int, int, const void*>> whole, window;
    ed.PaintTokens(0, [&](const TPaintToken& t) {
      if (t.Start < last && t.Start + t.Length > first) whole.emplace_back(t.Start, t.Length, t.Attr);
    });
    ed.PaintTokens(0, first, last, [&](const TPaintToken& t) { window.emplace_back(t.Start, t.Length, t.Attr); });
    EXPECT_EQ(window, whole) << "columns " << first << ".." << last;
  }
  ed.SetHighlighter(nullptr);
}

// A token's end depends on the byte after it: changing the byte right at a
// remembered token end can change the token before it ("<<" followed by a
// blank is plain text, followed by "<" it opens a range), so the rescan
// must start before that token.
TEST(LongLines, AChangeRightAtARememberedTokenEndIsRescannedFromBeforeIt) {
  TRuleHighlighter rules;
  std::istringstream in{std::string(
      "<Highlighter><Range><DelimiterChars> &lt;&gt;</DelimiterChars>"
      "<KW><W>&lt;</W></KW>"
      "<Range><OpenSymbol>&lt;&lt;&lt;</OpenSymbol><CloseSymbol>&gt;</CloseSymbol></Range>"
      "</Range></Highlighter>")};
  rules.LoadFromStream(in);
  // Wherever the pattern falls around the places where token ends are
  // remembered (one about every 16 KB), one of them is the end of its "<<".
  for (int at = 16360; at < 16400; ++at) {
    SCOPED_TRACE("pattern at " + std::to_string(at));
    std::string line(static_cast<std::size_t>(at), ' ');
    for (int i = 0; i < at; i += 2) line[static_cast<std::size_t>(i)] = 'a';
    line += " << ";
    while (line.size() < 70'000) line += " a";
    TEditor ed;
    ed.SetHighlighter(&rules);
    ed.SetText(line + "\r\nnext");
    const RangeState before = ed.LineRange(0);
    // "<< " becomes "<<<", which opens a range that runs on to the end.
    ed.SetSelection({at + 4, 1}, {at + 5, 1});
    ed.ExecuteCommand(ecChar, '<');
    TEditor fresh;
    fresh.SetHighlighter(&rules);
    fresh.SetText(ed.GetText());
    ASSERT_NE(fresh.LineRange(0), before);
    ASSERT_EQ(ed.LineRange(0), fresh.LineRange(0));
    ASSERT_EQ(ed.LineRange(1), fresh.LineRange(1));
    ed.SetHighlighter(nullptr);
    fresh.SetHighlighter(nullptr);
  }
}

}  // namespace
