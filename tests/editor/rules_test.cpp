// The editor control with the built-in 8051 rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "editor/editor.h"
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
    rules.LoadFromStream(in);  // the notification runs the line-end pass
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
