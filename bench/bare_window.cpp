// A bare Qt window (a main window with a menu bar and an empty area), started
// as velmora-open-to-idle --first-paint starts the editor's and ended as
// soon as its first paint is over: what any Qt Widgets program pays to
// show a window, the yardstick for the editor's start-up.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <cstdio>

namespace {

class TArea : public QWidget {
 public:
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override { painted = true; }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("Plik"));
  auto* area = new TArea;
  window.setCentralWidget(area);
  window.resize(648, 480);  // the editor's first size
  window.show();
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &application, [&] {
    if (area->painted) QApplication::exit(0);
  });
  return application.exec();
}
