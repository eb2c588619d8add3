// The window's find bar, replace and go to line, driven by keys on the
// offscreen platform.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

#include "app/find_bar.h"
#include "editor/keymap.h"
#include "editor/view/qt_keys.h"
#include "editor/view/qt_text.h"
#include "window_fixture.h"

namespace {

TEST(FindBarWords, PluralFormsOfTheReplacedCount) {
  const std::pair<int, const char*> cases[] = {
      {0, "Zamieniono 0 wystąpień"},   {1, "Zamieniono 1 wystąpienie"},  {2, "Zamieniono 2 wystąpienia"},
      {4, "Zamieniono 4 wystąpienia"}, {5, "Zamieniono 5 wystąpień"},    {12, "Zamieniono 12 wystąpień"},
      {14, "Zamieniono 14 wystąpień"}, {22, "Zamieniono 22 wystąpienia"}, {111, "Zamieniono 111 wystąpień"},
      {1004, "Zamieniono 1004 wystąpienia"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(ReplacedCountText(count), text) << count;
}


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

class FindTest : public ::testing::Test {
 protected:
  TOkno& Open(const std::string& text) {
    auto fake = std::make_unique<LineDialogs>();
    dialogs = fake.get();
    window = std::make_unique<TOkno>(QStringList{"velmora"}, std::move(fake));
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Editor().LoadFromBytes(text);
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
  // Alt with a control's letter; a button (an option too) clicks itself a
  // moment later, as it shows the press.
  void AccessKey(Qt::Key letter) {
    Key(letter, Qt::AltModifier);
    QElapsedTimer timer;
    timer.start();
    auto pressed = [this] {
      for (QAbstractButton* b : Bar().findChildren<QAbstractButton*>())
        if (b->isDown()) return true;
      return false;
    };
    while (pressed() && timer.elapsed() < 5000) QTest::qWait(10);
    EXPECT_FALSE(pressed());
    // No menu opened on the way (Alt was held for a chord, not tapped).
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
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

TEST_F(FindTest, TabGoesRoundTheBarAndEscapeBackToTheText) {
  TOkno& w = Open("\tMOV\tA,R0\r\n\tNOP\r\n");
  auto* next = Bar().findChild<QPushButton*>("Nastepny");
  auto* previous = Bar().findChild<QPushButton*>("Poprzedni");
  auto* replace = Bar().findChild<QPushButton*>("Zamien");
  auto* replaceAll = Bar().findChild<QPushButton*>("ZamienWszystko");
  const std::vector<QWidget*> findOnly = {Bar().FindField(), next, previous, Bar().MatchCaseBox(),
                                          Bar().WholeWordsBox(), Bar().RegexBox()};
  const std::vector<QWidget*> withReplace = {Bar().FindField(), next, previous, Bar().ReplaceField(), replace,
                                             replaceAll, Bar().InSelectionBox(), Bar().MatchCaseBox(),
                                             Bar().WholeWordsBox(), Bar().RegexBox()};
  for (const bool replaceRow : {false, true}) {
    SCOPED_TRACE(replaceRow ? "Ctrl+H" : "Ctrl+F");
    Key(replaceRow ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
    const std::vector<QWidget*>& cycle = replaceRow ? withReplace : findOnly;
    ASSERT_EQ(QApplication::focusWidget(), cycle.front());
    // Round and round, both ways, never into the text.
    for (std::size_t i = 1; i <= cycle.size(); ++i) {
      Key(Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), cycle[i % cycle.size()]) << "Tab " << i;
    }
    for (std::size_t i = 1; i <= cycle.size(); ++i) {
      Key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(QApplication::focusWidget(), cycle[cycle.size() - i]) << "Shift+Tab " << i;
    }
    // Space on an option ticks it and searches again; it types nothing.
    for (int i = 0; i < 20 && QApplication::focusWidget() != Bar().WholeWordsBox(); ++i) Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Bar().WholeWordsBox());
    Key(Qt::Key_Space);
    EXPECT_TRUE(Bar().WholeWordsBox()->isChecked());
    Key(Qt::Key_Space);
    EXPECT_FALSE(Bar().WholeWordsBox()->isChecked());
    // Escape from an option, too, closes the bar and gives the text the keys.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.Edytor);
  }
  EXPECT_EQ(Editor().GetText(), "\tMOV\tA,R0\r\n\tNOP\r\n");
  EXPECT_FALSE(Editor().Modified());
}

TEST_F(FindTest, EveryControlOfTheBarHasAnAccessKeyOfItsOwn) {
  TOkno& w = Open("MOV A,R0\r\nMOV R0,A\r\n");
  Key(Qt::Key_H, Qt::ControlModifier);
  // The letters the window's menus use, in their items and captions.
  std::set<QChar> menus;
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      const QKeySequence letter = QKeySequence::mnemonic(a->text());
      if (!letter.isEmpty()) menus.insert(QChar(letter[0].key()));
      if (a->menu()) collect(a->menu());
    }
  };
  for (QAction* top : w.Menu->actions()) {
    const QKeySequence letter = QKeySequence::mnemonic(top->text());
    if (!letter.isEmpty()) menus.insert(QChar(letter[0].key()));
    collect(top->menu());
  }
  ASSERT_TRUE(menus.count('N') && menus.count('E'));

  struct Control {
    const char* caption;  // as shown, without the marker
    Qt::Key letter;
  };
  const Control controls[] = {
      {"Znajdź:", Qt::Key_Z},           {"Następny", Qt::Key_T},
      {"Poprzedni", Qt::Key_D},         {"Zamień na:", Qt::Key_M},
      {"Zamień", Qt::Key_I},            {"Zamień wszystko", Qt::Key_Y},
      {"Tylko w zaznaczeniu", Qt::Key_U}, {"Uwzględniaj wielkość liter", Qt::Key_L},
      {"Całe wyrazy", Qt::Key_R},       {"Wyrażenie regularne", Qt::Key_G},
  };
  std::map<QString, QWidget*> byCaption;
  for (QWidget* child : Bar().findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(child)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(child); label && label->buddy()) text = label->text();
    if (text.isEmpty()) continue;
    const QKeySequence letter = QKeySequence::mnemonic(text);
    EXPECT_FALSE(letter.isEmpty()) << text.toStdString() << " has no access key";
    if (letter.isEmpty()) continue;
    EXPECT_EQ(menus.count(QChar(letter[0].key())), 0u) << text.toStdString() << " takes a menu's letter";
    QString shown = text;
    shown.remove('&');
    EXPECT_TRUE(byCaption.emplace(shown, child).second) << shown.toStdString();
  }
  std::set<Qt::Key> letters;
  for (const Control& c : controls) {
    const QString caption = QString::fromUtf8(c.caption);
    ASSERT_TRUE(byCaption.count(caption)) << c.caption;
    EXPECT_TRUE(letters.insert(c.letter).second) << c.caption;
    const QKeySequence letter = QKeySequence::mnemonic(byCaption[caption]->property("text").toString());
    EXPECT_EQ(letter, QKeySequence(Qt::ALT | c.letter)) << c.caption;
  }
  EXPECT_EQ(letters.size(), byCaption.size());

  // And they act: an option ticks, a button runs, a label leads to its field.
  Keys("r0");
  ASSERT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 1}));
  AccessKey(Qt::Key_L);
  EXPECT_TRUE(Bar().MatchCaseBox()->isChecked());
  EXPECT_EQ(Bar().Message(), "Nie znaleziono: „r0”");
  AccessKey(Qt::Key_L);
  EXPECT_FALSE(Bar().MatchCaseBox()->isChecked());
  AccessKey(Qt::Key_T);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{5, 2}));
  AccessKey(Qt::Key_D);
  EXPECT_EQ(Editor().BlockBegin(), (TBufferCoord{7, 1}));
  AccessKey(Qt::Key_M);
  EXPECT_EQ(QApplication::focusWidget(), Bar().ReplaceField());
  AccessKey(Qt::Key_Z);
  EXPECT_EQ(QApplication::focusWidget(), Bar().FindField());
}

TEST_F(FindTest, AfterReplaceAllTheTextHasTheKeysAndCtrlZUndoesIt) {
  TOkno& w = Open("MOV A,R0\r\nMOV R0,A\r\n");
  Key(Qt::Key_H, Qt::ControlModifier);
  Keys("R0");
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Bar().ReplaceField());
  Keys("R1");
  AccessKey(Qt::Key_Y);  // Zamień wszystko
  EXPECT_EQ(Editor().GetText(), "MOV A,R1\r\nMOV R1,A\r\n");
  EXPECT_EQ(Bar().Message(), "Zamieniono 2 wystąpienia");
  EXPECT_EQ(QApplication::focusWidget(), w.Edytor);
  EXPECT_TRUE(Bar().isVisible());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "MOV A,R0\r\nMOV R0,A\r\n");
  // The fields keep what was typed.
  EXPECT_EQ(Bar().FindField()->text(), "R0");
  EXPECT_EQ(Bar().ReplaceField()->text(), "R1");
}

TEST_F(FindTest, APatternThatFindsNothingPutsTheCaretBackWhereTheTypingStarted) {
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += i == 5 ? "\tMOV\tA,#'Q'\r\n" : "\tNOP\r\n";
  TOkno& w = Open(text);
  struct Case {
    const char* what;
    TBufferCoord anchor, caret;
  };
  const Case cases[] = {
      {"a caret", {1, 2500}, {1, 2500}},
      {"a selection over lines", {3, 2400}, {2, 2410}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor().SetSelection(c.anchor, c.caret);
    Editor().EnsureCursorPosVisible();
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().FindField()->clear();
    QApplication::processEvents();  // the bar takes its room from the text
    const int top = Editor().TopLine();
    Keys("Q");
    ASSERT_EQ(Editor().BlockBegin(), (TBufferCoord{10, 5}));  // wrapped round to line 5
    Keys("QXQ");
    EXPECT_EQ(Bar().Message(), "Nie znaleziono: „QQXQ”");
    EXPECT_EQ(Editor().CaretXY(), c.caret);
    EXPECT_EQ(Editor().BlockBegin(), std::min(c.anchor, c.caret));
    EXPECT_EQ(Editor().BlockEnd(), std::max(c.anchor, c.caret));
    // The view is back there too, with the caret on the screen.
    EXPECT_NEAR(Editor().TopLine(), top, Editor().LinesInWindow() / 2);
    EXPECT_GE(c.caret.Line, Editor().TopLine());
    EXPECT_LT(c.caret.Line, Editor().TopLine() + Editor().LinesInWindow());
    // Emptying the field goes back there too.
    Bar().FindField()->clear();
    EXPECT_EQ(Editor().CaretXY(), c.caret);
    EXPECT_EQ(Editor().BlockBegin(), std::min(c.anchor, c.caret));
    Key(Qt::Key_Escape);
  }
  // After F3 the search starts at its match: a failure goes back to it.
  Editor().SetCaretXY({1, 1});
  Key(Qt::Key_F, Qt::ControlModifier);
  Bar().FindField()->clear();
  Keys("nop");
  Key(Qt::Key_F3);
  const TBufferCoord found = Editor().BlockBegin();
  ASSERT_EQ(found, (TBufferCoord{2, 2}));
  Keys("x");
  EXPECT_EQ(Editor().BlockBegin(), found);
  EXPECT_EQ(Selected(), "NOP");
  // The next key typed into the text replaces nothing that the failed
  // search would have selected.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Editor().Modified());
  EXPECT_EQ(QApplication::focusWidget(), w.Edytor);
}

TEST_F(FindTest, WhatTheBarSaysNeverWidensTheWindowAndALongMessageWraps) {
  TOkno& w = Open("R0 R0 R0 R0 R0\r\n");
  Key(Qt::Key_H, Qt::ControlModifier);
  QApplication::processEvents();
  // As narrow as the window goes, where a message has no room to spare.
  w.resize(w.minimumSizeHint().width(), w.height());
  QTest::qWait(50);
  const int width = w.width();
  const int minimum = w.minimumSizeHint().width();
  Keys("R0");
  Bar().ReplaceField()->setText("R1");
  QTest::mouseClick(Bar().findChild<QPushButton*>("ZamienWszystko"), Qt::LeftButton);
  ASSERT_EQ(Bar().Message(), "Zamieniono 5 wystąpień");
  QTest::qWait(50);  // the layouts settle in posted events
  EXPECT_EQ(w.width(), width);
  EXPECT_EQ(w.minimumSizeHint().width(), minimum);

  // A pattern's error, long as they come: all of it shown inside the
  // window, on as many lines as it takes.
  Bar().RegexBox()->setChecked(true);
  Bar().FindField()->setText("(?<zbyt_dluga_nazwa_grupy_ktora_nie_ma_konca>R0) (?<zbyt_dluga_nazwa_grupy_ktora_nie_ma_konca>R1) (");
  QTest::qWait(50);
  EXPECT_EQ(w.minimumSizeHint().width(), minimum);
  auto* message = Bar().findChild<QLabel*>("Komunikat");
  ASSERT_NE(message, nullptr);
  ASSERT_FALSE(message->text().isEmpty());
  EXPECT_EQ(w.width(), width);
  const QRect shown(message->mapTo(&w, QPoint(0, 0)), message->size());
  EXPECT_TRUE(w.rect().contains(shown)) << shown.right() << " of " << w.width();
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
  const QFontMetrics metrics(message->font());
  const QRect needed = metrics.boundingRect(QRect(0, 0, message->width(), 10000), Qt::TextWordWrap, message->text());
  EXPECT_LE(needed.width(), message->width());
  EXPECT_LE(needed.height(), message->height());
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
    // Wide enough for its title in a frame's larger bold face, beside the
    // frame's icon and buttons (three at the least).
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    const int buttons = 3 * dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    EXPECT_GE(dialog->width(), QFontMetrics(title).horizontalAdvance(dialog->windowTitle()) + buttons);
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Wiersz (1-3):");
    auto* number = dialog->findChild<QSpinBox*>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->minimum(), 1);
    EXPECT_EQ(number->maximum(), 3);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, "3");
    QTest::keyClick(number, Qt::Key_Return);
  });
  // Should the dialog not close, the test fails instead of waiting.
  QTimer::singleShot(5000, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  const std::optional<int> line = w.Dialogs().TWindowDialogs::AskLine(&w, 3, 1);
  EXPECT_EQ(line, 3);
}

}  // namespace
