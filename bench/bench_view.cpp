// The editor widget on generated 8051 source of a thousand and a million
// lines, with the built-in rules: painting one screen near the end, and a
// key typed or a line joined through the widget (its scroll-range upkeep
// included). Runs on the offscreen platform.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/corpus.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"

namespace {

struct TViewFixture {
  TRuleHighlighter rules;
  std::unique_ptr<TEditorView> view;

  explicit TViewFixture(std::size_t lines) {
    std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
    rules.LoadFromStream(in);
    view = std::make_unique<TEditorView>();
    view->resize(800, 600);
    view->Editor().SetOptions(kDefaultEditorOptions);
    view->Editor().SetText(GenerateCorpus(lines));
    view->Editor().SetHighlighter(&rules);
    view->show();
    QApplication::processEvents();
  }
  ~TViewFixture() { view->Editor().SetHighlighter(nullptr); }

  // Lets idle work (the widths of a long document) finish.
  static void Drain() {
    for (int i = 0; i < 64; ++i) QApplication::processEvents();
  }

  void Key(Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view.get(), &press);
  }
};

void BM_PaintScreenNearTheEnd(benchmark::State& state) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  TEditor& ed = f.view->Editor();
  ed.SetTopLine(ed.LineCount() - ed.LinesInWindow() - 10);
  QImage image(f.view->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.view->viewport()->render(&image);
    benchmark::ClobberMemory();
  }
  state.counters["lines_painted"] = ed.LinesInWindow();
}
BENCHMARK(BM_PaintScreenNearTheEnd)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A character typed and taken back by Backspace, in the middle of the text.
void BM_TypeAndBackspaceInTheMiddle(benchmark::State& state) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  TEditor& ed = f.view->Editor();
  ed.SetCaretXY({3, ed.LineCount() / 2});
  for (auto _ : state) {
    f.Key(Qt::Key_X, QStringLiteral("x"));
    f.Key(Qt::Key_Backspace);
  }
}
BENCHMARK(BM_TypeAndBackspaceInTheMiddle)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// Backspace at a line's start joins two lines; undo splits them again. A
// line fewer means the longest line must be found again, which runs while
// idle; the idle work is part of each iteration here.
void BM_JoinLinesAndUndo(benchmark::State& state) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  TEditor& ed = f.view->Editor();
  const int line = ed.LineCount() / 2;
  for (auto _ : state) {
    ed.SetCaretXY({1, line});
    f.Key(Qt::Key_Backspace);
    ed.Undo();
    TViewFixture::Drain();
  }
}
BENCHMARK(BM_JoinLinesAndUndo)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
