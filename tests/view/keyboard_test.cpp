// Keyboard input reaching the editor: typing through Windows-1250, caret
// keys with and without Shift, editing keys, Tab kept by the editor, menu
// shortcuts winning over the editor's own keys, and the key release signal.
#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "editor/view/qt_keys.h"
#include "view_fixture.h"

using KeyboardTest = ViewTest;

// The typed string is 11 characters, so the caret goes from Char 1 to 12. Char counts bytes of the
// stored line: each Polish letter takes one byte in Windows-1250, where UTF-8 would need two and
// put the caret further right.
TEST_F(KeyboardTest, TypedTextIsStoredAsWindows1250) {
  SetLines("x");
  Editor().SetCaretXY({1, 1});
  TypeUnicode(QString::fromUtf8("mov zażółć "));
  EXPECT_EQ(LineUtf8(0), "mov zażółć x");
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{12, 1}));
}

namespace {

// Counts refusals instead of sounding them, so a test can tell how many characters the view turned
// down.
class TBeepCountingView : public TEditorView {
 public:
  int beeps = 0;

 protected:
  void Beep() override { ++beeps; }
};

class RefusingKeyboardTest : public ViewTest {
 protected:
  std::unique_ptr<TEditorView> MakeView() override { return std::make_unique<TBeepCountingView>(); }
  // The cast holds because MakeView above builds this very type; change one together with the
  // other.
  int Beeps() { return static_cast<TBeepCountingView&>(*view).beeps; }
};

}  // namespace

TEST_F(RefusingKeyboardTest, CharacterOutsideTheCodePageIsRefusedWithABeep) {
  SetLines("");
  Editor().SetLineText("");
  TypeUnicode(QString::fromUtf8("a中ñ?→"));
  EXPECT_EQ(Editor().LineBytes(0), "a?");
  EXPECT_EQ(Beeps(), 3);
  Editor().Undo();
  EXPECT_EQ(Editor().LineBytes(0), "");
}

// Char 9 is just behind "r0", so Ctrl+Backspace takes those two bytes and stops at the comma.
// Ctrl+Delete from Char 1 takes "mov" but leaves the space after it. The undo brings back "mov"
// and not "r0", so the two deletions are separate undo steps.
TEST_F(KeyboardTest, CtrlBackspaceAndCtrlDeleteTakeWords) {
  SetLines("mov a,r0 ; x");
  Editor().SetCaretXY({9, 1});
  QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(Editor().LineBytes(0), "mov a, ; x");
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Editor().LineBytes(0), " a, ; x");
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor().LineBytes(0), "mov a, ; x");
}

TEST_F(KeyboardTest, ControlCharactersAndAltCombinationsTypeNothing) {
  SetLines("abc");
  Editor().SetCaretXY({4, 1});
  // Built by hand so that the event carries a control character as its text; the view has to judge
  // the text itself, not merely whether there is some.
  QKeyEvent bell(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("\x07"));
  QApplication::sendEvent(view.get(), &bell);
  QTest::keyClick(view.get(), Qt::Key_Q, Qt::AltModifier);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QApplication::sendEvent(view.get(), &escape);
  EXPECT_EQ(Editor().LineBytes(0), "abc");
}

TEST_F(KeyboardTest, InputMethodCommitStringIsTyped) {
  SetLines("");
  Editor().SetLineText("");
  // An input method delivers finished text in an event of its own, with no key press, so this path
  // has to reach the same conversion to Windows-1250 as typed keys do.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("łą€"));
  QApplication::sendEvent(view.get(), &commit);
  EXPECT_EQ(LineUtf8(0), "łą€");
}

// The anchor stays at {1, 1} while the caret goes to {4, 1}, {4, 2} and {8, 2}; the selected text
// is what lies between, with line breaks given as CR LF although the lines were set with LF.
TEST_F(KeyboardTest, ShiftWithCaretKeysSelects) {
  SetLines("abc def\nghi jkl");
  Editor().SetCaretXY({1, 1});
  for (int i = 0; i < 3; ++i) QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Editor().SelText(), "abc");
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Editor().SelText(), "abc def\r\nghi");
  QTest::keyClick(view.get(), Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Editor().SelText(), "abc def\r\nghi jkl");
  // The caret comes back to the anchor, leaving an empty selection whose two ends meet. The anchor
  // must survive this, or the next Ctrl+Shift+End would not select the whole text again.
  QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(Editor().BlockEnd(), (TBufferCoord{1, 1}));
  QTest::keyClick(view.get(), Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Editor().SelText(), "abc def\r\nghi jkl");
  // A caret key without Shift drops the selection.
  QTest::keyClick(view.get(), Qt::Key_Left);
  EXPECT_FALSE(Editor().SelAvail());
}

// Positions are {Char, Line}, both counted from 1, and the end of a line is one past its last
// character: "abc def" has 7, so End gives Char 8. Ctrl+Right goes to the start of the next word,
// and Ctrl+Left from inside "def" to that word's own start.
TEST_F(KeyboardTest, CaretKeys) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TBufferCoord from;
    TBufferCoord to;
  };
  SetLines("abc def\nghi\nxyz uvw");
  const Case cases[] = {
      {Qt::Key_Left, Qt::NoModifier, {3, 1}, {2, 1}},
      {Qt::Key_Right, Qt::NoModifier, {3, 1}, {4, 1}},
      {Qt::Key_Down, Qt::NoModifier, {2, 1}, {2, 2}},
      {Qt::Key_Up, Qt::NoModifier, {2, 3}, {2, 2}},
      {Qt::Key_Home, Qt::NoModifier, {5, 3}, {1, 3}},
      {Qt::Key_End, Qt::NoModifier, {1, 1}, {8, 1}},
      {Qt::Key_Home, Qt::ControlModifier, {3, 3}, {1, 1}},
      {Qt::Key_End, Qt::ControlModifier, {1, 1}, {8, 3}},
      {Qt::Key_Right, Qt::ControlModifier, {1, 1}, {5, 1}},
      {Qt::Key_Left, Qt::ControlModifier, {7, 1}, {5, 1}},
  };
  for (const Case& c : cases) {
    // Each case places the caret afresh, so the order of the table does not matter and one failure
    // does not spoil the next case.
    Editor().SetCaretXY(c.from);
    QTest::keyClick(view.get(), c.key, c.mods);
    EXPECT_EQ(Editor().CaretXY(), c.to) << "key " << c.key << " from " << c.from.Char << "," << c.from.Line;
  }
}

TEST_F(KeyboardTest, EditingKeys) {
  SetLines("\tabc");
  // The TAB is one byte, so Char 3 lies between "a" and "b": Backspace takes the "a", Delete the
  // "b", and Return then splits the line between the TAB and the "c".
  Editor().SetCaretXY({3, 1});
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  EXPECT_EQ(Editor().LineBytes(0), "\tbc");
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(Editor().LineBytes(0), "\tc");
  QTest::keyClick(view.get(), Qt::Key_Return);
  ASSERT_EQ(Editor().LineCount(), 2);
  EXPECT_EQ(Editor().LineBytes(0), "\t");
  EXPECT_EQ(Editor().LineBytes(1), "\tc");  // auto indent
  EXPECT_TRUE(Editor().InsertMode());
  QTest::keyClick(view.get(), Qt::Key_Insert);
  EXPECT_FALSE(Editor().InsertMode());
  // Return left the caret behind the copied indent, so in overwrite mode the "z" replaces the "c"
  // instead of pushing it along. Undo must bring the replaced character back as well.
  TypeUnicode(QStringLiteral("z"));
  EXPECT_EQ(Editor().LineBytes(1), "\tz");
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor().LineBytes(1), "\tc");
}

TEST_F(KeyboardTest, TabGoesIntoTheTextAndKeepsTheFocus) {
  QWidget& window = HostWindow();
  // Gives Tab somewhere else to go. With the view as the sole focusable widget, the focus checks
  // below would pass even if Qt took the key for moving the focus.
  window.layout()->addWidget(new QLineEdit(&window));  // owned by window
  window.show();
  view->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(view->hasFocus());

  SetLines("one\ntwo");
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(view.get(), Qt::Key_Tab);
  EXPECT_EQ(Editor().LineBytes(0), "\tone");
  EXPECT_TRUE(view->hasFocus());
  // With lines selected, Tab indents each of them and Shift+Tab takes it back.
  Editor().SetSelection({1, 1}, {3, 2});
  QTest::keyClick(view.get(), Qt::Key_Tab);
  EXPECT_EQ(Editor().LineBytes(0), "\t\tone");
  EXPECT_EQ(Editor().LineBytes(1), "\ttwo");
  // Qt reports Shift+Tab as Key_Backtab with Shift still set, so the test sends that and not
  // Key_Tab. One TAB comes off each line, which leaves the first line the one it got before the
  // selection was made.
  QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Editor().LineBytes(0), "\tone");
  EXPECT_EQ(Editor().LineBytes(1), "two");
  EXPECT_TRUE(view->hasFocus());
}

TEST_F(KeyboardTest, WindowShortcutsWinOverTheEditorsKeys) {
  QWidget& window = HostWindow();
  int selectAllRuns = 0, newRuns = 0, pasteRuns = 0;
  // The counter is captured by reference, so it has to outlive every triggering of its action.
  auto addAction = [&](const QKeySequence& keys, int& counter) {
    auto* action = new QAction(&window);  // owned by the window
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, [&counter] { ++counter; });
    window.addAction(action);
  };
  addAction(QKeySequence(Qt::CTRL | Qt::Key_A), selectAllRuns);
  addAction(QKeySequence(Qt::CTRL | Qt::Key_N), newRuns);
  addAction(QKeySequence(Qt::CTRL | Qt::Key_V), pasteRuns);
  window.show();
  window.activateWindow();
  // Qt matches a window's shortcuts while that window is active, so the keys must not be sent
  // before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  view->setFocus();

  SetLines("abc");
  Editor().SetCaretXY({2, 1});
  // Text the editor would insert if it handled Ctrl+V itself; the unchanged "abc" below shows that
  // the window's action ran in its place. Likewise an unwanted select-all would show up in
  // SelAvail.
  QGuiApplication::clipboard()->setText(QStringLiteral("XYZ"));
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(selectAllRuns, 1);
  EXPECT_EQ(newRuns, 1);
  EXPECT_EQ(pasteRuns, 1);
  EXPECT_FALSE(Editor().SelAvail());
  EXPECT_EQ(Editor().LineBytes(0), "abc");
  // Plain keys still type, whatever the window holds.
  TypeUnicode(QStringLiteral("n"));
  EXPECT_EQ(Editor().LineBytes(0), "anbc");
}

// Here no action is registered, so the same chords fall to the editor. The first paste fills the
// emptied text and the second joins on at the caret, hence "defabc" in the middle. Undo removes
// the second paste alone, and Ctrl+Shift+Z redoes it.
TEST_F(KeyboardTest, EditorHandlesClipboardKeysWhenNoWindowClaimsThem) {
  SetLines("abc\ndef");
  QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Editor().SelText(), "abc\r\ndef");
  QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "");
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "abc\r\ndefabc\r\ndef");
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "abc\r\ndef");
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Editor().GetText(), "abc\r\ndefabc\r\ndef");
}

TEST_F(KeyboardTest, KeyReleasedComesAfterTheKeysAction) {
  SetLines("");
  Editor().SetLineText("");
  std::vector<std::string> lineAtRelease;
  std::vector<int> keys;
  // Records the line as it stands at the moment of the signal; looking at it after keyClick
  // returns could not show which came first.
  QObject::connect(view.get(), &TEditorView::KeyReleased, [&](int key, Qt::KeyboardModifiers) {
    keys.push_back(key);
    lineAtRelease.emplace_back(Editor().LineBytes(0));
  });
  QTest::keyClick(view.get(), Qt::Key_X);
  QTest::keyClick(view.get(), Qt::Key_Left);
  // Must stop the test on a mismatch, since the next line indexes the first recorded entry.
  ASSERT_EQ(keys, (std::vector<int>{Qt::Key_X, Qt::Key_Left}));
  EXPECT_EQ(lineAtRelease[0], "x");
}

TEST_F(KeyboardTest, KeyHeldDownGivesOneRelease) {
  SetLines("");
  Editor().SetLineText("");
  QSignalSpy released(view.get(), &TEditorView::KeyReleased);
  // Auto-repeat is a flag on the event, and a held key arrives as release and press pairs that
  // both carry it. The view has to tell such releases from the real one.
  auto send = [&](QEvent::Type type, bool autoRepeat) {
    QKeyEvent e(type, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), autoRepeat);
    QApplication::sendEvent(view.get(), &e);
  };
  send(QEvent::KeyPress, false);
  for (int i = 0; i < 3; ++i) {
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
  }
  EXPECT_EQ(released.count(), 0);
  send(QEvent::KeyRelease, false);
  ASSERT_EQ(released.count(), 1);
  EXPECT_EQ(released[0][0].toInt(), Qt::Key_W);
  // One real press and three repeated ones: repeats type, though their releases are not signalled.
  EXPECT_EQ(Editor().LineBytes(0), "wwww");
}

TEST_F(KeyboardTest, StatusChangesAreForwarded) {
  SetLines("abc");
  Editor().SetCaretXY({1, 1});
  QSignalSpy status(view.get(), &TEditorView::StatusChanged);
  QTest::keyClick(view.get(), Qt::Key_Right);
  // One key may give several signals, so the count is a lower bound; it also guards last() against
  // an empty list.
  ASSERT_GE(status.count(), 1);
  // The argument is a set of flags, so the caret bit is tested alone and others may be set beside
  // it.
  EXPECT_TRUE(status.last()[0].value<TStatusChanges>() & scCaretX);
}

// The text is traced through three presses: "abc" loses its "a" to the widget, "bc" is untouched
// while the action runs, and Shift+Delete then cuts the selected "b". A listed shortcut matches
// key and modifiers together.
TEST_F(KeyboardTest, AListedWindowShortcutWinsEvenOverAPlainKey) {
  QWidget& window = HostWindow();
  int runs = 0;
  auto* action = new QAction(&window);  // owned by the window
  action->setShortcut(QKeySequence(Qt::Key_Delete));
  QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
  window.addAction(action);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  view->setFocus();
  SetLines("abc");
  Editor().SetCaretXY({1, 1});

  // Not handed to the widget: Delete is the widget's own key.
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Editor().LineBytes(0), "bc");
  // Handed over: the window's.
  view->SetWindowShortcuts({QKeyCombination(Qt::Key_Delete)});
  QTest::keyClick(view.get(), Qt::Key_Delete);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Editor().LineBytes(0), "bc");
  // Other chords of the same key stay the widget's: Shift+Delete cuts.
  Editor().SetSelection({1, 1}, {2, 1});
  QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Editor().LineBytes(0), "c");
}

// Letters map to their lower-case character whether or not Shift is held, and the keypad flag is
// dropped, so keypad Enter and 5 equal the main keys. A key outside the table gives keyNone but
// keeps its modifiers, as for Ctrl pressed alone.
TEST(QtKeys, QtKeysMapOntoTheKeyTable) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    TKeyChord chord;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::ControlModifier, {KeyOfChar('a'), kmCtrl}},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {KeyOfChar('z'), kmCtrl | kmShift}},
      {Qt::Key_Enter, Qt::KeypadModifier, {keyEnter, 0}},
      {Qt::Key_5, Qt::KeypadModifier | Qt::AltModifier, {KeyOfChar('5'), kmAlt}},
      {Qt::Key_Backtab, Qt::ShiftModifier, {keyBacktab, kmShift}},
      {Qt::Key_F1, Qt::NoModifier, {FunctionKey(1), 0}},
      {Qt::Key_F9, Qt::MetaModifier, {FunctionKey(9), kmMeta}},
      {Qt::Key_F35, Qt::NoModifier, {FunctionKey(35), 0}},
      {Qt::Key_PageDown, Qt::NoModifier, {keyPageDown, 0}},
      {Qt::Key_Adiaeresis, Qt::NoModifier, {TKey(0xC4), 0}},
      {Qt::Key_Print, Qt::NoModifier, {keyNone, 0}},
      {Qt::Key_Control, Qt::ControlModifier, {keyNone, kmCtrl}},
  };
  for (const Case& c : cases) {
    const TKeyChord got = ChordOf(c.key, c.modifiers);
    // std::hex stays in force for the rest of the message, so the key and modifiers after it are
    // in hexadecimal too.
    EXPECT_EQ(got, c.chord) << "Qt key " << std::hex << c.key << ": got " << got.key << " modifiers " << got.modifiers;
  }
}
