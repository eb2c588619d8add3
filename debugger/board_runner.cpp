#include "debugger/board_runner.h"

#include <algorithm>
#include <cstdio>

namespace {

using TClock = std::chrono::steady_clock;

// A slice held to real time covers at most this much simulated time, and
// falling further behind than a lag (a window that was busy, a debugger
// stop) is not caught up with.
constexpr std::uint64_t kRealSliceCycles = kBoardCyclesPerSecond / 200;
constexpr std::uint64_t kMaxLagCycles = kBoardCyclesPerSecond / 10;
// As fast as possible: slices of about this wall time, so that a command
// waits little for the board.
constexpr auto kFastSlice = std::chrono::milliseconds(4);
// The report while running: about 60 times a second.
constexpr auto kPublishEvery = std::chrono::milliseconds(15);
// The serial bytes kept for the window between two reports: a program
// that floods the port loses its oldest.
constexpr std::size_t kSerialKept = 65536;
// The monitor's ROM: its routines run as part of the instruction that
// called them.
constexpr std::uint16_t kMonitorBase = 0x8000;

}  // namespace

TBoardRunner::TBoardRunner(std::unique_ptr<TDebugTarget> target)
    : target_(std::move(target)), breakpoints_(0x10000, false), stops_(0x10000, false), targetStops_(0x10000, false) {
  worker_ = std::thread([this] { Work(); });
}

TBoardRunner::~TBoardRunner() {
  {
    auto lock = Hold();
    quit_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::unique_lock<std::mutex> TBoardRunner::Hold() {
  ++waiting_;
  std::unique_lock<std::mutex> lock(mutex_);
  --waiting_;
  return lock;
}

void TBoardRunner::Load(std::string_view hex, TAddressMap map) {
  auto lock = Hold();
  mode_ = TMode::None;
  target_->Load(hex);
  target_->TakeSerialOut();
  map_ = std::move(map);
  loaded_ = true;
  Stop(TWhy::Loaded);
}

void TBoardRunner::Continue() {
  auto lock = Hold();
  if (!loaded_) return;
  runTo_.reset();
  RebuildStops();
  if (StoppedOnFirstBreakpoint()) return;
  Start(TMode::Run);
}

bool TBoardRunner::StoppedOnFirstBreakpoint() {
  // The target always runs the instruction it stands on, which steps off a
  // breakpoint the run stopped at. After a load or a reset nothing has run:
  // a breakpoint on the first instruction stops before it.
  if (mode_ != TMode::None || (why_ != TWhy::Loaded && why_ != TWhy::Reset)) return false;
  if (!breakpoints_[target_->Cpu().pc]) return false;
  Stop(TWhy::Breakpoint);
  return true;
}

void TBoardRunner::Pause() {
  auto lock = Hold();
  if (mode_ == TMode::None) return;
  mode_ = TMode::None;
  Stop(TWhy::Paused);
}

void TBoardRunner::Reset() {
  auto lock = Hold();
  if (!loaded_) return;
  mode_ = TMode::None;
  target_->Reset();
  target_->TakeSerialOut();
  for (auto& at : keyReleaseAt_) at.reset();
  Stop(TWhy::Reset);
}

void TBoardRunner::StepInto() { StepFromLine(TMode::StepInto); }

void TBoardRunner::StepOver() { StepFromLine(TMode::StepOver); }

void TBoardRunner::StepFromLine(TMode mode) {
  auto lock = Hold();
  if (!loaded_ || mode_ != TMode::None) return;
  const TCpuShown cpu = target_->Cpu();
  stepLine_ = map_.LineOf(cpu.pc).value_or(0);
  stepSp_ = cpu.Sp();
  overReturn_.reset();
  Start(mode);
}

void TBoardRunner::StepOut() {
  auto lock = Hold();
  if (!loaded_ || mode_ != TMode::None) return;
  stepSp_ = target_->Cpu().Sp();
  Start(TMode::StepOut);
}

void TBoardRunner::RunTo(std::uint16_t address) {
  auto lock = Hold();
  if (!loaded_) return;
  runTo_ = address;
  RebuildStops();
  if (StoppedOnFirstBreakpoint()) return;
  Start(TMode::Run);
}

void TBoardRunner::SetBreakpoints(const std::vector<std::uint16_t>& addresses) {
  auto lock = Hold();
  breakpoints_.assign(0x10000, false);
  for (std::uint16_t a : addresses) breakpoints_[a] = true;
  RebuildStops();
}

void TBoardRunner::SetRealTime(bool realTime) {
  auto lock = Hold();
  realTime_ = realTime;
  paceStart_ = TClock::now();
  paceCycles_ = target_->Cpu().cycles;
}

void TBoardRunner::WriteIram(std::uint8_t address, std::uint8_t value) {
  auto lock = Hold();
  if (mode_ != TMode::None) return;
  target_->WriteIram(address, value);
  Publish();
}

void TBoardRunner::WriteXram(std::uint16_t address, std::uint8_t value) {
  auto lock = Hold();
  if (mode_ != TMode::None) return;
  target_->WriteXram(address, value);
  Publish();
}

void TBoardRunner::SetPc(std::uint16_t pc) {
  auto lock = Hold();
  if (mode_ != TMode::None) return;
  target_->SetPc(pc);
  Publish();
}

std::vector<std::uint8_t> TBoardRunner::Xram() {
  auto lock = Hold();
  std::vector<std::uint8_t> bytes(0x10000);
  for (std::size_t a = 0; a < bytes.size(); ++a) bytes[a] = target_->Xram(static_cast<std::uint16_t>(a));
  return bytes;
}

void TBoardRunner::SetKey(TBoardKey key, bool down) {
  auto lock = Hold();
  const int k = static_cast<int>(key);
  const std::uint64_t now = target_->Cpu().cycles;
  if (down) {
    keyReleaseAt_[k].reset();
    keyDownAt_[k] = now;
    target_->SetKey(key, true);
  } else if (now >= keyDownAt_[k] + kKeyHoldCycles) {
    target_->SetKey(key, false);
  } else {
    keyReleaseAt_[k] = keyDownAt_[k] + kKeyHoldCycles;
  }
}

void TBoardRunner::SerialIn(const std::vector<std::uint8_t>& bytes) {
  auto lock = Hold();
  target_->SerialIn(bytes);
}

TBoardRunner::TReport TBoardRunner::Take() {
  std::lock_guard<std::mutex> lock(reportMutex_);
  TReport copy = report_;
  report_.serial.clear();
  return copy;
}

bool TBoardRunner::WaitUntilStopped(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(reportMutex_);
  return stopped_.wait_for(lock, timeout, [this] { return report_.state != TState::Running; });
}

// ------------------------------------------------------------ the worker ---

void TBoardRunner::Start(TMode mode) {
  mode_ = mode;
  paceStart_ = TClock::now();
  paceCycles_ = target_->Cpu().cycles;
  Publish();
  wake_.notify_all();
}

void TBoardRunner::Stop(TWhy why, std::string fault) {
  mode_ = TMode::None;
  runTo_.reset();
  overReturn_.reset();
  RebuildStops();
  ++stops_count_;
  why_ = why;
  fault_ = std::move(fault);
  Publish();
  stopped_.notify_all();
}

void TBoardRunner::RebuildStops() {
  stops_ = breakpoints_;
  if (runTo_) stops_[*runTo_] = true;
  if (overReturn_) stops_[*overReturn_] = true;
  // Only the differences reach the target: a few addresses each time.
  for (std::size_t a = 0; a < stops_.size(); ++a) {
    if (stops_[a] == targetStops_[a]) continue;
    target_->SetStop(static_cast<std::uint16_t>(a), stops_[a]);
    targetStops_[a] = stops_[a];
  }
}

void TBoardRunner::Publish() {
  lastPublish_ = TClock::now();
  std::vector<std::uint8_t> sent = target_->TakeSerialOut();
  std::lock_guard<std::mutex> lock(reportMutex_);
  report_.state = !loaded_ ? TState::Empty : mode_ == TMode::None ? TState::Paused : TState::Running;
  report_.stops = stops_count_;
  report_.why = why_;
  report_.fault = fault_;
  report_.cpu = target_->Cpu();
  report_.shown = target_->Shown();
  report_.serial.insert(report_.serial.end(), sent.begin(), sent.end());
  if (report_.serial.size() > kSerialKept) {
    report_.serial.erase(report_.serial.begin(),
                         report_.serial.end() - static_cast<std::ptrdiff_t>(kSerialKept));
  }
}

std::uint64_t TBoardRunner::Budget() {
  const std::uint64_t done = target_->Cpu().cycles;
  if (!realTime_) return fastBudget_;
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - paceStart_).count();
  const std::uint64_t due = paceCycles_ + static_cast<std::uint64_t>(wall) * kBoardCyclesPerSecond / 1000000;
  if (due <= done) return 0;
  if (due - done > kMaxLagCycles) {
    // Too far behind to catch up with: time goes on from now.
    paceStart_ = TClock::now();
    paceCycles_ = done;
    return kRealSliceCycles;
  }
  return std::min<std::uint64_t>(due - done, kRealSliceCycles);
}

void TBoardRunner::ReleaseKeysDue() {
  const std::uint64_t now = target_->Cpu().cycles;
  for (int k = 0; k < 22; ++k) {
    if (keyReleaseAt_[k] && now >= *keyReleaseAt_[k]) {
      keyReleaseAt_[k].reset();
      target_->SetKey(static_cast<TBoardKey>(k), false);
    }
  }
}

void TBoardRunner::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return quit_ || mode_ != TMode::None; });
    if (quit_) return;
    std::uint64_t budget = Budget();
    if (budget == 0) {
      // Ahead of the wall clock: the rest of a millisecond is given back.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      lock.lock();
      continue;
    }
    // A key's release due within the slice ends the slice there.
    const std::uint64_t now = target_->Cpu().cycles;
    for (const auto& at : keyReleaseAt_) {
      if (at && *at > now) budget = std::min(budget, *at - now);
    }
    const auto started = TClock::now();
    Slice(budget);
    ReleaseKeysDue();
    if (!realTime_ && mode_ != TMode::None) {
      // Slices of about kFastSlice of wall time.
      const auto took = TClock::now() - started;
      if (took < kFastSlice / 2) fastBudget_ = std::min<std::uint64_t>(fastBudget_ * 2, 1u << 26);
      else if (took > kFastSlice) fastBudget_ = std::max<std::uint64_t>(fastBudget_ / 2, 1000);
    }
    if (mode_ != TMode::None && TClock::now() - lastPublish_ >= kPublishEvery) Publish();
    // A command waiting for the board gets it now: the lock is let go
    // until the command has taken it (a mutex promises no order).
    if (waiting_ > 0) {
      lock.unlock();
      for (int spins = 0; waiting_ > 0 && spins < 10000; ++spins) std::this_thread::yield();
      lock.lock();
    }
  }
}

bool TBoardRunner::IsCall(std::uint16_t pc, std::uint16_t& returnTo) const {
  const std::uint8_t op = target_->Code(pc);
  if (op == 0x12) {
    returnTo = static_cast<std::uint16_t>(pc + 3);
    return true;
  }
  if ((op & 0x1F) == 0x11) {
    returnTo = static_cast<std::uint16_t>(pc + 2);
    return true;
  }
  return false;
}

bool TBoardRunner::LineStepDone(std::uint16_t pc) const {
  const std::optional<int> line = map_.LineOf(pc);
  if (!line || *line != stepLine_) return true;
  // Back at the line's first instruction: a loop on one line.
  return map_.AddressOf(stepLine_) == pc;
}

bool TBoardRunner::StackOverflowed() {
  // The basic 8051 has no RAM above 7FH: a stack grown past it loses what
  // it pushes there, and the program's returns go astray.
  const std::uint8_t sp = target_->Cpu().Sp();
  if (sp <= 0x7F) return false;
  char text[120];
  std::snprintf(text, sizeof text, "stos przekroczył koniec pamięci wewnętrznej (SP = %02XH): powyżej 7FH 8051 nie ma RAM",
                sp);
  Stop(TWhy::Fault, text);
  return true;
}

void TBoardRunner::Slice(std::uint64_t budget) {
  SliceOfMode(budget);
  if (mode_ != TMode::None) StackOverflowed();
}

void TBoardRunner::SliceOfMode(std::uint64_t budget) {
  if (mode_ == TMode::Run || overReturn_) {
    const TTargetRun run = target_->Run(budget);
    if (run.end == TTargetRun::TEnd::Fault) {
      Stop(TWhy::Fault, run.fault);
      return;
    }
    if (run.end != TTargetRun::TEnd::Breakpoint) return;
    const TCpuShown cpu = target_->Cpu();
    if (overReturn_) {
      if (cpu.pc == *overReturn_ && cpu.Sp() <= stepSp_) {
        // The call returned: the step goes on as a line step.
        overReturn_.reset();
        RebuildStops();
        if (LineStepDone(cpu.pc)) Stop(TWhy::Stepped);
        return;
      }
      if (breakpoints_[cpu.pc]) Stop(TWhy::Breakpoint);
      return;
    }
    if (runTo_ && cpu.pc == *runTo_) {
      Stop(breakpoints_[cpu.pc] ? TWhy::Breakpoint : TWhy::Stepped);
      return;
    }
    if (breakpoints_[cpu.pc]) {
      Stop(TWhy::Breakpoint);
      return;
    }
    return;
  }
  SliceSteps(budget);
}

void TBoardRunner::SliceSteps(std::uint64_t budget) {
  const std::uint64_t end = target_->Cpu().cycles + budget;
  while (mode_ != TMode::None && !overReturn_) {
    const TCpuShown cpu = target_->Cpu();
    if (cpu.cycles >= end) return;
    std::uint16_t returnTo = 0;
    if (mode_ == TMode::StepOver && cpu.pc < kMonitorBase && IsCall(cpu.pc, returnTo)) {
      // The call runs as a whole, through the fast path.
      overReturn_ = returnTo;
      stepSp_ = cpu.Sp();
      RebuildStops();
      return;
    }
    const std::uint8_t op = target_->Code(cpu.pc);
    const TTargetRun run = target_->Step();
    if (run.end == TTargetRun::TEnd::Fault) {
      Stop(TWhy::Fault, run.fault);
      return;
    }
    const TCpuShown after = target_->Cpu();
    if (StackOverflowed()) return;
    if (run.interrupt && mode_ == TMode::StepOver) {
      // An interrupt taken on the way is stepped over like a call: its
      // RETI comes back to where it came in.
      overReturn_ = cpu.pc;
      stepSp_ = cpu.Sp();
      RebuildStops();
      return;
    }
    // A monitor routine's steps, its waits included, belong to its call.
    if (after.pc >= kMonitorBase) continue;
    if (mode_ == TMode::StepOut) {
      if (!run.interrupt && (op == 0x22 || op == 0x32 || cpu.pc >= kMonitorBase) && after.Sp() < stepSp_) {
        Stop(TWhy::Stepped);
        return;
      }
      if (breakpoints_[after.pc]) {
        Stop(TWhy::Breakpoint);
        return;
      }
      continue;
    }
    if (LineStepDone(after.pc)) {
      Stop(TWhy::Stepped);
      return;
    }
    if (breakpoints_[after.pc]) {
      Stop(TWhy::Breakpoint);
      return;
    }
  }
}
