// The whole board through its API: lab programs from tests/data/sim,
// assembled with Velmora's assembler, run on a TBoard and looked at through
// its view and its core.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "sim/board.h"
#include "sim/board_facts.h"
#include "sim/cpu8051.h"
#include "tests/sim/board_test_support.h"

namespace {

namespace bf = board_facts;

std::uint64_t Ms(double ms) { return static_cast<std::uint64_t>(ms * bf::kCyclesPerSecond / 1000 + 0.5); }

struct Board : ::testing::Test {
  TBoard board;
  void Load(const std::string& name) { board.LoadHex(AssembleLab(name)); }
  void LoadSource(const std::vector<std::string>& lines) { board.LoadHex(AssembleLines(lines)); }
  std::uint8_t Ram(int address) const { return board.Cpu().Raw().iram[address]; }
};

TEST_F(Board, StartsAsTheMonitorLeavesIt) {
  board.Cpu().WriteIndirect(0x50, 0x77);  // internal RAM is not cleared
  board.Reset();
  const TCpuState s = board.Cpu().State();
  EXPECT_EQ(s.pc, 0);
  EXPECT_EQ(s.Sp(), 0x07);
  EXPECT_EQ(s.R(1), 0x40);
  EXPECT_EQ(s.A(), 0);
  EXPECT_EQ(s.Dptr(), 0);
  EXPECT_EQ(s.Psw(), 0);
  for (std::uint8_t port : {kSfrP1, kSfrP2, kSfrP3}) EXPECT_EQ(s.Sfr(port), 0xFF);
  for (std::uint8_t zero : {kSfrIe, kSfrIp, kSfrTmod, kSfrTcon, kSfrScon, kSfrPcon}) EXPECT_EQ(s.Sfr(zero), 0);
  EXPECT_EQ(s.iram[0x50], 0x77);
  const TBoardView v = board.View();
  EXPECT_EQ(v.cycles, 0u);
  EXPECT_EQ(v.lcdLines[0], "DSM-51v2  MODE 1");
  EXPECT_EQ(v.lcdLines[1], ">> SIMULATOR << ");
  EXPECT_EQ(v.lcd.CursorColumn(0), -1);
  EXPECT_FALSE(v.led);
  EXPECT_FALSE(v.buzzer);
  EXPECT_TRUE(v.display.blanked);
}

TEST_F(Board, LcdTextThroughTheMonitorAndDirectlyGivesTheSameLines) {
  std::array<std::string, 2> lines[2];
  int i = 0;
  for (const char* name : {"lcd_monitor", "lcd_direct"}) {
    Load(name);
    ASSERT_EQ(board.Run(Ms(200)).stop, TBoardStop::Cycles) << name;
    lines[i++] = board.View().lcdLines;
  }
  EXPECT_EQ(lines[0][0], "Witaj, DSM-51!  ");
  EXPECT_EQ(lines[0][1], "Zegar 12:34:56  ");
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(Board, CgramCharactersOfTheProgramsOwn) {
  Load("cgram");
  board.Run(Ms(100));
  const TBoardView v = board.View();
  EXPECT_EQ(v.lcdLines[0], "Znaki: <\u2080\u2081>     ");
  const std::uint8_t expected[16] = {0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x02, 0x01, 0x00,
                                     0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(v.lcd.cgram[k], expected[k]) << k;
  EXPECT_EQ(v.lcd.CodeAt(0, 8), 0);
  EXPECT_EQ(v.lcd.CodeAt(0, 9), 1);
}

TEST_F(Board, AMultiplexedDisplayShowsAllSixDigitsAtAnyMoment) {
  Load("display6");
  const std::uint8_t digits[6] = {0x7D, 0x6D, 0x66, 0x4F, 0x5B, 0x06};  // CSDS bit 0 = "6"
  for (double at : {50.0, 123.4, 500.0, 777.7}) {
    board.RunUntil(Ms(at));
    const TBoardView v = board.View();
    for (int pos = 0; pos < 6; ++pos) EXPECT_EQ(v.display.seen[pos], digits[pos]) << "at " << at << " ms, digit " << pos;
    EXPECT_EQ(v.display.seen[6], 0) << "no lamp";
    EXPECT_EQ(__builtin_popcount(v.display.selected), 1) << "one position driven at a time";
  }
}

TEST_F(Board, TimerInterruptClockCounts960InterruptsASecond) {
  Load("clock");
  board.RunUntil(Ms(1500));
  const int before = Ram(0x32) * 960 + Ram(0x31) * 256 + Ram(0x30);
  board.RunUntil(Ms(2500));
  const int after = Ram(0x32) * 960 + Ram(0x31) * 256 + Ram(0x30);
  EXPECT_EQ(after - before, 960);
  board.RunUntil(Ms(3500));
  EXPECT_EQ(Ram(0x32), 3);
  // The main loop shows the seconds through the monitor while the
  // interrupts run inside its DELAY_MS and its LCD routines.
  EXPECT_EQ(board.View().lcdLines[0].substr(0, 2), "03");
  EXPECT_TRUE(board.View().led) << "three changes of P1.7";
}

TEST_F(Board, WaitKeyGetsTheKeyPressedAtAGivenTimeWithoutSpinning) {
  Load("wait_key");
  board.ScheduleKey({Ms(200), true, 7, TSeqKey::Enter, true});
  board.ScheduleKey({Ms(300), true, 7, TSeqKey::Enter, false});
  board.ScheduleKey({Ms(500), true, 12, TSeqKey::Enter, true});
  board.ScheduleKey({Ms(600), true, 12, TSeqKey::Enter, false});
  board.RunUntil(Ms(209));
  EXPECT_EQ(Ram(0x40), 0) << "not before the 10 ms of debounce";
  board.RunUntil(Ms(211));
  EXPECT_EQ(Ram(0x40), 7);
  board.RunUntil(Ms(1000));
  EXPECT_EQ(Ram(0x41), 12);
  EXPECT_EQ(board.View().lcdLines[0], "07 0C           ");
  EXPECT_LT(board.Cpu().Raw().instructions, 1000u) << "the waits were skipped, not stepped through";
  // Keys held by the caller (as the window does) between runs.
  board.SetMatrixKey(3, true);
  board.Run(Ms(20));
  board.SetMatrixKey(3, false);
  board.Run(Ms(20));
  EXPECT_EQ(Ram(0x42), 3);
}

TEST_F(Board, SerialOutputIsKeptInOrder) {
  Load("serial");
  board.RunUntil(Ms(3));
  const std::size_t early = board.View().serialOut.size();
  EXPECT_GT(early, 0u);
  EXPECT_LT(early, 13u) << "19200 baud: about 0.52 ms a byte";
  board.RunUntil(Ms(20));
  EXPECT_EQ(board.View().serialOut, "Hello, DSM!\r\n");
}

TEST_F(Board, SerialInputReachesTheProgram) {
  LoadSource({
      "\tORG\t0",
      "\tMOV\tTMOD,#20H",
      "\tMOV\tTH1,#0FDH",
      "\tMOV\tTL1,#0FDH",
      "\tMOV\tSCON,#50H",
      "\tSETB\tTR1",
      "\tMOV\tR0,#40H",
      "WAIT:\tJNB\tRI,WAIT",
      "\tCLR\tRI",
      "\tMOV\tA,SBUF",
      "\tMOV\t@R0,A",
      "\tINC\tR0",
      "\tSJMP\tWAIT",
      "\tEND",
  });
  board.Run(Ms(5));
  for (std::uint8_t byte : {0x31, 0x32, 0x0D}) board.SerialIn(byte);
  board.Run(Ms(20));
  EXPECT_EQ(Ram(0x40), 0x31);
  EXPECT_EQ(Ram(0x41), 0x32);
  EXPECT_EQ(Ram(0x42), 0x0D);
}

TEST_F(Board, BuzzerAndLed) {
  Load("buzzer_led");
  board.RunUntil(Ms(100));
  EXPECT_TRUE(board.View().buzzer);
  EXPECT_TRUE(board.View().led);
  board.RunUntil(Ms(500));
  const TBoardView v = board.View();
  EXPECT_FALSE(v.buzzer);
  EXPECT_TRUE(v.led);
  EXPECT_NEAR(static_cast<double>(v.buzzerOnCycles), static_cast<double>(Ms(200)), 50.0);
  EXPECT_NEAR(static_cast<double>(v.ledOnCycles), static_cast<double>(Ms(500)), 50.0);
}

TEST_F(Board, FaultsStopTheRunAndStayUntilReset) {
  struct {
    const char* name;
    const char* words;
  } const cases[] = {{"a5", "A5H"}, {"monitor_empty", "8101H"}};
  for (const auto& c : cases) {
    Load(c.name);
    const TBoardRun run = board.Run(Ms(1000));
    EXPECT_EQ(run.stop, TBoardStop::Fault) << c.name;
    EXPECT_NE(run.fault.find(c.words), std::string::npos) << run.fault;
    EXPECT_LT(board.Cycles(), 100u);
    EXPECT_EQ(board.Run(Ms(10)).fault, run.fault) << "the same fault again";
    board.Reset();
    EXPECT_FALSE(board.Faulted());
    EXPECT_EQ(board.Run(Ms(10)).stop, TBoardStop::Fault) << "and again after a reset";
  }
}

TEST_F(Board, BrokenHexIsRefusedWithItsLineAndLoadsNothing) {
  struct {
    const char* file;
    int line;
    const char* reason;
  } const cases[] = {
      {"bad_checksum.hex", 2, "suma kontrolna"},  {"bad_digit.hex", 2, "szesnastkow"},
      {"no_colon.hex", 2, "dwukropk"},            {"bad_length.hex", 1, "długość"},
      {"no_end.hex", 2, "końca"},                 {"over_64k.hex", 2, "64 KB"},
      {"over_64k_linear.hex", 3, "64 KB"},        {"above_ram.hex", 2, "8000H"},
      {"empty.hex", 1, "końca"},
  };
  Load("buzzer_led");
  for (const auto& c : cases) {
    try {
      board.LoadHex(ReadLabFile(c.file));
      ADD_FAILURE() << c.file << " was loaded";
    } catch (const THexError& e) {
      EXPECT_EQ(e.line, c.line) << c.file << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.file << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("Wiersz " + std::to_string(c.line)), std::string::npos) << e.what();
    }
  }
  board.Reset();
  board.RunUntil(Ms(100));
  EXPECT_TRUE(board.View().buzzer) << "the program loaded before is still there";
}

TEST_F(Board, KeyboardsAdAndPpiAsAProgramReadsThem) {
  LoadSource({
      "\tORG\t0",
      "LOOP:\tMOV\tR0,#CSKB0",
      "\tMOVX\tA,@R0",
      "\tMOV\t40H,A",
      "\tMOV\tR0,#CSKB1",
      "\tMOVX\tA,@R0",
      "\tMOV\t41H,A",
      "\tMOV\tR0,#CSAD",
      "\tMOVX\tA,@R0",
      "\tMOV\t42H,A",
      "\tMOV\tR0,#CSDS",
      "\tMOV\tA,#04H",  // the sequential keyboard's RIGHT
      "\tMOVX\t@R0,A",
      "\tMOV\tC,P3.5",
      "\tMOV\t20H.0,C",
      "\tMOV\tR0,#CS55A",
      "\tMOV\tA,#5AH",
      "\tMOVX\t@R0,A",
      "\tMOV\tR0,#CSDA",
      "\tMOVX\t@R0,A",
      "\tMOV\tDPTR,#9000H",  // no device: reads FFH, a write is lost
      "\tMOVX\t@DPTR,A",
      "\tMOVX\tA,@DPTR",
      "\tMOV\t44H,A",
      "\tSJMP\tLOOP",
      "\tEND",
  });
  board.Cpu().WriteIndirect(0x20, 0);
  board.Run(1000);
  EXPECT_EQ(Ram(0x40), 0xFF);
  EXPECT_EQ(Ram(0x41), 0xFF);
  EXPECT_EQ(Ram(0x42), bf::kDefaultAdInput);
  EXPECT_EQ(Ram(0x20), 0);
  EXPECT_EQ(Ram(0x44), 0xFF);
  board.SetMatrixKey(2, true);
  board.SetMatrixKey(15, true);
  board.SetSequentialKey(TSeqKey::Right, true);
  board.SetAdInput(0x3C);
  board.Run(1000);
  EXPECT_EQ(Ram(0x40), 0xFB);
  EXPECT_EQ(Ram(0x41), 0x7F);
  EXPECT_EQ(Ram(0x42), 0x3C);
  EXPECT_EQ(Ram(0x20), 1) << "P3.5 is 1 while the driven key is pressed";
  board.SetSequentialKey(TSeqKey::Right, false);
  board.SetSequentialKey(TSeqKey::Left, true);  // another bit's key
  board.Run(1000);
  EXPECT_EQ(Ram(0x20), 0);
  const TBoardView v = board.View();
  EXPECT_EQ(v.ppi[0], 0x5A);
  EXPECT_EQ(v.daOutput, 0x5A);
  EXPECT_FALSE(board.Faulted());
}

TEST_F(Board, BreakpointsAndTheTraceHook) {
  Load("wait_key");
  board.SetBreakpoint(0x0106, true);  // after WAIT_KEY
  board.ScheduleKey({Ms(50), true, 9, TSeqKey::Enter, true});
  board.ScheduleKey({Ms(150), true, 9, TSeqKey::Enter, false});
  const TBoardRun run = board.Run(Ms(1000));
  EXPECT_EQ(run.stop, TBoardStop::Breakpoint);
  EXPECT_EQ(board.Cpu().Pc(), 0x0106);
  EXPECT_EQ(board.Cpu().A(), 9);
  EXPECT_GE(board.Cycles(), Ms(60));
  std::vector<std::uint16_t> pcs;
  board.SetTraceHook([&pcs](std::uint16_t pc) { pcs.push_back(pc); });
  board.ClearBreakpoints();
  board.Run(20);
  ASSERT_GE(pcs.size(), 2u);
  EXPECT_EQ(pcs[0], 0x0106);
  board.SetTraceHook({});
  const std::size_t seen = pcs.size();
  board.Run(20);
  EXPECT_EQ(pcs.size(), seen);
}

}  // namespace
