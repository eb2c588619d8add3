// Starts the main window on a file, as the program does, and ends as soon
// as the event loop has nothing left to do (the file read, coloured,
// painted and its line widths measured). Timed and measured from outside
// as a whole process by scripts/bench-open.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/main_prog.h"

int main(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  QApplication application(argc, argv);
  InstallPolishTranslation(application);
  TOkno Okno(QApplication::arguments());
  Okno.show();
  // The dispatcher is about to wait for events: everything the opening
  // started has run.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &application,
                   [&] {
                     if (!Okno.isVisible()) return;
                     std::fprintf(stderr, "idle after %lld ms\n", static_cast<long long>(clock.elapsed()));
                     QApplication::exit(0);
                   });
  return application.exec();
}
