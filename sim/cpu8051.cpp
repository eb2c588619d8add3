// The core's state, its SFRs and bits, the monitor's hook and the
// interface the board calls. The peripherals are in cpu8051_periph.cpp,
// the instructions and the run loop in cpu8051_exec.cpp.

#include "sim/cpu8051.h"
#include "sim/cpu8051_p.h"

#include <cstdio>

int InstructionLength(std::uint8_t opcode) { return kLengths[opcode]; }
int InstructionCycles(std::uint8_t opcode) { return kCycles[opcode]; }

TMonitorAction TBus8051::Monitor(TCpu8051& cpu) {
  char text[80];
  std::snprintf(text, sizeof text, "Skok do obszaru monitora pod adres %04XH", cpu.Pc());
  return TMonitorAction::Fail(text);
}

TCpu8051::TCpu8051(std::uint8_t* memory, TBus8051& bus) : memory_(memory), bus_(bus) {
  state_.sfr.fill(kMissingRead);
  Reset();
}

TCpu8051::~TCpu8051() = default;

void TCpu8051::Reset() {
  TCpuState& s = state_;
  for (const TSfrReset& info : kSfrTable) s.Sfr(info.address) = info.reset;
  s.pc = 0;
  s.inService = 0;
  s.holdOffUntil = 0;
  s.timersAt = s.cycles;
  s.sbufIn = 0;
  s.txDoneAt = kNeverCycle;
  s.rxDoneAt = kNeverCycle;
  s.monitorBusyCount = 0;
  s.monitorWaiting = false;
  s.fault.clear();
  irqCheck_ = true;
  ScheduleEvents();
}

void TCpu8051::ResetForProgram() {
  Reset();
  state_.iram[1] = 0x40;
}

TCpuState TCpu8051::State() const {
  // The timers are counted lazily; bringing them up to now changes nothing
  // that a program could tell apart.
  const_cast<TCpu8051*>(this)->SyncTimers();
  TCpuState copy = state_;
  copy.Sfr(kSfrPsw) = static_cast<std::uint8_t>((copy.Psw() & 0xFE) | kParity[copy.A()]);
  return copy;
}

void TCpu8051::SetState(const TCpuState& state) {
  state_ = state;
  for (int i = 0; i < 128; ++i)
    if (!kSfrExists[i]) state_.sfr[i] = kMissingRead;
  state_.Sfr(kSfrPsw) = static_cast<std::uint8_t>((state_.Psw() & 0xFE) | kParity[state_.A()]);
  if (state_.timersAt > state_.cycles) state_.timersAt = state_.cycles;
  if (state_.monitorBusyCount < 0 || state_.monitorBusyCount > static_cast<int>(state_.monitorBusy.size()))
    state_.monitorBusyCount = 0;
  if (state_.serialInNext > state_.serialIn.size()) state_.serialInNext = state_.serialIn.size();
  irqCheck_ = true;
  ScheduleEvents();
}

void TCpu8051::RequestStop() {
  stopRequested_ = true;
  runEnd_ = 0;
}

void TCpu8051::SetBreakpoint(std::uint16_t address, bool on) {
  if (!breakpoints_) {
    if (!on) return;
    breakpoints_ = std::make_unique<std::array<std::uint64_t, 1024>>();
    breakpoints_->fill(0);
  }
  std::uint64_t& word = (*breakpoints_)[address >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (address & 63);
  if (on && !(word & bit)) {
    word |= bit;
    ++breakpointCount_;
  } else if (!on && (word & bit)) {
    word &= ~bit;
    --breakpointCount_;
  }
}

bool TCpu8051::Breakpoint(std::uint16_t address) const {
  return breakpoints_ && ((*breakpoints_)[address >> 6] >> (address & 63) & 1);
}

void TCpu8051::ClearBreakpoints() {
  if (breakpoints_) breakpoints_->fill(0);
  breakpointCount_ = 0;
}

void TCpu8051::SetTrace(TTraceFn fn, void* context) {
  trace_ = fn;
  traceContext_ = context;
}

// ---- The interface for the monitor's routines.

void TCpu8051::SetA(std::uint8_t value) {
  state_.Sfr(kSfrAcc) = value;
  state_.Sfr(kSfrPsw) = static_cast<std::uint8_t>((state_.Psw() & 0xFE) | kParity[value]);
}

void TCpu8051::SetCarry(bool on) {
  std::uint8_t& psw = state_.Sfr(kSfrPsw);
  psw = static_cast<std::uint8_t>((psw & 0x7F) | (on ? 0x80 : 0));
}

void TCpu8051::SetDptr(std::uint16_t value) {
  state_.Sfr(kSfrDpl) = static_cast<std::uint8_t>(value);
  state_.Sfr(kSfrDph) = static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t TCpu8051::ReadDirect(std::uint8_t address) {
  return address < 0x80 ? state_.iram[address] : ReadSfr(address);
}

void TCpu8051::WriteDirect(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) {
    state_.iram[address] = value;
    return;
  }
  WriteSfr(address, value);
  if (address == kSfrAcc) SetA(value);
}

std::uint8_t TCpu8051::ReadIndirect(std::uint8_t address) const {
  return address < 0x80 ? state_.iram[address] : kMissingRead;
}

void TCpu8051::WriteIndirect(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) state_.iram[address] = value;
}

std::uint8_t TCpu8051::ReadX(std::uint16_t address) {
  return address < xramEnd_ ? memory_[address] : bus_.XRead(address);
}

void TCpu8051::WriteX(std::uint16_t address, std::uint8_t value) {
  if (address < xramEnd_) memory_[address] = value;
  else bus_.XWrite(address, value);
}

// ---- SFRs and bits.

static int PortOf(std::uint8_t address) { return (address - 0x80) >> 4; }

std::uint8_t TCpu8051::ReadSfr(std::uint8_t address) {
  TCpuState& s = state_;
  switch (address) {
    case kSfrP0: case kSfrP1: case kSfrP2: case kSfrP3: {
      const int port = PortOf(address);
      return bus_.PortRead(port, static_cast<std::uint8_t>(s.Sfr(address) & s.portInput[port]));
    }
    case kSfrTl0: case kSfrTl1: case kSfrTh0: case kSfrTh1: case kSfrTcon:
      SyncTimers();
      return s.Sfr(address);
    case kSfrSbuf:
      return s.sbufIn;
    default:
      return s.Sfr(address);
  }
}

std::uint8_t TCpu8051::ReadSfrLatch(std::uint8_t address) {
  switch (address) {
    case kSfrP0: case kSfrP1: case kSfrP2: case kSfrP3:
      return state_.Sfr(address);
    default:
      return ReadSfr(address);
  }
}

void TCpu8051::WriteSfr(std::uint8_t address, std::uint8_t value) {
  TCpuState& s = state_;
  if (!kSfrExists[address - 0x80]) return;
  switch (address) {
    case kSfrP0: case kSfrP1: case kSfrP2:
      s.Sfr(address) = value;
      bus_.PortWrite(PortOf(address), value);
      return;
    case kSfrP3: {
      SyncTimers();
      const std::uint8_t old = P3Pins();
      s.Sfr(address) = value;
      PinsChanged(old);
      bus_.PortWrite(3, value);
      return;
    }
    case kSfrTl0: case kSfrTl1: case kSfrTh0: case kSfrTh1: case kSfrTmod:
      SyncTimers();
      s.Sfr(address) = value;
      ScheduleEvents();
      return;
    case kSfrTcon: {
      SyncTimers();
      // With level triggering the request flag follows the pin.
      const std::uint8_t pins = P3Pins();
      if (!(value & 0x01)) value = static_cast<std::uint8_t>((value & ~0x02) | ((pins & 0x04) ? 0 : 0x02));
      if (!(value & 0x04)) value = static_cast<std::uint8_t>((value & ~0x08) | ((pins & 0x08) ? 0 : 0x08));
      s.Sfr(address) = value;
      irqCheck_ = true;
      ScheduleEvents();
      return;
    }
    case kSfrScon:
      s.Sfr(address) = value;
      irqCheck_ = true;
      TryReceive();
      return;
    case kSfrSbuf:
      s.Sfr(address) = value;
      StartTransmit();
      return;
    case kSfrPcon:
      s.Sfr(address) = value;
      return;
    case kSfrIe: case kSfrIp:
      s.Sfr(address) = value;
      s.holdOffUntil = s.instructions + 2;
      irqCheck_ = true;
      return;
    default:
      s.Sfr(address) = value;
      return;
  }
}

bool TCpu8051::ReadBit(std::uint8_t bit) {
  if (bit < 0x80) return (state_.iram[0x20 + (bit >> 3)] >> (bit & 7)) & 1;
  return (ReadSfr(bit & 0xF8) >> (bit & 7)) & 1;
}

bool TCpu8051::ReadBitLatch(std::uint8_t bit) {
  if (bit < 0x80) return (state_.iram[0x20 + (bit >> 3)] >> (bit & 7)) & 1;
  return (ReadSfrLatch(bit & 0xF8) >> (bit & 7)) & 1;
}

void TCpu8051::WriteBit(std::uint8_t bit, bool value) {
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit & 7));
  if (bit < 0x80) {
    std::uint8_t& byte = state_.iram[0x20 + (bit >> 3)];
    byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
    return;
  }
  const std::uint8_t address = bit & 0xF8;
  const std::uint8_t old = ReadSfrLatch(address);
  WriteSfr(address, static_cast<std::uint8_t>(value ? old | mask : old & ~mask));
}

void TCpu8051::Push(std::uint8_t value) {
  std::uint8_t& sp = state_.Sfr(kSfrSp);
  WriteIndirect(++sp, value);
}

std::uint8_t TCpu8051::Pop() {
  std::uint8_t& sp = state_.Sfr(kSfrSp);
  return ReadIndirect(sp--);
}

// ---- Interrupts.

bool TCpu8051::TakeInterrupt() {
  TCpuState& s = state_;
  if (s.instructions < s.holdOffUntil) return false;
  const std::uint8_t ie = s.Sfr(kSfrIe);
  const std::uint8_t tcon = s.Sfr(kSfrTcon);
  const std::uint8_t scon = s.Sfr(kSfrScon);
  irqCheck_ = false;
  if (!(ie & 0x80)) return false;
  // Bit n is the source with vector 03H + 8n, in the chip's polling order.
  unsigned requests = 0;
  if (tcon & 0x02) requests |= 0x01;  // IE0
  if (tcon & 0x20) requests |= 0x02;  // TF0
  if (tcon & 0x08) requests |= 0x04;  // IE1
  if (tcon & 0x80) requests |= 0x08;  // TF1
  if (scon & 0x03) requests |= 0x10;  // RI or TI
  requests &= ie & 0x1F;
  if (!requests) return false;
  const unsigned high = requests & s.Sfr(kSfrIp);
  const bool isHigh = high != 0;
  // A handler of the same or a higher level keeps the request waiting
  // until its RETI, which looks again.
  if (s.inService & (isHigh ? 2 : 3)) return false;
  const unsigned chosen = isHigh ? high : requests;
  int n = 0;
  while (!((chosen >> n) & 1)) ++n;
  std::uint8_t& flags = s.Sfr(kSfrTcon);
  if (n == 0 && (tcon & 0x01)) flags &= static_cast<std::uint8_t>(~0x02);
  if (n == 1) flags &= static_cast<std::uint8_t>(~0x20);
  if (n == 2 && (tcon & 0x04)) flags &= static_cast<std::uint8_t>(~0x08);
  if (n == 3) flags &= static_cast<std::uint8_t>(~0x80);
  Push(static_cast<std::uint8_t>(s.pc));
  Push(static_cast<std::uint8_t>(s.pc >> 8));
  s.pc = static_cast<std::uint16_t>(0x03 + 8 * n);
  s.inService |= isHigh ? 2 : 1;
  s.Sfr(kSfrPcon) &= static_cast<std::uint8_t>(~0x01);  // an interrupt ends the idle mode
  s.cycles += 2;
  irqCheck_ = true;  // a high-priority request may interrupt this handler
  ScheduleEvents();
  return true;
}

// ---- PCON's modes.

// In the idle mode time goes on to the next event (or the run's end), where
// an interrupt may wake the program.
bool TCpu8051::Idle(bool single) {
  TCpuState& s = state_;
  if (s.Sfr(kSfrPcon) & 0x02) {
    s.fault = "Bit PD w PCON zatrzymał procesor (wznowi go tylko reset)";
    return false;
  }
  std::uint64_t target = nextEvent_;
  if (!single && runEnd_ < target) target = runEnd_;
  if (target <= s.cycles || target == kNeverCycle) target = s.cycles + 1;
  s.cycles = target;
  return true;
}

// ---- The monitor's hook.

bool TCpu8051::MonitorStep(std::uint64_t end) {
  TCpuState& s = state_;
  s.holdOffUntil = 0;
  const auto spend = [&](std::uint64_t until) {
    std::uint64_t target = until;
    if (nextEvent_ < target) target = nextEvent_;
    if (end < target) target = end;
    if (target <= s.cycles) target = s.cycles + 1;
    s.cycles = target;
  };
  for (int i = s.monitorBusyCount - 1; i >= 0; --i) {
    TCpuState::TMonitorBusy& busy = s.monitorBusy[i];
    if (busy.pc != s.pc || busy.sp != s.Sp()) continue;
    if (busy.left > 0) {
      const std::uint64_t from = s.cycles;
      spend(s.cycles + busy.left);
      const std::uint64_t spent = s.cycles - from;
      busy.left -= spent < busy.left ? spent : busy.left;
      return true;
    }
    for (int j = i + 1; j < s.monitorBusyCount; ++j) s.monitorBusy[j - 1] = s.monitorBusy[j];
    --s.monitorBusyCount;
    const std::uint8_t hi = Pop();
    s.pc = static_cast<std::uint16_t>(hi << 8 | Pop());
    return true;
  }
  if (s.monitorWaiting && s.pc == s.waitPc && s.cycles < s.waitUntil) {
    spend(s.waitUntil);
    return true;
  }
  s.monitorWaiting = false;
  const std::uint16_t pc = s.pc;
  TMonitorAction action = bus_.Monitor(*this);
  switch (action.kind) {
    case TMonitorAction::TKind::Return:
      if (action.cycles == 0 || s.pc != pc) {
        if (s.pc == pc) {
          const std::uint8_t hi = Pop();
          s.pc = static_cast<std::uint16_t>(hi << 8 | Pop());
        }
        s.cycles += action.cycles;
        return true;
      }
      if (s.monitorBusyCount == static_cast<int>(s.monitorBusy.size())) {
        // Deeper than any program nests its calls: the oldest is dropped.
        for (int j = 1; j < s.monitorBusyCount; ++j) s.monitorBusy[j - 1] = s.monitorBusy[j];
        --s.monitorBusyCount;
      }
      s.monitorBusy[s.monitorBusyCount++] = {pc, s.Sp(), action.cycles};
      return true;
    case TMonitorAction::TKind::Wait:
      s.monitorWaiting = true;
      s.waitPc = pc;
      s.waitUntil = s.cycles + (action.cycles ? action.cycles : 1);
      spend(s.waitUntil);
      return true;
    case TMonitorAction::TKind::Fault:
      s.fault = action.fault.empty() ? "Błąd w obszarze monitora" : action.fault;
      return false;
  }
  return false;
}
