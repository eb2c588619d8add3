#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_prog.h"
#include "dsm51ass/assembler_window.h"
#include "editor/view/editor_view.h"

namespace {

// The window process of the recovery test: opens the file it is given,
// types the text it is given, reports what a save would write, and runs
// until it is killed.
int RunTypingWindow(const QString& file, const QString& text) {
  TOkno window(QStringList{"velmora", file});
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowExposed(&window)) return 2;
  window.Edytor->setFocus();
  QTest::keyClicks(window.Edytor, text);
  const std::string bytes = window.Edytor->Editor().SaveToBytes();
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  std::fclose(stdout);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // The window's assembler runs in a terminal through the program's own
  // helper mode; here this test program is that program.
  if (argc > 1 && std::strcmp(argv[1], kAssemblerWindowMode) == 0) {
    return RunAssemblerWindow(std::vector<std::string>(argv + 2, argv + argc));
  }
#endif
  // Discovery runs the program too, without ctest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No real terminal window for the assembler: its output is captured
  // unless a test gives it a display and a stand-in terminal.
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("TERMINAL");
  // Recovery copies of the test windows stay out of the user's own state
  // folder (a test that wants another sets its own).
  QTemporaryDir state;
  if (qEnvironmentVariableIsEmpty("VELMORA_TEST_TYPING_FILE")) qputenv("XDG_STATE_HOME", state.path().toUtf8());
  // Nor do Qt's own settings (the file dialogs') reach the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  // As the program does: the platform's own texts in Polish.
  InstallPolishTranslation(app);
  if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_TYPING_FILE")) {
    return RunTypingWindow(qEnvironmentVariable("VELMORA_TEST_TYPING_FILE"),
                           qEnvironmentVariable("VELMORA_TEST_TYPING_TEXT"));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
