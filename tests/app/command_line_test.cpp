// The command line: the file to open, the ones left out, and the usage and
// version printed by the program itself instead of a window.
#include <QProcess>
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

TEST(CommandLine, FirstFileOpensTheRestAreNamedAndOptionsEndAtTwoDashes) {
  struct Case {
    QStringList arguments;
    bool help, version;
    QString file;
    QStringList ignored;
  };
  const Case cases[] = {
      {{}, false, false, "", {}},
      {{"a.asm"}, false, false, "a.asm", {}},
      {{"a.asm", "b.asm", "c.asm"}, false, false, "a.asm", {"b.asm", "c.asm"}},
      {{"--help"}, true, false, "", {}},
      {{"-h", "a.asm"}, true, false, "a.asm", {}},
      {{"--version"}, false, true, "", {}},
      {{"--", "--help"}, false, false, "--help", {}},
      {{"a.asm", "--", "--version"}, false, false, "a.asm", {"--version"}},
  };
  for (const Case& c : cases) {
    const TCommandLine line = ParseCommandLine(QStringList{"velmora"} + c.arguments);
    const std::string shown = c.arguments.join(' ').toStdString();
    EXPECT_EQ(line.Help, c.help) << shown;
    EXPECT_EQ(line.Version, c.version) << shown;
    EXPECT_EQ(line.File, c.file) << shown;
    EXPECT_EQ(line.Ignored, c.ignored) << shown;
  }
}

#ifdef VELMORA_PROGRAM
// The real program, without a display: it prints and ends at once.
TEST(CommandLine, TheProgramPrintsItsUsageAndVersionWithoutADisplay) {
  struct Case {
    QString option;
    QString startsWith;
  };
  for (const Case& c : {Case{"--help", "Usage: velmora [FILE]\n"}, Case{"--version", "velmora 0.2\n"}}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");  // would fail without a display
    program.setProcessEnvironment(env);
    program.start(VELMORA_PROGRAM, {c.option});
    ASSERT_TRUE(program.waitForFinished(10000)) << c.option.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << c.option.toStdString();
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(c.startsWith)) << out.toStdString();
  }
}
#endif

}  // namespace
