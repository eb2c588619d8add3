#include <QApplication>
#include <gtest/gtest.h>

#include "app/main_prog.h"

int main(int argc, char** argv) {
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
