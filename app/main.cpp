#include <QApplication>

#include "app/main_prog.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Velmora");
  QApplication::setApplicationVersion("0.2");
  QApplication::setDesktopFileName("velmora");
  InstallPolishTranslation(application);

  TOkno Okno(QApplication::arguments());
  Okno.show();
  return application.exec();
}
