#pragma once
// The simulated board running beside the window: a thread of its own runs
// the program in short slices (held to the board's real speed, or as fast
// as it goes), and the debugger's commands steer it: continue, pause,
// reset, step into, step over a call, step out of a routine, run to an
// address, with breakpoints on addresses. The window takes a report of
// what the board shows at its own pace; nothing it asks waits for more
// than one slice. Standard library only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugger/address_map.h"
#include "debugger/debug_target.h"

// The board's clock: 11.0592 MHz, 12 clocks a machine cycle.
constexpr std::uint64_t kBoardCyclesPerSecond = 921600;
// A key pressed on the panel is held at least this long in simulated time
// (100 ms), so that a click is seen by a program that debounces.
constexpr std::uint64_t kKeyHoldCycles = kBoardCyclesPerSecond / 10;

class TBoardRunner {
 public:
  enum class TState { Empty, Paused, Running };
  enum class TWhy { None, Loaded, Reset, Paused, Stepped, Breakpoint, Fault };
  struct TReport {
    TState state = TState::Empty;
    // Counts every stop, so that the window sees each one once.
    std::uint64_t stops = 0;
    TWhy why = TWhy::None;
    std::string fault;  // why the program cannot go on (Polish)
    TCpuShown cpu;
    TBoardShown shown;
    // The bytes the program sent since the last report taken.
    std::vector<std::uint8_t> serial;
  };

  explicit TBoardRunner(std::unique_ptr<TDebugTarget> target);
  ~TBoardRunner();
  TBoardRunner(const TBoardRunner&) = delete;
  TBoardRunner& operator=(const TBoardRunner&) = delete;

  // Loads the program (stopping whatever ran) with the map of its lines,
  // and stays paused at its start. Throws the target's refusal.
  void Load(std::string_view hex, TAddressMap map);
  const TAddressMap& Map() const { return map_; }

  void Continue();
  void Pause();
  // The board as at the program's start, paused.
  void Reset();
  // One source line: its instructions (a macro's whole expansion) until
  // the next line's, or the same line's first again (a loop on itself).
  void StepInto();
  // As StepInto, a call running until it returns.
  void StepOver();
  // Until the routine the program is in returns.
  void StepOut();
  // Until the instruction at address (or a breakpoint before it).
  void RunTo(std::uint16_t address);

  void SetBreakpoints(const std::vector<std::uint16_t>& addresses);
  void SetRealTime(bool realTime);
  bool RealTime() const { return realTime_; }

  // Only while paused: a write to internal RAM or an SFR, to XRAM, the
  // program counter.
  void WriteIram(std::uint8_t address, std::uint8_t value);
  void WriteXram(std::uint16_t address, std::uint8_t value);
  void SetPc(std::uint16_t pc);
  // The whole external data memory, as it is now.
  std::vector<std::uint8_t> Xram();

  void SetKey(TBoardKey key, bool down);
  void SerialIn(const std::vector<std::uint8_t>& bytes);

  // The latest report; its serial bytes are handed out once.
  TReport Take();
  // Waits until the board is not running (or the time is up); true when
  // it stopped.
  bool WaitUntilStopped(std::chrono::milliseconds timeout);

 private:
  enum class TMode { None, Run, StepInto, StepOver, StepOut };
  void Work();
  // Holds the board for a command: the worker lets go between slices.
  std::unique_lock<std::mutex> Hold();
  void Start(TMode mode);
  // A step into or over: from the line the PC is on, at the current stack.
  void StepFromLine(TMode mode);
  void Stop(TWhy why, std::string fault = {});
  // One slice of the current mode, of about budget cycles.
  // Then the stack's check: a fault when SP has gone past 7FH.
  void Slice(std::uint64_t budget);
  void SliceOfMode(std::uint64_t budget);
  void SliceSteps(std::uint64_t budget);
  bool StackOverflowed();
  // A run started on the first instruction, nothing run since the load or
  // the reset, stops at once when a breakpoint is there.
  bool StoppedOnFirstBreakpoint();
  bool LineStepDone(std::uint16_t pc) const;
  bool IsCall(std::uint16_t pc, std::uint16_t& returnTo) const;
  std::uint64_t Budget();
  void ReleaseKeysDue();
  void Publish();
  void RebuildStops();

  std::unique_ptr<TDebugTarget> target_;
  TAddressMap map_;
  bool loaded_ = false;

  // Guards the target and the fields below up to the report's.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> waiting_{0};
  bool quit_ = false;
  TMode mode_ = TMode::None;
  std::vector<bool> breakpoints_;
  std::vector<bool> stops_;
  // What the target was last told to stop at.
  std::vector<bool> targetStops_;
  std::optional<std::uint16_t> runTo_;
  // The step's line and the stack at its start; the call being stepped
  // over, and whether an instruction of the step ran.
  int stepLine_ = 0;
  std::uint8_t stepSp_ = 0;
  std::optional<std::uint16_t> overReturn_;
  std::atomic<bool> realTime_{true};
  std::chrono::steady_clock::time_point paceStart_;
  std::uint64_t paceCycles_ = 0;
  std::uint64_t fastBudget_ = 50000;
  std::chrono::steady_clock::time_point lastPublish_;
  std::uint64_t keyDownAt_[22] = {};
  std::optional<std::uint64_t> keyReleaseAt_[22];

  // The report, under a lock of its own that the window takes briefly.
  mutable std::mutex reportMutex_;
  std::condition_variable stopped_;
  TReport report_;
  std::uint64_t stops_count_ = 0;
  TWhy why_ = TWhy::None;
  std::string fault_;

  std::thread worker_;
};
