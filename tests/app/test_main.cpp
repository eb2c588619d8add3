#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_prog.h"
#include "platform/assembler_output.h"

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
  QApplication app(argc, argv);
  // As the program does: the platform's own texts in Polish.
  InstallPolishTranslation(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
