// The drawn size: Ctrl with +, =, - and 0 or the wheel make the text, the
// gutter and the column line larger or smaller, the text itself stays;
// Shift with the wheel scrolls sideways.
#include <QScrollBar>
#include <QWheelEvent>

#include "view_fixture.h"

namespace {

class ZoomTest : public ViewTest {
 protected:
  void Wheel(int deltaY, Qt::KeyboardModifiers modifiers) {
    const QPoint at = Viewport()->rect().center();
    QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, deltaY), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &e);
  }
  struct Sizes {
    int percent, pixels, charWidth, lineHeight, gutter, lines;
    bool operator==(const Sizes&) const = default;
  };
  Sizes Now() {
    return {view->ZoomPercent(), view->EditorFont().pixelSize(), view->CharWidth(), view->LineHeight(),
            view->GutterWidth(), Editor().LinesInWindow()};
  }
  // The right edge's line is where column 24 ends, at the drawn size.
  bool EdgeDrawnAfterColumn24() {
    const QImage image = Viewport()->grab().toImage();
    const int x = view->TextLeft() + 24 * view->CharWidth();
    const int y = Viewport()->height() - 4;  // below the text
    return image.pixelColor(x, y) == view->RightEdgeColor() && image.pixelColor(x - 2, y) != view->RightEdgeColor();
  }
};

TEST_F(ZoomTest, KeysChangeTheTextGutterAndEdgeTogetherAndZeroGoesBack) {
  SetLines("\tMOV\tA,#1\n\tNOP");
  Editor().SetModified(false);
  const Sizes normal = Now();
  ASSERT_EQ(normal.percent, 100);
  ASSERT_TRUE(EdgeDrawnAfterColumn24());

  enum Way { Larger, Smaller, Back };
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Way way;
  };
  const Step steps[] = {
      {Qt::Key_Plus, Qt::ControlModifier, Larger},
      {Qt::Key_Equal, Qt::ControlModifier, Larger},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, Larger},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, Larger},
      {Qt::Key_0, Qt::ControlModifier, Back},
      {Qt::Key_Minus, Qt::ControlModifier, Smaller},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, Smaller},
      {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, Back},
  };
  Sizes before = normal;
  Sizes largest = normal;
  for (const Step& s : steps) {
    QTest::keyClick(view.get(), s.key, s.modifiers);
    QApplication::processEvents();
    const Sizes now = Now();
    SCOPED_TRACE(testing::Message() << "key " << s.key << " modifiers " << s.modifiers << " way " << s.way);
    if (s.way == Back) {
      EXPECT_EQ(now, normal);
    } else {
      const bool larger = s.way == Larger;
      // Every step shows: the cells, the lines and the gutter change the
      // same way.
      EXPECT_EQ(now.percent > before.percent, larger);
      EXPECT_EQ(now.pixels > before.pixels, larger);
      EXPECT_EQ(now.charWidth > before.charWidth, larger);
      EXPECT_NE(now.charWidth, before.charWidth);
      EXPECT_EQ(now.lineHeight > before.lineHeight, larger);
      // The gutter's digits and the lines that fit follow, if not at
      // every step by a whole pixel or line.
      EXPECT_EQ(larger ? now.gutter >= before.gutter : now.gutter <= before.gutter, true);
      EXPECT_EQ(larger ? now.lines <= before.lines : now.lines >= before.lines, true);
    }
    EXPECT_TRUE(EdgeDrawnAfterColumn24());
    if (s.way == Larger) largest = now;
    before = now;
  }
  // Four steps up: a wider gutter, fewer lines.
  EXPECT_GT(largest.gutter, normal.gutter);
  EXPECT_LT(largest.lines, normal.lines);
  // The text is as it was: nothing typed, nothing to undo.
  EXPECT_EQ(Editor().GetText(), "\tMOV\tA,#1\r\n\tNOP");
  EXPECT_FALSE(Editor().Modified());
  EXPECT_FALSE(Editor().CanUndo());

  // The steps end somewhere: the text never vanishes, nor grows without end.
  for (int i = 0; i < 30; ++i) QTest::keyClick(view.get(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_GE(view->ZoomPercent(), 50);
  EXPECT_LE(view->ZoomPercent(), 60);
  EXPECT_GE(view->CharWidth(), 3);
  for (int i = 0; i < 60; ++i) QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_LE(view->ZoomPercent(), 400);
  EXPECT_GE(view->ZoomPercent(), 350);
  QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(Now(), normal);
}

TEST_F(ZoomTest, CtrlWheelZoomsByNotchesAndShiftWheelScrollsSideways) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += std::string(200, 'x') + "\n";
  SetLines(text);
  Editor().SetCaretXY({1, 1});

  // A notch is a key press: away from the user larger, towards smaller.
  Wheel(120, Qt::ControlModifier);
  const int larger = view->ZoomPercent();
  EXPECT_GT(larger, 100);
  Wheel(-240, Qt::ControlModifier);
  const int smaller = view->ZoomPercent();
  EXPECT_LT(smaller, 100);
  // Half notches add up, and zooming scrolls nothing.
  Wheel(60, Qt::ControlModifier);
  EXPECT_EQ(view->ZoomPercent(), smaller);
  Wheel(60, Qt::ControlModifier);
  EXPECT_EQ(view->ZoomPercent(), 100);
  EXPECT_EQ(Editor().TopLine(), 1);
  EXPECT_EQ(Editor().LeftChar(), 1);

  // Shift: towards the user goes right, three columns a notch; the lines
  // stay.
  Wheel(-240, Qt::ShiftModifier);
  EXPECT_EQ(Editor().LeftChar(), 7);
  EXPECT_EQ(view->horizontalScrollBar()->value(), 6);
  EXPECT_EQ(Editor().TopLine(), 1);
  Wheel(120, Qt::ShiftModifier);
  EXPECT_EQ(Editor().LeftChar(), 4);
  // Without a modifier the lines scroll, as ever.
  Wheel(-120, Qt::NoModifier);
  EXPECT_EQ(Editor().TopLine(), 4);
  EXPECT_EQ(Editor().LeftChar(), 4);
  EXPECT_EQ(view->ZoomPercent(), 100);
}

TEST_F(ZoomTest, AFontSetWhileZoomedIsDrawnAtTheZoom) {
  QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier);
  const int percent = view->ZoomPercent();
  QFont font = view->EditorFont();
  font.setPixelSize(20);
  view->SetEditorFont(font);
  EXPECT_NEAR(view->ZoomPercent(), percent, 5);
  EXPECT_GT(view->EditorFont().pixelSize(), 20);
  QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(view->EditorFont().pixelSize(), 20);
}


// Larger letters leave room for fewer lines and columns; the caret stays
// in what is shown, the top line moving only as far as it must.
TEST_F(ZoomTest, TheCaretStaysShownAtEveryZoomUpToTheLargest) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "\tMOV\tA,#" + std::to_string(i) + "\t; wiersz z dlugim komentarzem na koncu\n";
  SetLines(text);
  Editor().SetCaretXY({40, 20});
  Editor().EnsureCursorPosVisible();
  const int top = Editor().TopLine();
  const auto shown = [this] {
    const TBufferCoord caret = Editor().CaretXY();
    const int column = Editor().CharToColumn(caret.Line, caret.Char);
    return caret.Line >= Editor().TopLine() && caret.Line < Editor().TopLine() + Editor().LinesInWindow() &&
           column >= Editor().LeftChar() && column < Editor().LeftChar() + Editor().CharsInWindow();
  };
  ASSERT_TRUE(shown());
  int percent = view->ZoomPercent();
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(shown()) << "at " << view->ZoomPercent() << "%";
    if (view->ZoomPercent() == percent) break;
    percent = view->ZoomPercent();
  }
  EXPECT_GE(view->ZoomPercent(), 350);
  EXPECT_EQ(view->verticalScrollBar()->value(), Editor().TopLine() - 1);
  EXPECT_EQ(view->horizontalScrollBar()->value(), Editor().LeftChar() - 1);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{40, 20}));
  // Back to the set size: nothing needs to move, so nothing does.
  QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(shown());
  EXPECT_GE(Editor().TopLine(), top);
}

}  // namespace
