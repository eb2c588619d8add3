// The check while typing as the window's thread pays for it, on generated
// 8051 source of a thousand and a million lines with the built-in rules: a
// key typed and taken back with and without the check listening (the
// check itself runs on its worker after the pause, which never ends here),
// and the hand-over when the pause ends, the one step of the check done on
// the window's thread (the copy of the lines, a slice per turn of the event
// loop). Offscreen platform.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/live_check.h"
#include "bench/corpus.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"

namespace {

struct TCheckFixture {
  TRuleHighlighter rules;
  std::unique_ptr<TEditorView> view;
  std::unique_ptr<TLiveCheck> check;

  TCheckFixture(std::size_t lines, bool withCheck) {
    std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
    rules.LoadFromStream(in);
    view = std::make_unique<TEditorView>();
    view->resize(800, 600);
    view->Editor().SetOptions(kDefaultEditorOptions);
    view->Editor().SetText(GenerateCorpus(lines));
    view->Editor().SetHighlighter(&rules);
    view->show();
    if (withCheck) check = std::make_unique<TLiveCheck>(view->Editor().Document(), *view);
    Drain();
  }
  ~TCheckFixture() {
    check.reset();
    view->Editor().SetHighlighter(nullptr);
  }
  static void Drain() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
  }
  void Key(Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view.get(), &press);
  }
};

// Arg 0: lines; arg 1: 1 with the check listening.
void BM_TypeAndBackspaceWithLiveCheck(benchmark::State& state) {
  TCheckFixture f(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  TEditor& ed = f.view->Editor();
  ed.SetCaretXY({3, ed.LineCount() / 2});
  for (auto _ : state) {
    f.Key(Qt::Key_X, QStringLiteral("x"));
    f.Key(Qt::Key_Backspace);
  }
}
BENCHMARK(BM_TypeAndBackspaceWithLiveCheck)
    ->ArgNames({"lines", "check"})
    ->ArgsProduct({{1000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pause over: the first slice of the lines copied, the longest a key
// pressed then waits.
void BM_LiveCheckFirstSlice(benchmark::State& state) {
  TCheckFixture f(static_cast<std::size_t>(state.range(0)), true);
  for (auto _ : state) f.check->CheckNow();
}
BENCHMARK(BM_LiveCheckFirstSlice)->Arg(5000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Every slice, until the lines are the worker's: the window thread's whole
// share of a check.
void BM_LiveCheckHandOver(benchmark::State& state) {
  TCheckFixture f(static_cast<std::size_t>(state.range(0)), true);
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (auto _ : state) {
    f.check->CheckNow();
    while (f.check->Copying()) dispatcher->processEvents(QEventLoop::AllEvents);
  }
}
BENCHMARK(BM_LiveCheckHandOver)->Arg(5000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
