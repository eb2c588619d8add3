// The system clipboard behind copy, cut and paste: Unicode outside,
// Windows-1250 inside, "\n" outside and CR LF inside.
#include <QClipboard>
#include <QGuiApplication>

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
  EXPECT_EQ(Editor().Line(1), "?");
  EXPECT_EQ(Editor().Line(2), "?");
  EXPECT_EQ(Editor().Line(3), "x>");
}

TEST_F(ClipboardTest, PasteWithAnEmptyClipboardChangesNothing) {
  SetLines("abc");
  Editor().SetCaretXY({2, 1});
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "abc");
  EXPECT_FALSE(Editor().Modified());
}
