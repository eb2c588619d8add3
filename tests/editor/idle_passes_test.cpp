// The view's passes over the whole text without a display: the longest
// line kept from the control's reports, measured again in idle slices only
// when it may have shrunk, and whether the highlighter's states wait for
// idle time.
#include <gtest/gtest.h>

#include <string>

#include "editor/idle_passes.h"
#include "editor_test_util.h"
#include "fake_highlighter.h"

namespace {

// The width fed as the widget feeds it, counting the reports that settled
// it at once.
struct TWidthListener {
  explicit TWidthListener(TEditor& ed) : width(ed) {
    ed.OnChange = [this](const TEditorChange& change) {
      settled += width.LinesChanged(change.Lines);
      settled += width.NoteTabWidth();
    };
    width.NoteTabWidth();
  }
  TScrollWidth width;
  int settled = 0;
};

TEST(ScrollWidth, FollowsEditsAndMeasuresAgainOnlyWhenTheLongestMayHaveShrunk) {
  TEditor ed;
  TWidthListener l(ed);
  ed.SetText("ab\r\nabcdef\r\nabcd");
  EXPECT_EQ(l.width.Widest(), 6);
  EXPECT_EQ(l.width.ScrollRange(4), 3);  // the caret stands after the longest line
  EXPECT_EQ(l.width.ScrollRange(10), 0);

  struct Step {
    const char* what;
    TBufferCoord anchor, caret;
    TEditorCommand command;
    int widest;
    bool pass;  // a full pass ran
  };
  const Step steps[] = {
      {"a shorter line shrinks", {3, 1}, {3, 1}, ecDeleteLastChar, 6, false},
      {"the longest line grows", {7, 2}, {7, 2}, ecChar, 7, false},
      {"the only longest line shrinks", {8, 2}, {8, 2}, ecDeleteLastChar, 6, true},
      {"the longest line joined to another", {7, 2}, {7, 2}, ecDeleteChar, 10, false},
      {"the longest line emptied", {1, 2}, {11, 2}, ecDeleteChar, 1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = l.settled;
    ed.SetSelection(s.anchor, s.caret);
    ed.ExecuteCommand(s.command, 'x');
    EXPECT_EQ(l.width.Widest(), s.widest);
    EXPECT_EQ(l.settled - before, s.pass ? 1 : 0);
    EXPECT_FALSE(l.width.PassPending());
  }
  // A wider tab measures every line again.
  ed.SetText("\tab\r\nabcdefg");
  EXPECT_EQ(l.width.Widest(), 10);
  ed.SetTabWidth(2);
  EXPECT_EQ(l.width.Widest(), 7);
}

TEST(ScrollWidth, ALongTextIsMeasuredInIdleSlicesKeepingTheOldWidthMeanwhile) {
  TEditor ed;
  TWidthListener l(ed);
  const int lines = 2 * kIdleSliceLines + 10;
  std::string text(40, 'w');
  for (int i = 1; i < lines; ++i) text += "\r\nshort";
  ed.SetText(text);
  EXPECT_TRUE(l.width.PassPending());
  int slices = 0;
  while (l.width.ContinuePass()) ++slices;
  EXPECT_EQ(slices, 2);
  EXPECT_EQ(l.width.Widest(), 40);

  // The only long line shrinks: until the pass is done the range stays.
  ed.SetCaretXY({41, 1});
  ed.ExecuteCommand(ecDeleteLastChar);
  EXPECT_TRUE(l.width.PassPending());
  EXPECT_EQ(l.width.Widest(), 40);
  // An edit while the pass runs starts it again; its line counts.
  ed.SetCaretXY({1, lines});
  for (char c : std::string(12, 'z')) ed.ExecuteCommand(ecChar, c);
  while (l.width.ContinuePass()) {
  }
  EXPECT_EQ(l.width.Widest(), 39);
  EXPECT_FALSE(l.width.ContinuePass());

  // Every line replaced in one edit is measured at once, and a pass under
  // way ends.
  ed.SetCaretXY({40, 1});
  ed.ExecuteCommand(ecDeleteLastChar);
  ASSERT_TRUE(l.width.PassPending());
  ed.SelectAll();
  ed.SetSelText("abc");
  EXPECT_FALSE(l.width.PassPending());
  EXPECT_EQ(l.width.Widest(), 3);
}

TEST(IdleColouring, WantedOnlyWhileLinesWaitForTheirStatesAfterAChangeOfLines) {
  TFakeHighlighter hl;  // outlives the editor that points to it
  TEditor ed;
  TEditorChange last;
  ed.OnChange = [&](const TEditorChange& change) { last = change; };
  std::string text = "\"a";
  for (int i = 0; i < 50; ++i) text += "\r\nline";
  ed.SetText(text);
  EXPECT_FALSE(ColourWhileIdle(ed, last));  // no highlighter: nothing to colour

  ed.SetHighlighter(&hl);
  ed.SetText(text);
  EXPECT_TRUE(ColourWhileIdle(ed, last));
  while (ed.ContinueColouring(kIdleSliceLines)) {
  }
  Type(ed, "x");
  EXPECT_FALSE(ColourWhileIdle(ed, last));
  // The caret moving changes no line: the slices already under way go on
  // by themselves.
  ed.SetText(text);
  ed.MoveCaretTo({1, 2}, false);
  EXPECT_TRUE(last.Lines.empty());
  EXPECT_TRUE(ed.Document().ColouringPending());
  EXPECT_FALSE(ColourWhileIdle(ed, last));
}

}  // namespace
