// The editor widget on generated 8051 source of a thousand and a million
// lines, with the built-in rules: painting one screen near the end, and a
// key typed or a line joined through the widget (its scroll-range upkeep
// included), without marks and with a mark on every tenth line. Runs on
// the offscreen platform.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/corpus.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "text/codepage1250.h"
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
    // The program idle before the user acts: the work the new text left
    // for idle time is done.
    Drain();
  }
  ~TViewFixture() { view->Editor().SetHighlighter(nullptr); }

  // Lets the work an action leaves for the event loop (painting, the
  // widths of a long document) finish: events are handled until none is
  // left to handle.
  static void Drain() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
  }

  void Key(Qt::Key key, const QString& text = {}) { Key(key, Qt::NoModifier, text); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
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

// Marks on every tenth line, as a verdict or a check with many faults
// leaves them: an error of either kind, a warning, a live error under a
// byte range; the middle line holds one of each.
void MarkEveryTenthLine(TEditorView& view) {
  std::vector<TLineMark> verdict;
  std::vector<TLineMark> live;
  const int count = view.Editor().LineCount();
  auto mark = [](int line, TMarkKind kind) {
    TLineMark m;
    m.Line = line;
    m.Kind = kind;
    return m;
  };
  for (int line = 1; line <= count; ++line) {
    if (line % 10 == 0 || line == count / 2) {
      verdict.push_back(mark(line, line % 20 == 0 ? TMarkKind::VerdictWarning : TMarkKind::VerdictError));
      live.push_back(mark(line, TMarkKind::LiveError));
      live.back().Range = TLineMatch{1, 3};
    }
  }
  view.SetMarks(kVerdictMarks, std::move(verdict));
  view.SetMarks(kLiveMarks, std::move(live));
  TViewFixture::Drain();
}

void BM_PaintScreenNearTheEndMarked(benchmark::State& state) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  MarkEveryTenthLine(*f.view);
  TEditor& ed = f.view->Editor();
  ed.SetTopLine(ed.LineCount() - ed.LinesInWindow() - 10);
  QImage image(f.view->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.view->viewport()->render(&image);
    benchmark::ClobberMemory();
  }
  state.counters["marks"] = static_cast<double>(f.view->Marks().All().size());
}
BENCHMARK(BM_PaintScreenNearTheEndMarked)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A character typed and taken back by Backspace, in the middle of the text
// (with marks: on a marked line, whose message the caret's line tells).
void TypeAndBackspaceInTheMiddle(benchmark::State& state, bool marked) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  if (marked) MarkEveryTenthLine(*f.view);
  TEditor& ed = f.view->Editor();
  ed.SetCaretXY({3, ed.LineCount() / 2});
  for (auto _ : state) {
    f.Key(Qt::Key_X, QStringLiteral("x"));
    f.Key(Qt::Key_Backspace);
  }
}
void BM_TypeAndBackspaceInTheMiddle(benchmark::State& state) { TypeAndBackspaceInTheMiddle(state, false); }
BENCHMARK(BM_TypeAndBackspaceInTheMiddle)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);
void BM_TypeAndBackspaceInTheMiddleMarked(benchmark::State& state) { TypeAndBackspaceInTheMiddle(state, true); }
BENCHMARK(BM_TypeAndBackspaceInTheMiddleMarked)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// Backspace at a line's start joins two lines; undo splits them again. A
// line fewer means the longest line must be found again, which runs while
// idle; the idle work is part of each iteration here.
void JoinLinesAndUndo(benchmark::State& state, bool painted, bool marked = false) {
  TViewFixture f(static_cast<std::size_t>(state.range(0)));
  if (marked) MarkEveryTenthLine(*f.view);
  if (!painted) {
    f.view->hide();
    TViewFixture::Drain();
  }
  TEditor& ed = f.view->Editor();
  const int line = ed.LineCount() / 2;
  for (auto _ : state) {
    ed.SetCaretXY({1, line});
    f.Key(Qt::Key_Backspace);
    ed.Undo();
    TViewFixture::Drain();
  }
}
void BM_JoinLinesAndUndo(benchmark::State& state) { JoinLinesAndUndo(state, true); }
BENCHMARK(BM_JoinLinesAndUndo)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with the widget hidden: the edit and the widget's upkeep of
// its scroll ranges (the widths of the lines) without the painting.
void BM_JoinLinesAndUndoUnpainted(benchmark::State& state) { JoinLinesAndUndo(state, false); }
BENCHMARK(BM_JoinLinesAndUndoUnpainted)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The same with marks on every tenth line: each of them below the joined
// line moves up and back down.
void BM_JoinLinesAndUndoUnpaintedMarked(benchmark::State& state) { JoinLinesAndUndo(state, false, true); }
BENCHMARK(BM_JoinLinesAndUndoUnpaintedMarked)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// Times act with the idle work it leaves; restore (untimed) puts the
// document back for the next round.
template <class Act, class Restore>
void TimedWithRestore(benchmark::State& state, Act act, Restore restore) {
  for (auto _ : state) {
    act();
    TViewFixture::Drain();
    state.PauseTiming();
    restore();
    TViewFixture::Drain();
    state.ResumeTiming();
  }
}

// Whole-document work through the widget on a million lines, the idle work
// it leaves (widths of the lines) included: Ctrl+A then Ctrl+C.
void BM_SelectAllAndCopy(benchmark::State& state) {
  TViewFixture f(1'000'000);
  TimedWithRestore(
      state,
      [&] {
        f.Key(Qt::Key_A, Qt::ControlModifier);
        f.Key(Qt::Key_C, Qt::ControlModifier);
      },
      [&] { f.view->Editor().SetCaretXY({1, 1}); });
}
BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A million lines pasted over a selected document of a million lines.
void BM_PasteAMillionLines(benchmark::State& state) {
  TViewFixture f(1'000'000);
  QGuiApplication::clipboard()->setText(QString::fromLatin1(GenerateCorpus(1'000'000, 51)));
  TimedWithRestore(
      state,
      [&] {
        f.Key(Qt::Key_A, Qt::ControlModifier);
        f.Key(Qt::Key_V, Qt::ControlModifier);
      },
      [&] { f.view->Editor().Undo(); });
}
BENCHMARK(BM_PasteAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// "Zmień całość na DUŻE LITERY" on a million lines, as the window does it,
// with the widget's upkeep.
void BM_WholeTextToCapitals(benchmark::State& state) {
  TViewFixture f(1'000'000);
  TEditor& ed = f.view->Editor();
  const std::string text = ed.GetText();
  TimedWithRestore(
      state, [&] { ed.SetText(Cp1250UpperCase(ed.GetText())); }, [&] { ed.SetText(text); });
}
BENCHMARK(BM_WholeTextToCapitals)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A key typed and released on one long line (5 MB and 50 MB), with the
// capitals the window makes of the caret line at the release, and the
// repaint. The target for either is well under 20 ms.
void BM_KeystrokeWithCapitalsOnALongLine(benchmark::State& state) {
  TViewFixture f(0);
  TEditor& ed = f.view->Editor();
  const std::string line = CorpusAsOneLine(static_cast<std::size_t>(state.range(0)) * 1'000'000);
  ed.SetText(Cp1250UpperCase(line));
  ed.SetCaretXY({static_cast<int>(line.size() / 2), 1});
  // The screen at the caret, painted once before the keys: the first paint
  // that far into the line walks it from its start (see
  // BM_FirstPaintInTheMiddleOfALongLine).
  ed.EnsureCursorPosVisible();
  TViewFixture::Drain();
  QImage image(f.view->viewport()->size(), QImage::Format_RGB32);
  f.view->viewport()->render(&image);
  int typed = 0;
  for (auto _ : state) {
    f.Key(Qt::Key_A, QStringLiteral("a"));
    ed.UpperCaseCaretLine();
    f.view->viewport()->render(&image);
    if (++typed % 64 == 0) {
      state.PauseTiming();
      ed.SetCaretXY({static_cast<int>(line.size() / 2), 1});
      state.ResumeTiming();
    }
  }
}
// The first paint in the middle of one long line (5 MB and 50 MB), right
// after it was set: the highlighting up to the screen is walked once from
// the line's start, remembering places along it for the paints after.
void BM_FirstPaintInTheMiddleOfALongLine(benchmark::State& state) {
  TViewFixture f(0);
  TEditor& ed = f.view->Editor();
  const std::string line = Cp1250UpperCase(CorpusAsOneLine(static_cast<std::size_t>(state.range(0)) * 1'000'000));
  QImage image(f.view->viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    state.PauseTiming();
    ed.SetText(line);
    ed.SetCaretXY({static_cast<int>(line.size() / 2), 1});
    ed.EnsureCursorPosVisible();
    state.ResumeTiming();
    f.view->viewport()->render(&image);
  }
}
BENCHMARK(BM_FirstPaintInTheMiddleOfALongLine)->ArgName("MB")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_KeystrokeWithCapitalsOnALongLine)->ArgName("MB")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
