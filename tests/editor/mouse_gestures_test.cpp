// The control's mouse without a display: clicks, drags, the third click,
// dragging the selection, the middle button and drops, as the widget
// forwards them.
#include <gtest/gtest.h>

#include "editor/mouse_gestures.h"
#include "editor_test_util.h"

namespace {

struct TPrimary : TClipboard {
  bool has = false;
  std::string text;
  int sets = 0;
  bool HasText() const override { return has; }
  std::string GetText() const override { return text; }
  void SetText(std::string_view t) override {
    text.assign(t);
    has = true;
    ++sets;
  }
};

class MouseGestures : public testing::Test {
 protected:
  MouseGestures() {
    ed.SetText("abc def\r\nghi jkl\r\nmno");
    mouse.SetSettings({500, 4});
  }

  // A cell's position stands in for its pixels: ten pixels a character,
  // twenty a line.
  static TMouseEvent At(TBufferCoord coord, TMouseButton button, TMouseButtons held, std::int64_t time = 0,
                        int clicks = 1) {
    TMouseEvent e;
    e.button = button;
    e.held = held;
    e.coord = coord;
    e.pixel = {coord.Char * 10, coord.Line * 20};
    e.clicks = clicks;
    e.timeMs = time;
    return e;
  }
  TMouseReply Down(TBufferCoord at, std::int64_t time = 0, int clicks = 1, TKeyModifiers mods = 0) {
    TMouseEvent e = At(at, mbLeft, mbLeft, time, clicks);
    e.modifiers = mods;
    return mouse.ButtonDown(e);
  }
  TMouseReply Move(TBufferCoord at, TMousePoint pixel) {
    TMouseEvent e = At(at, mbNone, mbLeft);
    e.pixel = pixel;
    return mouse.ButtonMove(e);
  }
  TMouseReply Up(TBufferCoord at) { return mouse.ButtonUp(At(at, mbLeft, mbNone)); }
  void Click(TBufferCoord at, std::int64_t time, int clicks = 1) {
    Down(at, time, clicks);
    Up(at);
  }

  TEditor ed;
  TMouseGestures mouse{ed};
  TPrimary primary;
};

TEST_F(MouseGestures, PressPlacesTheCaretDragSelectsAndTheReleaseOffersIt) {
  mouse.SetPrimarySelection(&primary);
  EXPECT_TRUE(Down({2, 1}).acted);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{2, 1}));
  EXPECT_TRUE(Move({4, 2}, {40, 40}).acted);
  EXPECT_TRUE(mouse.Selecting());
  EXPECT_EQ(ed.SelText(), "bc def\r\nghi");
  // Not offered while the button is still down.
  mouse.OfferSelection();
  EXPECT_EQ(primary.sets, 0);
  EXPECT_TRUE(Up({4, 2}).offerSelection);
  EXPECT_FALSE(mouse.Selecting());
  mouse.OfferSelection();
  EXPECT_EQ(primary.text, "bc def\r\nghi");

  // Shift extends from the anchor; a move without the button is no gesture.
  TEditorChange change;
  change.Status = scSelection;
  EXPECT_TRUE(mouse.OffersSelectionAfter(change));
  Down({1, 3}, 0, 1, kmShift);
  Up({1, 3});
  EXPECT_EQ(ed.BlockBegin(), (TBufferCoord{2, 1}));
  EXPECT_EQ(ed.BlockEnd(), (TBufferCoord{1, 3}));
  EXPECT_FALSE(mouse.ButtonMove(At({2, 2}, mbNone, mbNone)).handled);
  EXPECT_FALSE(mouse.ButtonDown(At({2, 2}, mbRight, mbRight)).handled);
  EXPECT_EQ(ed.BlockEnd(), (TBufferCoord{1, 3}));

  // Without a primary selection nothing is offered.
  mouse.SetPrimarySelection(nullptr);
  Down({1, 1});
  Move({3, 1}, {30, 20});
  EXPECT_FALSE(Up({3, 1}).offerSelection);
  EXPECT_FALSE(mouse.OffersSelectionAfter(change));
}

TEST_F(MouseGestures, ThirdClickSelectsTheLineOnlySoonAndNearTheDoubleClick) {
  struct Case {
    const char* what;
    std::int64_t after;  // ms after the double click
    TBufferCoord at;
    int dx;  // pixels beside the cell's
    std::string selected;
  };
  const Case cases[] = {
      {"soon, same place", 499, {6, 1}, 0, "abc def\r\n"},
      {"three pixels off", 100, {6, 1}, 3, "abc def\r\n"},
      {"too late", 500, {6, 1}, 0, ""},
      {"four pixels off", 100, {6, 1}, 4, ""},
      {"elsewhere", 100, {2, 2}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click({6, 1}, 1000);
    EXPECT_TRUE(Down({6, 1}, 1100, 2).acted);
    Up({6, 1});
    EXPECT_EQ(ed.SelText(), "def");
    TMouseEvent third = At(c.at, mbLeft, mbLeft, 1100 + c.after);
    third.pixel.x += c.dx;
    mouse.ButtonDown(third);
    mouse.ButtonUp(third);
    EXPECT_EQ(ed.SelText(), c.selected);
  }
  // A fourth click starts afresh.
  Click({6, 1}, 5000);
  Down({6, 1}, 5100, 2);
  Up({6, 1});
  Click({6, 1}, 5200);
  Click({6, 1}, 5300);
  EXPECT_FALSE(ed.SelAvail());
  // A double click of another button is no gesture.
  EXPECT_FALSE(mouse.ButtonDown(At({2, 1}, mbMiddle, mbMiddle, 0, 2)).handled);
}

TEST_F(MouseGestures, AWordSelectedStaysWhileTheMouseMoves) {
  Click({6, 1}, 0);
  Down({6, 1}, 100, 2);
  Move({2, 2}, {20, 40});
  EXPECT_EQ(ed.SelText(), "def");
}

TEST_F(MouseGestures, PressInsideTheSelectionStartsADragOnceTheMouseGoesFarEnough) {
  ed.SetSelection({1, 1}, {4, 1});
  // A release without moving places the caret.
  Down({2, 1});
  EXPECT_TRUE(ed.SelAvail());
  EXPECT_TRUE(Up({2, 1}).acted);
  EXPECT_FALSE(ed.SelAvail());
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{2, 1}));

  ed.SetSelection({1, 1}, {4, 1});
  Down({2, 1});
  EXPECT_FALSE(Move({2, 1}, {23, 20}).startDrag);  // three pixels: not yet
  const TMouseReply reply = Move({3, 1}, {22, 22});
  EXPECT_TRUE(reply.startDrag);
  EXPECT_FALSE(reply.acted);
  EXPECT_EQ(ed.SelText(), "abc");
  // Once started, further moves are not the drag's.
  EXPECT_FALSE(Move({5, 1}, {50, 20}).startDrag);

  // The selection's end is outside it; without the option the press is a
  // plain click.
  Down({4, 1});
  EXPECT_FALSE(ed.SelAvail());
  ed.SetSelection({1, 1}, {4, 1});
  ed.SetOptions(kDefaultEditorOptions & ~eoDragDropEditing);
  Down({2, 1});
  EXPECT_FALSE(ed.SelAvail());
}

TEST_F(MouseGestures, ADragEndsInAMoveHereACopyOrTheTextLeavingForAnotherProgram) {
  auto dragFrom = [&](TBufferCoord a, TBufferCoord b) {
    ed.SetSelection(a, b);
    Down(a);
    ASSERT_TRUE(Move(a, {a.Char * 10 + 10, a.Line * 20}).startDrag);
  };
  // Dropped here: moved once, the end takes nothing more away.
  dragFrom({1, 1}, {5, 1});
  EXPECT_TRUE(mouse.DropOwn({4, 2}, false).acted);
  EXPECT_FALSE(mouse.DragEnded(true).acted);
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"def", "ghiabc  jkl", "mno"}));
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"abc def", "ghi jkl", "mno"}));

  // Copied here with Ctrl.
  dragFrom({1, 1}, {4, 1});
  mouse.DropOwn({1, 3}, true);
  mouse.DragEnded(false);
  EXPECT_EQ(ed.LineBytes(2), "abcmno");
  EXPECT_EQ(ed.LineBytes(0), "abc def");

  // Moved to another program: taken away here, as one step.
  dragFrom({5, 1}, {8, 1});
  EXPECT_TRUE(mouse.DragEnded(true).acted);
  EXPECT_EQ(ed.LineBytes(0), "abc ");
  ed.Undo();
  EXPECT_EQ(ed.LineBytes(0), "abc def");
  // Copied there, or refused: the text stays.
  dragFrom({5, 1}, {8, 1});
  EXPECT_FALSE(mouse.DragEnded(false).acted);
  EXPECT_EQ(ed.LineBytes(0), "abc def");
}

TEST_F(MouseGestures, MiddleButtonPastesThePrimarySelectionWhereItIsPressed) {
  const TMouseEvent middle = At({2, 2}, mbMiddle, mbMiddle);
  // No primary selection (not X11): the button is left to the toolkit.
  EXPECT_FALSE(mouse.ButtonDown(middle).handled);

  mouse.SetPrimarySelection(&primary);
  const TMouseReply empty = mouse.ButtonDown(middle);
  EXPECT_TRUE(empty.handled);
  EXPECT_FALSE(empty.acted);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 1}));

  primary.SetText("1\r\n2");
  EXPECT_TRUE(mouse.ButtonDown(middle).acted);
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"abc def", "g1", "2hi jkl", "mno"}));
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"abc def", "ghi jkl", "mno"}));
}

TEST_F(MouseGestures, DroppedTextGoesInWhereItFallsAndFilesOnlyWithTheOption) {
  ed.SetSelection({1, 1}, {4, 1});
  EXPECT_TRUE(mouse.DropText({2, 3}, "x\r\ny").acted);
  EXPECT_EQ(LinesOf(ed), (std::vector<std::string>{"abc def", "ghi jkl", "mx", "yno"}));
  ed.Undo();
  EXPECT_EQ(ed.LineBytes(2), "mno");

  EXPECT_TRUE(mouse.AcceptsDrop(false));
  EXPECT_FALSE(mouse.AcceptsDrop(true));
  ed.SetOptions(kDefaultEditorOptions | eoDropFiles);
  EXPECT_TRUE(mouse.AcceptsDrop(true));
}

}  // namespace
