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

  PressF9AnsweringYes();
  // F9 came back before wine had even started the program.
  EXPECT_FALSE(QFileInfo::exists(record));
  EXPECT_TRUE(dialogs->outputs.empty());
  EXPECT_EQ(ReadBytes(source_), "XMOV A,#1");

  ASSERT_TRUE(WaitFor([&] { return !dialogs->outputs.empty() || !dialogs->errors.empty(); }, 180))
      << "the assembler's end was never shown";
  ASSERT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();
  EXPECT_EQ(dialogs->outputs[0].caption, "DSM51ASS.EXE");
  // The working folder as wine names it, then the command line after the
  // program's name (wine quotes the one argument because of its blank),
  // then the one argument.
  const std::string folder = "Z:" + QString(folder_).replace('/', '\\').toStdString();
  EXPECT_EQ(ReadBytes(record), folder + "\n\"mój program.asm\"\nmój program.asm\nend\n");
#endif
}

TEST_F(AssembleRouteTest, CapturedMessagesShowInABoxWhenTheAssemblerEnds) {
  OpenSaved();
  struct Case {
    const char* name;
    std::string script;
    QString text;
  };
  const Case cases[] = {
      {"both streams", "echo \"Plik $1: 0 błędów\"; echo uwaga >&2\n", "Plik mój program.asm: 0 błędów\nuwaga"},
      // A Windows program writes its own code page: \263 and \352 are the
      // Windows-1250 bytes of ł and ę.
      {"Windows-1250 and a failure", "printf 'B\\263\\352dy: 2\\n'; exit 2\n", "Błędy: 2\n\nKod wyjścia: 2"},
      {"silent", "exit 0\n", "Program DSM51ASS.EXE zakończył pracę bez komunikatów."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteScript(Assembler(), c.script);
    const std::size_t before = dialogs->outputs.size();
    PressF9AnsweringYes();
    ASSERT_TRUE(WaitFor([&] { return dialogs->outputs.size() > before; }, 20));
    EXPECT_EQ(dialogs->outputs.back().caption, "DSM51ASS.EXE");
    EXPECT_EQ(dialogs->outputs.back().text, c.text);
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
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Program wine nie może uruchomić programu DSM51ASS.EXE"))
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
  WriteScript(Assembler(), "{ echo \"$1\"; pwd; } > '" + record.toStdString() + "'\n");
  const QString terminalRecord = Path("terminal.txt");
  WriteScript(QDir(bin_).filePath("stand-in-terminal"),
              "printf '%s\\n' \"$@\" > '" + terminalRecord.toStdString() + "'\n"
              "[ \"$1\" = -e ] || exit 64; shift; exec \"$@\"\n");
  qputenv("DISPLAY", ":5");
  qputenv("TERMINAL", "stand-in-terminal");

  PressF9AnsweringYes();
  const std::string expected = "mój program.asm\n" + folder_.toStdString() + "\n";
  EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == expected; }, 20)) << ReadBytes(record);
  EXPECT_TRUE(ReadBytes(terminalRecord).find("Naciśnij Enter, aby zamknąć okno.") != std::string::npos);
  QTest::qWait(500);
  EXPECT_TRUE(dialogs->outputs.empty());
  EXPECT_TRUE(dialogs->errors.empty());
}

}  // namespace

#endif
