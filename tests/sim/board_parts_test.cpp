// The board's peripherals on their own: the LCD controller, the 7-segment
// display's "seen" segments, and the monitor's routines over a fake CPU.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "sim/board_facts.h"
#include "sim/display.h"
#include "sim/keyboard.h"
#include "sim/lcd.h"
#include "sim/monitor.h"

namespace {

namespace bf = board_facts;

// ---- LCD -------------------------------------------------------------------

// An LCD driven as a program would: each access once the previous one is
// no longer busy.
struct TLcdDriver {
  TLcd lcd;
  std::uint64_t now = 0;
  void Instr(std::uint8_t v) {
    now = std::max(now, lcd.BusyUntil());
    lcd.WriteInstruction(v, now);
  }
  void Text(const std::string& text) {
    for (char c : text) {
      now = std::max(now, lcd.BusyUntil());
      lcd.WriteData(static_cast<std::uint8_t>(c), now);
    }
  }
  std::string Line(int n) const { return LcdLineText(lcd.State(), n); }
};

struct TLcdCase {
  const char* what;
  std::vector<std::string> steps;  // "#XX" an instruction, else data
  std::string line1, line2;
  int address;
};

TEST(Lcd, InstructionSet) {
  const TLcdCase cases[] = {
      {"two lines", {"#38", "#0C", "#06", "HELLO", "#C0", "world"}, "HELLO           ", "world           ", 0x45},
      {"line 1 runs on in DDRAM past the glass",
       {"#38", "#0C", "#06", "0123456789ABCDEFGHIJ"}, "0123456789ABCDEF", "                ", 0x14},
      {"the counter goes from 27H to 40H",
       {"#38", "#0C", "#06", "#A7", "xy"}, "                ", "y               ", 0x41},
      {"decrement", {"#38", "#0C", "#04", "#85", "abc"}, "   cba          ", "                ", 0x02},
      {"shift on write: the text stays under the cursor", {"#38", "#0C", "#07", "#90", "ab"}, "              ab", "                ", 0x12},
      {"display shifted left, then right twice", {"#38", "#0C", "#06", "abc", "#18", "#1C", "#1C"},
       " abc            ", "                ", 0x03},
      {"cursor moves without writing", {"#38", "#0C", "#06", "abc", "#10", "#10", "X"},
       "aXc             ", "                ", 0x02},
      {"home undoes the shift", {"#38", "#0C", "#06", "abc", "#18", "#02"}, "abc             ", "                ", 0x00},
      {"clear", {"#38", "#0C", "abc", "#C0", "def", "#01"}, "                ", "                ", 0x00},
      {"display off shows nothing", {"#38", "#0C", "abc", "#08"}, "                ", "                ", 0x03},
      {"one-line mode", {"#30", "#0C", "#06", "ab", "#C0", "cd"}, "ab              ", "                ", 0x42},
      {"4-bit mode: halves, high first", {"#28", "#0", "#C", "#0", "#6", "H", "i"}, "                ", "                ", 0x00},
  };
  for (const TLcdCase& c : cases) {
    TLcdDriver d;
    for (const std::string& step : c.steps) {
      if (step[0] == '#') {
        const int v = std::stoi(step.substr(1), nullptr, 16);
        d.Instr(static_cast<std::uint8_t>(step.size() == 2 ? v << 4 : v));
      } else {
        d.Text(step);
      }
    }
    if (std::string(c.what).find("4-bit") == std::string::npos) {
      EXPECT_EQ(d.Line(0), c.line1) << c.what;
      EXPECT_EQ(d.Line(1), c.line2) << c.what;
      EXPECT_EQ(d.lcd.State().addressCounter, c.address) << c.what;
    }
  }
}

TEST(Lcd, FourBitModeTakesTwoHalvesPerByte) {
  TLcdDriver d;
  d.Instr(0x28);  // 4 bits, two lines: one 8-bit write
  for (std::uint8_t v : {0x00, 0xC0, 0x00, 0x60}) d.Instr(v);  // 0CH, 06H
  for (std::uint8_t v : {0x40, 0x80, 0x60, 0x90}) {            // 'H', 'i'
    d.now = std::max(d.now, d.lcd.BusyUntil());
    d.lcd.WriteData(v, d.now);
  }
  EXPECT_EQ(d.Line(0), "Hi              ");
  EXPECT_TRUE(d.lcd.State().displayOn);
  d.now += 100;
  EXPECT_EQ(d.lcd.ReadStatus(d.now), 0x00);  // high half of address 02H
  EXPECT_EQ(d.lcd.ReadStatus(d.now), 0x20);  // low half
}

TEST(Lcd, CgramCharactersAndReadingBack) {
  TLcdDriver d;
  d.Instr(0x38);
  d.Instr(0x0C);
  d.Instr(0x06);
  d.Instr(0x48);  // character 1, row 0
  for (std::uint8_t row : {0xFF, 0x11, 0x0A, 0x04, 0x04, 0x0A, 0x11, 0x1F}) {
    d.now = std::max(d.now, d.lcd.BusyUntil());
    d.lcd.WriteData(row, d.now);
  }
  d.Instr(0x80);
  d.now = std::max(d.now, d.lcd.BusyUntil());
  d.lcd.WriteData(0x01, d.now);
  d.now = std::max(d.now, d.lcd.BusyUntil());
  d.lcd.WriteData(0x09, d.now);  // the same character, from its copy
  d.Text("A");
  EXPECT_EQ(d.lcd.State().cgram[8], 0x1F);  // five dots a row
  EXPECT_EQ(d.lcd.State().cgram[15], 0x1F);
  EXPECT_EQ(d.Line(0), "\u2081\u2081A             ");
  d.Instr(0x49);
  d.now = std::max(d.now, d.lcd.BusyUntil());
  EXPECT_EQ(d.lcd.ReadData(d.now), 0x11);
  d.now += 100;
  EXPECT_EQ(d.lcd.ReadData(d.now), 0x0A);
  EXPECT_EQ(d.lcd.State().addressCounter, 0x0B);
}

TEST(Lcd, BusyFlagKeepsTheOldAddressForTheInstructionsTime) {
  TLcdDriver d;
  d.Instr(0x38);
  d.now += 1000;
  d.Instr(0x8F);
  d.now += 100;
  d.lcd.WriteData('x', d.now);
  EXPECT_EQ(d.lcd.ReadStatus(d.now + 1), 0x80 | 0x0F);
  EXPECT_EQ(d.lcd.ReadStatus(d.now + bf::kLcdBusyCycles - 1), 0x80 | 0x0F);
  EXPECT_EQ(d.lcd.ReadStatus(d.now + bf::kLcdBusyCycles), 0x10);
  d.now += 100;
  d.lcd.WriteInstruction(0x01, d.now);
  EXPECT_TRUE(d.lcd.Busy(d.now + bf::kLcdLongBusyCycles - 1));
  EXPECT_FALSE(d.lcd.Busy(d.now + bf::kLcdLongBusyCycles));
}

TEST(Lcd, CharacterRom) {
  EXPECT_EQ(LcdCharText('A'), "A");
  EXPECT_EQ(LcdCharText(0x5C), "\u00A5");
  EXPECT_EQ(LcdCharText(0x7E), "\u2192");
  EXPECT_EQ(LcdCharText(0xB1), "\uFF71");  // katakana A
  EXPECT_EQ(LcdCharText(0xDF), "\uFF9F");
  EXPECT_EQ(LcdCharText(0xE0), "\u03B1");
  EXPECT_EQ(LcdCharText(0x07), "\u2087");
  EXPECT_EQ(LcdCharText(0x0F), "\u2087");
  EXPECT_EQ(LcdCharText(0x90), " ");
}

// ---- 7-segment display -------------------------------------------------------

constexpr std::uint8_t kDigitCodes[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

TEST(Display, MultiplexedDigitsAreAllSeenWithoutGhosts) {
  TDisplay display;
  display.Reset(0);
  display.SetBlanked(false, 0);
  std::uint64_t t = 0;
  // "123456" from the left, 1 ms a digit; CSDS is written first, so each
  // digit shows its neighbour's segments for 3 cycles.
  for (int refresh = 0; refresh < 50; ++refresh) {
    for (int pos = 0; pos < 6; ++pos) {
      display.WriteSelect(static_cast<std::uint8_t>(1u << pos), t);
      display.WriteSegments(kDigitCodes[6 - pos], t + 3);
      t += 922;
    }
  }
  const TDisplayState s = display.State(t);
  for (int pos = 0; pos < 6; ++pos) EXPECT_EQ(s.seen[pos], kDigitCodes[6 - pos]) << pos;
  EXPECT_EQ(s.seen[6], 0);
}

TEST(Display, WhatIsSeenFadesAfterTheWindowAndP16Blanks) {
  TDisplay display;
  display.Reset(0);
  display.WriteSelect(0x41, 0);  // rightmost digit and the lamps
  display.WriteSegments(0x21, 0);
  EXPECT_EQ(display.State(bf::CyclesFromMs(100)).seen[0], 0) << "P1.6 = 1 blanks";
  display.SetBlanked(false, bf::CyclesFromMs(100));
  EXPECT_EQ(display.State(bf::CyclesFromMs(100) + 100).seen[0], 0) << "too short to see";
  const TDisplayState lit = display.State(bf::CyclesFromMs(101));
  EXPECT_EQ(lit.seen[0], 0x21);
  EXPECT_EQ(lit.seen[6], 0x21);  // F1 and ER
  display.SetBlanked(true, bf::CyclesFromMs(200));
  EXPECT_EQ(display.State(bf::CyclesFromMs(220)).seen[0], 0x21) << "still seen 20 ms later";
  EXPECT_EQ(display.State(bf::CyclesFromMs(250)).seen[0], 0) << "gone after the window";
}

// ---- The monitor over a fake CPU -------------------------------------------

class TFakeHost : public TMonitorHost {
 public:
  std::uint64_t now = 0;
  std::uint8_t a = 0, b = 0, sp = 0x09;
  std::array<std::uint8_t, 8> r{};
  std::uint16_t dptr = 0;
  bool carry = false;
  std::array<std::uint8_t, 256> iram{};
  std::array<std::uint8_t, 0x10000> code{};
  TLcd lcd;
  TKeyboards keys;
  std::multimap<std::uint64_t, std::pair<int, bool>> events;  // key events
  std::uint64_t runEnd = ~std::uint64_t{0} / 2;
  int steps = 0;

  std::uint64_t Now() const override { return now; }
  std::uint8_t A() const override { return a; }
  void SetA(std::uint8_t v) override { a = v; }
  std::uint8_t B() const override { return b; }
  void SetB(std::uint8_t v) override { b = v; }
  std::uint8_t R(int n) const override { return r[n]; }
  std::uint16_t Dptr() const override { return dptr; }
  void SetDptr(std::uint16_t v) override { dptr = v; }
  bool Carry() const override { return carry; }
  void SetCarry(bool v) override { carry = v; }
  std::uint8_t Sp() const override { return sp; }
  std::uint8_t Indirect(std::uint8_t address) const override { return iram[address]; }
  void SetIndirect(std::uint8_t address, std::uint8_t v) override { iram[address] = v; }
  std::uint8_t Code(std::uint16_t address) const override { return code[address]; }
  TLcd& Lcd() override { return lcd; }
  const TKeyboards& Keys() const override { return keys; }
  std::uint64_t Horizon() const override { return events.empty() ? runEnd : std::min(runEnd, events.begin()->first); }

  void Press(std::uint64_t at, int key, std::uint64_t forMs = 100) {
    events.emplace(at, std::make_pair(key, true));
    events.emplace(at + bf::CyclesFromMs(forMs), std::make_pair(key, false));
  }
  void Apply() {
    while (!events.empty() && events.begin()->first <= now) {
      keys.SetMatrix(events.begin()->second.first, events.begin()->second.second);
      events.erase(events.begin());
    }
  }
  // Calls a routine and lets its time pass until it returns; the cycles
  // it took, or -1 at a fault.
  long long Call(TMonitor& monitor, std::uint16_t address) {
    const std::uint64_t start = now;
    for (int guard = 0; guard < 1'000'000; ++guard) {
      Apply();
      const TMonitorStep step = monitor.Enter(address, *this);
      ++steps;
      if (step.kind == TMonitorStep::TKind::Fault) {
        fault = step.fault;
        return -1;
      }
      now += step.cycles;
      if (step.kind == TMonitorStep::TKind::Return) return static_cast<long long>(now - start);
    }
    return -2;
  }
  std::string fault;
};

struct Monitor : ::testing::Test {
  TFakeHost host;
  TMonitor monitor;
  void SetUp() override {
    host.lcd.ShowStartText(bf::kStartLine1, bf::kStartLine2);
    host.r[0] = 0x40;
  }
  void PutText(std::uint16_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) host.code[at + i] = static_cast<std::uint8_t>(text[i]);
    host.code[at + text.size()] = 0;
  }
};

TEST_F(Monitor, DelaysTakeTheirTimeInOneStep) {
  struct {
    std::uint16_t routine;
    std::uint8_t a;
    long long cycles;
  } const cases[] = {
      {0x810E, 10, 26},   {0x810E, 0, 518},          {0x8110, 10, 9216},       {0x8110, 1, 922},
      {0x8110, 0, 235'930}, {0x8112, 3, 3 * 92'207}, {0x8112, 0, 256LL * 92'207},
  };
  for (const auto& c : cases) {
    host.a = c.a;
    host.steps = 0;
    EXPECT_EQ(host.Call(monitor, c.routine), c.cycles) << std::hex << c.routine << " A=" << int(c.a);
    EXPECT_EQ(host.steps, 1);
    EXPECT_EQ(host.a, c.a);
  }
  EXPECT_FALSE(monitor.Busy());
}

TEST_F(Monitor, WriteTextWrapsLinesAndLeavesDptrOnTheZero) {
  PutText(0x0100, "Wszystko dziala! Tak.");
  host.dptr = 0x0100;
  host.a = 0x99;
  EXPECT_GT(host.Call(monitor, 0x810C), 1401);  // LCD_CLR
  EXPECT_GT(host.Call(monitor, 0x8100), 21 * static_cast<long long>(bf::kLcdBusyCycles));
  EXPECT_EQ(LcdLineText(host.lcd.State(), 0), "Wszystko dziala!");
  EXPECT_EQ(LcdLineText(host.lcd.State(), 1), " Tak.           ");
  EXPECT_EQ(host.dptr, 0x0115);
  EXPECT_EQ(host.a, 0x40) << "A comes back holding R0";
  EXPECT_EQ(host.lcd.State().CursorColumn(1), 5);
  // The second line's end goes back to the top.
  PutText(0x0200, "0123456789abcdefXY");
  host.dptr = 0x0200;
  host.Call(monitor, 0x8100);
  EXPECT_EQ(LcdLineText(host.lcd.State(), 1), " Tak.0123456789a");
  EXPECT_EQ(LcdLineText(host.lcd.State(), 0), "bcdefXYo dziala!");
  host.a = 0x3C;
  host.Call(monitor, 0x8104);  // WRITE_HEX
  EXPECT_EQ(LcdLineText(host.lcd.State(), 0), "bcdefXY3Cdziala!");
}

TEST_F(Monitor, LcdInitClearsAndShowsABlinkingCursor) {
  const long long cycles = host.Call(monitor, 0x8108);
  EXPECT_GT(cycles, static_cast<long long>(bf::CyclesFromMs(21) + bf::kLcdLongBusyCycles));
  EXPECT_LT(cycles, static_cast<long long>(bf::CyclesFromMs(25)));
  const TLcdState& s = host.lcd.State();
  EXPECT_EQ(LcdLineText(s, 0), std::string(16, ' '));
  EXPECT_TRUE(s.displayOn && s.cursorOn && s.blinkOn && s.twoLines);
  host.Call(monitor, 0x810A);  // LCD_OFF
  EXPECT_FALSE(host.lcd.State().displayOn);
  host.a = 0x0C;
  host.Call(monitor, 0x8106);  // WRITE_INSTR
  EXPECT_TRUE(host.lcd.State().displayOn);
  EXPECT_FALSE(host.lcd.State().cursorOn);
}

TEST_F(Monitor, WaitKeyGetsThePressAfterTheDebounceWithoutSpinning) {
  host.Press(bf::CyclesFromMs(500), 7);
  host.Press(bf::CyclesFromMs(500), 9);
  EXPECT_GE(host.Call(monitor, 0x811C), static_cast<long long>(bf::CyclesFromMs(510)));
  EXPECT_EQ(host.a, 7) << "the lowest key";
  EXPECT_TRUE(host.carry);
  EXPECT_LT(host.now, bf::CyclesFromMs(511));
  EXPECT_LT(host.steps, 10);
  // Still held: the next call waits for its release first.
  host.steps = 0;
  host.Press(bf::CyclesFromMs(900), 12);
  host.Call(monitor, 0x811C);
  EXPECT_EQ(host.a, 12);
  EXPECT_GE(host.now, bf::CyclesFromMs(910));
  // A bounce shorter than the debounce time is no press.
  host.Press(bf::CyclesFromMs(1500), 3, 5);
  host.Press(bf::CyclesFromMs(1600), 4);
  host.Call(monitor, 0x811C);
  EXPECT_EQ(host.a, 4);
}

TEST_F(Monitor, AWaitingRoutineInterruptedByOneThatCallsAnotherGoesOn) {
  host.Press(bf::CyclesFromMs(50), 15);
  // WAIT_ENTER writes its text, then waits for Enter.
  const TMonitorStep first = monitor.Enter(0x8114, host);
  ASSERT_EQ(first.kind, TMonitorStep::TKind::Stay);
  host.now += first.cycles;
  EXPECT_EQ(LcdLineText(host.lcd.State(), 0), "PRESS ENTER... 1");
  // An interrupt, deeper on the stack, calls DELAY_MS.
  host.sp = 0x0D;
  host.a = 1;
  EXPECT_EQ(host.Call(monitor, 0x8110), 922);
  EXPECT_TRUE(monitor.Busy());
  host.sp = 0x09;
  host.a = 0x77;
  host.Call(monitor, 0x8114);
  EXPECT_GE(host.now, bf::CyclesFromMs(60));
  EXPECT_EQ(host.a, 0x40);
  EXPECT_FALSE(monitor.Busy());
}

TEST_F(Monitor, EnterEscAndTestEnter) {
  host.Press(bf::CyclesFromMs(20), 14);
  host.Call(monitor, 0x811A);
  EXPECT_TRUE(host.carry) << "Esc";
  host.Press(bf::CyclesFromMs(200), 15);
  host.Call(monitor, 0x811A);
  EXPECT_FALSE(host.carry) << "Enter";
  host.Call(monitor, 0x8118);
  EXPECT_FALSE(host.carry) << "Enter still held";
  host.now = bf::CyclesFromMs(400);
  host.Apply();
  host.Call(monitor, 0x8118);
  EXPECT_TRUE(host.carry);
  host.Press(bf::CyclesFromMs(500), 15);
  host.Call(monitor, 0x8116);
  EXPECT_GE(host.now, bf::CyclesFromMs(510));
}

TEST_F(Monitor, GetNumReadsDigitsEchoesThemAndIgnoresTheOtherKeys) {
  struct {
    std::vector<int> keys;
    std::uint8_t low, high;
    bool carry;
    const char* echo;
  } const cases[] = {
      {{1, 2, 3, 4, 15}, 0x34, 0x12, false, "1234"},
      {{9, 8, 7, 6, 14}, 0x76, 0x98, true, "9876"},
      {{5, 10, 11, 14, 15}, 0x05, 0x00, false, "5"},
      {{4, 2, 0, 1, 3, 5, 15}, 0x01, 0x42, false, "4201"},
  };
  for (const auto& c : cases) {
    host.lcd.ShowStartText("", "");
    host.lcd.WriteInstruction(0x80, host.now);
    host.iram[0x40] = host.iram[0x41] = 0xEE;
    std::uint64_t t = host.now + bf::CyclesFromMs(50);
    for (int key : c.keys) {
      host.Press(t, key);
      t += bf::CyclesFromMs(300);
    }
    host.Call(monitor, 0x811E);
    EXPECT_EQ(host.iram[0x40], c.low) << c.echo;
    EXPECT_EQ(host.iram[0x41], c.high) << c.echo;
    EXPECT_EQ(host.carry, c.carry) << c.echo;
    EXPECT_EQ(LcdLineText(host.lcd.State(), 0).substr(0, 4), (std::string(c.echo) + "    ").substr(0, 4));
    host.now = t;
    host.Apply();
  }
}

TEST_F(Monitor, Arithmetic) {
  struct {
    std::uint16_t routine;
    std::vector<std::uint8_t> in;
    std::uint8_t a, b;
    std::vector<std::uint8_t> out;
    int aOut;  // -1: A not looked at
  } const cases[] = {
      {0x8120, {0x34, 0x12}, 0, 0, {0xD2, 0x04}, -1},                   // BCD 1234 = 04D2H
      {0x8120, {0x35, 0x65}, 0, 0, {0x87, 0x19}, -1},                   // 6535 = 1987H
      {0x8122, {0xFF, 0xFF}, 0, 0, {0x35, 0x55, 0x06}, -1},             // 65535
      {0x8122, {0x0A, 0x00}, 0, 0, {0x10, 0x00, 0x00}, -1},
      {0x8124, {0xFF, 0xFF}, 0xFF, 0xFF, {0x01, 0x00, 0xFE, 0xFF}, 0xFF},  // FFFF x FFFF
      {0x8124, {0x34, 0x12}, 0x02, 0x01, {0x68, 0x58, 0x12, 0x00}, 0x02},  // 1234H x 0102H
      {0x8126, {0x56, 0x34, 0x12}, 0x10, 0, {0x60, 0x45, 0x23, 0x01}, 0x10},
      {0x8128, {0xE8, 0x03}, 0, 7, {0x8E, 0x00}, 6},                      // 1000 / 7 = 142 r 6
      {0x8128, {0x34, 0x12}, 0, 0, {0xFF, 0xFF}, 0x34},                   // by zero
      {0x812A, {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE}, 0x00, 0x01, {0x56, 0x34, 0x12, 0x00, 0x78, 0x00}, 0x00},
      {0x812A, {0x40, 0x42, 0x0F, 0x00, 0, 0}, 0xE9, 0x03, {0xE7, 0x03, 0x00, 0x00, 0x01, 0x00}, 0xE9},  // 10^6 / 1001
  };
  for (const auto& c : cases) {
    host.a = c.a;
    host.b = c.b;
    for (std::size_t i = 0; i < c.in.size(); ++i) host.iram[0x40 + i] = c.in[i];
    EXPECT_GT(host.Call(monitor, c.routine), 0);
    for (std::size_t i = 0; i < c.out.size(); ++i)
      EXPECT_EQ(host.iram[0x40 + i], c.out[i]) << std::hex << c.routine << " byte " << i;
    if (c.aOut >= 0) {
      EXPECT_EQ(host.a, c.aOut) << std::hex << c.routine;
    }
    EXPECT_EQ(host.b, c.b);
    EXPECT_EQ(host.r[0], 0x40);
  }
}

TEST_F(Monitor, AnAddressThatIsNoRoutineIsAFaultNamingIt) {
  for (std::uint16_t address : {0x8000, 0x8101, 0x812C, 0xFFFF}) {
    EXPECT_EQ(host.Call(monitor, address), -1);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", address);
    EXPECT_NE(host.fault.find(hex), std::string::npos) << host.fault;
  }
  EXPECT_EQ(MonitorRoutines().size(), 22u);
  EXPECT_EQ(MonitorRoutines().front().address, 0x8100);
  EXPECT_EQ(MonitorRoutines().back().address, 0x812A);
}

TEST(Keyboards, MatrixAndSequentialLevels) {
  TKeyboards keys;
  keys.SetMatrix(3, true);
  keys.SetMatrix(15, true);
  EXPECT_EQ(keys.ReadKb0(), 0xF7);
  EXPECT_EQ(keys.ReadKb1(), 0x7F);
  keys.SetSequential(TSeqKey::Left, true);
  EXPECT_TRUE(keys.SequentialLine(0x20));
  EXPECT_FALSE(keys.SequentialLine(0x01));
  EXPECT_TRUE(keys.SequentialLine(0x21)) << "any driven bit's key";
  EXPECT_EQ(SeqKeyFromName("down"), TSeqKey::Down);
  EXPECT_FALSE(SeqKeyFromName("F1").has_value());
}

}  // namespace
