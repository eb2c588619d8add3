#include "sim/monitor.h"

#include <algorithm>
#include <cstdio>

#include "sim/board_facts.h"
#include "sim/board_names.h"

namespace bf = board_facts;

namespace {

using TStep = TMonitorStep;
using TKind = TMonitorStep::TKind;

constexpr int kEnterKey = 15;
constexpr int kEscKey = 14;

// Writes to the LCD as the ROM's LCD routines do: each access waits for
// the busy flag first; a character is followed by a read of the address
// counter (during the busy time: the address just written) and, at a
// line's end, by the instruction that moves on to the other line.
class TLcdWriter {
 public:
  TLcdWriter(TLcd& lcd, std::uint64_t now) : lcd_(lcd), t_(now) {}

  void Instruction(std::uint8_t value) {
    WaitReady();
    lcd_.WriteInstruction(value, t_);
    t_ += bf::kLcdCharCycles;
  }
  void Character(std::uint8_t code) {
    WaitReady();
    lcd_.WriteData(code, t_);
    const std::uint8_t written = lcd_.ReadStatus(t_ + 2) & 0x7F;
    t_ += bf::kLcdCharCycles;
    if (written >= 0x4F) {
      Instruction(0x80);
    } else if (written >= 0x0F && written <= 0x3F) {
      Instruction(0xC0);
    }
  }
  void Wait(std::uint64_t cycles) { t_ += cycles; }
  std::uint64_t Time() const { return t_; }

 private:
  void WaitReady() { t_ = std::max(t_, lcd_.BusyUntil()); }

  TLcd& lcd_;
  std::uint64_t t_;
};

char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

std::uint32_t ReadLe(const TMonitorHost& host, int bytes) {
  const std::uint8_t r0 = host.R(0);
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | host.Indirect(static_cast<std::uint8_t>(r0 + i));
  return v;
}

void WriteLe(TMonitorHost& host, std::uint32_t v, int bytes, int offset = 0) {
  const std::uint8_t r0 = host.R(0);
  for (int i = 0; i < bytes; ++i) {
    host.SetIndirect(static_cast<std::uint8_t>(r0 + offset + i), static_cast<std::uint8_t>(v & 0xFF));
    v >>= 8;
  }
}

int LowestKey(std::uint16_t keys) {
  for (int k = 0; k < 16; ++k)
    if (keys & (1u << k)) return k;
  return -1;
}

std::uint64_t Count256(std::uint8_t a) { return a == 0 ? 256 : a; }

// A text without its 00H within all of code memory: the ROM would write
// for ever.
constexpr std::uint32_t kLongestText = 0x10000;

}  // namespace

const std::vector<TMonitorRoutine>& MonitorRoutines() {
  static const std::vector<TMonitorRoutine> routines = [] {
    std::vector<TMonitorRoutine> list = BoardRoutineNames();
    std::sort(list.begin(), list.end(),
              [](const TMonitorRoutine& a, const TMonitorRoutine& b) { return a.address < b.address; });
    return list;
  }();
  return routines;
}

const TMonitorRoutine* MonitorRoutineAt(std::uint16_t address) {
  for (const TMonitorRoutine& r : MonitorRoutines())
    if (r.address == address) return &r;
  return nullptr;
}

TMonitorStep TMonitor::Enter(std::uint16_t address, TMonitorHost& host) {
  const std::uint8_t sp = host.Sp();
  // A call part-way from an interrupted routine is found again by its
  // address and stack; calls that were abandoned (deeper stacks: the
  // program left them with its own stack moves) are dropped.
  for (std::size_t i = calls_.size(); i-- > 0;) {
    if (calls_[i].address == address && calls_[i].sp == sp) {
      calls_.resize(i + 1);
      TMonitorStep step = Continue(calls_[i], host);
      if (step.kind != TKind::Stay) calls_.pop_back();
      return step;
    }
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [sp](const TCall& c) { return c.sp >= sp; }),
               calls_.end());
  if (MonitorRoutineAt(address) == nullptr) {
    char text[128];
    std::snprintf(text, sizeof text, "skok pod adres %04XH w obszarze monitora, gdzie nie zaczyna się żaden podprogram", address);
    return {TKind::Fault, 0, text};
  }
  TCall call;
  call.address = address;
  call.sp = sp;
  TMonitorStep step = Start(call, host);
  if (step.kind == TKind::Stay) calls_.push_back(call);
  return step;
}

TMonitorStep TMonitor::PassTime(TCall& call, TMonitorHost&) {
  call.phase = -1;
  const std::uint64_t left = call.left;
  call.left = 0;
  return {TKind::Return, left, {}};
}

bool TMonitor::Settled(TCall& call, bool wanted, TMonitorHost& host, TMonitorStep& step) {
  const std::uint64_t now = host.Now();
  std::uint64_t until = std::max(host.Horizon(), now + 1);
  if (!wanted) {
    call.sinceValid = false;
  } else {
    if (!call.sinceValid) {
      call.since = now;
      call.sinceValid = true;
    }
    if (now - call.since >= bf::kDebounceCycles) {
      call.sinceValid = false;
      return true;
    }
    until = std::min(until, call.since + bf::kDebounceCycles);
  }
  step = {TKind::Stay, until - now, {}};
  return false;
}

TMonitorStep TMonitor::Start(TCall& call, TMonitorHost& host) {
  const std::uint64_t now = host.Now();
  const std::uint8_t r0 = host.R(0);
  const std::uint8_t a = host.A();
  TLcdWriter lcd(host.Lcd(), now + bf::kLcdCallCycles / 2);
  // The LCD's and keyboard's routines give back the caller's R0 in A.
  const auto lcdDone = [&] {
    host.SetA(r0);
    call.left = lcd.Time() + bf::kLcdCallCycles / 2 - now;
    return PassTime(call, host);
  };
  const auto take = [&](std::uint64_t cycles) {
    call.left = cycles;
    return PassTime(call, host);
  };
  const std::string name = MonitorRoutineAt(call.address)->name;

  if (name == "WRITE_TEXT") {
    std::uint16_t p = host.Dptr();
    for (std::uint32_t n = 0;; ++n, ++p) {
      const std::uint8_t c = host.Code(p);
      if (c == 0) break;
      if (n == kLongestText) {
        char text[128];
        std::snprintf(text, sizeof text, "WRITE_TEXT nie znalazł bajtu 00H kończącego tekst od %04XH", host.Dptr());
        return {TKind::Fault, 0, text};
      }
      lcd.Character(c);
    }
    host.SetDptr(p);
    return lcdDone();
  }
  if (name == "WRITE_DATA") {
    lcd.Character(a);
    return lcdDone();
  }
  if (name == "WRITE_HEX") {
    lcd.Character(static_cast<std::uint8_t>(HexDigit(a >> 4)));
    lcd.Character(static_cast<std::uint8_t>(HexDigit(a & 15)));
    return lcdDone();
  }
  if (name == "WRITE_INSTR") {
    lcd.Instruction(a);
    return lcdDone();
  }
  if (name == "LCD_INIT") {
    for (std::uint64_t wait : {bf::kLcdInitWait1, bf::kLcdInitWait2, bf::kLcdInitWait3}) {
      lcd.Wait(wait);
      lcd.Instruction(0x38);
    }
    for (std::uint8_t v : {0x38, 0x0F, 0x01, 0x06}) lcd.Instruction(v);
    return lcdDone();
  }
  if (name == "LCD_OFF") {
    lcd.Instruction(0x08);
    return lcdDone();
  }
  if (name == "LCD_CLR") {
    lcd.Instruction(0x01);
    lcd.Instruction(0x0F);
    return lcdDone();
  }
  if (name == "DELAY_US") return take(2 * Count256(a) + 6);
  if (name == "DELAY_MS") return take((Count256(a) * bf::kDelayMsTenthsCycles + 5) / 10);
  if (name == "DELAY_100MS") return take(Count256(a) * bf::kDelay100MsCycles);
  if (name == "TEST_ENTER") {
    host.SetCarry((host.Keys().Matrix() & (1u << kEnterKey)) == 0);
    host.SetA(r0);
    return take(bf::kTestEnterCycles);
  }
  if (name == "WAIT_ENTER") {
    for (const char* p = bf::kPressEnterText; *p != 0; ++p) lcd.Character(static_cast<std::uint8_t>(*p));
    call.left = lcd.Time() - now;
    call.phase = 0;
    return Continue(call, host);
  }
  if (name == "WAIT_ENTER_NW" || name == "WAIT_ENT_ESC" || name == "WAIT_KEY" || name == "GET_NUM") {
    call.phase = 0;
    return Continue(call, host);
  }
  if (name == "BCD_HEX") {
    const std::uint32_t bcd = ReadLe(host, 2);
    std::uint32_t v = 0;
    for (int shift = 12; shift >= 0; shift -= 4) v = v * 10 + ((bcd >> shift) & 15);
    WriteLe(host, v, 2);
    return take(bf::kBcdHexCycles);
  }
  if (name == "HEX_BCD") {
    std::uint32_t v = ReadLe(host, 2);
    std::uint32_t bcd = 0;
    for (int shift = 0; shift < 24; shift += 4, v /= 10) bcd |= (v % 10) << shift;
    WriteLe(host, bcd, 3);
    return take(bf::kHexBcdCycles);
  }
  if (name == "MUL_2_2") {
    const std::uint32_t v = ReadLe(host, 2) * ((std::uint32_t{host.B()} << 8) | a);
    WriteLe(host, v, 4);
    return take(bf::kMul22Cycles);
  }
  if (name == "MUL_3_1") {
    WriteLe(host, ReadLe(host, 3) * a, 4);
    return take(bf::kMul31Cycles);
  }
  if (name == "DIV_2_1") {
    // A divider of shifts and subtractions: by zero it gives all ones and
    // keeps the dividend's low bits as the remainder.
    const std::uint32_t x = ReadLe(host, 2);
    const std::uint8_t d = host.B();
    WriteLe(host, d == 0 ? 0xFFFF : x / d, 2);
    host.SetA(static_cast<std::uint8_t>(d == 0 ? x & 0xFF : x % d));
    return take(bf::kDiv21Cycles);
  }
  if (name == "DIV_4_2") {
    const std::uint32_t x = ReadLe(host, 4);
    const std::uint32_t d = (std::uint32_t{host.B()} << 8) | a;
    WriteLe(host, d == 0 ? 0xFFFFFFFF : x / d, 4);
    WriteLe(host, d == 0 ? x & 0xFFFF : x % d, 2, 4);
    return take(bf::kDiv42Cycles);
  }
  return {TKind::Fault, 0, "brak modelu podprogramu " + name};
}

TMonitorStep TMonitor::Continue(TCall& call, TMonitorHost& host) {
  if (call.phase < 0) return PassTime(call, host);
  // The text WAIT_ENTER writes first takes its time before the wait.
  if (call.left > 0) {
    const std::uint64_t cycles = call.left;
    call.left = 0;
    return {TKind::Stay, cycles, {}};
  }
  const std::string name = MonitorRoutineAt(call.address)->name;
  const std::uint16_t keys = host.Keys().Matrix();
  const std::uint8_t r0 = host.R(0);
  TMonitorStep step;
  const auto finish = [&] {
    host.SetA(r0);
    call.left = bf::kLcdCallCycles;
    return PassTime(call, host);
  };

  if (name == "WAIT_ENTER" || name == "WAIT_ENTER_NW") {
    const bool enter = (keys & (1u << kEnterKey)) != 0;
    while (true) {
      if (!Settled(call, call.phase == 0 ? !enter : enter, host, step)) return step;
      if (call.phase == 1) return finish();
      call.phase = 1;
    }
  }
  if (name == "WAIT_ENT_ESC") {
    const std::uint16_t mask = (1u << kEnterKey) | (1u << kEscKey);
    while (true) {
      if (!Settled(call, call.phase == 0 ? (keys & mask) == 0 : (keys & mask) != 0, host, step)) return step;
      if (call.phase == 1) {
        host.SetCarry((keys & (1u << kEnterKey)) == 0);
        return finish();
      }
      call.phase = 1;
    }
  }
  // WAIT_KEY and GET_NUM: no key for the debounce time, then a key held
  // for it.
  while (true) {
    if (!Settled(call, call.phase == 0 ? keys == 0 : keys != 0, host, step)) return step;
    if (call.phase == 0) {
      call.phase = 1;
      continue;
    }
    const int key = LowestKey(keys);
    if (name == "WAIT_KEY") {
      host.SetA(static_cast<std::uint8_t>(key));
      host.SetCarry(true);
      call.left = bf::kLcdCallCycles;
      return PassTime(call, host);
    }
    // GET_NUM
    call.phase = 0;
    if (key == kEnterKey || (key == kEscKey && call.digits == 4)) {
      WriteLe(host, call.value, 2);
      host.SetCarry(key == kEscKey);
      return finish();
    }
    if (key < 10 && call.digits < 4) {
      TLcdWriter lcd(host.Lcd(), host.Now());
      lcd.Character(static_cast<std::uint8_t>('0' + key));
      call.value = static_cast<std::uint16_t>((call.value << 4) | key);
      ++call.digits;
    }
  }
}
