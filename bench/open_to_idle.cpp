// Starts the main window on a file, as the program does, and ends once the
// program has had nothing to do for a while (the file read, coloured,
// painted and its line widths measured, including the work done in slices
// from zero-interval timers). Timed and measured from outside as a whole
// process by scripts/bench-open; it also prints, from inside, when the
// editor's text area finished its first paint and when the last piece of
// work ended.
//
// With --first-paint before the file, it ends as soon as the text area's
// first paint is over: the start-up as a user sees it, to be timed against
// velmora-bare-window's.

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "app/main_prog.h"

namespace {

// Watches every event: notes the end of the first paint of a scroll area's
// viewport (the editor's text area is the window's only one) and the end
// of the last event that did work. Timer events of timers that repeat at
// an interval (this program's quiet check) are not work.
class TWorkWatch : public QObject {
 public:
  explicit TWorkWatch(const QElapsedTimer& clock) : clock_(clock) {}
  long long FirstPaint() const { return firstPaint_; }
  long long LastWork() const { return lastWork_; }
  // The loop is about to wait: the events seen since it last did have run.
  void Settle() {
    if (!working_) return;
    working_ = false;
    lastWork_ = clock_.elapsed();
    if (painting_) {
      painting_ = false;
      firstPaint_ = lastWork_;
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      const auto* timer = qobject_cast<QTimer*>(watched);
      if (timer && timer->interval() > 0) return false;
    }
    working_ = true;
    if (firstPaint_ < 0 && event->type() == QEvent::Paint && watched->parent() &&
        qobject_cast<QAbstractScrollArea*>(watched->parent()))
      painting_ = true;
    return false;
  }

 private:
  const QElapsedTimer& clock_;
  bool working_ = false;
  bool painting_ = false;
  long long firstPaint_ = -1;
  long long lastWork_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  QApplication application(argc, argv);
  // No caret blinking: its repaints would count as work.
  QApplication::setCursorFlashTime(0);
  InstallPolishTranslation(application);
  TWorkWatch watch(clock);
  application.installEventFilter(&watch);
  QStringList arguments = QApplication::arguments();
  const bool firstPaintOnly = arguments.size() > 1 && arguments[1] == QLatin1String("--first-paint");
  if (firstPaintOnly) arguments.removeAt(1);
  TOkno Okno(arguments);
  Okno.show();
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &application,
                   [&] {
                     watch.Settle();
                     if (firstPaintOnly && watch.FirstPaint() >= 0) {
                       std::fprintf(stderr, "first paint after %lld ms\n", watch.FirstPaint());
                       QApplication::exit(0);
                     }
                   });
  // Quiet for this long: the opening's work is over.
  constexpr long long kQuietMs = 300;
  QTimer quiet;
  quiet.setInterval(50);
  QObject::connect(&quiet, &QTimer::timeout, &application, [&] {
    if (watch.FirstPaint() < 0 || clock.elapsed() - watch.LastWork() < kQuietMs) return;
    std::fprintf(stderr, "first paint after %lld ms, idle after %lld ms\n", watch.FirstPaint(), watch.LastWork());
    QApplication::exit(0);
  });
  quiet.start();
  return application.exec();
}
