// The window's find bar, replace and go to line, driven by keys on the
// offscreen platform.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/find_bar.h"
#include "editor/keymap.h"
#include "editor/view/qt_keys.h"
#include "editor/view/qt_text.h"
#include "window_fixture.h"

namespace {

// Stands in for the window's dialogs and scripts the go-to-line question: a test fills lines with
// answers, and asked keeps what the window passed in.
class LineDialogs : public FakeDialogs {
 public:
  // Taken from the front, one for each question; an empty optional means that the dialog was
  // cancelled.
  std::deque<std::optional<int>> lines;
  std::vector<std::pair<int, int>> asked;  // (line count, current)
  std::optional<int> AskLine(QWidget*, int lineCount, int current) override {
    asked.emplace_back(lineCount, current);
    // A question nobody planned fails the test and counts as cancelled. Calling front() on an
    // empty deque would be undefined.
    if (lines.empty()) {
      ADD_FAILURE() << "unexpected go-to-line dialog";
      return std::nullopt;
    }
    const auto line = lines.front();
    lines.pop_front();
    return line;
  }
};

// Open builds a window around a text, and the tests then work it through real key events and the
// bar's widgets. Since Key and Keys follow the focus, the same call types into the text, the find
// field or the replace field, depending on what the window did before.
class FindTest : public ::testing::Test {
 protected:
  TOkno& Open(const std::string& text) {
    auto fake = std::make_unique<LineDialogs>();
    // The plain pointer is taken before the window receives ownership, and is valid for as long as
    // the window keeps the dialogs.
    dialogs = fake.get();
    window = std::make_unique<TOkno>(QStringList{"velmora"}, std::move(fake));
    window->show();
    window->activateWindow();
    // Without an active window there is no application focus widget, and Key and Keys would have
    // nowhere to send their events.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Editor().LoadFromBytes(text);
    // Tests that look at the modified flag or the caption's star need to start from an unmodified
    // document.
    Editor().SetModified(false);
    window->Edytor->setFocus();
    return *window;
  }
  TEditor& Editor() { return window->Edytor->Editor(); }
  TFindBar& Bar() { return *window->FindBar; }
  // Keys go where the focus is, as a user's would.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  void Keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  QString Selected() { return BytesToQString(Editor().SelText()); }
  QString Caption() { return window->windowTitle(); }

  std::unique_ptr<TOkno> window;
  LineDialogs* dialogs = nullptr;
};

TEST_F(FindTest, EditMenuGainsTheFindCommandsAfterItsOwnItems) {
  TOkno& w = Open("NOP");
  QStringList captions;
  QList<QKeySequence> keys;
  for (QAction* a : w.Edycja1->actions()) {
    captions << (a->isSeparator() ? "-" : a->text());
    keys << a->shortcut();
  }
  EXPECT_EQ(captions, QStringList({"&Cofnij", "&Powtórz", "-", "&Kopiuj", "&Wytnij", "Wkl&ej", "-",
                                   "Z&aznacz wszystko", "-", "Znajdź...", "Znajdź następny", "Znajdź poprzedni",
                                   "Zamień...", "Przejdź do wiersza..."}));
  // The first nine entries, separators included, are the menu's own: three up to the first
  // separator, four up to the second, two up to the third. The five find commands follow.
  const QList<QKeySequence> added = keys.mid(9);
  EXPECT_EQ(added, (QList<QKeySequence>{QKeySequence("Ctrl+F"), QKeySequence("F3"), QKeySequence("Shift+F3"),
                                        QKeySequence("Ctrl+H"), QKeySequence("Ctrl+G")}));
  // No new key is one the window had already, nor one the editor control
  // acts on by itself.
  QList<QKeySequence> all;
  for (QAction* a : w.actions())
    if (!a->shortcut().isEmpty()) all << a->shortcut();
  for (const QKeySequence& key : added) {
    // The list covers all the window's actions, the new ones included, so a count of 1 means that
    // nobody else uses the key.
    EXPECT_EQ(all.count(key), 1) << key.toString().toStdString();
    const QKeyCombination chord = key[0];
    // The editor's own key table must give no command for the chord, or the text and the menu
    // would compete for it.
    EXPECT_TRUE(KeyCommand(ChordOf(chord)).IsNone()) << key.toString().toStdString();
  }
}

TEST_F(FindTest, TypingSearchesFromTheCaretAndTheBarSaysWhatHappened) {
  TOkno& w = Open("\tMOV\tA,#1\r\nLOOP:\tMOV\tR0,A\r\n\tSJMP\tLOOP\r\n");
  Editor().SetCaretXY({1, 2});
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Bar().isVisible());
  EXPECT_FALSE(Bar().ReplaceRowShown());
  EXPECT_EQ(QApplication::focusWidget(), Bar().FindField());
  // The word at the caret fills the field, selected, and is found there.
  EXPECT_EQ(Bar().FindField()->text(), "LOOP");
  EXPECT_EQ(Bar().FindField()->selectedText(), "LOOP");
  // The search begins at the caret itself, so the word under it is the first match and not the one
  // after.
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{1, 2}));

  // Small letters find capitals; the first match from the caret.
  Keys("mov");
  // LOOP: takes five columns and the tab one, which puts MOV at column 7. The typed letters
  // replaced the selected LOOP in the field.
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 2}));
  EXPECT_EQ(Selected(), "MOV");
  EXPECT_EQ(Bar().Message(), "");
  Keys("x");
  EXPECT_EQ(Bar().Message(), "Nie znaleziono: „movx”");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Bar().Message(), "");
  // Past the end the search goes on from the start, and says so.
  Key(Qt::Key_F3);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{2, 1}));
  EXPECT_EQ(Bar().Message(), "Przeszukano od początku");
  // Enter in the find field acts like F3. This step does not wrap, so the message about wrapping
  // has to disappear.
  Key(Qt::Key_Return);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 2}));
  EXPECT_EQ(Bar().Message(), "");
  // Backward, the same the other way round.
  Key(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{2, 1}));
  Key(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 2}));
  EXPECT_EQ(Bar().Message(), "Przeszukano od końca");
  // Case counts when ticked.
  Bar().MatchCaseBox()->setChecked(true);
  EXPECT_EQ(Bar().Message(), "Nie znaleziono: „mov”");
  Bar().MatchCaseBox()->setChecked(false);

  // Escape closes the bar and gives the text the focus.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.Edytor);
  EXPECT_FALSE(Editor().Modified());
}

TEST_F(FindTest, TheBarSitsBetweenTheTextAndTheStatusBar) {
  TOkno& w = Open("NOP");
  // Measured before the bar opens, to be compared with the height while it is open and after it
  // has closed.
  const int textHeight = w.Edytor->height();
  Key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(Bar().ReplaceRowShown());
  // The layout is applied through events; geometry read before they run could still be the old
  // one.
  QApplication::processEvents();
  // All three rectangles are mapped into the window's coordinates, since positions relative to
  // different parents could not be compared.
  const QRect bar(Bar().mapTo(&w, QPoint(0, 0)), Bar().size());
  const QRect text(w.Edytor->mapTo(&w, QPoint(0, 0)), w.Edytor->size());
  const QRect status(w.statusBar()->mapTo(&w, QPoint(0, 0)), w.statusBar()->size());
  EXPECT_LE(text.bottom(), bar.top());
  EXPECT_LE(bar.bottom(), status.top());
  EXPECT_LT(w.Edytor->height(), textHeight);
  Key(Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(w.Edytor->height(), textHeight);
}

TEST_F(FindTest, VisibleMatchesAreMarked) {
  TOkno& w = Open("MOV A,R0\r\nMOV R0,A\r\nNOP");
  Key(Qt::Key_F, Qt::ControlModifier);
  Keys("r0");
  QApplication::processEvents();
  const QImage image = w.Edytor->viewport()->grab().toImage();
  // The second line's R0 is not selected, only marked.
  const QPoint r0 = w.Edytor->PixelForCoord({5, 2}) + QPoint(w.Edytor->CharWidth() / 2, 1);
  EXPECT_EQ(image.pixelColor(r0), QColor(255, 255, 128));
  Key(Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_NE(w.Edytor->viewport()->grab().toImage().pixelColor(r0), QColor(255, 255, 128));
}

TEST_F(FindTest, ReplaceAllIsOneStepAndCountsInPolish) {
  TOkno& w = Open("mov a,r0\r\nmov r0,a\r\nmovx a,@r0\r\n");
  // From the menu: a key released in the text would turn its line into
  // capitals.
  w.Zamien1->trigger();
  Keys("r0");
  Bar().ReplaceField()->setFocus();
  Keys("r1");
  // The button is found by its object name, so renaming it in the bar breaks this lookup even if
  // the caption stays.
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  // Polish has different noun forms for 3, 1 and 0 occurrences, and this test goes through all
  // three. The r0 after @ counts as well.
  EXPECT_EQ(Bar().Message(), "Zamieniono 3 wystąpienia");
  // Replacing is no key release: the small letters stay.
  EXPECT_EQ(Editor().GetText(), "mov a,r1\r\nmov r1,a\r\nmovx a,@r1\r\n");
  EXPECT_TRUE(Caption().endsWith(" *"));
  // One undo must bring back all three places and also the unmodified state.
  w.Cofnij1->trigger();
  EXPECT_EQ(Editor().GetText(), "mov a,r0\r\nmov r0,a\r\nmovx a,@r0\r\n");
  EXPECT_FALSE(Editor().Modified());
  EXPECT_FALSE(Caption().endsWith(" *"));

  // Whole words, in the selection only.
  Bar().FindField()->setText("mov");
  Bar().WholeWordsBox()->setChecked(true);
  Bar().InSelectionBox()->setChecked(true);
  Bar().ReplaceField()->setText("MOV");
  Editor().SetSelection({1, 2}, {1, 4});
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  EXPECT_EQ(Bar().Message(), "Zamieniono 1 wystąpienie");
  EXPECT_EQ(Editor().GetText(), "mov a,r0\r\nMOV r0,a\r\nmovx a,@r0\r\n");
  // Nothing to change: no flag, no step.
  w.Cofnij1->trigger();
  Bar().InSelectionBox()->setChecked(false);
  Bar().ReplaceField()->setText("mov");
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  EXPECT_EQ(Bar().Message(), "Zamieniono 0 wystąpień");
  EXPECT_FALSE(Editor().Modified());
  // The earlier replacement was undone, and an empty step recorded now would show up here.
  EXPECT_FALSE(Editor().CanUndo());
}

TEST_F(FindTest, ReplaceTakesTheSelectedMatchAndMovesOn) {
  Open("R0 R0 R0");
  Key(Qt::Key_H, Qt::ControlModifier);
  Keys("R0");
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{1, 1}));
  Bar().ReplaceField()->setFocus();
  Keys("R7");
  Key(Qt::Key_Return);  // in the replace field: Zamień
  EXPECT_EQ(Editor().GetText(), "R7 R0 R0");
  // The replaced text takes columns 1 and 2 and the space column 3, so the next match begins at 4.
  // It is selected already, ready for the next replacement.
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{4, 1}));
  QTest::mouseClick(Bar().findChild<QPushButton*>("Zamien"), Qt::LeftButton);
  EXPECT_EQ(Editor().GetText(), "R7 R7 R0");
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 1}));
}

TEST_F(FindTest, RegularExpressionsReplaceGroupsAndReportBadPatterns) {
  Open("\tMOV\tA,R3\r\n\tMOV\tR5,A\r\n");
  Key(Qt::Key_H, Qt::ControlModifier);
  // Ticked before typing, so that the brackets and the backslash are read as an expression and not
  // as plain text.
  Bar().RegexBox()->setChecked(true);
  Keys("r(\\d)");
  EXPECT_EQ(Selected(), "R3");
  Bar().ReplaceField()->setText("@R\\1\\\\");
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  EXPECT_EQ(Editor().GetText(), "\tMOV\tA,@R3\\\r\n\tMOV\t@R5\\,A\r\n");
  EXPECT_EQ(Bar().Message(), "Zamieniono 2 wystąpienia");
  // An invalid pattern shows Qt's reason and finds nothing.
  Bar().FindField()->setText("R(");
  EXPECT_EQ(Bar().Message(), QRegularExpression("R(").errorString());
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  // Replace all with an invalid pattern must leave the text exactly as the previous replacement
  // made it.
  EXPECT_EQ(Editor().GetText(), "\tMOV\tA,@R3\\\r\n\tMOV\t@R5\\,A\r\n");
}

TEST_F(FindTest, APathologicalExpressionOnALongLineGivesUpWithinASecondOrSo) {
  // The long run of a is followed by X, so (a+)+ can split it in countless ways without ever
  // reaching a b. The line does contain a b, so it cannot be dismissed for lacking one.
  Open(std::string(200000, 'a') + "Xb\r\nab");
  Key(Qt::Key_F, Qt::ControlModifier);
  Bar().RegexBox()->setChecked(true);
  QElapsedTimer timer;
  timer.start();
  // Setting the text searches at once, before setText returns, so the elapsed time covers the
  // whole search.
  Bar().FindField()->setText("(a+)+b");
  EXPECT_LT(timer.elapsed(), 2000);
  // The short line still has its match.
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{1, 2}));
}

TEST_F(FindTest, GoToLineAsksInRangeAndCentresTheLine) {
  std::string text;
  for (int i = 1; i <= 500; ++i) text += "NOP\r\n";
  TOkno& w = Open(text);
  dialogs->lines = {250, std::nullopt};
  Key(Qt::Key_G, Qt::ControlModifier);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0], (std::pair<int, int>{501, 1}));
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 250}));
  const int shown = Editor().LinesInWindow();
  // With 30 lines shown, for example, the top line should be about 235. The tolerance of 1 allows
  // for an even or odd number of lines.
  EXPECT_NEAR(Editor().TopLine() + shown / 2, 250, 1);
  EXPECT_EQ(w.Panel(1)->text(), "Y:250");
  EXPECT_EQ(QApplication::focusWidget(), w.Edytor);
  // Cancelled: nothing moves.
  Key(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 250}));
}

TEST_F(FindTest, TheGoToLineDialogShowsTheRange) {
  TOkno& w = Open("NOP\r\nNOP\r\nNOP");
  // The real dialog, answered by typing into it.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Przejdź do wiersza");
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Wiersz (1-3):");
    auto* number = dialog->findChild<QSpinBox*>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->minimum(), 1);
    EXPECT_EQ(number->maximum(), 3);
    // Selects the number already in the field, so that the typed 3 replaces it.
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, "3");
    QTest::keyClick(number, Qt::Key_Return);
  });
  // Should the dialog not close, the test fails instead of waiting.
  QTimer::singleShot(5000, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  // The qualified name calls the base class's AskLine directly and so bypasses the override in
  // LineDialogs, which would show no dialog.
  const std::optional<int> line = w.Dialogs().TWindowDialogs::AskLine(&w, 3, 1);
  EXPECT_EQ(line, 3);
}

}  // namespace
