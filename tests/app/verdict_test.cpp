// The assembler's verdict in the window: F9 with the stand-in that behaves
// like DSM51ASS.EXE (a 32-bit window program under wine that prints
// nothing and writes X.lst and X.hex), the panel, the marks and F8; and
// listings that cannot be read.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "app/find_bar.h"
#include "app/live_check.h"
#include "app/verdict_panel.h"
#include "tests/app/window_fixture.h"

#ifndef _WIN32

namespace {

bool WaitFor(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    QTest::qWait(50);
  }
  return done();
}

class VerdictTest : public WindowTest {
 protected:
  void TearDown() override {
    window.reset();
    // wine's server for the prefix holds on to the display: it goes first.
    if (!windowPrefix_.isEmpty()) QProcess::execute("wineserver", {"-k"});
    if (xvfb_.state() != QProcess::NotRunning) {
      xvfb_.kill();
      xvfb_.waitForFinished(5000);
    }
    qunsetenv("DISPLAY");
    qunsetenv("DSM51_STANDIN_EXIT_MS");
  }

  // The source, saved in a folder whose name and its own hold a blank and
  // Polish letters, opened in the window.
  void OpenSource(const std::string& text, const QString& name = "mój program.asm") {
    folder_ = Path("mój katalog");
    ASSERT_TRUE(QDir().mkpath(folder_));
    source_ = QDir(folder_).filePath(name);
    WriteBytes(source_, text);
    StartShown();
    dialogs->openChoices.push_back(source_);
    window->Otwrz1->trigger();
    ASSERT_EQ(window->SciezkaPliku, source_);
  }
  QString InFolder(const QString& name) const { return QDir(folder_).filePath(name); }
  void PressF9AnsweringYes() {
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::keyClick(window->Edytor, Qt::Key_F9);
  }
  // The verdict's marks only: the check while typing marks the same
  // faulty lines with marks of its own.
  std::vector<TLineMark> VerdictMarks() const {
    std::vector<TLineMark> marks;
    for (const TLineMark& m : window->Edytor->Marks().All()) {
      if (m.Kind != TMarkKind::LiveError) marks.push_back(m);
    }
    return marks;
  }
  std::vector<int> MarkedLines() const {
    std::vector<int> lines;
    for (const TLineMark& m : VerdictMarks()) lines.push_back(m.Line);
    return lines;
  }
  QString Note() const { return window->AssemblerNote()->isVisible() ? window->AssemblerNote()->text() : QString(); }
  bool Running() const { return window->AssemblerRunning(QFileInfo(source_).absoluteFilePath()); }

  // The stand-in of the real assembler under wine, in the build's prefix,
  // with a display of its own so that its window stays open. False (and
  // the test skipped) when this system cannot run it.
  bool UseRealKindOfAssembler(bool needsWindow) {
#if !defined(VELMORA_DSM51_STANDIN) || !defined(VELMORA_TEST_WINEPREFIX)
    (void)needsWindow;
    return false;
#else
    if (QStandardPaths::findExecutable("wine").isEmpty()) return false;
    // A program whose window is to stay needs wine's desktop on a display
    // from the start: the prefix that the tests without one share will not
    // do, so it gets one of its own (made before the tests, by the build).
    windowPrefix_ = needsWindow ? QString(VELMORA_TEST_WINEPREFIX) + "-window" : QString();
    qputenv("WINEPREFIX", QFile::encodeName(needsWindow ? windowPrefix_ : QString(VELMORA_TEST_WINEPREFIX)));
    qputenv("WINEDEBUG", "-all");
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    if (needsWindow) {
      if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return false;
      xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
      if (!xvfb_.waitForStarted(10000)) return false;
      QByteArray number;
      for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        xvfb_.waitForReadyRead(100);
        number += xvfb_.readAllStandardOutput();
      }
      if (number.trimmed().isEmpty()) return false;
      qputenv("DISPLAY", ":" + number.trimmed());
    }
    if (!QFile::copy(VELMORA_DSM51_STANDIN, InFolder("DSM51ASS.EXE"))) return false;
    return true;
#endif
  }
  // wine without its 32-bit part says so in the "Błąd" box.
  bool WineCannotRun32Bit() const {
    return !dialogs->errors.empty() && dialogs->errors[0].text.contains("32-bit");
  }

  QString folder_;
  QString source_;
  QProcess xvfb_;
  QString windowPrefix_;
};

TEST_F(VerdictTest, TwoErrorsThePanelF8TheMarksThatMoveAndTheGuard) {
  // Two planted errors: line 2 (ZŁY OPERAND 1) and line 4 (ZBĘDNE ZNAKI ZA
  // OPERANDEM); small letters, as typed.
  OpenSource("\tnop\r\n\tmovx b,@r7\t;!10\r\n\tnop\r\n\tmov a,#1,2\t;!8\r\n\tend\r\n");
  if (!UseRealKindOfAssembler(true)) {
    GTEST_SKIP() << "no 32-bit stand-in assembler, wine or Xvfb (scripts/setup-deps installs them)";
  }
  // Its window closes itself after a while, long after the checks of the
  // guard below.
  qputenv("DSM51_STANDIN_EXIT_MS", "6000");

  PressF9AnsweringYes();
  EXPECT_EQ(Note(), "Asembler pracuje...");
  EXPECT_FALSE(window->VerdictPanel->isVisible());
  ASSERT_TRUE(WaitFor([&] { return window->VerdictPanel->isVisible() || !dialogs->errors.empty(); }, 120))
      << "no verdict; the note says: " << Note().toStdString();
  if (WineCannotRun32Bit()) GTEST_SKIP() << "wine cannot run 32-bit programs: " << dialogs->errors[0].text.toStdString();
  ASSERT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();

  // The name with its blank and Polish letters reached the program as one
  // argument, and its listing came back under the same name.
  EXPECT_TRUE(QFileInfo::exists(InFolder("mój program.lst")));
  EXPECT_TRUE(QFileInfo::exists(InFolder("mój program.hex")));
  TVerdictPanel& panel = *window->VerdictPanel;
  ASSERT_EQ(panel.RecordCount(), 2);
  EXPECT_EQ(panel.RecordText(0), "Wiersz 2: BŁĄD 10: ZŁY OPERAND 1");
  EXPECT_EQ(panel.RecordText(1), "Wiersz 4: BŁĄD 8: ZBĘDNE ZNAKI ZA OPERANDEM");
  EXPECT_EQ(panel.Summary(), "2 błędy, 0 ostrzeżeń");
  EXPECT_EQ(Note(), "2 błędy, 0 ostrzeżeń");
  EXPECT_EQ(MarkedLines(), (std::vector<int>{2, 4}));
  EXPECT_EQ(VerdictMarks().at(0).Kind, TMarkKind::VerdictError);
  // It arrived while the text had the focus, and left it there.
  EXPECT_TRUE(window->Edytor->hasFocus());

  // Its window is still open: a second F9 asks nothing, saves nothing.
  ASSERT_TRUE(Running());
  TypeOneLetter();
  QTest::keyClick(window->Edytor, Qt::Key_F9);
  ASSERT_EQ(dialogs->warnings.size(), 1u);
  EXPECT_EQ(dialogs->warnings[0].text, "Asembler jeszcze pracuje.");
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(Editor().Modified());
  Editor().Undo();

  // F8 and Shift+F8 walk the records from the caret, round the ends.
  Editor().SetCaretXY({1, 1});
  const auto press = [&](Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, modifiers);
    return Editor().CaretY();
  };
  EXPECT_EQ(press(Qt::NoModifier), 2);
  EXPECT_EQ(press(Qt::NoModifier), 4);
  EXPECT_EQ(press(Qt::NoModifier), 2);
  EXPECT_EQ(press(Qt::ShiftModifier), 4);
  EXPECT_EQ(panel.Records()->currentRow(), 1);

  // A line inserted above moves the marks down with their lines; the
  // records still lead to them, from the panel (Enter) and by F8 from
  // inside the panel.
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  EXPECT_EQ(MarkedLines(), (std::vector<int>{3, 5}));
  panel.Records()->setFocus();
  panel.Records()->setCurrentRow(1);
  QTest::keyClick(panel.Records(), Qt::Key_Return);
  EXPECT_EQ(Editor().CaretY(), 5);
  EXPECT_TRUE(window->Edytor->hasFocus());
  panel.Records()->setFocus();
  EXPECT_EQ(press(Qt::NoModifier), 3);
  // A double click does what Enter does.
  const QRect row = panel.Records()->visualItemRect(panel.Records()->item(1));
  // As a person's double click arrives: a press and release, then the
  // second press as the double click.
  QTest::mouseClick(panel.Records()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::mouseDClick(panel.Records()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  EXPECT_EQ(Editor().CaretY(), 5);

  // Escape in the text closes the panel; the marks and F8 stay.
  QTest::keyClick(window->Edytor, Qt::Key_Escape);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(window->Edytor->hasFocus());
  EXPECT_EQ(MarkedLines(), (std::vector<int>{3, 5}));
  EXPECT_EQ(press(Qt::NoModifier), 3);
  EXPECT_TRUE(panel.isVisible()) << "F8 brings the panel back";

  // Once its window has closed, F9 runs it again and the new verdict
  // replaces the old one: the blank line moved both errors.
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 60));
  EXPECT_EQ(Note(), "2 błędy, 0 ostrzeżeń");
  qputenv("DSM51_STANDIN_EXIT_MS", "0");
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120));
  ASSERT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();
  ASSERT_EQ(panel.RecordCount(), 2);
  EXPECT_EQ(panel.RecordText(0), "Wiersz 3: BŁĄD 10: ZŁY OPERAND 1");
  EXPECT_EQ(MarkedLines(), (std::vector<int>{3, 5}));
  EXPECT_TRUE(dialogs->outputs.empty()) << "it printed nothing, so no output box";
}

TEST_F(VerdictTest, WithoutErrorsTheStatusBarNamesTheHexFileAndItsSize) {
  OpenSource("\tmov a,#1\t;=7401\r\n\tnop\t;=00\r\n\tend\r\n", "prog.asm");
  if (!UseRealKindOfAssembler(false)) GTEST_SKIP() << "no 32-bit stand-in assembler or wine";
  qputenv("DSM51_STANDIN_EXIT_MS", "0");
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120));
  if (WineCannotRun32Bit()) GTEST_SKIP() << "wine cannot run 32-bit programs: " << dialogs->errors[0].text.toStdString();
  ASSERT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();
  EXPECT_EQ(Note(), "Bez błędów: prog.hex, 3 bajty");
  EXPECT_FALSE(window->VerdictPanel->isVisible());
  EXPECT_TRUE(MarkedLines().empty());
  EXPECT_TRUE(dialogs->outputs.empty());

  // A warning alone: the program is still made, and the warning is listed
  // and counted beside its size.
  Editor().SetText("\tmov a,#1\t;=7401 ?2\r\n\tnop\t;=00\r\n\tend");
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120));
  EXPECT_EQ(Note(), "Bez błędów: prog.hex, 3 bajty; 1 ostrzeżenie");
  ASSERT_EQ(window->VerdictPanel->RecordCount(), 1);
  EXPECT_EQ(window->VerdictPanel->RecordText(0), "Wiersz 1: OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU");
  EXPECT_TRUE(window->VerdictPanel->isVisible());
  EXPECT_EQ(MarkedLines(), std::vector<int>{1});
  EXPECT_EQ(VerdictMarks().at(0).Kind, TMarkKind::VerdictWarning);
}

// A listing that cannot be read, or none at all, is said in the status
// bar; the verdict before it stays as it was. The assembler here is a
// script that writes what the test prepared, as a run cut short would.
TEST_F(VerdictTest, AListingThatCannotBeReadLeavesTheEarlierVerdict) {
  OpenSource("\tnop\r\n\tmovx b,@r7\r\n\tend\r\n", "prog.asm");
  // With "folder.hex" there, the run leaves a folder where its HEX goes.
  WriteBytes(InFolder("DSM51ASS.EXE"),
             "#!/bin/sh\n[ -f next.lst ] && mv next.lst prog.lst\n[ -f folder.hex ] && mkdir prog.hex\nexit 0\n");
  QFile::setPermissions(InFolder("DSM51ASS.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const auto run = [&](const std::string& listing) {
    if (!listing.empty()) WriteBytes(InFolder("next.lst"), listing);
    PressF9AnsweringYes();
    return WaitFor([&] { return !Running(); }, 20);
  };

  ASSERT_TRUE(run("     1                  \tNOP\r\n     2                  \tMOVX B,@R7\r\n"
                  "***** B\xA3\xA5" "D 10 : Z\xA3Y OPERAND 1 *****\r\n     3                  \tEND\r\n"));
  ASSERT_EQ(window->VerdictPanel->RecordCount(), 1);
  EXPECT_EQ(Note(), "1 błąd, 0 ostrzeżeń");
  EXPECT_EQ(MarkedLines(), std::vector<int>{2});

  struct Case {
    const char* name;
    std::string listing;  // empty: none written
    QString note;
    bool hexFolder = false;
  };
  const Case cases[] = {
      {"cut short", "     1                  \tNOP\r\n     2      ",
       "Nie można odczytać listingu: wiersz 2 jest urwany (brak końca wiersza)"},
      {"binary", std::string("\x7F" "ELF\x02\x01\r\n", 8), "Nie można odczytać listingu: wiersz 1 zawiera bajt 0x7F (to nie jest tekst)"},
      // The likely cause is named: the program ended first, or the
      // outputs cannot be written there (found after the run).
      {"none (the old one is not read again)", "",
       "Nie można odczytać listingu: DSM51ASS.EXE nie zapisał pliku prog.lst. Zakończył pracę przed zapisaniem "
       "listingu (np. zamknięto jego okno albo nie przeczytał pliku źródłowego)."},
      {"none, and no HEX can be written", "",
       "Nie można odczytać listingu: DSM51ASS.EXE nie zapisał pliku prog.lst. Nie można zapisać pliku prog.hex w "
       "katalogu " + QDir::toNativeSeparators(QFileInfo(InFolder("prog.asm")).absolutePath()) +
           ": plik jest tylko do odczytu albo nie jest zwykłym plikiem.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hexFolder) WriteBytes(InFolder("folder.hex"), "");
    ASSERT_TRUE(run(c.listing));
    EXPECT_EQ(Note(), c.note);
    EXPECT_EQ(window->VerdictPanel->RecordCount(), 1);
    EXPECT_TRUE(window->VerdictPanel->isVisible());
    EXPECT_EQ(MarkedLines(), std::vector<int>{2});
  }
  // The script printed nothing and its listing was not read: the old box
  // says so, with its exit code.
  EXPECT_FALSE(dialogs->outputs.empty());
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(VerdictTest, TheFindBarAndThePanelTakeTurnsUnderTheText) {
  OpenSource("\tnop\r\n\tmovx b,@r7\r\n\tend\r\n", "prog.asm");
  WriteBytes(InFolder("DSM51ASS.EXE"),
             "#!/bin/sh\nprintf '     1  \\tNOP\\r\\n     2  \\tMOVX B,@R7\\r\\n***** B\\243\\245D 10 : Z\\243Y "
             "OPERAND 1 *****\\r\\n' > prog.lst\n");
  QFile::setPermissions(InFolder("DSM51ASS.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QTest::keyClick(window->Edytor, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(window->FindBar->isVisible());
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 20));
  EXPECT_TRUE(window->VerdictPanel->isVisible());
  EXPECT_FALSE(window->FindBar->isVisible());
  QTest::keyClick(window->Edytor, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window->FindBar->isVisible());
  EXPECT_FALSE(window->VerdictPanel->isVisible());
  // Another document drops the verdict.
  dialogs->answers.push_back(QMessageBox::No);
  window->Nowy1->trigger();
  EXPECT_TRUE(MarkedLines().empty());
  EXPECT_EQ(Note(), QString());
}

// While DSM51ASS's verdict is of the text as it stands, an error that the
// check while typing alone finds is not shown, and the difference goes to
// the log in the user's state folder; once the text changes, the check
// speaks for itself again.
TEST_F(VerdictTest, WhileTheVerdictStandsTheCheckAloneShowsNoErrorAndTheDifferenceIsLogged) {
  // Line 2 is wrong to both; line 3 only to the check, since the listing
  // (the script's) says nothing of it.
  OpenSource("\tnop\r\n\tmovx b,@r7\r\n\tfoo\r\n\tend\r\n", "prog.asm");
  WriteBytes(InFolder("DSM51ASS.EXE"),
             "#!/bin/sh\nprintf '     1  \\tNOP\\r\\n     2  \\tMOVX B,@R7\\r\\n***** B\\243\\245D 10 : Z\\243Y "
             "OPERAND 1 *****\\r\\n     3  \\tFOO\\r\\n     4  \\tEND\\r\\n' > prog.lst\n");
  QFile::setPermissions(InFolder("DSM51ASS.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString log = QDir(QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"))).filePath("velmora/roznice-asemblerow.log");
  QFile::remove(log);
  const auto liveLines = [&] {
    std::vector<int> lines;
    for (const TLineMark& m : window->Edytor->Marks().All()) {
      if (m.Kind == TMarkKind::LiveError) lines.push_back(m.Line);
    }
    return lines;
  };
  const auto checked = [&] { return QTest::qWaitFor([&] { return !window->LiveCheck().Busy(); }, 10000); };
  ASSERT_TRUE(checked());
  ASSERT_EQ(liveLines(), (std::vector<int>{2, 3})) << "the check finds both";

  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 20));
  ASSERT_TRUE(checked());
  EXPECT_EQ(MarkedLines(), std::vector<int>{2});
  EXPECT_EQ(liveLines(), std::vector<int>{2});
  const QString written = QString::fromStdString(ReadBytes(log));
  EXPECT_TRUE(written.contains("prog.asm")) << written.toStdString();
  EXPECT_TRUE(written.contains("Wiersz 3: \tFOO\n    DSM51ASS.EXE: (brak błędu)\n"
                               "    Sprawdzanie podczas pisania: BŁĄD"))
      << written.toStdString();
  EXPECT_FALSE(written.contains("Wiersz 2:")) << "they agree about line 2";

  // An edit: the verdict is of another text now.
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  ASSERT_TRUE(checked());
  EXPECT_EQ(liveLines(), (std::vector<int>{3, 4}));
  EXPECT_EQ(ReadBytes(log), written.toStdString()) << "one entry a verdict";
}

// Ctrl+F9 on the text DSM51ASS made a program of: an error only Velmora's
// assembler finds leaves that program's HEX in place, and says so.
TEST_F(VerdictTest, CtrlF9KeepsTheHexDsm51assMadeOfTheSameTextAndSaysSo) {
  OpenSource("\tnop\r\n\tfoo\r\n\tend\r\n", "prog.asm");
  const std::string hex = ":0100000000FF\r\n:00000001FF\r\n";
  WriteBytes(InFolder("DSM51ASS.EXE"),
             "#!/bin/sh\nprintf '     1  \\tNOP\\r\\n     2  \\tFOO\\r\\n     3  \\tEND\\r\\n' > prog.lst\n"
             "printf ':0100000000FF\\r\\n:00000001FF\\r\\n' > prog.hex\n");
  QFile::setPermissions(InFolder("DSM51ASS.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 20));
  ASSERT_EQ(Note(), "Bez błędów: prog.hex, 1 bajt");

  dialogs->answers.push_back(QMessageBox::Yes);
  window->Asemblujprogramem1->trigger();
  EXPECT_EQ(ReadBytes(InFolder("prog.hex")), hex);
  EXPECT_TRUE(Note().startsWith("1 błąd, 0 ostrzeżeń; zachowano prog.hex zapisany przez DSM51ASS.EXE")) << Note().toStdString();
  EXPECT_EQ(window->VerdictPanel->RecordCount(), 1);

  // Another text: its own (empty) HEX, as velmora-asm writes it.
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Asemblujprogramem1->trigger();
  EXPECT_EQ(ReadBytes(InFolder("prog.hex")), "");
  EXPECT_EQ(Note(), "1 błąd, 0 ostrzeżeń");
}

// An assembler script that waits for the test's word ("go") before it
// writes its listing of an error on line 2, as the real one may keep its
// window open for long.
class WaitingAssemblerTest : public VerdictTest {
 protected:
  void SetUp() override {
    VerdictTest::SetUp();
    OpenSource("\tnop\r\n\tmovx b,@r7\r\n\tend\r\n", "prog.asm");
    WriteBytes(InFolder("DSM51ASS.EXE"),
               "#!/bin/sh\nwhile [ ! -f go ]; do sleep 0.02; done\nrm -f go\n"
               "printf '     1  \\tNOP\\r\\n     2  \\tMOVX B,@R7\\r\\n***** B\\243\\245D 10 : Z\\243Y "
               "OPERAND 1 *****\\r\\n     3  \\tEND\\r\\n' > prog.lst\n");
    QFile::setPermissions(InFolder("DSM51ASS.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void LetItWrite() { WriteBytes(InFolder("go"), ""); }
};

// Lines typed while the assembler runs: its marks land where the lines it
// judged went, and the panel's rows name the lines the marks are on now.
TEST_F(WaitingAssemblerTest, EditsWhileItRunsMoveItsMarksAndThePanelSaysTheLinesNow) {
  PressF9AnsweringYes();
  ASSERT_TRUE(Running());
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_Return);  // the faulty line is 3 now
  LetItWrite();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 20));
  EXPECT_EQ(MarkedLines(), std::vector<int>{3});
  ASSERT_EQ(window->VerdictPanel->RecordCount(), 1);
  EXPECT_EQ(window->VerdictPanel->RecordText(0), "Wiersz 3: BŁĄD 10: ZŁY OPERAND 1");

  // Two more lines above it, then one taken away: the row follows.
  const auto rowSays = [&](const char* text) {
    return QTest::qWaitFor([&] { return window->VerdictPanel->RecordText(0) == QString::fromUtf8(text); }, 2000);
  };
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  EXPECT_TRUE(rowSays("Wiersz 5: BŁĄD 10: ZŁY OPERAND 1")) << window->VerdictPanel->RecordText(0).toStdString();
  QTest::keyClick(window->Edytor, Qt::Key_Backspace);
  EXPECT_TRUE(rowSays("Wiersz 4: BŁĄD 10: ZŁY OPERAND 1")) << window->VerdictPanel->RecordText(0).toStdString();
  // Enter on the row goes to that line.
  window->VerdictPanel->Records()->setFocus();
  QTest::keyClick(window->VerdictPanel->Records(), Qt::Key_Return);
  EXPECT_EQ(Editor().CaretY(), 4);
}

// An untitled document saved over the file whose assembler still runs:
// the guard is asked about the name the save chose, and nothing starts or
// writes into that run's files.
TEST_F(WaitingAssemblerTest, TheGuardHoldsForTheNameAFirstSaveChose) {
  PressF9AnsweringYes();
  ASSERT_TRUE(Running());
  window->Nowy1->trigger();
  Editor().SetText("\tmov a,#1\r\n\tend");
  for (QAction* command : {window->Kompilujw1, window->Asemblujprogramem1}) {
    SCOPED_TRACE(command->objectName().toStdString());
    dialogs->warnings.clear();
    WriteBytes(InFolder("prog.lst"), "the run's own");
    dialogs->saveChoices.push_back(source_);
    dialogs->answers.push_back(QMessageBox::Yes);
    command->trigger();
    ASSERT_EQ(dialogs->warnings.size(), 1u);
    EXPECT_EQ(dialogs->warnings[0].text, "Asembler jeszcze pracuje.");
    EXPECT_EQ(ReadBytes(InFolder("prog.lst")), "the run's own");
    EXPECT_TRUE(Running());
  }
  LetItWrite();
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 20));
}

}  // namespace

#endif
