// The box of the assembler's output: fits the screen however long the
// text, opens at the end, read-only, fixed pitch, copyable.

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <gtest/gtest.h>

#include "app/output_box.h"
#include "app/window_dialogs.h"

namespace {

TEST(OutputBox, ThreeThousandLinesFitTheScreenAndOpenAtTheEnd) {
  QStringList lines;
  for (int i = 1; i <= 3000; ++i) lines << QString("Linia %1: Błąd składni").arg(i);
  lines << "3000 błędów";
  const QString text = lines.join('\n');
  TOutputBox box(nullptr, "DSM51ASS.EXE", text, "Kod wyjścia: 2");
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(box.frameGeometry().height(), room.height());
  EXPECT_LE(box.frameGeometry().width(), room.width());
  EXPECT_EQ(box.windowTitle(), "DSM51ASS.EXE");
  EXPECT_EQ(box.Status()->text(), "Kod wyjścia: 2");
  EXPECT_TRUE(box.Status()->isVisible());
  EXPECT_TRUE(box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isVisible());

  QPlainTextEdit* view = box.View();
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_TRUE(QFontInfo(view->font()).fixedPitch());
  EXPECT_EQ(view->toPlainText(), text);
  // Scrolled to the end, where the summary is.
  QScrollBar* bar = view->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(view->cursorForPosition(QPoint(4, view->viewport()->height() - 4)).block().text(), "3000 błędów");

  // Copyable.
  view->selectAll();
  view->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), text);

  // OK closes it.
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

// The window's way of showing it: the call returns at once, the window
// stays usable, and OK closes and frees the box.
TEST(OutputBox, TheWindowShowsItWithoutWaiting) {
  QWidget owner;
  owner.show();
  TWindowDialogs dialogs;
  dialogs.ShowOutput(&owner, "DSM51ASS.EXE", "Linia 1: Błąd składni", "Kod wyjścia: 1");
  auto* box = owner.findChild<TOutputBox*>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(box->Status()->text(), "Kod wyjścia: 1");
  QPointer<TOutputBox> alive(box);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
}

}  // namespace
