// The core's contract with the board: MOVX and MOVC over the shared memory
// and the bus, the ports, the monitor's hook (routines that return, that
// wait, that do not exist), breakpoints, steps, stops, the trace, and the
// state as a value.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_support.h"

namespace {

TEST(SimBus, MovxSharesTheProgramRamAndSendsTheRestToTheBus) {
  TTestBoard board;
  board.Load(
      "\tMOV DPTR,#7000H\n\tMOV A,#99H\n\tMOVX @DPTR,A\n"   // program RAM
      "\tMOV DPTR,#TEXT\n\tMOVX A,@DPTR\n\tMOV R5,A\n"         // MOVX reads the code's bytes
      "\tMOV DPTR,#7000H\n\tCLR A\n\tMOVC A,@A+DPTR\n\tMOV R6,A\n"  // MOVC reads what MOVX wrote
      "\tMOV DPTR,#0FF30H\n\tMOV A,#3FH\n\tMOVX @DPTR,A\n"    // I/O
      "\tMOV R0,#38H\n\tMOVX @R0,A\n"                          // P2 (FFH) as the high byte
      "\tMOV P2,#80H\n\tMOVX A,@R1\n"                          // 80xxH: beyond the RAM too
      "\tMOV DPTR,#8000H\n\tMOVX @DPTR,A\n"
      "L:\tSJMP L\nTEXT:\tDB 'Z'\n\tEND");
  board.cpu.Run(200);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(board.memory[0x7000], 0x99);
  EXPECT_EQ(s.R(5), 'Z');
  EXPECT_EQ(s.R(6), 0x99);
  const std::vector<TXAccess> want = {
      {true, 0xFF30, 0x3F}, {true, 0xFF38, 0x3F}, {false, 0x8000, 0x5A}, {true, 0x8000, 0x5A}};
  EXPECT_EQ(board.bus.xAccesses, want);
}

TEST(SimBus, PortsWritesAndPinReadsAndReadModifyWriteUsesTheLatch) {
  TTestBoard board;
  // P3.5 is read through the board; P1.0 is held low outside, so reading
  // P1 sees 0 there, but ANL P1 keeps the latch's 1.
  board.bus.portRead = [](int port, std::uint8_t pins) {
    return port == 3 ? static_cast<std::uint8_t>(pins & ~0x20) : pins;
  };
  board.cpu.SetPortInput(1, 0xFE);
  board.Load(
      "\tCLR P1.7\n\tMOV A,P1\n\tMOV R2,A\n\tANL P1,#0FH\n"
      "\tMOV C,P3.5\n\tMOV 20H.0,C\n\tJB P3.5,SKIP\n\tMOV R3,#1\nSKIP:\tMOV A,P3\n\tMOV R4,A\nL:\tSJMP L\n\tEND");
  board.cpu.Run(100);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.R(2), 0x7E);
  EXPECT_EQ(s.Sfr(kSfrP1), 0x0F);
  EXPECT_EQ(s.iram[0x20] & 1, 0);
  EXPECT_EQ(s.R(3), 1);
  EXPECT_EQ(s.R(4), 0xDF);
  const std::vector<std::pair<int, std::uint8_t>> want = {{1, 0x7F}, {1, 0x0F}};
  EXPECT_EQ(board.bus.portWrites, want);
}

TEST(SimMonitor, ARoutineReturnsAsRetAfterItsCyclesWithInterruptsRunning) {
  TTestBoard board;
  // DELAY_MS-like: A milliseconds of 922 cycles, while the 960 Hz timer
  // keeps interrupting.
  board.bus.monitor = [](TCpu8051& cpu) {
    if (cpu.Pc() != 0x8110) return TMonitorAction::Fail("?");
    return TMonitorAction::Done(922ull * (cpu.A() ? cpu.A() : 256));
  };
  board.Load(
      "\tORG 0\n\tLJMP START\n\tORG 0BH\n\tMOV TH0,#226\n\tINC R7\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#0\n\tMOV TH0,#226\n\tSETB ET0\n\tSETB EA\n\tSETB TR0\n"
      "\tMOV A,#100\n\tLCALL 8110H\nBACK:\tMOV R6,A\nL:\tSJMP L\n\tEND");
  const TRunResult r = board.RunTo(0x0111);  // BACK
  ASSERT_EQ(r.reason, TStopReason::Breakpoint);
  const TCpuState s = board.cpu.State();
  // LJMP and set-up 10 cycles, LCALL 2, the routine's 92,200, and each
  // handler's 7 (LCALL 2, MOV 2, INC 1, RETI 2) on top: the overflows come
  // every 960 cycles from TR0's write at cycle 8, 96 of them by then.
  EXPECT_EQ(s.R(7), 96);
  EXPECT_EQ(s.cycles, 12u + 92200u + 96u * 7u);
  EXPECT_EQ(s.Sp(), 0x07);
}

TEST(SimMonitor, AHandlerMayCallARoutineWhileTheCodeItInterruptedIsInOne) {
  TTestBoard board;
  board.bus.monitor = [](TCpu8051& cpu) {
    if (cpu.Pc() == 0x8110) return TMonitorAction::Done(922ull * cpu.A());
    if (cpu.Pc() == 0x8102) return TMonitorAction::Done(50);
    return TMonitorAction::Fail("?");
  };
  board.Load(
      "\tORG 0\n\tLJMP START\n\tORG 0BH\n\tMOV TH0,#226\n\tINC R7\n\tLCALL 8102H\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#0\n\tMOV TH0,#226\n\tSETB ET0\n\tSETB EA\n\tSETB TR0\n"
      "\tMOV A,#100\n\tLCALL 8110H\nBACK:\tMOV R6,A\nL:\tSJMP L\n\tEND");
  ASSERT_EQ(board.RunTo(0x0111).reason, TStopReason::Breakpoint);
  const TCpuState s = board.cpu.State();
  // The delay's own 92,200 cycles, and each handler's 59 (LCALL 2, MOV 2,
  // INC 1, LCALL 2, the routine's 50, RETI 2) on top: 102 overflows.
  EXPECT_EQ(s.R(7), 102);
  EXPECT_EQ(s.cycles, 12u + 92200u + 102u * 59u);
}

TEST(SimMonitor, AWaitSkipsAheadInTimeWithoutRunningInstructions) {
  TTestBoard board;
  std::uint64_t keyAt = 5 * kMachineCyclesPerSecond;
  int asked = 0;
  board.bus.monitor = [&](TCpu8051& cpu) {
    ++asked;
    if (cpu.Cycles() < keyAt) return TMonitorAction::WaitFor(keyAt - cpu.Cycles());
    cpu.SetA(7);
    cpu.SetCarry(true);
    return TMonitorAction::Done(10);
  };
  board.Load("\tLCALL 811CH\n\tMOV R2,A\nL:\tSJMP L\n\tEND");
  const TRunResult r = board.cpu.Run(keyAt + 100);
  EXPECT_EQ(r.reason, TStopReason::Cycles);
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.R(2), 7);
  EXPECT_TRUE(s.Carry());
  EXPECT_LT(s.instructions, 100u);  // five seconds passed in a few steps
  EXPECT_EQ(asked, 2);
}

TEST(SimMonitor, AWaitIsCutIntoSlicesByTheRunsEndAndByTimerEvents) {
  TTestBoard board;
  board.bus.monitor = [](TCpu8051&) { return TMonitorAction::WaitFor(1'000'000); };
  board.Load(
      "\tORG 0\n\tLJMP START\n\tORG 0BH\n\tINC R7\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#2\n\tSETB ET0\n\tSETB EA\n\tSETB TR0\n\tLCALL 811CH\n\tEND");
  const TRunResult r = board.cpu.Run(10'000);
  EXPECT_EQ(r.reason, TStopReason::Cycles);
  EXPECT_GE(r.cycles, 10'000u);
  EXPECT_LT(r.cycles, 10'010u);
  // Timer 0 in mode 2 from 0, started at cycle 6: an overflow every 256
  // cycles, each handled although the monitor waits.
  EXPECT_EQ(board.cpu.State().R(7), (r.cycles - 6) / 256);
}

TEST(SimMonitor, AJumpIntoTheEmptyAreaIsAFaultNamingTheAddress) {
  TTestBoard board;
  board.Load("\tMOV A,#1\n\tLJMP 8500H\n\tEND");
  const TRunResult r = board.cpu.Run(100);
  EXPECT_EQ(r.reason, TStopReason::Fault);
  EXPECT_EQ(board.cpu.Raw().fault, "Skok do obszaru monitora pod adres 8500H");
  EXPECT_EQ(board.cpu.Pc(), 0x8500);
  board.bus.monitor = [](TCpu8051&) { return TMonitorAction::Fail("Brak procedury pod adresem 8500H"); };
  board.cpu.Run(100);
  EXPECT_EQ(board.cpu.Raw().fault, "Brak procedury pod adresem 8500H");
}

TEST(SimRun, BreakpointsStepsAndStops) {
  TTestBoard board;
  board.Load("\tMOV R0,#0\nL:\tINC R0\n\tNOP\n\tSJMP L\n\tEND");
  board.cpu.SetBreakpoint(0x0003, true);
  TRunResult r = board.cpu.Run(1000);
  EXPECT_EQ(r.reason, TStopReason::Breakpoint);
  EXPECT_EQ(board.cpu.Pc(), 0x0003);
  EXPECT_EQ(board.cpu.R(0), 1);  // stopped before the NOP ran
  // A run that starts on the breakpoint runs it, then stops on its next turn.
  r = board.cpu.Run(1000);
  EXPECT_EQ(r.reason, TStopReason::Breakpoint);
  EXPECT_EQ(r.cycles, 4u);
  EXPECT_EQ(board.cpu.R(0), 2);
  EXPECT_TRUE(board.cpu.Breakpoint(0x0003));
  board.cpu.ClearBreakpoints();
  EXPECT_FALSE(board.cpu.Breakpoint(0x0003));
  r = board.cpu.Step();
  EXPECT_EQ(board.cpu.Pc(), 0x0004);
  EXPECT_EQ(r.cycles, 1u);
  r = board.cpu.Run(1000);
  EXPECT_EQ(r.reason, TStopReason::Cycles);
  EXPECT_GE(r.cycles, 1000u);
  EXPECT_LE(r.cycles, 1001u);

  // RequestStop from a callback ends the run after that instruction.
  TTestBoard stopping;
  struct TStopAt {
    static void Hook(void*, const TCpu8051& cpu, std::uint16_t pc) {
      if (pc == 0x0004) const_cast<TCpu8051&>(cpu).RequestStop();
    }
  };
  stopping.Load("\tMOV R0,#0\nL:\tINC R0\n\tNOP\n\tSJMP L\n\tEND");
  stopping.cpu.SetTrace(&TStopAt::Hook, nullptr);
  r = stopping.cpu.Run(1'000'000);
  EXPECT_EQ(r.reason, TStopReason::Stopped);
  EXPECT_EQ(stopping.cpu.Pc(), 0x0002);  // the SJMP ran
}

TEST(SimState, ACopiedStateRunsTheSameWayAgain) {
  TTestBoard board;
  board.Load(
      "\tORG 0\n\tLJMP START\n\tORG 0BH\n\tINC 30H\n\tRETI\n"
      "\tORG 100H\nSTART:\tMOV TMOD,#1\n\tSETB ET0\n\tSETB EA\n\tSETB TR0\n"
      "L:\tMOV A,R1\n\tADD A,#37\n\tMOV R1,A\n\tMUL AB\n\tSJMP L\n\tEND");
  board.cpu.Run(50'000);
  const TCpuState saved = board.cpu.State();
  board.cpu.Run(200'000);
  const TCpuState first = board.cpu.State();
  board.cpu.SetState(saved);
  board.cpu.Run(200'000);
  const TCpuState second = board.cpu.State();
  EXPECT_EQ(first.iram, second.iram);
  EXPECT_EQ(first.sfr, second.sfr);
  EXPECT_EQ(first.pc, second.pc);
  EXPECT_EQ(first.cycles, second.cycles);
  EXPECT_GE(first.iram[0x30], 3);  // the timer did interrupt: 250,000 / 65,536
}

TEST(SimState, ResetAndTheMonitorsStart) {
  TTestBoard board;
  board.Load("\tMOV SP,#30H\n\tMOV P1,#0\n\tMOV IE,#82H\n\tMOV A,#5\n\tMOV 50H,#66H\nL:\tSJMP L\n\tEND");
  board.cpu.Run(100);
  board.cpu.ResetForProgram();
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.pc, 0);
  EXPECT_EQ(s.Sp(), 0x07);
  EXPECT_EQ(s.A(), 0);
  EXPECT_EQ(s.Psw(), 0);
  EXPECT_EQ(s.Dptr(), 0);
  for (const std::uint8_t port : {kSfrP0, kSfrP1, kSfrP2, kSfrP3}) EXPECT_EQ(s.Sfr(port), 0xFF);
  for (const std::uint8_t zero : {kSfrIe, kSfrIp, kSfrTmod, kSfrTcon, kSfrScon, kSfrPcon, kSfrTh0, kSfrTl1, kSfrB})
    EXPECT_EQ(s.Sfr(zero), 0) << int(zero);
  EXPECT_EQ(s.iram[0x01], 0x40);  // bank 0's R1
  EXPECT_EQ(s.iram[0x50], 0x66);  // RAM is kept
}

}  // namespace
