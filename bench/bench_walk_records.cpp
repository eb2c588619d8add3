// F8 over a verdict of many records, as the window walks them: Ctrl+F9's
// verdict of a source whose every line is an error, then Next error (F8)
// from line to line. Each step should cost about the same whatever the
// number of records. Offscreen platform.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/main_prog.h"
#include "app/window_dialogs.h"

namespace {

// Every question answered Yes; nothing else is asked here.
class TYesDialogs final : public TWindowDialogs {
 public:
  QMessageBox::StandardButton Ask(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton) override {
    return QMessageBox::Yes;
  }
};

void BM_NextErrorOverManyRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString path = dir.filePath("prog.asm");
  std::string source;
  for (int i = 0; i < records; ++i) source += "\tFOO\r\n";
  source += "\tEND\r\n";
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(source.data(), static_cast<qint64>(source.size()));
  file.close();
  TOkno window({"velmora", path}, std::make_unique<TYesDialogs>());
  window.Asemblujprogramem1->trigger();
  for (auto _ : state) window.Nastepnyblad1->trigger();
  state.counters["records"] = records;
}
BENCHMARK(BM_NextErrorOverManyRecords)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
