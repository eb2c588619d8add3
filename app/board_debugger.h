#pragma once
// The debugger in the window: the simulated board beside the text (its
// panel and the views of registers and memories, in docks), the program's
// line at PC and the breakpoints drawn in the editor's gutter, and the
// commands of the Run menu over a TBoardRunner. It loads what the window's
// own assembler gave and keeps the board's report on screen at most 60
// times a second; the board itself runs on a thread of its own.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "debugger/address_map.h"
#include "debugger/board_runner.h"
#include "editor/line_marks.h"

class QDockWidget;
class QLabel;
class QMainWindow;
class QTabWidget;
class TBoardPanel;
class TEditorView;
class TMemoryView;
class TRegistersView;
class TSfrView;
struct TAsmResult;

class TBoardDebugger : public QObject {
  Q_OBJECT

 public:
  // makeTarget gives the board to run on, at the first load.
  using TTargetFactory = std::function<std::unique_ptr<TDebugTarget>()>;
  TBoardDebugger(QMainWindow* window, TEditorView* editor, QLabel* statusNote, TTargetFactory makeTarget);
  ~TBoardDebugger() override;

  // A program without errors onto the board, paused at its start; the
  // docks are shown. Throws the board's refusal of its HEX.
  void Load(const TAsmResult& program);
  // Whether a program is on the board, and whether the text was edited
  // since it was loaded.
  bool Loaded() const { return loaded_; }
  bool Stale() const { return stale_; }
  bool Running() const;

  void Continue();
  void Pause();
  void Reset();
  void StepInto();
  void StepOver();
  void StepOut();
  // Runs to the first line with code from line on; false when there is
  // none.
  bool RunToLine(int line);
  void ToggleBreakpoint(int line);
  void SetRealTime(bool realTime);

  // The breakpoints' lines as they are now, in order.
  std::vector<int> BreakpointLines() const;
  // The line of the instruction at PC, in the text as it is now; none
  // while running, or when PC is on no line.
  std::optional<int> CurrentLine() const;
  // What the status bar and the panel say of the board.
  QString Note() const { return note_; }

  TBoardRunner* Runner() const { return runner_.get(); }
  // The docks are made when first needed (a program loaded, or asked for
  // here): a window that never debugs does not pay for them at start-up.
  TBoardPanel* Panel() { return Docks(), panel_; }
  TRegistersView* Registers() { return Docks(), registers_; }
  TSfrView* Sfrs() { return Docks(), sfrs_; }
  TMemoryView* InternalRam() { return Docks(), iram_; }
  TMemoryView* ExternalRam() { return Docks(), xram_; }
  QDockWidget* BoardDock() { return Docks(), boardDock_; }
  QDockWidget* ViewsDock() { return Docks(), viewsDock_; }
  QTabWidget* ViewTabs() { return Docks(), tabs_; }

  // Takes the board's report now (the timer does it 60 times a second).
  void Refresh();

 signals:
  // The board stopped: a step's end, a breakpoint, a pause, a fault.
  void Stopped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildDocks();
  void Docks() {
    if (!panel_) BuildDocks();
  }
  void ShowDocks();
  // The note in the panel, and in the status bar (the short form when given).
  void SetNote(const QString& note, const QString& shortNote = {});
  // The addresses of the breakpoints' lines, to the runner.
  void SendBreakpoints();
  // A line of the text now for a line of the program loaded, and back.
  std::optional<int> LineNow(int loadedLine) const;
  // The line at PC as the editor's mark, which moves with the text.
  void SetCurrentLine(std::optional<int> line);
  // The address of the first code at or after a line of the text now.
  std::optional<std::uint16_t> AddressFrom(int lineNow) const;
  void OnStop(const TBoardRunner::TReport& report);
  // The line of PC's instruction, or of the call of the monitor routine
  // PC is in.
  std::optional<int> LineOfPc(const TCpuShown& cpu) const;
  void ShowViews(const TBoardRunner::TReport& report, bool stopped);
  void UpdateEditorMarks();
  // Before a command that runs the program: breakpoints sent, the stop
  // marks taken away.
  void BeforeRun();
  // After the user wrote a register, memory or the PC while paused.
  void AfterEdit();

  QMainWindow* window_;
  TEditorView* editor_;
  QLabel* statusNote_;
  TTargetFactory makeTarget_;
  std::unique_ptr<TBoardRunner> runner_;
  // The lines with code when the program was loaded, each mark tagged
  // with its line then: they move with the text. The breakpoints are
  // the editor's own marks, numbered as they are set.
  std::unique_ptr<TLineMarks> codeLines_;
  TMarkTag breakpointTags_ = 0;
  struct TEditWatch;
  std::unique_ptr<TEditWatch> editWatch_;
  bool loaded_ = false;
  bool realTimeWanted_ = true;
  bool stale_ = false;
  std::uint64_t stopsSeen_ = 0;
  TBoardRunner::TState lastState_ = TBoardRunner::TState::Empty;
  bool faulted_ = false;
  TCpuShown atLastStop_;
  bool haveLastStop_ = false;
  std::vector<std::uint8_t> xramAtLastStop_;
  QString note_;
  QTimer refresh_;
  int viewTick_ = 0;

  QDockWidget* boardDock_ = nullptr;
  QDockWidget* viewsDock_ = nullptr;
  TBoardPanel* panel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  TRegistersView* registers_ = nullptr;
  TSfrView* sfrs_ = nullptr;
  TMemoryView* iram_ = nullptr;
  TMemoryView* xram_ = nullptr;
  bool docksShownOnce_ = false;
};
