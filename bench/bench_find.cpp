// Find and replace on a generated million-line file: the next match when
// the only one is on the last line (the control's search), a character
// typed into the find field (search from the caret and the marks of the
// visible matches painted), and "Zamień wszystko" of 100,000 matches in the
// window with its undo. Runs on the offscreen platform.

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "app/find_bar.h"
#include "app/main_prog.h"
#include "bench/corpus.h"
#include "editor/search.h"
#include "editor/view/editor_view.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

// The corpus with one word no other line holds, at the end of the last
// line.
std::string CorpusWithLastLineMark() {
  std::string text = GenerateCorpus(kLines);
  text.pop_back();  // the last break: the mark ends the last line
  text += " ; ZNACZNIK";
  return text;
}

void BM_FindOnlyMatchOnLastLine(benchmark::State& state) {
  TDocument doc;
  doc.LoadFromBytes(CorpusWithLastLineMark());
  const bool matchCase = state.range(0) != 0;
  TPlainMatcher matcher(matchCase ? "ZNACZNIK" : "znacznik", matchCase);
  TSearchOptions options;
  options.WholeWord = state.range(1) != 0;
  for (auto _ : state) {
    const TSearchResult r = FindForward(doc, matcher, options, {1, 1});
    if (!r.Hit || r.Hit->From.Line != static_cast<int>(kLines)) state.SkipWithError("not found on the last line");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FindOnlyMatchOnLastLine)
    ->ArgNames({"case", "whole"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

struct TWindowFixture {
  std::unique_ptr<TOkno> window;
  explicit TWindowFixture(const std::string& text) {
    window = std::make_unique<TOkno>(QStringList{"velmora"});
    window->resize(800, 600);
    window->show();
    window->Edytor->Editor().LoadFromBytes(text);
    window->Edytor->Editor().SetModified(false);
    Drain();
  }
  TEditor& Editor() { return window->Edytor->Editor(); }
  TFindBar& Bar() { return *window->FindBar; }
  static void Drain() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
  }
};

// A character typed into the field and taken back, each a search from the
// caret; the screen with its marks is painted after each.
void BM_TypeIntoFindField(benchmark::State& state) {
  TWindowFixture f(GenerateCorpus(kLines));
  f.Editor().SetCaretXY({1, static_cast<int>(kLines / 2)});
  f.Bar().ShowFind();
  QLineEdit* field = f.Bar().FindField();
  field->setText("MOV\tA");
  QImage image(f.window->Edytor->viewport()->size(), QImage::Format_RGB32);
  bool typed = false;
  for (auto _ : state) {
    // "MOV\tA," then back to "MOV\tA": both found near the caret.
    QTest::keyClick(field, typed ? Qt::Key_Backspace : Qt::Key_Comma, Qt::NoModifier);
    typed = !typed;
    f.window->Edytor->viewport()->render(&image);
  }
}
BENCHMARK(BM_TypeIntoFindField)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same with nothing to find: every line is searched, around to the
// caret again.
void BM_TypeIntoFindFieldNotFound(benchmark::State& state) {
  TWindowFixture f(GenerateCorpus(kLines));
  f.Editor().SetCaretXY({1, static_cast<int>(kLines / 2)});
  f.Bar().ShowFind();
  QLineEdit* field = f.Bar().FindField();
  field->setText("QQQQ");
  QImage image(f.window->Edytor->viewport()->size(), QImage::Format_RGB32);
  bool typed = false;
  for (auto _ : state) {
    QTest::keyClick(field, typed ? Qt::Key_Backspace : Qt::Key_Q, Qt::NoModifier);
    typed = !typed;
    f.window->Edytor->viewport()->render(&image);
  }
}
BENCHMARK(BM_TypeIntoFindFieldNotFound)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every tenth line ends in a comment with a word to replace: 100,000
// matches.
std::string CorpusWithTenthLinesMarked() {
  std::string text;
  const std::vector<std::string> lines = GenerateCorpusLines(kLines);
  text.reserve(lines.size() * 40);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i % 10 == 0) text += " ; licznik";
    text += '\n';
  }
  return text;
}

void ReplaceAllOnce(TWindowFixture& f) {
  f.Bar().ReplaceAllMatches();
  TWindowFixture::Drain();
}

void BM_ReplaceAll100kMatches(benchmark::State& state) {
  TWindowFixture f(CorpusWithTenthLinesMarked());
  f.Bar().ShowReplace();
  f.Bar().FindField()->setText("licznik");
  f.Bar().ReplaceField()->setText("LICZNIK_2");
  f.Editor().SetCaretXY({1, 1});
  std::size_t undoBytes = 0;
  QString message;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    ReplaceAllOnce(f);
    state.PauseTiming();
    undoBytes = mallinfo2().uordblks - before;
    message = f.Bar().Message();
    f.Editor().Undo();
    TWindowFixture::Drain();
    state.ResumeTiming();
  }
  // Heap taken by the replacement: the text grew by two bytes a match; the
  // rest is what the undo step keeps.
  state.counters["heap_growth_bytes"] = static_cast<double>(undoBytes);
  state.SetLabel(message.toStdString());
}
BENCHMARK(BM_ReplaceAll100kMatches)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UndoReplaceAll100kMatches(benchmark::State& state) {
  TWindowFixture f(CorpusWithTenthLinesMarked());
  f.Bar().ShowReplace();
  f.Bar().FindField()->setText("licznik");
  f.Bar().ReplaceField()->setText("LICZNIK_2");
  f.Editor().SetCaretXY({1, 1});
  ReplaceAllOnce(f);
  for (auto _ : state) {
    f.Editor().Undo();
    TWindowFixture::Drain();
    state.PauseTiming();
    f.Editor().Redo();
    TWindowFixture::Drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoReplaceAll100kMatches)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
