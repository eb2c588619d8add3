// Assembling on systems other than Windows: the assembler's end as the
// user sees it (captured messages, a terminal window, wine's failures).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>

#include "tests/app/window_fixture.h"

#ifndef _WIN32

namespace {

const char* const kInstall32 =
    "sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386";

class AssembleRouteTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    savedPath_ = qgetenv("PATH");
    bin_ = Path("bin");
    ASSERT_TRUE(QDir().mkpath(bin_));
    qputenv("PATH", QFile::encodeName(bin_) + ":" + savedPath_);
  }
  void TearDown() override {
    window.reset();
    qputenv("PATH", savedPath_);
    qunsetenv("DISPLAY");
    qunsetenv("TERMINAL");
  }

  // A saved, modified document in a folder with a blank and Polish letters.
  void OpenSaved() {
    folder_ = Path("mój katalog");
    ASSERT_TRUE(QDir().mkpath(folder_));
    source_ = QDir(folder_).filePath("mój program.asm");
    WriteBytes(source_, "mov a,#1\r\n");
    StartShown();
    dialogs->openChoices.push_back(source_);
    window->Otwrz1->trigger();
    TypeOneLetter();
  }
  QString Assembler() const { return QDir(folder_).filePath("DSM51ASS.EXE"); }
  static void WriteScript(const QString& path, const std::string& body) {
    WriteBytes(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void PressF9AnsweringYes() {
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::keyClick(window->Edytor, Qt::Key_F9);
  }
  // Runs the event loop until done() or the time is up.
  static bool WaitFor(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (done()) return true;
      QTest::qWait(50);
    }
    return done();
  }

  QByteArray savedPath_;
  QString bin_;
  QString folder_;
  QString source_;
};

TEST_F(AssembleRouteTest, F9RunsTheWindowsAssemblerThroughWine) {
#ifndef VELMORA_WINDOWS_STANDIN
  GTEST_SKIP() << "no MinGW-w64 compiler for the Windows stand-in (scripts/setup-deps --windows installs it)";
#else
  if (QStandardPaths::findExecutable("wine").isEmpty()) GTEST_SKIP() << "wine is not installed";
  // A prefix of the build's own; no Mono or Gecko installers.
  qputenv("WINEPREFIX", VELMORA_TEST_WINEPREFIX);
  qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
  OpenSaved();
  ASSERT_TRUE(QFile::copy(VELMORA_WINDOWS_STANDIN, Assembler()));
  // Not executable, as a file copied from Windows: it goes through wine.
  QFile::setPermissions(Assembler(), QFile::ReadOwner | QFile::WriteOwner);
  const QString record = QDir(folder_).filePath("standin.txt");
  // 3,000 lines of code page 852, as a console program on Polish Windows
  // writes them.
  std::string print;
  for (int i = 1; i <= 3000; ++i) print += "Linia " + std::to_string(i) + ": B\x88\xA5" "d sk\x88" "adni\r\n";
  print += "3000 b\x88\xA9" "d\xA2w\r\n";
  WriteBytes(QDir(folder_).filePath("standin-print.bin"), print);

  PressF9AnsweringYes();
  // F9 came back before wine had even started the program.
  EXPECT_FALSE(QFileInfo::exists(record));
  EXPECT_TRUE(dialogs->outputs.empty());
  EXPECT_EQ(ReadBytes(source_), "XMOV A,#1");

  ASSERT_TRUE(WaitFor([&] { return !dialogs->outputs.empty() || !dialogs->errors.empty(); }, 180))
      << "the assembler's end was never shown";
  ASSERT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();
  EXPECT_EQ(dialogs->outputs[0].caption, "DSM51ASS.EXE");
  EXPECT_EQ(dialogs->outputs[0].status, "Kod wyjścia: 0");
  const QStringList lines = dialogs->outputs[0].text.split('\n');
  ASSERT_EQ(lines.size(), 3001) << lines.mid(0, 40).join("\n").toStdString();
  EXPECT_EQ(lines[0], "Linia 1: Błąd składni");
  EXPECT_EQ(lines[2999], "Linia 3000: Błąd składni");
  EXPECT_EQ(lines[3000], "3000 błędów");
  // The working folder as wine names it, then the command line after the
  // program's name (wine quotes the one argument because of its blank),
  // then the one argument.
  const std::string folder = "Z:" + QString(folder_).replace('/', '\\').toStdString();
  EXPECT_EQ(ReadBytes(record), folder + "\n\"mój program.asm\"\nmój program.asm\nend\n");

  // A DSM51ASS.EXE that is no program: wine's reason in an error box, not
  // as the assembler's output.
  ASSERT_TRUE(QFile::remove(Assembler()));
  WriteBytes(Assembler(), "to nie jest program\r\n");
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return dialogs->outputs.size() > 1 || !dialogs->errors.empty(); }, 180));
  ASSERT_EQ(dialogs->outputs.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Nie udało się uruchomić DSM51ASS.EXE: "))
      << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->errors[0].text.contains("ShellExecuteEx")) << dialogs->errors[0].text.toStdString();
#endif
}

TEST_F(AssembleRouteTest, CapturedMessagesShowInABoxWhenTheAssemblerEnds) {
  OpenSaved();
  struct Case {
    const char* name;
    std::string script;
    QString text;
    int status;
  };
  // 3,000 numbered lines and a summary.
  std::string many = "i=1; while [ $i -le 3000 ]; do echo \"linia $i\"; i=$((i+1)); done; echo '2 błędy'; exit 2\n";
  QStringList manyLines;
  for (int i = 1; i <= 3000; ++i) manyLines << QString("linia %1").arg(i);
  manyLines << "2 błędy";
  const Case cases[] = {
      {"both streams", "echo \"Plik $1: 0 błędów\"; echo uwaga >&2\n", "Plik mój program.asm: 0 błędów\nuwaga", 0},
      // Polish letters from a Windows program: its console's code page 852,
      // its ANSI code page Windows-1250, or UTF-8.
      {"code page 852", "printf 'B\\210\\245d sk\\210adni\\r\\n'; exit 1\n", "Błąd składni", 1},
      {"Windows-1250", "printf 'B\\263\\271d sk\\263adni\\r\\nB\\263\\352dy: 2\\r\\n'; exit 2\n",
       "Błąd składni\nBłędy: 2", 2},
      {"UTF-8", "echo 'Błąd składni: żółć'; exit 2\n", "Błąd składni: żółć", 2},
      {"3,000 lines", many, manyLines.join('\n'), 2},
      {"silent", "exit 0\n", "Program DSM51ASS.EXE zakończył pracę bez komunikatów.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteScript(Assembler(), c.script);
    const std::size_t before = dialogs->outputs.size();
    PressF9AnsweringYes();
    ASSERT_TRUE(WaitFor([&] { return dialogs->outputs.size() > before; }, 20));
    EXPECT_EQ(dialogs->outputs.back().caption, "DSM51ASS.EXE");
    EXPECT_EQ(dialogs->outputs.back().text, c.text);
    EXPECT_EQ(dialogs->outputs.back().status, QString("Kod wyjścia: %1").arg(c.status));
  }
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(AssembleRouteTest, WineThatCannotRunTheProgramGivesAnErrorBoxWithWhatToInstall) {
  OpenSaved();
  // A 32-bit Windows image, and a wine that answers as wine does without
  // its 32-bit part.
  std::string image(0x40, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x40;
  image += std::string("PE\0\0\x4C\x01", 6);
  WriteBytes(Assembler(), image);
  WriteScript(QDir(bin_).filePath("wine"),
              "echo 'it looks like wine32 is missing, you should install it.' >&2\n"
              "echo 'ShellExecuteEx failed: Internal error.'\n"
              "exit 1\n");

  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return !dialogs->errors.empty(); }, 20));
  EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Nie udało się uruchomić DSM51ASS.EXE: "))
      << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->errors[0].text.contains(kInstall32)) << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->outputs.empty());

  // No wine at all: said before anything starts.
  QFile::remove(QDir(bin_).filePath("wine"));
  qputenv("PATH", QFile::encodeName(bin_));
  PressF9AnsweringYes();
  ASSERT_EQ(dialogs->errors.size(), 2u);
  EXPECT_EQ(dialogs->errors[1].caption, "Błąd");
  EXPECT_TRUE(dialogs->errors[1].text.contains("sudo apt-get install wine wine32:i386"))
      << dialogs->errors[1].text.toStdString();
}

TEST_F(AssembleRouteTest, WithATerminalTheMessagesStayThereAndNoBoxShows) {
  OpenSaved();
  const QString record = Path("assembler.txt");
  WriteScript(Assembler(), "{ echo \"$1\"; pwd; } > '" + record.toStdString() + "'\n"
                           "printf 'B\\210\\245d\\r\\n'; exit 1\n");
  // The terminal's screen is a file; Enter comes at once (no input).
  const QString screen = Path("screen.txt");
  WriteScript(QDir(bin_).filePath("stand-in-terminal"),
              "[ \"$1\" = -e ] || exit 64; shift; exec \"$@\" > '" + screen.toStdString() + "' < /dev/null\n");
  qputenv("DISPLAY", ":5");
  qputenv("TERMINAL", "stand-in-terminal");

  PressF9AnsweringYes();
  const std::string expected = "mój program.asm\n" + folder_.toStdString() + "\n";
  EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == expected; }, 20)) << ReadBytes(record);
  // The window's title, the decoded output, the exit code, then Enter.
  EXPECT_TRUE(WaitFor([&] { return ReadBytes(screen).find("Naciśnij Enter") != std::string::npos; }, 20));
  EXPECT_EQ(ReadBytes(screen), "\033]0;DSM51ASS.EXE — mój program.asm\007Błąd\r\n\nKod wyjścia: 1\n\n"
                               "Naciśnij Enter, aby zamknąć okno. ");
  QTest::qWait(500);
  EXPECT_TRUE(dialogs->outputs.empty());
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(AssembleRouteTest, F9WhileTheAssemblerRunsStartsNoOther) {
  OpenSaved();
  const QString go = Path("go");
  const QString starts = Path("starts.txt");
  WriteScript(Assembler(), "echo start >> '" + starts.toStdString() + "'\n"
                           "while [ ! -e '" + go.toStdString() + "' ]; do sleep 0.05; done\necho gotowe\n");
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(starts) == "start\n"; }, 20));
  // No question this time, no conversion, no save: only the warning.
  TypeOneLetter();
  QTest::keyClick(window->Edytor, Qt::Key_F9);
  ASSERT_EQ(dialogs->warnings.size(), 1u);
  EXPECT_EQ(dialogs->warnings[0].text, "Asembler jeszcze pracuje.");
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(Editor().Modified());

  WriteBytes(go, "");
  ASSERT_TRUE(WaitFor([&] { return !dialogs->outputs.empty(); }, 20));
  EXPECT_EQ(dialogs->outputs.size(), 1u);
  EXPECT_EQ(ReadBytes(starts), "start\n");
  // Once it has ended, F9 starts it again.
  PressF9AnsweringYes();
  ASSERT_TRUE(WaitFor([&] { return dialogs->outputs.size() == 2; }, 20));
  EXPECT_EQ(ReadBytes(starts), "start\nstart\n");
}

}  // namespace

#endif
