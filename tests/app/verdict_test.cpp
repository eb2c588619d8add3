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
    // do, so it gets one of its own (made at the first run).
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

}  // namespace

#endif
