#include <QApplication>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_prog.h"
#include "dsm51ass/assembler_window.h"
#include "velmora_version.h"

int main(int argc, char* argv[]) {
#ifndef _WIN32
  // The program that runs the assembler in a terminal window is this one,
  // in a mode of its own, without a window.
  if (argc > 1 && std::strcmp(argv[1], kAssemblerWindowMode) == 0) {
    return RunAssemblerWindow(std::vector<std::string>(argv + 2, argv + argc));
  }
#endif
  // Asked before the application starts: the usage needs no display.
  {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const TCommandLine asked = ParseCommandLine(arguments);
    if (asked.Help || asked.Version) {
      PrintForTheUser(QString::fromLatin1(asked.Help ? kUsage : kVersionLine));
      return 0;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Velmora");
  QApplication::setApplicationVersion(VELMORA_VERSION);
  QApplication::setDesktopFileName("velmora");
  InstallPolishTranslation(application);

  const QStringList arguments = QApplication::arguments();
  const TCommandLine line = ParseCommandLine(arguments);
  for (const QString& ignored : line.Ignored) {
    PrintForTheUser(QStringLiteral("velmora: only the first file is opened; ignored: %1\n").arg(ignored), true);
  }
  QStringList window = {arguments.value(0)};
  if (!line.RestoreCopy.isEmpty()) {
    window << QString::fromLatin1(kRestoreCopyOption) << line.RestoreCopy;
  } else if (!line.File.isEmpty()) {
    window.append(line.File);
  }
  TOkno Okno(window);
  Okno.show();
  return application.exec();
}
