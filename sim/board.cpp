#include "sim/board.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "sim/board_facts.h"
#include "text/intel_hex.h"
#include "sim/board_names.h"
#include "sim/cpu8051.h"
#include "sim/monitor.h"

namespace bf = board_facts;

THexError::THexError(int lineNo, const std::string& why)
    : std::runtime_error("Wiersz " + std::to_string(lineNo) + ": " + why), line(lineNo), reason(why) {}

namespace {

// The I/O blocks by their full addresses, from the built-in names.
struct TIoMap {
  std::uint16_t csic = BoardIoAddress("CSIC");
  std::uint16_t csda = BoardIoAddress("CSDA");
  std::uint16_t csad = BoardIoAddress("CSAD");
  std::uint16_t cskb0 = BoardIoAddress("CSKB0");
  std::uint16_t cskb1 = BoardIoAddress("CSKB1");
  std::uint16_t cs55a = BoardIoAddress("CS55A");
  std::uint16_t csds = BoardIoAddress("CSDS");
  std::uint16_t csdb = BoardIoAddress("CSDB");
  std::uint16_t lcdwc = BoardIoAddress("LCDWC");
  std::uint16_t lcdwd = BoardIoAddress("LCDWD");
  std::uint16_t lcdrc = BoardIoAddress("LCDRC");
  std::uint16_t lcdrd = BoardIoAddress("LCDRD");
};

constexpr std::uint16_t Block(std::uint16_t address) { return address & 0xFFF8; }

}  // namespace

struct TBoard::TImpl final : TBus8051, TMonitorHost {
  TImpl() : memory(0x10000, 0), cpu(memory.data(), *this) {
    // What MOVC reads in the monitor's area: no ROM is shipped.
    std::fill(memory.begin() + bf::kRamSize, memory.end(), bf::kUnmappedRead);
  }

  std::vector<std::uint8_t> memory;
  TCpu8051 cpu;
  TIoMap io;
  TLcd lcd;
  TDisplay display;
  TKeyboards keys;
  TMonitor monitor;
  std::multimap<std::uint64_t, TKeyEvent> scheduled;
  std::uint64_t runEnd = 0;
  std::uint8_t adInput = bf::kDefaultAdInput;
  std::uint8_t daOutput = 0;
  std::array<std::uint8_t, 4> ppi{};
  std::string serialOut;
  std::uint64_t serialSent = 0;
  std::uint8_t p1 = 0xFF;
  std::uint64_t p1Since = 0;
  std::uint64_t ledOn = 0;
  std::uint64_t buzzerOn = 0;
  std::function<void(std::uint16_t)> trace;

  std::uint64_t Now() const override { return cpu.Cycles(); }

  // ---- TBus8051 ----
  std::uint8_t XRead(std::uint16_t address) override {
    if (address < bf::kIoStart) return bf::kUnmappedRead;
    const std::uint64_t now = Now();
    // The LCD's four registers repeat through its block of eight.
    if (Block(address) == Block(io.lcdwc)) {
      const auto reg = static_cast<std::uint16_t>(Block(io.lcdwc) | (address & 3));
      if (reg == io.lcdrc) return lcd.ReadStatus(now);
      if (reg == io.lcdrd) return lcd.ReadData(now);
      return bf::kIdleBusRead;
    }
    if (address == io.cskb0) return keys.ReadKb0();
    if (address == io.cskb1) return keys.ReadKb1();
    if (Block(address) == Block(io.cskb0) && (address & 7) == 3) return keys.ReadKb0() & keys.ReadKb1();
    if (Block(address) == io.csad) return adInput;
    if (Block(address) == Block(io.cs55a)) return ppi[address & 3];
    return bf::kIdleBusRead;
  }

  void XWrite(std::uint16_t address, std::uint8_t value) override {
    if (address < bf::kIoStart) return;
    const std::uint64_t now = Now();
    const auto lcdReg = static_cast<std::uint16_t>(Block(io.lcdwc) | (address & 3));
    if (Block(address) == Block(io.lcdwc)) {
      if (lcdReg == io.lcdwc) lcd.WriteInstruction(value, now);
      if (lcdReg == io.lcdwd) lcd.WriteData(value, now);
    } else if (Block(address) == io.csds) {
      display.WriteSelect(value, now);
      UpdateSequentialLine();
    } else if (Block(address) == io.csdb) {
      display.WriteSegments(value, now);
    } else if (Block(address) == io.csda) {
      daOutput = value;
    } else if (Block(address) == Block(io.cs55a)) {
      ppi[address & 3] = value;
    }
    // The interrupt controller, the multiplexer, the decoder's mode and
    // the external bus take writes and do nothing the board shows.
  }

  void PortWrite(int port, std::uint8_t latch) override {
    if (port != 1) return;
    AccountP1(Now());
    p1 = latch;
    display.SetBlanked((latch & bf::kP1Blank) != 0, Now());
  }

  void SerialOut(std::uint8_t byte) override {
    if (serialOut.size() < bf::kSerialKeptBytes) serialOut.push_back(static_cast<char>(byte));
    ++serialSent;
  }

  TMonitorAction Monitor(TCpu8051&) override {
    const TMonitorStep step = monitor.Enter(cpu.Pc(), *this);
    switch (step.kind) {
      case TMonitorStep::TKind::Return: return TMonitorAction::Done(step.cycles);
      case TMonitorStep::TKind::Stay: return TMonitorAction::WaitFor(std::max<std::uint64_t>(step.cycles, 1));
      case TMonitorStep::TKind::Fault: break;
    }
    return TMonitorAction::Fail(step.fault);
  }

  // ---- TMonitorHost ----
  std::uint8_t A() const override { return cpu.A(); }
  void SetA(std::uint8_t value) override { cpu.SetA(value); }
  std::uint8_t B() const override { return cpu.Raw().B(); }
  void SetB(std::uint8_t value) override { cpu.WriteDirect(kSfrB, value); }
  std::uint8_t R(int n) const override { return cpu.R(n); }
  std::uint16_t Dptr() const override { return cpu.Dptr(); }
  void SetDptr(std::uint16_t value) override { cpu.SetDptr(value); }
  bool Carry() const override { return cpu.Carry(); }
  void SetCarry(bool value) override { cpu.SetCarry(value); }
  std::uint8_t Sp() const override { return cpu.Raw().Sp(); }
  std::uint8_t Indirect(std::uint8_t address) const override { return cpu.ReadIndirect(address); }
  void SetIndirect(std::uint8_t address, std::uint8_t value) override { cpu.WriteIndirect(address, value); }
  std::uint8_t Code(std::uint16_t address) const override { return cpu.ReadCode(address); }
  TLcd& Lcd() override { return lcd; }
  const TKeyboards& Keys() const override { return keys; }
  std::uint64_t Horizon() const override {
    return scheduled.empty() ? runEnd : std::min(runEnd, scheduled.begin()->first);
  }

  // ---- the board ----
  void AccountP1(std::uint64_t now) {
    const std::uint64_t span = now > p1Since ? now - p1Since : 0;
    if (!(p1 & bf::kP1Led)) ledOn += span;
    if (!(p1 & bf::kP1Buzzer)) buzzerOn += span;
    p1Since = now;
  }

  void UpdateSequentialLine() {
    const bool pressed = keys.SequentialLine(display.Selected());
    cpu.SetPortInput(3, static_cast<std::uint8_t>(pressed ? 0xFF : 0xFF & ~bf::kP3SeqKey));
  }

  void Apply(const TKeyEvent& e) {
    if (e.matrix) {
      keys.SetMatrix(e.key, e.down);
    } else {
      keys.SetSequential(e.seq, e.down);
      UpdateSequentialLine();
    }
  }

  void ApplyDueKeys() {
    const std::uint64_t now = Now();
    while (!scheduled.empty() && scheduled.begin()->first <= now) {
      Apply(scheduled.begin()->second);
      scheduled.erase(scheduled.begin());
    }
  }

  void Reset() {
    TCpuState state = cpu.State();
    state.cycles = 0;
    state.instructions = 0;
    state.timersAt = 0;
    state.fault.clear();
    cpu.SetState(state);
    cpu.ResetForProgram();
    lcd.ShowStartText(bf::kStartLine1, bf::kStartLine2);
    display.Reset(0);
    keys.Reset();
    monitor.Reset();
    daOutput = 0;
    ppi.fill(0);
    serialOut.clear();
    serialSent = 0;
    p1 = 0xFF;
    p1Since = 0;
    ledOn = buzzerOn = 0;
    UpdateSequentialLine();
  }

  TBoardRun RunUntil(std::uint64_t target) {
    if (!cpu.Raw().fault.empty()) return {TBoardStop::Fault, cpu.Raw().fault};
    bool first = true;
    while (Now() < target) {
      ApplyDueKeys();
      if (!first && cpu.Breakpoint(cpu.Pc())) return {TBoardStop::Breakpoint, {}};
      first = false;
      runEnd = scheduled.empty() ? target : std::min(target, scheduled.begin()->first);
      const TRunResult r = cpu.Run(runEnd - Now());
      switch (r.reason) {
        case TStopReason::Cycles:
        case TStopReason::Stopped:
          break;
        case TStopReason::Breakpoint:
          ApplyDueKeys();
          return {TBoardStop::Breakpoint, {}};
        case TStopReason::Fault:
          return {TBoardStop::Fault, cpu.Raw().fault};
      }
    }
    ApplyDueKeys();
    return {TBoardStop::Cycles, {}};
  }
};

TBoard::TBoard() : impl_(std::make_unique<TImpl>()) { impl_->Reset(); }
TBoard::~TBoard() = default;

void TBoard::Reset() { impl_->Reset(); }

void TBoard::LoadHex(std::string_view text) {
  const THexImage image = ParseIntelHex(text);
  if (!image.Ok()) throw THexError(image.errorLine, image.reason);
  for (const THexSegment& segment : image.segments) {
    if (segment.address + segment.bytes.size() > bf::kRamSize) {
      char reason[128];
      std::snprintf(reason, sizeof reason, "dane pod adresem %04XH, poza pamięcią programu płytki (0000H-7FFFH)",
                    static_cast<unsigned>(std::max<std::size_t>(segment.address, bf::kRamSize)));
      throw THexError(segment.line, reason);
    }
  }
  for (const THexSegment& segment : image.segments)
    std::copy(segment.bytes.begin(), segment.bytes.end(), impl_->memory.begin() + segment.address);
  impl_->Reset();
}

void TBoard::LoadBytes(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  if (address + bytes.size() > bf::kRamSize) throw std::out_of_range("bytes beyond the program RAM");
  std::copy(bytes.begin(), bytes.end(), impl_->memory.begin() + address);
}

TBoardRun TBoard::Run(std::uint64_t cycles) { return impl_->RunUntil(impl_->Now() + cycles); }
TBoardRun TBoard::RunUntil(std::uint64_t cycle) { return impl_->RunUntil(cycle); }

void TBoard::SetBreakpoint(std::uint16_t address, bool on) { impl_->cpu.SetBreakpoint(address, on); }
void TBoard::ClearBreakpoints() { impl_->cpu.ClearBreakpoints(); }

void TBoard::SetMatrixKey(int key, bool down) { impl_->Apply({0, true, key, TSeqKey::Enter, down}); }
void TBoard::SetSequentialKey(TSeqKey key, bool down) { impl_->Apply({0, false, 0, key, down}); }
void TBoard::ScheduleKey(const TKeyEvent& event) { impl_->scheduled.emplace(event.cycle, event); }
void TBoard::ClearScheduledKeys() { impl_->scheduled.clear(); }

void TBoard::SetAdInput(std::uint8_t value) { impl_->adInput = value; }
void TBoard::SerialIn(std::uint8_t byte) { impl_->cpu.FeedSerial(byte); }

void TBoard::SetTraceHook(std::function<void(std::uint16_t pc)> hook) {
  impl_->trace = std::move(hook);
  if (impl_->trace) {
    impl_->cpu.SetTrace([](void* context, const TCpu8051&, std::uint16_t pc) { static_cast<TImpl*>(context)->trace(pc); },
                        impl_.get());
  } else {
    impl_->cpu.SetTrace(nullptr, nullptr);
  }
}

std::uint64_t TBoard::Cycles() const { return impl_->Now(); }
bool TBoard::Faulted() const { return !impl_->cpu.Raw().fault.empty(); }
const std::string& TBoard::Fault() const { return impl_->cpu.Raw().fault; }

void TBoard::View(TBoardView& v) const {
  TImpl& b = *impl_;
  const std::uint64_t now = b.Now();
  v.cycles = now;
  v.lcd = b.lcd.State();
  v.lcdLines[0] = LcdLineText(v.lcd, 0);
  v.lcdLines[1] = LcdLineText(v.lcd, 1);
  v.display = b.display.State(now);
  b.AccountP1(now);
  v.led = !(b.p1 & bf::kP1Led);
  v.buzzer = !(b.p1 & bf::kP1Buzzer);
  v.ledOnCycles = b.ledOn;
  v.buzzerOnCycles = b.buzzerOn;
  v.p1 = b.cpu.Raw().Sfr(kSfrP1);
  v.p3 = b.cpu.Raw().Sfr(kSfrP3);
  v.matrixKeys = b.keys.Matrix();
  v.sequentialKeys = b.keys.Sequential();
  v.adInput = b.adInput;
  v.daOutput = b.daOutput;
  v.ppi = b.ppi;
  v.serialOut.assign(b.serialOut);
  v.serialSent = b.serialSent;
}

TBoardView TBoard::View() const {
  TBoardView v;
  View(v);
  return v;
}

TCpu8051& TBoard::Cpu() { return impl_->cpu; }
const TCpu8051& TBoard::Cpu() const { return impl_->cpu; }
