// The Run menu on the simulated board: a small program assembled, loaded
// and stepped through its lines, breakpoints in the gutter, the views of
// registers and memory, and the board's LCD and keys in the panel.

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <functional>

#include "app/board_debugger.h"
#include "app/board_panel.h"
#include "app/debug_views.h"
#include "app/verdict_panel.h"
#include "debugger/lcd_font.h"
#include "tests/app/window_fixture.h"

namespace {

// Lines:           1      2          3          4           5            6          7
const char* const kSteps =
    "\tORG\t0\r\n\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:\tMOV\tA,#1\r\n\tLCALL\tPODW\r\n\tMOV\tR2,A\r\n\tINC\tR2\r\n"
    //  8                9                  10             11       12
    "PETLA:\tSJMP\tPETLA\r\nPODW:\tADD\tA,ACC\r\n\tMOV\t30H,A\r\n\tRET\r\n\tEND\r\n";

class DebuggerTest : public WindowTest {
 protected:
  // The program in a saved file, opened in a shown window.
  TOkno& Open(const std::string& text) {
    const QString file = Path("prog.asm");
    WriteBytes(file, text);
    StartShown();
    dialogs->openChoices.push_back(file);
    window->Otwrz1->trigger();
    return *window;
  }
  TBoardDebugger& Debugger() { return window->BoardDebugger(); }
  // A command that may assemble first: the question answered Yes.
  void Command(QAction* item, bool assembles) {
    if (assembles) dialogs->answers.push_back(QMessageBox::Yes);
    item->trigger();
  }
  static bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (done()) return true;
      QTest::qWait(10);
    }
    return done();
  }
  // Waits for the board to stop and the window to show it.
  bool Stopped() {
    return WaitFor([&] {
      Debugger().Refresh();
      return !Debugger().Running() && Debugger().Runner()->Take().state == TBoardRunner::TState::Paused;
    });
  }
  std::optional<int> StepTo(QAction* item) {
    item->trigger();
    EXPECT_TRUE(Stopped());
    return Debugger().CurrentLine();
  }
  TCpuShown Cpu() { return Debugger().Runner()->Take().cpu; }
};

TEST_F(DebuggerTest, TheRunMenuAfterInformacjeWithKeysOfItsOwnThatWorkInTheText) {
  TOkno& w = Open(kSteps);
  const QList<QAction*> top = w.Menu->actions();
  // The names' menu Nawigacja follows it.
  ASSERT_EQ(top.size(), 6);
  EXPECT_EQ(top[3]->menu(), w.Informacje1);
  EXPECT_EQ(top[4]->menu(), w.Uruchom1);
  struct TItem {
    QAction* item;
    const char* caption;
    QKeySequence key;
  } items[] = {
      {w.Uruchomkontynuuj1, "Uruchom / Kontynuuj", QKeySequence(Qt::Key_F5)},
      {w.Przerwij1, "Przerwij", QKeySequence(Qt::Key_F6)},
      {w.Zatrzymaj1, "Zatrzymaj (od początku)", QKeySequence(Qt::SHIFT | Qt::Key_F5)},
      {w.Krok1, "Krok", QKeySequence(Qt::Key_F7)},
      {w.Kroknad1, "Krok nad", QKeySequence(Qt::CTRL | Qt::Key_F7)},
      {w.Wyjdzzprocedury1, "Wyjdź z procedury", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
      {w.Uruchomdokursora1, "Uruchom do kursora", QKeySequence(Qt::Key_F4)},
      {w.Pulapka1, "Pułapka", QKeySequence(Qt::CTRL | Qt::Key_B)},
  };
  for (const TItem& i : items) {
    EXPECT_EQ(i.item->text(), QString::fromUtf8(i.caption));
    EXPECT_EQ(i.item->shortcut(), i.key) << i.caption;
    EXPECT_TRUE(w.Uruchom1->actions().contains(i.item)) << i.caption;
  }
  EXPECT_TRUE(w.Czasrzeczywisty1->isChecked());
  EXPECT_FALSE(w.Jaknajszybciej1->isChecked());
  // No two items of the window share a key.
  QList<QKeySequence> keys;
  for (const QAction* a : w.actions()) {
    if (a->shortcut().isEmpty()) continue;
    EXPECT_FALSE(keys.contains(a->shortcut())) << a->text().toStdString();
    keys.append(a->shortcut());
  }

  // The keys pressed in the text: F7 loads and stops at the start, F7
  // steps, Ctrl+B sets a breakpoint on the caret's line, F5 runs to it.
  dialogs->answers.push_back(QMessageBox::Yes);
  QTest::keyClick(w.Edytor, Qt::Key_F7);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 2);
  QTest::keyClick(w.Edytor, Qt::Key_F7);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 4);
  Editor().SetCaretXY({1, 7});
  QTest::keyClick(w.Edytor, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Debugger().BreakpointLines(), std::vector<int>({7}));
  EXPECT_EQ(Editor().LineBytes(6), "\tINC\tR2") << "the key typed nothing";
  QTest::keyClick(w.Edytor, Qt::Key_F5);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 7);
}

TEST_F(DebuggerTest, StepsIntoOverAndOutOfACallOnTheSourceLines) {
  TOkno& w = Open(kSteps);
  // The first step loads the program and stops at its first instruction.
  Command(w.Krok1, true);
  ASSERT_TRUE(Stopped());
  EXPECT_TRUE(Debugger().BoardDock()->isVisible());
  EXPECT_EQ(Debugger().CurrentLine(), 2);
  EXPECT_EQ(StepTo(w.Krok1), 4);
  EXPECT_EQ(StepTo(w.Krok1), 5);
  EXPECT_EQ(StepTo(w.Krok1), 9) << "into the routine";
  EXPECT_EQ(StepTo(w.Wyjdzzprocedury1), 6) << "out to the line after the call";
  EXPECT_EQ(Cpu().Acc(), 2);
  EXPECT_EQ(Cpu().iram[0x30], 2);

  // From the start again: the call stepped over as a whole.
  w.Zatrzymaj1->trigger();
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 2);
  EXPECT_EQ(Cpu().iram[0x30], 2) << "internal RAM survives a reset, as on the board";
  StepTo(w.Krok1);
  StepTo(w.Krok1);
  EXPECT_EQ(StepTo(w.Kroknad1), 6);
  EXPECT_EQ(Cpu().Acc(), 2);
  // A step over a line without a call is a step.
  EXPECT_EQ(StepTo(w.Kroknad1), 7);
  EXPECT_EQ(Cpu().R(2), 2);
  // A jump to itself: one step, the same line.
  StepTo(w.Krok1);
  EXPECT_EQ(StepTo(w.Krok1), 8);
  EXPECT_EQ(StepTo(w.Krok1), 8);
}

TEST_F(DebuggerTest, ABreakpointStopsTheRunAndMovesWithAnEditAboveIt) {
  TOkno& w = Open(kSteps);
  Editor().SetCaretXY({1, 10});
  w.Pulapka1->trigger();
  EXPECT_EQ(Debugger().BreakpointLines(), std::vector<int>({10}));
  Command(w.Uruchomkontynuuj1, true);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 10);
  EXPECT_TRUE(Debugger().Note().startsWith(QStringLiteral("Pułapka"))) << Debugger().Note().toStdString();
  EXPECT_EQ(Cpu().Acc(), 2) << "ADD ran, MOV 30H,A not yet";
  EXPECT_EQ(Cpu().pc, 0x010B);

  // A line typed above: the mark goes down with its line, the board's
  // program is the older text's until it runs again.
  Editor().SetCaretXY({1, 1});
  QTest::keyClicks(w.Edytor, ";");
  QTest::keyClick(w.Edytor, Qt::Key_Return);
  EXPECT_EQ(Debugger().BreakpointLines(), std::vector<int>({11}));
  EXPECT_TRUE(Debugger().Stale());
  EXPECT_EQ(w.BoardNote()->text(), QStringLiteral("Na płytce starsza wersja tekstu"));
  EXPECT_TRUE(Debugger().Note().contains(QStringLiteral("starszej wersji tekstu"))) << Debugger().Note().toStdString();
  // Drawn like the bar's other notes: cut with "…" where it does not fit.
  EXPECT_TRUE(w.BoardNote()->property("shownText").isValid());
  EXPECT_LE(w.BoardNote()->geometry().right(), w.StatusBar1->width());
  // The stop's line follows the text too.
  EXPECT_EQ(Debugger().CurrentLine(), 11) << "the stop's line goes down with its text";
  // Not assembled again (Nie): the older program steps on.
  dialogs->answers.push_back(QMessageBox::No);
  EXPECT_EQ(StepTo(w.Krok1), 12) << "MOV 30H,A done, on RET's line";
  EXPECT_TRUE(Debugger().Stale());
  EXPECT_EQ(Cpu().iram[0x30], 2);
  // Run on (Nie): the note says that it runs, and the older text's program.
  dialogs->answers.push_back(QMessageBox::No);
  w.Uruchomkontynuuj1->trigger();
  ASSERT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return Debugger().Running();
  }));
  EXPECT_TRUE(Debugger().Note().startsWith(QStringLiteral("Program działa"))) << Debugger().Note().toStdString();
  EXPECT_TRUE(Debugger().Note().contains(QStringLiteral("starszej wersji tekstu"))) << Debugger().Note().toStdString();
  EXPECT_EQ(w.BoardNote()->text(), QStringLiteral("Na płytce starsza wersja tekstu"));
  // Run again from the new text: a new question, Tak.
  w.Zatrzymaj1->trigger();
  ASSERT_TRUE(Stopped());
  Command(w.Uruchomkontynuuj1, true);
  ASSERT_TRUE(Stopped());
  EXPECT_FALSE(Debugger().Stale());
  EXPECT_EQ(Debugger().CurrentLine(), 11);

  // Taken away, the run goes on to the loop; a click in the gutter sets
  // one again.
  Editor().SetCaretXY({1, 2});
  w.Pulapka1->trigger();
  EXPECT_EQ(Debugger().BreakpointLines(), std::vector<int>({2, 11}));
  w.Pulapka1->trigger();
  Editor().SetCaretXY({1, 11});
  w.Pulapka1->trigger();
  EXPECT_TRUE(Debugger().BreakpointLines().empty());
  const QPoint gutter(3, w.Edytor->PixelForCoord({1, 8}).y() + w.Edytor->LineHeight() / 2);
  QTest::mouseClick(w.Edytor->viewport(), Qt::LeftButton, Qt::NoModifier, gutter);
  EXPECT_EQ(Debugger().BreakpointLines(), std::vector<int>({8}));
}

TEST_F(DebuggerTest, RunToTheCaretPauseContinueAndReset) {
  TOkno& w = Open(kSteps);
  Editor().SetCaretXY({3, 7});
  Command(w.Uruchomdokursora1, true);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 7);
  EXPECT_EQ(Cpu().R(2), 2) << "line 6 ran, line 7 not yet";

  // A closed dock comes back as the program goes on.
  Debugger().BoardDock()->close();
  w.Uruchomkontynuuj1->trigger();
  EXPECT_TRUE(Debugger().BoardDock()->isVisible());
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return Debugger().Running();
  }));
  const std::uint64_t before = Cpu().cycles;
  QTest::qWait(50);
  EXPECT_GT(Cpu().cycles, before) << "the loop runs";
  w.Przerwij1->trigger();
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 8);
  EXPECT_TRUE(Debugger().Note().startsWith(QStringLiteral("Przerwano"))) << Debugger().Note().toStdString();
  const std::uint64_t paused = Cpu().cycles;
  QTest::qWait(30);
  EXPECT_EQ(Cpu().cycles, paused) << "paused: no time passes";

  w.Uruchomkontynuuj1->trigger();
  EXPECT_TRUE(WaitFor([&] { return Cpu().cycles > paused; }));
  w.Zatrzymaj1->trigger();
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Cpu().pc, 0);
  EXPECT_EQ(Cpu().cycles, 0u);
  EXPECT_EQ(Debugger().CurrentLine(), 2);
}

TEST_F(DebuggerTest, RegistersAndMemoryShownChangedAndEdited) {
  TOkno& w = Open(kSteps);
  Editor().SetCaretXY({1, 6});
  Command(w.Uruchomdokursora1, true);
  ASSERT_TRUE(Stopped());
  TRegistersView* registers = Debugger().Registers();
  QTableWidget* table = registers->Table();
  const int rowA = registers->RowOf("A");
  EXPECT_EQ(table->item(rowA, 0)->text(), "02");
  EXPECT_EQ(table->item(registers->RowOf("PC"), 0)->text(), "0105");
  EXPECT_EQ(table->item(registers->RowOf("SP"), 0)->text(), "07");
  TMemoryModel* iram = Debugger().InternalRam()->Model();
  EXPECT_EQ(iram->data(iram->IndexOf(0x30), Qt::DisplayRole).toString(), "02");

  // Edited while paused: A to 55H, then MOV R2,A takes it.
  table->item(rowA, 0)->setText("55");
  EXPECT_EQ(Cpu().Acc(), 0x55);
  ASSERT_TRUE(iram->flags(iram->IndexOf(0x31)) & Qt::ItemIsEditable);
  ASSERT_TRUE(iram->setData(iram->IndexOf(0x31), "AA", Qt::EditRole));
  EXPECT_EQ(Cpu().iram[0x31], 0xAA);
  EXPECT_FALSE(iram->setData(iram->IndexOf(0x32), "1FF", Qt::EditRole)) << "more than a byte";

  EXPECT_EQ(StepTo(w.Krok1), 7);
  EXPECT_EQ(Cpu().R(2), 0x55);
  EXPECT_EQ(table->item(registers->RowOf("R2"), 0)->text(), "55");
  // What the step changed is highlighted, what it left is not.
  EXPECT_TRUE(registers->RowChanged(registers->RowOf("R2")));
  EXPECT_TRUE(registers->RowChanged(registers->RowOf("PC")));
  EXPECT_FALSE(registers->RowChanged(registers->RowOf("A")));
  EXPECT_TRUE(iram->Changed(0x02)) << "R2 of bank 0 in RAM";
  EXPECT_FALSE(iram->Changed(0x30));
  EXPECT_TRUE(registers->TimeLabel()->text().startsWith(QStringLiteral("Cykle: ")));

  // Running: nothing can be edited.
  w.Uruchomkontynuuj1->trigger();
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return Debugger().Running();
  }));
  EXPECT_FALSE(iram->flags(iram->IndexOf(0x31)) & Qt::ItemIsEditable);
  w.Przerwij1->trigger();
  ASSERT_TRUE(Stopped());

  // The external data memory: the program's own bytes, and a go-to.
  TMemoryView* xram = Debugger().ExternalRam();
  EXPECT_EQ(xram->Model()->Byte(0x0000), 0x02) << "LJMP";
  EXPECT_EQ(xram->Model()->Byte(0x0100), 0x74) << "MOV A,#";
  xram->AddressField()->setText("7FF0");
  QTest::keyClick(xram->AddressField(), Qt::Key_Return);
  EXPECT_EQ(xram->Table()->currentIndex(), xram->Model()->IndexOf(0x7FF0));
  ASSERT_TRUE(xram->Model()->setData(xram->Model()->IndexOf(0x7FF0), "5A", Qt::EditRole));
  EXPECT_EQ(Debugger().Runner()->Xram()[0x7FF0], 0x5A);

  // An SFR by its row, and the PC: the line shown goes with it.
  QTableWidget* sfrs = Debugger().Sfrs()->Table();
  int rowB = -1;
  for (int row = 0; row < sfrs->rowCount(); ++row) {
    if (sfrs->verticalHeaderItem(row)->text() == "B") rowB = row;
  }
  ASSERT_GE(rowB, 0);
  sfrs->item(rowB, 1)->setText("C3");
  EXPECT_EQ(Cpu().B(), 0xC3);
  table->item(registers->RowOf("PC"), 0)->setText("0109");
  EXPECT_EQ(Cpu().pc, 0x0109);
  EXPECT_EQ(Debugger().CurrentLine(), 9);
  EXPECT_EQ(StepTo(w.Krok1), 10) << "the program goes on from the PC set";
}

TEST_F(DebuggerTest, AnErrorInTheTextRunsNothingAndAFaultStopsOnItsLine) {
  TOkno& w = Open("\tMOV\tA,#1\r\n\tFOO\r\n");
  Command(w.Uruchomkontynuuj1, true);
  EXPECT_FALSE(Debugger().Loaded());
  EXPECT_FALSE(Debugger().BoardDock()->isVisible());
  EXPECT_TRUE(w.VerdictPanel->isVisible()) << "the verdict as Ctrl+F9 shows it";

  Editor().SetText("\tMOV\tA,#1\r\n\tNOP\r\n\tDB\t0A5H\r\n\tNOP\r\n");
  Command(w.Uruchomkontynuuj1, true);
  ASSERT_TRUE(Debugger().Loaded());
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 3);
  EXPECT_TRUE(Debugger().Note().contains(QStringLiteral("błędu"))) << Debugger().Note().toStdString();
  EXPECT_TRUE(Debugger().Note().contains(QStringLiteral("wiersz 3"))) << Debugger().Note().toStdString();
  // The text shows the stop as a fault's; a new start from the beginning
  // stops as a plain one.
  EXPECT_TRUE(w.Edytor->CurrentLineFault());
  w.Zatrzymaj1->trigger();
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Debugger().CurrentLine(), 1);
  EXPECT_FALSE(w.Edytor->CurrentLineFault());
}

TEST_F(DebuggerTest, AnLcdProgramsLinesInThePanel) {
  TOkno& w = Open(
      "\tLCALL\tLCD_INIT\r\n\tMOV\tDPTR,#NAPIS1\r\n\tLCALL\tWRITE_TEXT\r\n\tMOV\tA,#0C0H\r\n\tLCALL\tWRITE_INSTR\r\n"
      "\tMOV\tDPTR,#NAPIS2\r\n\tLCALL\tWRITE_TEXT\r\n"
      // An own character: a frame, at the end of line 2.
      "\tMOV\tA,#40H\r\n\tLCALL\tWRITE_INSTR\r\n\tMOV\tR2,#8\r\n\tMOV\tDPTR,#WZOR\r\n"
      "RYSUJ:\tCLR\tA\r\n\tMOVC\tA,@A+DPTR\r\n\tINC\tDPTR\r\n\tLCALL\tWRITE_DATA\r\n\tDJNZ\tR2,RYSUJ\r\n"
      "\tMOV\tA,#0CFH\r\n\tLCALL\tWRITE_INSTR\r\n\tMOV\tA,#0\r\n\tLCALL\tWRITE_DATA\r\n"
      "\tSJMP\t$\r\nWZOR:\tDB\t1FH,11H,11H,11H,11H,11H,1FH,0\r\nNAPIS1:\tDB\t'Witaj, DSM-51',0\r\nNAPIS2:\tDB\t'Linia 2',0\r\n");
  Command(w.Uruchomkontynuuj1, true);
  TBoardPanel* panel = Debugger().Panel();
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return panel->Shown().lcd.Line(1) == "LINIA 2        ?";
  }));
  // In capitals: the text is converted before it is assembled.
  const TLcdShown& lcd = panel->Lcd()->Shown();
  EXPECT_EQ(lcd.Line(0), "WITAJ, DSM-51   ");
  EXPECT_EQ(lcd.Line(1), "LINIA 2        ?");
  const TLcdGlyph frame = LcdGlyph(lcd.At(1, 15), lcd.cgram.data());
  EXPECT_EQ(frame, TLcdGlyph({0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0}));
  EXPECT_TRUE(panel->Lcd()->Shown().cursorOn) << "LCD_INIT leaves the cursor on";
}

// The LCD's dots and the digits' segments where the eye sees them.
TEST(BoardPanelDrawing, DotsAndSegments) {
  TBoardPanel panel;
  TBoardShown shown;
  shown.lcd.ddram.fill(0x20);
  shown.lcd.ddram[0] = 'T';
  shown.digits[0] = 0x01;  // segment a of the rightmost digit
  panel.Show(shown);
  panel.resize(panel.sizeHint());
  const QImage lcd = panel.Lcd()->grab().toImage();
  // 'T': the top row lit across, the row below only in the middle. The
  // first character's dots start 8 pixels in, 3 pixels each.
  const auto dot = [&](int column, int row) { return lcd.pixelColor(8 + column * 3 + 1, 8 + row * 3 + 1); };
  const QColor on = dot(0, 0);
  const QColor off = dot(0, 1);
  EXPECT_NE(on, off);
  EXPECT_LT(on.lightness(), off.lightness()) << "lit dots are the dark ones";
  for (int x = 0; x < 5; ++x) EXPECT_EQ(dot(x, 0), on) << x;
  EXPECT_EQ(dot(2, 1), on);
  EXPECT_EQ(dot(1, 1), off);
  EXPECT_EQ(dot(0, 7), off) << "no cursor";

  const QImage digits = panel.Digits()->grab().toImage();
  // Segment a's middle on the sixth (rightmost) digit, and on the first.
  const double scale = (54 - 6) / 42.0;
  const auto at = [&](int position) {
    return digits.pixelColor(static_cast<int>(8 + position * 34 + 14 * scale), static_cast<int>(8 + 2 * scale));
  };
  EXPECT_GT(at(5).red(), 200) << "lit";
  EXPECT_LT(at(0).red(), 100) << "dark";
}

TEST_F(DebuggerTest, TheDigitsLampsLedAndBuzzerInThePanel) {
  // "1" on the rightmost digit, OK among the lamps, the LED and the
  // buzzer on.
  TOkno& w = Open(
      "\tCLR\tP1.6\r\n\tCLR\tP1.7\r\n\tCLR\tP1.5\r\n"
      "PETLA:\tMOV\tR0,#CSDS\r\n\tMOV\tA,#01H\r\n\tMOVX\t@R0,A\r\n\tMOV\tR0,#CSDB\r\n\tMOV\tA,#06H\r\n\tMOVX\t@R0,A\r\n"
      "\tMOV\tA,#1\r\n\tLCALL\tDELAY_MS\r\n"
      "\tMOV\tR0,#CSDS\r\n\tMOV\tA,#40H\r\n\tMOVX\t@R0,A\r\n\tMOV\tR0,#CSDB\r\n\tMOV\tA,#10H\r\n\tMOVX\t@R0,A\r\n"
      "\tMOV\tA,#1\r\n\tLCALL\tDELAY_MS\r\n\tSJMP\tPETLA\r\n");
  Command(w.Uruchomkontynuuj1, true);
  TBoardPanel* panel = Debugger().Panel();
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return panel->Shown().digits[0] == 0x06 && panel->Shown().lamps == 0x10;
  })) << int(panel->Shown().digits[0]) << " " << int(panel->Shown().lamps);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(panel->Shown().digits[static_cast<std::size_t>(k)], 0) << k;
  EXPECT_TRUE(panel->Led()->Lit());
  EXPECT_TRUE(panel->Buzzer()->Lit());
  EXPECT_TRUE(panel->Lamp(4)->Lit()) << "OK";
  EXPECT_FALSE(panel->Lamp(0)->Lit());
}

TEST_F(DebuggerTest, AKeyPressedOnThePanelReachesWaitKey) {
  TOkno& w = Open("\tLCALL\tWAIT_KEY\r\n\tMOV\t30H,A\r\n\tSJMP\t$\r\n");
  Command(w.Uruchomkontynuuj1, true);
  TBoardPanel* panel = Debugger().Panel();
  // Paused while the routine waits: the call's line is the one shown.
  QTest::qWait(50);
  w.Przerwij1->trigger();
  ASSERT_TRUE(Stopped());
  EXPECT_GE(Cpu().pc, 0x8000);
  EXPECT_EQ(Debugger().CurrentLine(), 1);
  EXPECT_TRUE(Debugger().Note().contains(QStringLiteral("procedurze monitora 811CH"))) << Debugger().Note().toStdString();
  w.Uruchomkontynuuj1->trigger();
  // A click on the key: held long enough in board time to be seen.
  QTest::qWait(50);
  QTest::mouseClick(panel->KeyButton(MatrixKey(7)), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return Cpu().pc == 0x0005; }));
  EXPECT_EQ(Cpu().iram[0x30], 7);

  // From the PC's keyboard: C is the matrix key 12.
  w.Zatrzymaj1->trigger();
  ASSERT_TRUE(Stopped());
  w.Uruchomkontynuuj1->trigger();
  panel->setFocus();
  QTest::qWait(50);
  QTest::keyClick(panel, Qt::Key_C);
  EXPECT_TRUE(WaitFor([&] { return Cpu().pc == 0x0005; }));
  EXPECT_EQ(Cpu().iram[0x30], 12);
}

TEST_F(DebuggerTest, TheSerialTerminalShowsWhatTheProgramSendsAndSendsWhatIsTyped) {
  // An echo at 19200 baud after a greeting.
  TOkno& w = Open(
      "\tMOV\tTMOD,#20H\r\n\tMOV\tTH1,#0FDH\r\n\tMOV\tPCON,#80H\r\n\tSETB\tTR1\r\n\tMOV\tSCON,#50H\r\n"
      "\tMOV\tA,#'H'\r\n\tACALL\tSLIJ\r\n\tMOV\tA,#'I'\r\n\tACALL\tSLIJ\r\n"
      "ECHO:\tJNB\tRI,$\r\n\tCLR\tRI\r\n\tMOV\tA,SBUF\r\n\tACALL\tSLIJ\r\n\tSJMP\tECHO\r\n"
      "SLIJ:\tMOV\tSBUF,A\r\n\tJNB\tTI,$\r\n\tCLR\tTI\r\n\tRET\r\n");
  Command(w.Uruchomkontynuuj1, true);
  TSerialTerminal* terminal = Debugger().Panel()->Terminal();
  // A tab among the views: seen only while its tab is the current one, not
  // under the others' pages (where the memory's address row let it show).
  auto* tabs = w.findChild<QTabWidget*>("DebugViews");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(w.findChild<QWidget*>("ExternalRam"));
  EXPECT_FALSE(terminal->isVisible());
  tabs->setCurrentWidget(terminal);
  EXPECT_TRUE(terminal->isVisible());
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return terminal->Text() == "HI";
  })) << terminal->Text().toStdString();
  terminal->Input()->setText("ok");
  QTest::keyClick(terminal->Input(), Qt::Key_Return);
  // Typed bytes marked '<' in the hex form, the CR that Enter sends too;
  // waited for until the echo of that CR is in (the text shows no CR, so
  // the text alone is complete a byte before the hex form is).
  EXPECT_TRUE(WaitFor([&] {
    Debugger().Refresh();
    return terminal->Hex() == "48 49 6F< 6B< 0D< 6F 6B 0D";
  })) << terminal->Hex().toStdString();
  EXPECT_EQ(terminal->Text(), "HIokok");
}

TEST(PanelKeys, ThePcKeyboardsMapping) {
  struct TCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<TBoardKey> board;
  } cases[] = {
      {Qt::Key_0, Qt::NoModifier, MatrixKey(0)},          {Qt::Key_9, Qt::NoModifier, MatrixKey(9)},
      {Qt::Key_A, Qt::NoModifier, MatrixKey(10)},         {Qt::Key_F, Qt::NoModifier, MatrixKey(15)},
      {Qt::Key_Left, Qt::NoModifier, MatrixKey(10)},      {Qt::Key_Return, Qt::NoModifier, MatrixKey(15)},
      {Qt::Key_Escape, Qt::NoModifier, MatrixKey(14)},    {Qt::Key_Return, Qt::ShiftModifier, TBoardKey::Enter},
      {Qt::Key_Escape, Qt::ShiftModifier, TBoardKey::Esc}, {Qt::Key_Down, Qt::ShiftModifier, TBoardKey::Down},
      {Qt::Key_G, Qt::NoModifier, std::nullopt},          {Qt::Key_5, Qt::ControlModifier, std::nullopt},
      {Qt::Key_F5, Qt::NoModifier, std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(PanelKeyFor(c.key, c.modifiers), c.board) << c.key;
}

}  // namespace
