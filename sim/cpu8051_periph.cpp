// Timers 0 and 1, the serial port and the external interrupt pins. They are
// counted lazily: SyncTimers brings TL/TH up to the current cycle in one
// step, and ScheduleEvents works out the next cycle at which something
// visible happens (a timer overflow that sets a flag, the end of a serial
// frame), which is all the run loop looks at.

#include "sim/cpu8051.h"
#include "sim/cpu8051_p.h"

namespace {

constexpr std::uint8_t kTr0 = 0x10, kTr1 = 0x40, kTf0 = 0x20, kTf1 = 0x80;

// Counts a timer in `mode` (0: 13 bits, 1: 16 bits, 2: 8 bits reloaded
// from `high`) by n; returns how many times it overflowed.
std::uint64_t CountTimer(int mode, std::uint8_t& low, std::uint8_t& high, std::uint64_t n) {
  switch (mode) {
    case 0: {
      const std::uint64_t total = (std::uint64_t{high} << 5 | (low & 0x1F)) + n;
      high = static_cast<std::uint8_t>(total >> 5);
      low = static_cast<std::uint8_t>((low & 0xE0) | (total & 0x1F));
      return total >> 13;
    }
    case 1: {
      const std::uint64_t total = (std::uint64_t{high} << 8 | low) + n;
      high = static_cast<std::uint8_t>(total >> 8);
      low = static_cast<std::uint8_t>(total);
      return total >> 16;
    }
    default: {
      const std::uint64_t first = 256 - low;
      if (n < first) {
        low = static_cast<std::uint8_t>(low + n);
        return 0;
      }
      const std::uint64_t period = 256 - high;
      const std::uint64_t rest = n - first;
      low = static_cast<std::uint8_t>(high + rest % period);
      return 1 + rest / period;
    }
  }
}

std::uint64_t CountsToOverflow(int mode, std::uint8_t low, std::uint8_t high) {
  switch (mode) {
    case 0: return 0x2000 - (std::uint64_t{high} << 5 | (low & 0x1F));
    case 1: return 0x10000 - (std::uint64_t{high} << 8 | low);
    default: return 256 - std::uint64_t{low};
  }
}

// An 8-bit counter with no reload (Timer 0's halves in mode 3).
std::uint64_t Count8(std::uint8_t& value, std::uint64_t n) {
  const std::uint64_t total = value + n;
  value = static_cast<std::uint8_t>(total);
  return total >> 8;
}

}  // namespace

// Which of the timers count machine cycles now: bit 0 Timer 0 (or TL0 in
// mode 3), bit 1 TH0 in mode 3, bit 2 Timer 1; bit 3: Timer 1's overflows
// set TF1.
static unsigned CyclesCounting(const TCpuState& s, std::uint8_t pins) {
  const std::uint8_t tmod = s.Sfr(kSfrTmod), tcon = s.Sfr(kSfrTcon);
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  unsigned running = 0;
  if ((tcon & kTr0) && (!(tmod & 0x08) || (pins & 0x04)) && !(tmod & 0x04)) running |= 1;
  if (mode0 == 3) {
    if (tcon & kTr1) running |= 2;
    if (mode1 != 3 && !(tmod & 0x40)) running |= 4;
  } else if (mode1 != 3 && (tcon & kTr1) && (!(tmod & 0x80) || (pins & 0x08)) && !(tmod & 0x40)) {
    running |= 4 | 8;
  }
  return running;
}

void TCpu8051::SyncTimers() {
  TCpuState& s = state_;
  if (s.cycles <= s.timersAt) return;
  const std::uint64_t n = s.cycles - s.timersAt;
  s.timersAt = s.cycles;
  AdvanceTimers(n);
}

void TCpu8051::AdvanceTimers(std::uint64_t n) {
  TCpuState& s = state_;
  const unsigned running = CyclesCounting(s, P3Pins());
  if (!running) return;
  const std::uint8_t tmod = s.Sfr(kSfrTmod);
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  std::uint8_t& tcon = s.Sfr(kSfrTcon);
  const std::uint8_t before = tcon;
  if (running & 1) {
    const std::uint64_t over = mode0 == 3 ? Count8(s.Sfr(kSfrTl0), n)
                                          : CountTimer(mode0, s.Sfr(kSfrTl0), s.Sfr(kSfrTh0), n);
    if (over) tcon |= kTf0;
  }
  if ((running & 2) && Count8(s.Sfr(kSfrTh0), n)) tcon |= kTf1;
  if (running & 4) {
    const std::uint64_t over = CountTimer(mode1, s.Sfr(kSfrTl1), s.Sfr(kSfrTh1), n);
    if (over && (running & 8)) tcon |= kTf1;
  }
  if (tcon != before) irqCheck_ = true;
}

void TCpu8051::ScheduleEvents() {
  TCpuState& s = state_;
  SyncTimers();
  std::uint64_t next = s.txDoneAt < s.rxDoneAt ? s.txDoneAt : s.rxDoneAt;
  const unsigned running = CyclesCounting(s, P3Pins());
  if (running) {
    const std::uint8_t tmod = s.Sfr(kSfrTmod), tcon = s.Sfr(kSfrTcon);
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    const auto consider = [&](std::uint64_t counts) {
      if (s.cycles + counts < next) next = s.cycles + counts;
    };
    if ((running & 1) && !(tcon & kTf0))
      consider(mode0 == 3 ? 256 - s.Sfr(kSfrTl0) : CountsToOverflow(mode0, s.Sfr(kSfrTl0), s.Sfr(kSfrTh0)));
    if ((running & 2) && !(tcon & kTf1)) consider(256 - s.Sfr(kSfrTh0));
    if ((running & 8) && !(tcon & kTf1)) consider(CountsToOverflow(mode1, s.Sfr(kSfrTl1), s.Sfr(kSfrTh1)));
  }
  nextEvent_ = next;
}

void TCpu8051::HandleEvents() {
  TCpuState& s = state_;
  SyncTimers();
  if (s.cycles >= s.txDoneAt) {
    s.txDoneAt = kNeverCycle;
    s.Sfr(kSfrScon) |= 0x02;  // TI
    irqCheck_ = true;
    bus_.SerialOut(s.Sfr(kSfrSbuf));
  }
  if (s.cycles >= s.rxDoneAt && s.serialInNext >= s.serialIn.size()) s.rxDoneAt = kNeverCycle;  // a state set without its bytes
  if (s.cycles >= s.rxDoneAt) {
    s.rxDoneAt = kNeverCycle;
    std::uint8_t& scon = s.Sfr(kSfrScon);
    const int mode = scon >> 6;
    s.sbufIn = s.serialIn[s.serialInNext++];
    if (s.serialInNext == s.serialIn.size()) {
      s.serialIn.clear();
      s.serialInNext = 0;
    }
    // The ninth bit (the stop bit in mode 1) comes in as 1.
    if (mode != 0) scon |= 0x04;
    scon |= 0x01;  // RI
    irqCheck_ = true;
  }
  ScheduleEvents();
}

// The length of a serial frame in machine cycles, from the mode, SMOD and
// Timer 1 as they are when the frame starts; kNeverCycle when the baud
// rate's source is stopped.
std::uint64_t TCpu8051::FrameCycles(int bits) const {
  const TCpuState& s = state_;
  const int mode = s.Sfr(kSfrScon) >> 6;
  const bool smod = (s.Sfr(kSfrPcon) & 0x80) != 0;
  if (mode == 0) return 8;
  if (mode == 2) return (bits * (smod ? 32 : 64) + 11) / 12;
  const std::uint8_t tmod = s.Sfr(kSfrTmod);
  const int mode1 = (tmod >> 4) & 3;
  const bool t1Runs = (tmod & 3) == 3 ? mode1 != 3 : ((s.Sfr(kSfrTcon) & kTr1) && mode1 != 3);
  if (!t1Runs || (tmod & 0x40)) return kNeverCycle;
  const std::uint64_t period = mode1 == 2 ? 256 - std::uint64_t{s.Sfr(kSfrTh1)} : (mode1 == 1 ? 0x10000 : 0x2000);
  return period * (smod ? 16 : 32) * static_cast<std::uint64_t>(bits);
}

void TCpu8051::StartTransmit() {
  TCpuState& s = state_;
  const int mode = s.Sfr(kSfrScon) >> 6;
  const std::uint64_t frame = FrameCycles(mode == 1 ? 10 : 11);
  s.txDoneAt = frame == kNeverCycle ? kNeverCycle : s.cycles + frame;
  ScheduleEvents();
}

void TCpu8051::TryReceive() {
  TCpuState& s = state_;
  const std::uint8_t scon = s.Sfr(kSfrScon);
  if (s.rxDoneAt != kNeverCycle || !(scon & 0x10) || (scon & 0x01)) return;
  if (s.serialInNext >= s.serialIn.size()) return;
  const int mode = scon >> 6;
  const std::uint64_t frame = FrameCycles(mode == 1 ? 10 : 11);
  if (frame == kNeverCycle) return;
  s.rxDoneAt = s.cycles + frame;
  ScheduleEvents();
}

void TCpu8051::FeedSerial(std::uint8_t byte) {
  state_.serialIn.push_back(byte);
  TryReceive();
}

// P3's pins changed (its latch or the outside's levels): the external
// interrupts' flags and the counters' inputs follow.
void TCpu8051::PinsChanged(std::uint8_t old) {
  TCpuState& s = state_;
  const std::uint8_t now = P3Pins();
  std::uint8_t& tcon = s.Sfr(kSfrTcon);
  const std::uint8_t before = tcon;
  const auto fell = [&](std::uint8_t mask) { return (old & mask) && !(now & mask); };
  if (tcon & 0x01) {
    if (fell(0x04)) tcon |= 0x02;
  } else {
    tcon = static_cast<std::uint8_t>((tcon & ~0x02) | ((now & 0x04) ? 0 : 0x02));
  }
  if (tcon & 0x04) {
    if (fell(0x08)) tcon |= 0x08;
  } else {
    tcon = static_cast<std::uint8_t>((tcon & ~0x08) | ((now & 0x08) ? 0 : 0x08));
  }
  // Counters count the pins' falling edges.
  const std::uint8_t tmod = s.Sfr(kSfrTmod);
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  if ((tmod & 0x04) && fell(0x10) && (tcon & kTr0) && (!(tmod & 0x08) || (now & 0x04))) {
    const std::uint64_t over = mode0 == 3 ? Count8(s.Sfr(kSfrTl0), 1)
                                          : CountTimer(mode0, s.Sfr(kSfrTl0), s.Sfr(kSfrTh0), 1);
    if (over) tcon |= kTf0;
  }
  if ((tmod & 0x40) && fell(0x20) && mode1 != 3 &&
      (mode0 == 3 || ((tcon & kTr1) && (!(tmod & 0x80) || (now & 0x08))))) {
    if (CountTimer(mode1, s.Sfr(kSfrTl1), s.Sfr(kSfrTh1), 1) && mode0 != 3) tcon |= kTf1;
  }
  if (tcon != before || old != now) irqCheck_ = true;
  ScheduleEvents();
}

void TCpu8051::SetPortInput(int port, std::uint8_t levels) {
  TCpuState& s = state_;
  if (port < 0 || port > 3) return;
  if (port != 3) {
    s.portInput[port] = levels;
    return;
  }
  SyncTimers();
  const std::uint8_t old = P3Pins();
  s.portInput[3] = levels;
  PinsChanged(old);
}
