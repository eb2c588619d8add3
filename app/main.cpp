#include <QApplication>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_prog.h"
#include "platform/assembler_window.h"
#include "velmora_version.h"

int main(int argc, char* argv[]) {
#ifndef _WIN32
  // The program that runs the assembler in a terminal window is this one,
  // in a mode of its own, without a window.
  if (argc > 1 && std::strcmp(argv[1], kAssemblerWindowMode) == 0) {
    return RunAssemblerWindow(std::vector<std::string>(argv + 2, argv + argc));
  }
#endif
  QApplication application(argc, argv);
  QApplication::setApplicationName("Velmora");
  QApplication::setApplicationVersion(VELMORA_VERSION);
  QApplication::setDesktopFileName("velmora");
  InstallPolishTranslation(application);

  TOkno Okno(QApplication::arguments());
  Okno.show();
  return application.exec();
}
