// Mouse input: placing the caret, selecting by dragging, Shift+click and
// double-click, text and files dropped from outside, and the wheel.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QWheelEvent>

#include "view_fixture.h"

using MouseTest = ViewTest;

// Drives the editor widget through synthesized Qt events sent to its viewport, then reads the
// result back from the editor's caret, selection, text and top line. Cells are addressed through
// the fixture's At, which aims one pixel inside a cell, while raw pixel offsets probe the rounding
// between cells. Drops go through a helper that plays enter, move and drop in order and stops at
// the first refusal.
TEST_F(MouseTest, ClickPlacesTheCaretAtTheNearestCellBoundary) {
  SetLines("abc\n\tx\nlast");
  const int cw = view->CharWidth();
  const int lh = view->LineHeight();
  const int left = view->TextLeft();
  struct Case {
    QPoint at;
    TBufferCoord caret;
  };
  // A TAB at the line start spans eight cells and counts as one character, so its middle lies four
  // cells in: a click at one cell gives column 1, a click at six cells gives column 2.
  const Case cases[] = {
      {At({2, 1}), {2, 1}},
      {QPoint(left + cw + cw * 3 / 4, lh / 2), {3, 1}},        // right part of 'b'
      {QPoint(left + 40 * cw, lh / 2), {4, 1}},                // past the line's end
      {QPoint(left + cw, lh + lh / 2), {1, 2}},                // first quarter of a TAB
      {QPoint(left + 6 * cw, lh + lh / 2), {2, 2}},            // last quarter of it
      {QPoint(left + 2 * cw, 20 * lh + lh / 2), {3, 3}},       // below the last line
      {QPoint(1, lh / 2), {1, 1}},                             // on the gutter
  };
  for (const Case& c : cases) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, c.at);
    EXPECT_EQ(Editor().CaretXY(), c.caret) << c.at.x() << "," << c.at.y();
    EXPECT_FALSE(Editor().SelAvail());
  }
}

TEST_F(MouseTest, DraggingSelectsAndShiftClickExtends) {
  SetLines("abc def\nghi jkl");
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At({2, 1}));
  QTest::mouseMove(Viewport(), At({5, 1}));
  QTest::mouseMove(Viewport(), At({4, 2}));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At({4, 2}));
  EXPECT_EQ(Editor().SelText(), "bc def\r\nghi");
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{4, 2}));

  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({2, 2}));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, At({3, 1}));
  // The plain click left the anchor at {2, 2} and the Shift+click lies before it, so the block is
  // reported in text order with the anchor as its end.
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{3, 1}));
  EXPECT_EQ(Editor().BlockEnd(), (TBufferCoord{2, 2}));
}

TEST_F(MouseTest, DoubleClickSelectsAWord) {
  SetLines("mov abc,def");
  // As a platform delivers it: press, release, then the double-click and
  // its release.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  // Column 6 is the 'b'; the word stops at the space before it and at the comma after it.
  EXPECT_EQ(Editor().SelText(), "abc");
}

TEST_F(MouseTest, TripleClickSelectsTheLine) {
  SetLines("mov abc,def\nnop");
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({6, 1}));
  // The line's own break belongs to the selection.
  EXPECT_EQ(Editor().SelText(), "mov abc,def\r\n");
  // A fourth click starts afresh.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({2, 2}));
  EXPECT_FALSE(Editor().SelAvail());
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{2, 2}));
}

TEST_F(MouseTest, ClickInsideTheSelectionWithoutMovingPlacesTheCaret) {
  SetLines("abc def");
  Editor().SetSelection({1, 1}, {4, 1});
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At({2, 1}));
  EXPECT_FALSE(Editor().SelAvail());
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{2, 1}));
}

namespace {

// Sends a drag entering the viewport and, if accepted, a drop, as another
// program's drag would arrive.
bool DropFromOutside(QWidget* viewport, QMimeData& data, QPoint at) {
  // Qt's drop events start out ignored, so an accepted one means that a handler took it.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

}  // namespace

TEST_F(MouseTest, TextDroppedFromOutsideIsInsertedWhereItFalls) {
  SetLines("abc\nxyz");
  QMimeData data;
  data.setText(QString::fromUtf8("ż1\nż2"));
  EXPECT_TRUE(DropFromOutside(Viewport(), data, At({2, 2})));
  // The drop splits "xyz" after the 'x': the first dropped line joins the 'x', the last one joins
  // "yz", and the bare LF is stored as CR LF.
  EXPECT_EQ(Cp1250ToUtf8(Editor().GetText()), "abc\r\nxż1\r\nż2yz");
}

TEST_F(MouseTest, DroppedCharactersTheCodePageCannotHoldAreReportedOnce) {
  SetLines("abc");
  QSignalSpy replaced(view.get(), &TEditorView::CharactersReplaced);
  QMimeData data;
  data.setText(QString::fromUtf8("ż→x日"));
  EXPECT_TRUE(DropFromOutside(Viewport(), data, At({2, 1})));
  // The arrow and the CJK character become one '?' each, yet these two replacements raise a single
  // signal.
  EXPECT_EQ(Cp1250ToUtf8(Editor().GetText()), "aż?x?bc");
  QApplication::processEvents();
  EXPECT_EQ(replaced.count(), 1);
  QMimeData plain;
  plain.setText(QString::fromUtf8("łą?"));
  EXPECT_TRUE(DropFromOutside(Viewport(), plain, At({1, 1})));
  // Pending events run before counting, so a signal delivered late would still show up. The count
  // is cumulative: staying at 1 means the second drop, whose '?' is its own, reported nothing.
  QApplication::processEvents();
  EXPECT_EQ(replaced.count(), 1);
}

TEST_F(MouseTest, FilesDroppedOnTheEditorAreRefused) {
  SetLines("abc");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/prog.asm"))});
  // The data carries text as well, so the refusal has to come from the URLs and not from a lack of
  // text to insert.
  data.setText(QStringLiteral("/tmp/prog.asm"));
  EXPECT_FALSE(DropFromOutside(Viewport(), data, At({2, 1})));
  EXPECT_EQ(Editor().GetText(), "abc");
}

TEST_F(MouseTest, WheelScrollsThreeLinesPerNotch) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  SetLines(text);
  Editor().SetCaretXY({1, 1});
  // An angle delta of 120 is one notch; negative values scroll towards the end of the text.
  auto wheel = [&](int deltaY) {
    const QPoint at = Viewport()->rect().center();
    QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &e);
  };
  wheel(-240);
  // Two notches of three lines: 1 + 6 = 7.
  EXPECT_EQ(Editor().TopLine(), 7);
  // Half notches add up.
  wheel(60);
  wheel(60);
  EXPECT_EQ(Editor().TopLine(), 4);
  EXPECT_EQ(view->verticalScrollBar()->value(), 3);
  // The caret stays where it was.
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 1}));
  wheel(1200);
  EXPECT_EQ(Editor().TopLine(), 1);
}
