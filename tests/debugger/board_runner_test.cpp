// The board runner on the real simulated board: line steps through a
// macro's expansion, a call stepped over while a timer interrupt comes,
// step out, breakpoints and run to an address, pause, and a key held long
// enough in board time for a program that debounces.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "debugger/board_runner.h"
#include "debugger/board_target.h"

namespace {

using namespace std::chrono_literals;

class BoardRunnerTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& lines) {
    const TAsmResult result = Assemble(lines);
    ASSERT_EQ(result.errors, 0) << result.listing;
    runner.Load(result.hex, TAddressMap::FromListing(result.listing));
    runner.SetRealTime(false);
  }
  TBoardRunner::TReport Wait() {
    EXPECT_TRUE(runner.WaitUntilStopped(5s));
    return runner.Take();
  }
  std::optional<int> Line() { return runner.Map().LineOf(runner.Take().cpu.pc); }

  TBoardRunner runner{MakeBoardTarget()};
};

TEST_F(BoardRunnerTest, AStepRunsAMacrosWholeExpansionAndAStepOverACallAndAnInterrupt) {
  Load({
      "DWA\tMACRO",             // 1
      "\tINC\tR2",              // 2
      "\tINC\tR2",              // 3
      "\tENDM",                 // 4
      "\tLJMP\tSTART",          // 5
      "\tORG\t0BH",             // 6
      "\tINC\tR3",              // 7: the timer's interrupt
      "\tRETI",                 // 8
      "\tORG\t100H",            // 9
      "START:\tMOV\tTMOD,#02H",  // 10: timer 0 in mode 2, every 256 cycles
      "\tSETB\tTR0",            // 11
      "\tMOV\tIE,#82H",         // 12
      "\tDWA",                  // 13
      "\tLCALL\tCZEKAJ",        // 14
      "\tSJMP\t$",              // 15
      "CZEKAJ:\tMOV\tR7,#0",    // 16: a routine of some 1000 cycles
      "\tDJNZ\tR7,$",           // 17
      "\tDJNZ\tR7,$",           // 18
      "\tRET",                  // 19
  });
  const auto step = [&](void (TBoardRunner::*command)()) {
    (runner.*command)();
    const TBoardRunner::TReport report = Wait();
    EXPECT_EQ(report.why, TBoardRunner::TWhy::Stepped);
    return Line();
  };
  EXPECT_EQ(Line(), 5);
  EXPECT_EQ(step(&TBoardRunner::StepOver), 10);
  EXPECT_EQ(step(&TBoardRunner::StepOver), 11);
  EXPECT_EQ(step(&TBoardRunner::StepOver), 12);
  EXPECT_EQ(step(&TBoardRunner::StepInto), 13);
  // Both INCs of the expansion in one step.
  EXPECT_EQ(step(&TBoardRunner::StepOver), 14);
  EXPECT_EQ(runner.Take().cpu.R(2), 2);
  // The routine as a whole, and the interrupts it met on the way.
  EXPECT_EQ(step(&TBoardRunner::StepOver), 15);
  EXPECT_GT(runner.Take().cpu.R(3), 0) << "the timer's interrupts ran";
  EXPECT_EQ(runner.Take().cpu.Sp(), 7);
}

TEST_F(BoardRunnerTest, StepOutBreakpointsRunToPauseAndReset) {
  Load({
      "\tMOV\tSP,#30H",         // 1
      "\tACALL\tPROC",          // 2
      "\tMOV\t40H,A",           // 3
      "PETLA:\tINC\t41H",       // 4
      "\tSJMP\tPETLA",          // 5
      "PROC:\tMOV\tA,#7",       // 6
      "\tACALL\tGLEB",          // 7
      "\tRET",                  // 8
      "GLEB:\tINC\tA",          // 9
      "\tRET",                  // 10
  });
  runner.SetBreakpoints({*runner.Map().AddressOf(9)});
  runner.Continue();
  EXPECT_EQ(Wait().why, TBoardRunner::TWhy::Breakpoint);
  EXPECT_EQ(Line(), 9);
  // Out of GLEB to PROC, then out of PROC to the main line.
  runner.StepOut();
  Wait();
  EXPECT_EQ(Line(), 8);
  runner.StepOut();
  Wait();
  EXPECT_EQ(Line(), 3);
  EXPECT_EQ(runner.Take().cpu.Acc(), 8);

  runner.SetBreakpoints({});
  runner.RunTo(*runner.Map().AddressOf(5));
  EXPECT_EQ(Wait().why, TBoardRunner::TWhy::Stepped);
  EXPECT_EQ(Line(), 5);
  EXPECT_EQ(runner.Take().cpu.iram[0x40], 8);

  // A loop without end: paused where it is, going on from there.
  runner.Continue();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runner.Take().state, TBoardRunner::TState::Running);
  runner.Pause();
  const TBoardRunner::TReport paused = Wait();
  EXPECT_EQ(paused.why, TBoardRunner::TWhy::Paused);
  EXPECT_GT(paused.cpu.iram[0x41], 0);
  runner.Reset();
  const TBoardRunner::TReport reset = Wait();
  EXPECT_EQ(reset.why, TBoardRunner::TWhy::Reset);
  EXPECT_EQ(reset.cpu.pc, 0);
  EXPECT_EQ(reset.cpu.cycles, 0u);
}

// The program stands on its first instruction after a load or a reset and
// nothing of it has run: a breakpoint there stops the run before it, and
// the next run goes on from it.
TEST_F(BoardRunnerTest, ABreakpointOnTheFirstInstructionStopsARunFromTheStart) {
  Load({
      "\tINC\t40H",     // 1
      "\tINC\t40H",     // 2
      "\tSJMP\t$",      // 3
  });
  runner.SetBreakpoints({*runner.Map().AddressOf(1), *runner.Map().AddressOf(3)});
  for (int start = 0; start < 2; ++start) {
    if (start == 1) {
      runner.Reset();
      EXPECT_EQ(Wait().why, TBoardRunner::TWhy::Reset);
    }
    runner.Continue();
    const TBoardRunner::TReport first = Wait();
    EXPECT_EQ(first.why, TBoardRunner::TWhy::Breakpoint) << start;
    EXPECT_EQ(Line(), 1) << start;
    EXPECT_EQ(first.cpu.cycles, 0u) << start;
    runner.Continue();
    EXPECT_EQ(Wait().why, TBoardRunner::TWhy::Breakpoint) << start;
    EXPECT_EQ(Line(), 3) << start;
    EXPECT_EQ(runner.Take().cpu.iram[0x40], static_cast<std::uint8_t>(first.cpu.iram[0x40] + 2)) << "each INC once";
  }
}

TEST_F(BoardRunnerTest, AKeyLetGoAtOnceIsHeldForATenthOfASecondOfBoardTime) {
  Load({"\tLCALL\tWAIT_KEY", "\tMOV\t30H,A", "\tSJMP\t$"});
  runner.SetRealTime(true);
  runner.Continue();
  std::this_thread::sleep_for(30ms);
  runner.SetKey(MatrixKey(9), true);
  runner.SetKey(MatrixKey(9), false);
  runner.RunTo(0x0005);
  const TBoardRunner::TReport report = Wait();
  EXPECT_EQ(report.cpu.pc, 0x0005);
  EXPECT_EQ(report.cpu.iram[0x30], 9);
}

TEST_F(BoardRunnerTest, AFaultStopsWithItsReason) {
  Load({"\tNOP", "\tDB\t0A5H"});
  runner.Continue();
  const TBoardRunner::TReport report = Wait();
  EXPECT_EQ(report.why, TBoardRunner::TWhy::Fault);
  EXPECT_FALSE(report.fault.empty());
  EXPECT_EQ(Line(), 2);
  // A stack grown past 7FH, where the 8051 has no RAM.
  Load({"\tMOV\tSP,#70H", "GLEBIEJ:\tACALL\tGLEBIEJ"});
  runner.Continue();
  const TBoardRunner::TReport deep = Wait();
  EXPECT_EQ(deep.why, TBoardRunner::TWhy::Fault);
  EXPECT_NE(deep.fault.find("stos"), std::string::npos) << deep.fault;
  runner.Reset();
  Wait();
  runner.StepInto();
  Wait();
  for (int k = 0; k < 8; ++k) {
    runner.StepInto();
    if (Wait().why == TBoardRunner::TWhy::Fault) break;
  }
  EXPECT_EQ(runner.Take().why, TBoardRunner::TWhy::Fault) << "found by steps too";
  EXPECT_EQ(runner.Take().cpu.Sp(), 0x80);
  // A broken HEX is refused with the reason and leaves the board as it was.
  EXPECT_THROW(runner.Load(":00000001FE\r\n", {}), std::runtime_error);
}

}  // namespace
