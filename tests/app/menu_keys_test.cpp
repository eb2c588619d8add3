// The menu bar from the keyboard: F10 and a tap of Alt open it at "Plik",
// the arrows, Enter and Escape work in it, and Escape from a menu opened by
// the mouse gives the keys back to the text at once.

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>

#include "tests/app/window_fixture.h"

namespace {

class MenuKeysTest : public WindowTest {
 protected:
  static QWidget* Popup() { return QApplication::activePopupWidget(); }
  // A key to whatever has the keyboard now: an open menu, else the
  // window's focus widget.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Popup() ? Popup() : KeyboardOwner();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }
  static void TapAlt(QWidget* target) {
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
  }
  // Qt's offscreen platform leaves a closed menu as the active window,
  // where a real window system gives activation back to the main window.
  void Reactivate() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Where the keys go once the window is active again.
  QWidget* KeyboardOwner() const { return window->focusWidget(); }
  // Types a letter and tells whether it reached the text.
  bool Types(Qt::Key key, char letter) {
    const std::string before = std::string(Editor().LineBytes(0));
    QTest::keyClick(KeyboardOwner(), key);
    return std::string(Editor().LineBytes(0)).size() == before.size() + 1 && std::string(Editor().LineBytes(0)).find(letter) != std::string::npos;
  }
};

TEST_F(MenuKeysTest, F10AndATapOfAltOpenTheMenuAtPlik) {
  StartShown();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 1 ? "F10" : "Alt");
    if (way == 1) {
      QTest::keyClick(window->Edytor, Qt::Key_F10);
    } else {
      TapAlt(window->Edytor);
    }
    ASSERT_EQ(Popup(), window->Plik1);
    EXPECT_EQ(window->Menu->activeAction(), window->Plik1->menuAction());
    // Right goes on to the next menu, Escape closes it and leaves the bar
    // highlighted, a second Escape gives the keys back to the text.
    Key(Qt::Key_Right);
    EXPECT_EQ(Popup(), window->Edycja1);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(KeyboardOwner(), window->Menu);
    Key(Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_EQ(KeyboardOwner(), window->Edytor);
    Reactivate();
  }
  // Alt held for a chord is no tap.
  QTest::keyPress(window->Edytor, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyClick(window->Edytor, Qt::Key_X, Qt::AltModifier);
  QTest::keyRelease(window->Edytor, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(KeyboardOwner(), window->Edytor);
}

TEST_F(MenuKeysTest, EnterRunsTheChosenItem) {
  StartShown();
  QSignalSpy saveAs(window->Zapiszjako1, &QAction::triggered);
  dialogs->saveChoices.push_back(std::nullopt);
  QTest::keyClick(window->Edytor, Qt::Key_F10);
  ASSERT_EQ(Popup(), window->Plik1);
  // Nowy, Otwórz, Zapisz, Zapisz jako...
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(window->Plik1->activeAction(), window->Zapiszjako1);
  Key(Qt::Key_Return);
  EXPECT_EQ(saveAs.count(), 1);
  EXPECT_EQ(dialogs->saveShown, 1);
}

TEST_F(MenuKeysTest, EscapeFromAMenuOpenedByTheMouseGivesTheKeysBackAtOnce) {
  StartShown();
  const QPoint fileMenu = window->Menu->actionGeometry(window->Plik1->menuAction()).center();
  QTest::mouseClick(window->Menu, Qt::LeftButton, Qt::NoModifier, fileMenu);
  ASSERT_EQ(Popup(), window->Plik1);
  Key(Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(KeyboardOwner(), window->Edytor);
  EXPECT_FALSE(window->Menu->hasFocus());
  // The very next keystroke reaches the text.
  Reactivate();
  Editor().SetCaretXY({1, 1});
  EXPECT_TRUE(Types(Qt::Key_Z, 'Z'));
}

}  // namespace
