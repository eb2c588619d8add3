// A key typed in the editor until it is painted, while a program runs on
// the simulated board as fast as it goes: none (paused), one that never stops, one
// that floods the serial port, one that changes the display and the LCD
// at every pass of its loop. The board runs on a thread of its own and
// the window takes its report at most 60 times a second, so the figures
// with a program should stay near the one without. Wall time, offscreen.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTabWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/board_debugger.h"
#include "app/board_panel.h"
#include "assembler/assembler.h"
#include "bench/corpus.h"
#include "debugger/board_target.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"

namespace {

const std::vector<std::string> kPrograms[] = {
    // 0: a program on the board, paused: the same window, the docks
    // shown, no board running.
    {"\tSJMP\t$"},
    // 1: a loop that never stops.
    {"PETLA:\tINC\tA", "\tMOV\t30H,A", "\tADD\tA,R7", "\tSJMP\tPETLA"},
    // 2: the serial port at 57600 baud, a byte after each.
    {"\tMOV\tTMOD,#20H", "\tMOV\tTH1,#0FFH", "\tMOV\tPCON,#80H", "\tSETB\tTR1", "\tMOV\tSCON,#50H",
     "PETLA:\tMOV\tSBUF,A", "\tJNB\tTI,$", "\tCLR\tTI", "\tINC\tA", "\tSJMP\tPETLA"},
    // 3: the display's latches and the LCD written at every pass.
    {"\tCLR\tP1.6", "PETLA:\tMOV\tR0,#CSDS", "\tMOVX\t@R0,A", "\tMOV\tR0,#CSDB", "\tMOVX\t@R0,A",
     "\tMOV\tDPTR,#LCDWD", "\tMOVX\t@DPTR,A", "\tCPL\tP1.7", "\tINC\tA", "\tSJMP\tPETLA"},
};

// Counts the paints of a widget.
struct TPaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct TBoardFixture {
  TRuleHighlighter rules;
  QMainWindow window;
  TEditorView* view = nullptr;
  TBoardDebugger* debugger = nullptr;
  TPaintCounter counter;

  TBoardFixture(const std::vector<std::string>& program, bool run) {
    std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
    rules.LoadFromStream(in);
    view = new TEditorView(&window);
    window.setCentralWidget(view);
    window.resize(1100, 800);
    view->Editor().SetOptions(kDefaultEditorOptions);
    view->Editor().SetText(GenerateCorpus(1000));
    view->Editor().SetHighlighter(&rules);
    debugger = new TBoardDebugger(&window, view, nullptr, [] { return MakeBoardTarget(); });
    window.show();
    view->setFocus();
    // The serial terminal in front: the view a flood reaches.
    debugger->ViewTabs()->setCurrentWidget(debugger->Panel()->Terminal());
    const TAsmResult result = Assemble(program);
    debugger->Load(result);
    debugger->SetRealTime(false);
    if (run) debugger->Continue();
    view->viewport()->installEventFilter(&counter);
    Drain();
    view->Editor().SetCaretXY({3, 500});
  }
  ~TBoardFixture() {
    delete debugger;
    view->Editor().SetHighlighter(nullptr);
  }
  static void Drain() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
  }
  // A key as the system delivers it, and the events handled until the
  // editor has painted what it did.
  void KeyToPaint(Qt::Key key, const QString& text) {
    const int before = counter.paints;
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (counter.paints == before) dispatcher->processEvents(QEventLoop::AllEvents);
  }
};

void BM_KeyToPaintWhileTheBoardRuns(benchmark::State& state) {
  TBoardFixture f(kPrograms[state.range(0)], state.range(0) != 0);
  for (auto _ : state) {
    f.KeyToPaint(Qt::Key_X, QStringLiteral("x"));
    f.KeyToPaint(Qt::Key_Backspace, {});
  }
  if (f.debugger->Runner()) {
    const auto report = f.debugger->Runner()->Take();
    state.counters["board_cycles"] = static_cast<double>(report.cpu.cycles);
  }
}
BENCHMARK(BM_KeyToPaintWhileTheBoardRuns)
    ->ArgName("program")
    ->DenseRange(0, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
