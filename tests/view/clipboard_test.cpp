// The system clipboard behind copy, cut and paste: Unicode outside,
// Windows-1250 inside, "\n" outside and CR LF inside.
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "view_fixture.h"

using ClipboardTest = ViewTest;

TEST_F(ClipboardTest, PolishTextTypedAndCopiedReachesTheClipboardAsUnicode) {
  SetLines("");
  Editor().SetLineText("");
  TypeUnicode(QString::fromUtf8("zażółć"));
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("zażółć"));
}

TEST_F(ClipboardTest, LinesAreCopiedWithTheSystemsLineBreak) {
  SetLines("jeden\ndwa");
  Editor().SelectAll();
  QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("jeden\ndwa"));
  EXPECT_EQ(Editor().GetText(), "");
}

TEST_F(ClipboardTest, PastedUnicodeIsStoredAsWindows1250) {
  SetLines("<>");
  Editor().SetCaretXY({2, 1});
  // Every kind of line break, and characters the code page cannot hold.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("zażółć €\r\n中\nñ\rx"));
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Editor().LineCount(), 4);
  EXPECT_EQ(LineUtf8(0), "<zażółć €");
  EXPECT_EQ(Editor().LineBytes(1), "?");
  EXPECT_EQ(Editor().LineBytes(2), "?");
  EXPECT_EQ(Editor().LineBytes(3), "x>");
}

TEST_F(ClipboardTest, CharactersTheCodePageCannotHoldAreReportedOncePerPaste) {
  SetLines("");
  QSignalSpy replaced(view.get(), &TEditorView::CharactersReplaced);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("a→b日c"));
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Editor().LineBytes(0), "a?b?c");
  // Told after the paste, from the event loop.
  EXPECT_EQ(replaced.count(), 0);
  QApplication::processEvents();
  EXPECT_EQ(replaced.count(), 1);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("zażółć?"));
  Editor().PasteFromClipboard();
  QApplication::processEvents();
  EXPECT_EQ(replaced.count(), 1);
}

// The primary selection of X11: what is selected is offered there, and a
// middle click puts it in where it is pressed.
class PrimarySelectionTest : public ViewTest {
 protected:
  class TMemory : public TClipboard {
   public:
    bool HasText() const override { return has; }
    std::string GetText() const override { return text; }
    void SetText(std::string_view t) override {
      text.assign(t);
      has = true;
      ++sets;
    }
    std::string text;
    bool has = false;
    int sets = 0;
  };
  void SetUp() override {
    ViewTest::SetUp();
    view->SetPrimarySelection(&primary);
  }
  void TearDown() override {
    view->SetPrimarySelection(nullptr);
    ViewTest::TearDown();
  }
  TMemory primary;
};

TEST_F(PrimarySelectionTest, SelectingOffersTheTextOnceItSettles) {
  SetLines("abc def\nghi");
  // Dragging: offered on release, not at every move.
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At({1, 1}));
  QTest::mouseMove(Viewport(), At({3, 1}));
  QTest::mouseMove(Viewport(), At({4, 1}));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At({4, 1}));
  QApplication::processEvents();
  EXPECT_EQ(primary.text, "abc");
  EXPECT_EQ(primary.sets, 1);
  // From the keyboard and by Select All.
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(primary.text, "abc def\r\nghi");
  Editor().SetSelection({5, 1}, {8, 1});
  QApplication::processEvents();
  EXPECT_EQ(primary.text, "def");
  // Clearing the selection leaves the last one offered.
  QTest::keyClick(view.get(), Qt::Key_Left);
  QApplication::processEvents();
  EXPECT_EQ(primary.text, "def");
}

TEST_F(PrimarySelectionTest, MiddleClickPastesWhereItIsPressedAsOneStep) {
  SetLines("abc\nxyz");
  primary.SetText("1\r\n2");
  Editor().SetSelection({1, 1}, {3, 1});
  QTest::mouseClick(Viewport(), Qt::MiddleButton, Qt::NoModifier, At({2, 2}));
  EXPECT_EQ(Editor().GetText(), "abc\r\nx1\r\n2yz");
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{2, 3}));
  Editor().Undo();
  EXPECT_EQ(Editor().GetText(), "abc\r\nxyz");
  EXPECT_FALSE(Editor().Modified());
  // Nothing offered: nothing happens.
  primary.has = false;
  QTest::mouseClick(Viewport(), Qt::MiddleButton, Qt::NoModifier, At({1, 1}));
  EXPECT_EQ(Editor().GetText(), "abc\r\nxyz");
}

TEST_F(ClipboardTest, PasteWithAnEmptyClipboardChangesNothing) {
  SetLines("abc");
  Editor().SetCaretXY({2, 1});
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "abc");
  EXPECT_FALSE(Editor().Modified());
}
