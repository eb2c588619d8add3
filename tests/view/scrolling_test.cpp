// Scroll bars in step with the editor, the caret kept in view, the window
// size reported to the editor, and the hint shown while the vertical
// scroll box is dragged.
#include <QScrollBar>

#include "test_highlighter.h"
#include "view_fixture.h"

namespace {

std::string NumberedLines(int count, int width = 0) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string line = "line " + std::to_string(i);
    if (static_cast<int>(line.size()) < width) line.resize(width, 'x');
    text += line + "\n";
  }
  return text;
}

}  // namespace

using ScrollingTest = ViewTest;

TEST_F(ScrollingTest, WindowSizeIsReportedInWholeCells) {
  EXPECT_EQ(Editor().LinesInWindow(), Viewport()->height() / view->LineHeight());
  EXPECT_EQ(Editor().CharsInWindow(), (Viewport()->width() - view->TextLeft()) / view->CharWidth());
  view->resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(Editor().LinesInWindow(), Viewport()->height() / view->LineHeight());
  EXPECT_EQ(Editor().CharsInWindow(), (Viewport()->width() - view->TextLeft()) / view->CharWidth());
}

TEST_F(ScrollingTest, CaretStaysVisibleAndScrollBarsFollow) {
  SetLines(NumberedLines(200) + std::string(300, 'w'));
  Editor().SetCaretXY({1, 1});
  QScrollBar* v = view->verticalScrollBar();
  QScrollBar* h = view->horizontalScrollBar();
  EXPECT_EQ(v->maximum(), 201 - Editor().LinesInWindow());
  EXPECT_EQ(h->maximum(), 301 - Editor().CharsInWindow());

  QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
  const int caretLine = Editor().CaretY();
  EXPECT_EQ(caretLine, 201);
  EXPECT_LE(Editor().TopLine(), caretLine);
  EXPECT_GT(Editor().TopLine() + Editor().LinesInWindow(), caretLine);
  EXPECT_EQ(v->value(), Editor().TopLine() - 1);
  EXPECT_GT(Editor().LeftChar(), 1);
  EXPECT_EQ(h->value(), Editor().LeftChar() - 1);

  QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v->value(), 0);
  EXPECT_EQ(h->value(), 0);
}

TEST_F(ScrollingTest, CtrlUpAndDownScrollByALine) {
  SetLines(NumberedLines(100));
  Editor().SetCaretXY({3, 5});
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Editor().TopLine(), 2);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{3, 5}));
  for (int i = 0; i < 4; ++i) QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
  // The caret is pushed down with the top of the screen.
  EXPECT_EQ(Editor().TopLine(), 6);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{3, 6}));
  QTest::keyClick(view.get(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Editor().TopLine(), 5);
  EXPECT_EQ(view->verticalScrollBar()->value(), 4);
}

TEST_F(ScrollingTest, MovingTheScrollBarsScrollsTheText) {
  SetLines(NumberedLines(200, 120));
  view->verticalScrollBar()->setValue(50);
  EXPECT_EQ(Editor().TopLine(), 51);
  view->horizontalScrollBar()->setValue(7);
  EXPECT_EQ(Editor().LeftChar(), 8);
  EXPECT_EQ(view->CoordForPixel(QPoint(view->TextLeft() + 1, 1)), (TBufferCoord{8, 51}));
}

TEST_F(ScrollingTest, LongestLineFollowsEdits) {
  SetLines("short\nshort");
  QScrollBar* h = view->horizontalScrollBar();
  EXPECT_EQ(h->maximum(), 0);
  const int chars = Editor().CharsInWindow();
  Editor().SetCaretXY({6, 2});
  TypeUnicode(QString(chars + 10, QLatin1Char('y')));
  EXPECT_EQ(h->maximum(), 5 + chars + 10 + 1 - chars);
  // Lines inserted above the caret, one of them longer still.
  Editor().SetCaretXY({1, 1});
  Editor().SetSelText(std::string(chars + 40, 'z') + "\r\n" + std::string(chars + 60, 'q'));
  ASSERT_EQ(Editor().LineBytes(1), std::string(chars + 60, 'q') + "short");
  EXPECT_EQ(h->maximum(), chars + 65 + 1 - chars);
  // Lines that go away give their width back.
  Editor().SelectAll();
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(h->maximum(), 0);
}

TEST_F(ScrollingTest, EveryLineAChangeTouchesIsMeasured) {
  // Three thousand lines, the longest in the middle: indenting them all
  // widens the longest by a tab stop.
  const std::string longest(100, 'w');
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += i == 1500 ? longest : std::string("short");
    text += '\n';
  }
  SetLines(text);
  const int chars = Editor().CharsInWindow();  // with the gutter's four digits
  ASSERT_LT(chars, 100);
  QScrollBar* h = view->horizontalScrollBar();
  ASSERT_EQ(h->maximum(), 100 + 1 - chars);
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Tab);
  ASSERT_EQ(Editor().LineBytes(1500), "\t" + longest);
  EXPECT_EQ(h->maximum(), 108 + 1 - chars);
  // And back.
  QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return h->maximum() == 100 + 1 - chars; }, 5000));
}

TEST_F(ScrollingTest, TextReplacedAsAWholeIsMeasuredAgain) {
  // Same number of lines, the long one far from the caret.
  SetLines("a\nb\nc");
  SetLines("a\nb\n" + std::string(300, 'x'));
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 301 - Editor().CharsInWindow());
  SetLines("a\nb\nc");
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScrollingTest, LongDocumentIsMeasuredWhileIdle) {
  std::string text(70000 * 2, 'x');
  for (std::size_t i = 1; i < text.size(); i += 2) text[i] = '\n';
  SetLines(text + std::string(300, 'w'));
  QScrollBar* h = view->horizontalScrollBar();
  const int wide = 301 - Editor().CharsInWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return h->maximum() == wide; }, 5000));
  // Deleting the longest line gives its width back once the pass is done.
  Editor().SetSelection({1, 70001}, {301, 70001});
  QTest::keyClick(view.get(), Qt::Key_Delete);
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  ASSERT_EQ(Editor().LineCount(), 70000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return h->maximum() == 0; }, 5000));
}

// The first paint scans the highlighter's states down to the lines shown;
// the rest of a long document follows in slices while the program is idle.
TEST_F(ScrollingTest, LongDocumentIsColouredWhileIdle) {
  TTestHighlighter highlighter;
  Editor().SetHighlighter(&highlighter);
  SetLines(NumberedLines(200000));
  Viewport()->grab();
  EXPECT_TRUE(Editor().Document().ColouringPending());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Editor().Document().ColouringPending(); }, 5000));
  Editor().SetHighlighter(nullptr);
}

TEST_F(ScrollingTest, HintShowsTheTopLineWhileTheScrollBoxIsDragged) {
  SetLines(NumberedLines(500));
  QScrollBar* bar = view->verticalScrollBar();
  const QRect handle = view->ScrollBoxRect();
  ASSERT_TRUE(handle.isValid());

  EXPECT_TRUE(view->ScrollHintText().isEmpty());
  const QPoint grab = handle.center();
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
  EXPECT_EQ(view->ScrollHintText(), QStringLiteral("Top Line: 1"));
  QTest::mouseMove(bar, grab + QPoint(0, 60));
  const int top = Editor().TopLine();
  EXPECT_GT(top, 1);
  EXPECT_EQ(view->ScrollHintText(), QStringLiteral("Top Line: %1").arg(top));
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 60));
  EXPECT_TRUE(view->ScrollHintText().isEmpty());
  EXPECT_EQ(Editor().TopLine(), top);
}

TEST_F(ScrollingTest, NoHintWithoutTheOption) {
  SetLines(NumberedLines(500));
  Editor().SetOptions(kDefaultEditorOptions & ~eoShowScrollHint);
  QScrollBar* bar = view->verticalScrollBar();
  bar->setSliderDown(true);
  bar->setSliderPosition(40);
  EXPECT_TRUE(view->ScrollHintText().isEmpty());
  EXPECT_EQ(Editor().TopLine(), 41);
  bar->setSliderDown(false);
}
