// Timers, the serial port, the external interrupts and the interrupt
// system, by machine cycles: the counts, the flags, which handler runs
// when, and the instruction that runs after RETI and after IE is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tests/sim/sim_test_support.h"

namespace {

// Records the address of every instruction run, with its cycle.
struct TTraceLog {
  std::vector<std::uint16_t> pcs;
  std::vector<std::uint64_t> cycles;
  std::function<void(TCpu8051&, std::uint16_t)> onInstruction;
  static void Hook(void* context, const TCpu8051& cpu, std::uint16_t pc) {
    auto* log = static_cast<TTraceLog*>(context);
    log->pcs.push_back(pc);
    log->cycles.push_back(cpu.Cycles());
    if (log->onInstruction) log->onInstruction(const_cast<TCpu8051&>(cpu), pc);
  }
  std::size_t Index(std::uint16_t pc, std::size_t from = 0) const {
    const auto it = std::find(pcs.begin() + static_cast<std::ptrdiff_t>(from), pcs.end(), pc);
    return static_cast<std::size_t>(it - pcs.begin());
  }
  std::size_t Count(std::uint16_t pc) const { return static_cast<std::size_t>(std::count(pcs.begin(), pcs.end(), pc)); }
};

TEST(SimTimers, TheLabsTimer0At960HzInterruptsOncePer960Cycles) {
  TTestBoard board;
  board.Load(
      "\tORG 0\n\tLJMP START\n"
      "\tORG 0BH\n\tMOV TH0,#226\n\tINC R7\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#0\n\tMOV TH0,#226\n\tMOV TL0,#0\n"
      "\tSETB ET0\n\tSETB EA\n\tSETB TR0\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(kMachineCyclesPerSecond + 50);
  std::vector<std::uint64_t> entries;
  for (std::size_t i = 0; i < log.pcs.size(); ++i)
    if (log.pcs[i] == 0x000B) entries.push_back(log.cycles[i]);
  ASSERT_EQ(entries.size(), 960u);
  // TR0 is set at cycle 10; overflow k comes 960 * k cycles later, and the
  // handler's first instruction follows after the SJMP being run (0 or 1
  // cycle more) and the vector's LCALL (2).
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::uint64_t overflow = 10 + 960 * (k + 1);
    ASSERT_GE(entries[k], overflow + 2) << k;
    ASSERT_LE(entries[k], overflow + 3) << k;
  }
}

struct TTimerCase {
  const char* what;
  std::uint8_t tmod, tcon, th0, tl0, th1, tl1;
  std::uint8_t p3;  // the outside's levels on P3
  std::uint64_t cycles;
  std::uint8_t wantTh0, wantTl0, wantTh1, wantTl1, wantTconFlags;  // TF1, TF0
};

TEST(SimTimers, ModesGateAndCounterInput) {
  const std::vector<TTimerCase> cases = {
      {"mode 0 is 13 bits, TL0's top 3 bits left alone", 0x00, 0x10, 0xFF, 0xFE, 0, 0, 0xFF, 2, 0x00, 0xE0, 0, 0, 0x20},
      {"mode 0 counts into TH0 every 32", 0x00, 0x10, 0x00, 0x00, 0, 0, 0xFF, 64, 0x02, 0x00, 0, 0, 0x00},
      {"mode 1 short of overflow", 0x01, 0x10, 0xFF, 0xF0, 0, 0, 0xFF, 14, 0xFF, 0xFE, 0, 0, 0x00},
      {"mode 1 overflows to 0000H", 0x01, 0x10, 0xFF, 0xF0, 0, 0, 0xFF, 16, 0x00, 0x00, 0, 0, 0x20},
      {"mode 2 reloads from TH0", 0x02, 0x10, 0xF0, 0xFE, 0, 0, 0xFF, 4, 0xF0, 0xF2, 0, 0, 0x20},
      {"mode 2 over several periods", 0x02, 0x10, 0xF0, 0xFE, 0, 0, 0xFF, 50, 0xF0, 0xF0, 0, 0, 0x20},
      {"mode 3: TL0 on TR0, TH0 on TR1 setting TF1, Timer 1 runs on", 0x03, 0x50, 0xFC, 0xFE, 0, 0, 0xFF, 4, 0x00, 0x02, 0, 4, 0xA0},
      {"mode 3 with TR1 clear: TH0 stands", 0x03, 0x10, 0xFC, 0xFE, 0, 0, 0xFF, 4, 0xFC, 0x02, 0, 4, 0x20},
      {"Timer 1 mode 1", 0x10, 0x40, 0, 0, 0x00, 0x00, 0xFF, 10, 0, 0, 0x00, 0x0A, 0x00},
      {"Timer 1 mode 2 overflow sets TF1", 0x20, 0x40, 0, 0, 0xFD, 0xFE, 0xFF, 6, 0, 0, 0xFD, 0xFE, 0x80},
      {"Timer 1 in mode 3 holds", 0x30, 0x40, 0, 0, 0x00, 0x05, 0xFF, 10, 0, 0, 0x00, 0x05, 0x00},
      {"Timer 1 runs beside Timer 0's mode 3 without TF1", 0x13, 0x00, 0, 0, 0xFF, 0xFC, 0xFF, 6, 0, 0, 0x00, 0x02, 0x00},
      {"TR0 clear: no count", 0x01, 0x00, 0x12, 0x34, 0, 0, 0xFF, 10, 0x12, 0x34, 0, 0, 0x00},
      {"GATE with INT0 low: no count", 0x09, 0x10, 0x00, 0x00, 0, 0, 0xFB, 10, 0x00, 0x00, 0, 0, 0x00},
      {"GATE with INT0 high counts", 0x09, 0x10, 0x00, 0x00, 0, 0, 0xFF, 10, 0x00, 0x0A, 0, 0, 0x00},
      {"GATE on Timer 1 with INT1 low", 0x90, 0x40, 0, 0, 0x00, 0x00, 0xF7, 10, 0, 0, 0x00, 0x00, 0x00},
      {"counter mode ignores the cycles", 0x05, 0x10, 0x00, 0x00, 0, 0, 0xFF, 10, 0x00, 0x00, 0, 0, 0x00},
  };
  for (const TTimerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTestBoard board;
    board.memory[0] = 0x80;  // SJMP $: 2 cycles a turn
    board.memory[1] = 0xFE;
    board.cpu.SetPortInput(3, c.p3);
    TCpuState s = board.cpu.State();
    s.Sfr(kSfrTmod) = c.tmod;
    s.Sfr(kSfrTcon) = c.tcon;
    s.Sfr(kSfrTh0) = c.th0;
    s.Sfr(kSfrTl0) = c.tl0;
    s.Sfr(kSfrTh1) = c.th1;
    s.Sfr(kSfrTl1) = c.tl1;
    board.cpu.SetState(s);
    board.cpu.Run(c.cycles);
    const TCpuState after = board.cpu.State();
    EXPECT_EQ(after.cycles, c.cycles);
    EXPECT_EQ(after.Sfr(kSfrTh0), c.wantTh0);
    EXPECT_EQ(after.Sfr(kSfrTl0), c.wantTl0);
    EXPECT_EQ(after.Sfr(kSfrTh1), c.wantTh1);
    EXPECT_EQ(after.Sfr(kSfrTl1), c.wantTl1);
    EXPECT_EQ(after.Sfr(kSfrTcon) & 0xA0, c.wantTconFlags);
  }
}

TEST(SimTimers, CounterCountsFallingEdgesOfT0AndT1) {
  TTestBoard board;
  board.Load("\tMOV TMOD,#55H\n\tMOV TCON,#50H\nL:\tSJMP L\n\tEND");
  board.cpu.Run(10);
  for (int i = 0; i < 5; ++i) {
    board.cpu.SetPortInput(3, 0xEF);  // T0 low
    board.cpu.SetPortInput(3, 0xFF);
  }
  for (int i = 0; i < 3; ++i) {
    board.cpu.SetPortInput(3, 0xDF);  // T1 low
    board.cpu.SetPortInput(3, 0xFF);
  }
  board.cpu.Run(100);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.Sfr(kSfrTl0), 5);
  EXPECT_EQ(s.Sfr(kSfrTl1), 3);
}

TEST(SimTimers, ReadingTheTimerMidRunSeesTheCyclesSoFar) {
  TTestBoard board;
  // MOV TMOD,#1 (cycles 0-1), SETB TR0 (cycle 2), NOP x3, MOV A,TL0 (cycle
  // 6): SFR writes and reads act at their instruction's first cycle.
  board.Load("\tMOV TMOD,#1\n\tSETB TR0\n\tNOP\n\tNOP\n\tNOP\n\tMOV A,TL0\n\tEND");
  for (int i = 0; i < 6; ++i) board.cpu.Step();
  EXPECT_EQ(board.cpu.A(), 4);
}

// Two handlers that say where they are; main code that sets requests.
constexpr const char* kTwoLevels =
    "\tORG 0\n\tLJMP MAIN\n"
    "\tORG 03H\nHX0:\tNOP\n\tNOP\n\tRETI\n"        // INT0
    "\tORG 0BH\nHT0:\tNOP\n\tNOP\n\tRETI\n"        // Timer 0
    "\tORG 13H\nHX1:\tNOP\n\tRETI\n"               // INT1
    "\tORG 100H\n";

TEST(SimInterrupts, HighPriorityInterruptsALowHandler) {
  TTestBoard board;
  // Timer 0 low, INT0 (edge) high; INT0 falls while Timer 0's handler runs.
  board.Load(std::string(kTwoLevels) +
             "MAIN:\tSETB IT0\n\tMOV IP,#01H\n\tMOV IE,#83H\n\tSETB TF0\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  log.onInstruction = [](TCpu8051& cpu, std::uint16_t pc) {
    if (pc == 0x000B) cpu.SetPortInput(3, 0xFB);
  };
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(200);
  const std::size_t low = log.Index(0x000B);
  ASSERT_LT(low, log.pcs.size());
  EXPECT_EQ(log.pcs[low + 1], 0x0003);  // right after the instruction the edge came in
  const std::size_t highEnd = log.Index(0x0005, low);
  EXPECT_EQ(log.pcs[highEnd + 1], 0x000C);  // back into the low handler
  EXPECT_EQ(log.Count(0x0003), 1u);         // an edge is one request
  EXPECT_EQ(log.Count(0x000B), 1u);
}

TEST(SimInterrupts, LowRequestWaitsForTheHighHandlersRetiAndOneMoreInstruction) {
  TTestBoard board;
  board.Load(std::string(kTwoLevels) +
             "MAIN:\tMOV IP,#01H\n\tMOV IE,#83H\n\tSETB IT0\n\tSETB IE0\n"
             "M1:\tNOP\nM2:\tNOP\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  log.onInstruction = [](TCpu8051& cpu, std::uint16_t pc) {
    if (pc == 0x0003) cpu.WriteDirect(0x88, static_cast<std::uint8_t>(cpu.ReadDirect(0x88) | 0x20));  // TF0
  };
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(200);
  const std::size_t high = log.Index(0x0003);
  ASSERT_LT(high, log.pcs.size());
  const std::vector<std::uint16_t> want = {0x0003, 0x0004, 0x0005, 0x010A, 0x000B};
  ASSERT_LE(high + want.size(), log.pcs.size());
  EXPECT_EQ(std::vector<std::uint16_t>(log.pcs.begin() + high, log.pcs.begin() + high + want.size()), want);
}

TEST(SimInterrupts, SameLevelWaitsForRetiAndPollingOrderDecidesTies) {
  TTestBoard board;
  // Both low: INT1 and Timer 0 requested at once -> Timer 0 first (it polls
  // before INT1); INT0 requested inside Timer 0's handler waits for its RETI.
  board.Load(std::string(kTwoLevels) +
             "MAIN:\tSETB IT0\n\tSETB IT1\n\tMOV IE,#87H\n\tORL TCON,#28H\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  log.onInstruction = [](TCpu8051& cpu, std::uint16_t pc) {
    if (pc == 0x000B) cpu.SetPortInput(3, 0xFB);
  };
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(300);
  const std::size_t t0 = log.Index(0x000B);
  const std::size_t x0 = log.Index(0x0003);
  const std::size_t x1 = log.Index(0x0013);
  ASSERT_LT(x1, log.pcs.size());
  EXPECT_LT(t0, x0);
  EXPECT_GT(x0, log.Index(0x000D));  // after Timer 0's RETI
  // INT0 before INT1: INT0 polls first, both waited.
  EXPECT_LT(x0, x1);
  // After the RETI one instruction of the code returned to runs first.
  const std::size_t reti = log.Index(0x000D);
  EXPECT_NE(log.pcs[reti + 1], 0x0003);
  EXPECT_EQ(log.pcs[reti + 2], 0x0003);
}

TEST(SimInterrupts, WritingIeLetsOneMoreInstructionRun) {
  TTestBoard board;
  board.Load(std::string(kTwoLevels) + "MAIN:\tSETB TF0\n\tSETB ET0\n\tSETB EA\nAFTER:\tNOP\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(100);
  const std::size_t vector = log.Index(0x000B);
  ASSERT_LT(vector, log.pcs.size());
  EXPECT_EQ(log.pcs[vector - 1], 0x0106);  // AFTER
  // The vector's LCALL took 2 cycles after AFTER's NOP.
  EXPECT_EQ(log.cycles[vector] - log.cycles[vector - 1], 1u + 2u);
  // Hardware cleared TF0 on the way in.
  EXPECT_EQ(board.cpu.State().Sfr(kSfrTcon) & 0x20, 0);
}

TEST(SimInterrupts, Int0LevelRepeatsWhileLowEdgeOnce) {
  for (const bool edge : {false, true}) {
    SCOPED_TRACE(edge ? "edge" : "level");
    TTestBoard board;
    board.Load(std::string(kTwoLevels) + (edge ? "MAIN:\tSETB IT0\n" : "MAIN:\tCLR IT0\n") +
               "\tMOV IE,#81H\nLOOP:\tSJMP LOOP\n\tEND");
    TTraceLog log;
    board.cpu.SetTrace(&TTraceLog::Hook, &log);
    board.cpu.Run(20);
    board.cpu.SetPortInput(3, 0xFB);
    board.cpu.Run(200);
    const std::size_t whileLow = log.Count(0x0003);
    board.cpu.SetPortInput(3, 0xFF);
    board.cpu.Run(200);
    if (edge) {
      EXPECT_EQ(whileLow, 1u);
    } else {
      EXPECT_GT(whileLow, 10u);
    }
    EXPECT_EQ(log.Count(0x0003), whileLow);  // released: no more requests
    EXPECT_EQ(board.cpu.State().Sfr(kSfrTcon) & 0x02, 0);
  }
}

TEST(SimInterrupts, SoftwareClearOfP32TriggersInt0) {
  TTestBoard board;
  board.Load(std::string(kTwoLevels) + "MAIN:\tSETB IT0\n\tMOV IE,#81H\n\tCLR P3.2\nLOOP:\tSJMP LOOP\n\tEND");
  TTraceLog log;
  board.cpu.SetTrace(&TTraceLog::Hook, &log);
  board.cpu.Run(100);
  EXPECT_EQ(log.Count(0x0003), 1u);
}

TEST(SimInterrupts, IdleModeWaitsForAnInterruptPowerDownStops) {
  TTestBoard board;
  board.Load(
      "\tORG 0\n\tLJMP START\n\tORG 0BH\n\tMOV TH0,#226\n\tINC R7\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#0\n\tMOV TH0,#226\n\tMOV IE,#82H\n\tSETB TR0\n"
      "SLEEP:\tORL PCON,#1\n\tINC R6\n\tSJMP SLEEP\n\tEND");
  board.cpu.Run(960 * 10 + 100);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.R(7), 10);
  EXPECT_EQ(s.R(6), 10);  // one pass of the loop after each handler
  EXPECT_LT(s.instructions, 20u + 10u * 6u);

  TTestBoard down;
  down.Load("\tMOV A,#1\n\tORL PCON,#2\n\tINC A\n\tEND");
  EXPECT_EQ(down.cpu.Run(1000).reason, TStopReason::Fault);
  EXPECT_EQ(down.cpu.Raw().fault, "Bit PD w PCON zatrzymał procesor (wznowi go tylko reset)");
  EXPECT_EQ(down.cpu.A(), 1);
}

TEST(SimSerial, Mode1SendsAtTheBaudRateOfTimer1) {
  struct TBaud {
    const char* what;
    int smod;
    std::uint8_t th1;
    std::uint64_t frame;  // cycles of 10 bits
  };
  for (const TBaud& b : {TBaud{"19200 baud", 1, 0xFD, 480}, TBaud{"9600 baud", 0, 0xFD, 960},
                         TBaud{"57600 baud", 1, 0xFF, 160}}) {
    SCOPED_TRACE(b.what);
    TTestBoard board;
    board.Load(std::string("\tMOV TMOD,#20H\n\tMOV TH1,#") + std::to_string(b.th1) + "\n\tMOV TL1,#" +
               std::to_string(b.th1) + "\n\tMOV PCON,#" + (b.smod ? "80H" : "0") +
               "\n\tSETB TR1\n\tMOV SCON,#50H\n\tMOV SBUF,#41H\nW1:\tJNB TI,W1\n\tCLR TI\n"
               "\tMOV SBUF,#42H\nW2:\tJNB TI,W2\nL:\tSJMP L\n\tEND");
    const TRunResult r = board.RunTo(0x0014);  // W1
    ASSERT_EQ(r.reason, TStopReason::Breakpoint);
    const std::uint64_t written = board.cpu.Cycles() - 2;
    board.cpu.Run(5000);
    ASSERT_EQ(board.bus.serialOut, (std::vector<std::uint8_t>{0x41, 0x42}));
    EXPECT_GE(board.bus.serialOutAt[0] - written, b.frame);
    EXPECT_LE(board.bus.serialOutAt[0] - written, b.frame + 1);
    EXPECT_GE(board.bus.serialOutAt[1] - board.bus.serialOutAt[0], b.frame);
    EXPECT_LE(board.bus.serialOutAt[1] - board.bus.serialOutAt[0], b.frame + 6);
  }
}

TEST(SimSerial, ReceivesFedBytesOneFrameEachAndRaisesItsInterrupt) {
  TTestBoard board;
  board.Load(
      "\tORG 0\n\tLJMP MAIN\n\tORG 23H\n\tJNB RI,DONE\n\tMOV @R0,SBUF\n\tINC R0\n\tCLR RI\nDONE:\tRETI\n"
      "\tORG 100H\nMAIN:\tMOV R0,#40H\n\tMOV TMOD,#20H\n\tMOV TH1,#0FDH\n\tMOV TL1,#0FDH\n\tSETB TR1\n"
      "\tMOV SCON,#50H\n\tMOV IE,#90H\nL:\tSJMP L\n\tEND");
  board.cpu.Run(50);
  for (const std::uint8_t byte : {std::uint8_t{'o'}, std::uint8_t{'k'}, std::uint8_t{'!'}}) board.cpu.FeedSerial(byte);
  board.cpu.Run(3 * 960 - 100);  // not yet three frames
  EXPECT_EQ(board.cpu.State().R(0), 0x42);
  board.cpu.Run(1000);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.R(0), 0x43);
  EXPECT_EQ(std::string(s.iram.begin() + 0x40, s.iram.begin() + 0x43), "ok!");
}

TEST(SimSerial, Mode0And2FrameLengths) {
  for (const auto& [scon, pcon, frame] : {std::tuple{0x00, 0x00, 8}, std::tuple{0x80, 0x00, 59}, std::tuple{0x80, 0x80, 30}}) {
    TTestBoard board;
    board.Load("\tMOV SCON,#" + std::to_string(scon) + "\n\tMOV PCON,#" + std::to_string(pcon) +
               "\n\tMOV SBUF,#55H\nW:\tJNB TI,W\nL:\tSJMP L\n\tEND");
    board.cpu.Run(200);
    ASSERT_EQ(board.bus.serialOut.size(), 1u);
    // The SBUF write starts at cycle 4.
    EXPECT_GE(board.bus.serialOutAt[0], 4u + frame) << scon << " " << pcon;
    EXPECT_LE(board.bus.serialOutAt[0], 4u + frame + 1) << scon << " " << pcon;
  }
}

}  // namespace
