// The core against a second 8051 simulator, s51 (Debian's sdcc-ucsim):
// random programs built with our own assembler, with no I/O and no
// undefined instruction, run in both for the same number of instructions;
// PC, registers, internal RAM and cycle counts must agree. Skipped where
// s51 is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/sim/sim_test_support.h"

namespace {

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0%02XH", v & 0xFF);
  return text;
}

// Random straight-line programs with forward branches and a subroutine.
// Direct addresses stay in the registers, 20H-5FH and the SFRs A, B, PSW,
// DPL and DPH; @R0/@R1 get an address below 60H just before each use; the
// stack lives at 60H-7FH and PUSH and POP come in pairs.
class TProgramMaker {
public:
  explicit TProgramMaker(unsigned seed) : random_(seed) {}

  std::vector<std::string> Make(int length) {
    lines_.clear();
    labels_ = 0;
    pushes_ = 0;
    Emit("\tORG 0");
    Emit("\tMOV SP,#5FH");
    for (int i = 0; i < length; ++i) Instruction(true);
    while (pushes_ > 0) Pop();
    Emit("FIN:\tSJMP FIN");
    Emit("SUB:");
    for (int i = 0; i < 6; ++i) Instruction(false);
    Emit("\tRET");
    Emit("TABLE:\tDB 12H,0A5H,7FH,80H,0FFH,00H,33H,99H");
    Emit("\tEND");
    return lines_;
  }

private:
  unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  void Emit(const std::string& line) { lines_.push_back(line); }
  std::string Imm() { return "#" + Hex2(Pick(256)); }
  std::string Reg() { return "R" + std::to_string(Pick(8)); }
  // A destination is never PSW: s51 keeps a P bit written there until A
  // changes, the chip never does (MOV PSW,#data below switches banks).
  std::string Direct(bool destination = false) {
    switch (Pick(6)) {
      case 0: return "ACC";
      case 1: return "B";
      case 2: return Pick(4) || destination ? "DPL" : "PSW";
      case 3: return Hex2(Pick(0x20));
      default: return Hex2(0x20 + Pick(0x40));
    }
  }
  // s51 does not switch register banks when a bit instruction changes RS0
  // or RS1 (the chip does; MOV PSW does switch them in both), so bit
  // operands leave PSW.3 and PSW.4 out; PSW.0, P, is the hardware's.
  std::string Bit() {
    static const int pswBits[] = {1, 2, 5, 6, 7};
    switch (Pick(4)) {
      case 0: return "ACC." + std::to_string(Pick(8));
      case 1: return "B." + std::to_string(Pick(8));
      case 2: return "PSW." + std::to_string(pswBits[Pick(5)]);
      default: return Hex2(Pick(0x80));
    }
  }
  std::string Indirect() {
    const std::string r = Pick(2) ? "R1" : "R0";
    Emit("\tMOV " + r + ",#" + Hex2(Pick(0x60)));
    return "@" + r;
  }
  std::string Source() {
    switch (Pick(4)) {
      case 0: return Imm();
      case 1: return Direct();
      case 2: return Indirect();
      default: return Reg();
    }
  }
  void Pop() {
    Emit("\tPOP " + Direct(true));
    --pushes_;
  }
  void Branch(const std::string& head) {
    const std::string label = "L" + std::to_string(labels_++);
    Emit("\t" + head + label);
    const int skip = static_cast<int>(Pick(3));
    for (int i = 0; i < skip; ++i) Simple();
    Emit(label + ":");
  }

  void Simple() {
    static const char* alu[] = {"ADD", "ADDC", "SUBB", "ORL", "ANL", "XRL"};
    switch (Pick(30)) {
      case 0: case 1: case 2: case 3: Emit(std::string("\t") + alu[Pick(6)] + " A," + Source()); break;
      case 4: Emit(std::string("\t") + alu[3 + Pick(3)] + " " + Direct(true) + (Pick(2) ? ",A" : "," + Imm())); break;
      case 5: {
        const std::string what = Pick(3) ? (Pick(2) ? "A" : Direct(true)) : (Pick(2) ? Reg() : Indirect());
        Emit(std::string(Pick(2) ? "\tINC " : "\tDEC ") + what);
        break;
      }
      case 6: Emit("\tMOV A," + Source()); break;
      case 7: Emit("\tMOV " + Reg() + "," + (Pick(3) == 0 ? std::string("A") : Pick(2) ? Imm() : Direct())); break;
      case 8: Emit("\tMOV " + Direct(true) + "," + Source()); break;
      case 9: Emit("\tMOV " + Direct(true) + ",A"); break;
      case 10: {
        const std::string target = Indirect();
        Emit("\tMOV " + target + "," + (Pick(3) == 0 ? std::string("A") : Pick(2) ? Imm() : Direct()));
        break;
      }
      case 11: Emit(Pick(2) ? "\tMUL AB" : "\tDIV AB"); break;
      case 12: Emit("\tDA A"); break;
      case 13: {
        static const char* ones[] = {"RL A", "RLC A", "RR A", "RRC A", "SWAP A", "CLR A", "CPL A", "NOP", "INC DPTR"};
        Emit(std::string("\t") + ones[Pick(9)]);
        break;
      }
      case 14: Emit("\tXCH A," + (Pick(3) == 0 ? Indirect() : Pick(2) ? Reg() : Direct(true))); break;
      case 15: Emit("\tXCHD A," + Indirect()); break;
      case 16: {
        static const char* carry[] = {"CLR C", "SETB C", "CPL C"};
        Emit(std::string("\t") + carry[Pick(3)]);
        break;
      }
      case 17: Emit(std::string(Pick(3) == 0 ? "\tCLR " : Pick(2) ? "\tSETB " : "\tCPL ") + Bit()); break;
      case 18: Emit(std::string(Pick(2) ? "\tANL C," : "\tORL C,") + (Pick(2) ? "/" : "") + Bit()); break;
      case 19: Emit(Pick(2) ? "\tMOV C," + Bit() : "\tMOV " + Bit() + ",C"); break;
      case 20: Emit("\tMOV DPTR,#TABLE"); Emit("\tANL A,#7"); Emit("\tMOVC A,@A+DPTR"); break;
      case 21: {
        // A table after MOVC @A+PC, jumped over: A + 2 skips the SJMP.
        const std::string label = "L" + std::to_string(labels_++);
        Emit("\tANL A,#3");
        Emit("\tADD A,#2");
        Emit("\tMOVC A,@A+PC");
        Emit("\tSJMP " + label);
        Emit("\tDB 5AH,0C3H,01H,80H");
        Emit(label + ":");
        break;
      }
      case 22:
        // A bank switch; A written after it, so that s51 works out P again.
        Emit("\tMOV PSW,#" + Hex2(Pick(4) << 3 | Pick(2) << 7 | Pick(2) << 6 | Pick(2) << 2));
        Emit("\tMOV A," + Imm());
        break;
      case 23: Emit("\tMOV DPTR,#" + std::to_string(Pick(65536))); break;
      case 24: Emit("\tADD A," + Imm()); break;
      case 25: Emit("\tSUBB A," + Imm()); break;
      case 26: Emit("\tADDC A," + Reg()); break;
      case 27: Emit("\tMOV A," + Imm()); Emit("\tDA A"); break;
      case 28: Emit("\tMOV B," + Imm()); break;
      default: Emit("\tMOV " + Direct(true) + "," + Imm()); break;
    }
  }

  void Instruction(bool mayCall) {
    switch (Pick(14)) {
      case 0: {
        static const char* heads[] = {"JZ ", "JNZ ", "JC ", "JNC "};
        Branch(heads[Pick(4)]);
        break;
      }
      case 1: {
        static const char* heads[] = {"JB ", "JNB ", "JBC "};
        Branch(std::string(heads[Pick(3)]) + Bit() + ",");
        break;
      }
      case 2:
        switch (Pick(4)) {
          case 0: Branch("CJNE A," + Imm() + ","); break;
          case 1: Branch("CJNE A," + Direct() + ","); break;
          case 2: Branch("CJNE " + Reg() + "," + Imm() + ","); break;
          default: {
            const std::string target = Indirect();
            Branch("CJNE " + target + "," + Imm() + ",");
          }
        }
        break;
      case 3: Branch(Pick(2) ? "DJNZ " + Reg() + "," : "DJNZ " + Direct(true) + ","); break;
      case 4:
        if (mayCall) Emit(Pick(2) ? "\tLCALL SUB" : "\tACALL SUB");
        else Simple();
        break;
      case 5:
        if (mayCall && pushes_ < 8) {
          Emit("\tPUSH " + Direct());
          ++pushes_;
        } else if (mayCall && pushes_ > 0) {
          Pop();
        } else {
          Simple();
        }
        break;
      case 6: Branch(Pick(2) ? "SJMP " : (Pick(2) ? "LJMP " : "AJMP ")); break;
      default: Simple();
    }
  }

  std::mt19937 random_;
  std::vector<std::string> lines_;
  int labels_ = 0;
  int pushes_ = 0;
};

struct TS51Result {
  std::uint16_t pc = 0;
  std::uint64_t clocks = 0;
  std::vector<std::uint8_t> iram;  // 00H-7FH
  std::vector<std::uint8_t> sfr;   // 80H-FFH
};

#ifndef _WIN32
std::filesystem::path S51() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::filesystem::path path = std::filesystem::path(dir) / "s51";
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// Runs s51 on `hex` for `steps` instructions, internal RAM cleared first.
bool RunS51(const std::filesystem::path& s51, const std::filesystem::path& folder, const std::string& hex, int steps,
            TS51Result& result) {
  const std::filesystem::path hexPath = folder / "prog.hex", commands = folder / "commands", output = folder / "output";
  std::ofstream(hexPath, std::ios::binary) << hex;
  std::ofstream(commands) << "fill iram 0 0x7f 0\nstep " << steps
                          << "\ndump /h iram 0 0x7f 16\ndump /h sfr 0x80 0xff 16\nstate\nquit\n";
  const std::string command = s51.string() + " -t 8051 -b " + hexPath.string() + " < " + commands.string() + " > " +
                              output.string() + " 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(output);
  std::string line;
  std::vector<std::uint8_t> bytes;
  bool havePc = false, haveClocks = false;
  while (std::getline(in, line)) {
    unsigned address = 0;
    unsigned v[16];
    if (std::sscanf(line.c_str(),
                    "0x%2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x",
                    &address, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                    &v[12], &v[13], &v[14], &v[15]) == 17 &&
        address == bytes.size()) {
      for (unsigned b : v) bytes.push_back(static_cast<std::uint8_t>(b));
    }
    const std::size_t pcAt = line.find("CPU state=");
    if (pcAt != std::string::npos) {
      const std::size_t at = line.find("PC= 0x");
      if (at != std::string::npos) {
        result.pc = static_cast<std::uint16_t>(std::strtoul(line.c_str() + at + 6, nullptr, 16));
        havePc = true;
      }
    }
    if (line.find("Total time since last reset") != std::string::npos) {
      const std::size_t open = line.rfind('(');
      if (open != std::string::npos) {
        result.clocks = std::strtoull(line.c_str() + open + 1, nullptr, 10);
        haveClocks = true;
      }
    }
  }
  if (bytes.size() != 256 || !havePc || !haveClocks) return false;
  result.iram.assign(bytes.begin(), bytes.begin() + 128);
  result.sfr.assign(bytes.begin() + 128, bytes.end());
  return true;
}

#endif

TEST(SimAgainstS51, RandomProgramsAgree) {
#ifdef _WIN32
  GTEST_SKIP() << "s51 is a program of Linux here";
#else
  const std::filesystem::path s51 = S51();
  if (s51.empty()) GTEST_SKIP() << "s51 (package sdcc-ucsim) is not installed";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-s51-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::rand()));
  std::filesystem::create_directories(folder);
  int compared = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TProgramMaker maker(seed);
    const std::vector<std::string> lines = maker.Make(120);
    const TAsmResult assembled = Assemble(lines);
    ASSERT_EQ(assembled.errors, 0) << (assembled.records.empty() ? "" : assembled.records[0].text + " at line " +
                                                                           std::to_string(assembled.records[0].line) +
                                                                           ": " + lines[assembled.records[0].line - 1]);
    const int steps = 100 + static_cast<int>(seed * 7 % 200);

    TTestBoard board;
    board.cpu.SetMonitorBase(0x10000);
    board.cpu.SetXramEnd(0x10000);
    std::string error;
    ASSERT_TRUE(LoadIntelHex(assembled.hex, board.memory.data(), &error)) << error;
    board.cpu.Reset();
    for (int i = 0; i < steps; ++i) ASSERT_EQ(board.cpu.Step().reason, TStopReason::Cycles);
    const TCpuState ours = board.cpu.State();

    TS51Result theirs;
    ASSERT_TRUE(RunS51(s51, folder, assembled.hex, steps, theirs)) << "s51's output could not be read";
    EXPECT_EQ(ours.pc, theirs.pc);
    EXPECT_EQ(ours.cycles * 12, theirs.clocks);
    for (int a = 0; a < 128; ++a) EXPECT_EQ(ours.iram[a], theirs.iram[a]) << "RAM " << std::hex << a;
    for (const std::uint8_t sfr : {kSfrAcc, kSfrB, kSfrSp, kSfrDpl, kSfrDph})
      EXPECT_EQ(ours.Sfr(sfr), theirs.sfr[sfr - 0x80]) << "SFR " << std::hex << int(sfr);
    // P apart: a run may end between MOV PSW and the write of A after it.
    EXPECT_EQ(ours.Psw() & 0xFE, theirs.sfr[kSfrPsw - 0x80] & 0xFE);
    if (::testing::Test::HasFailure()) {
      std::ostringstream program;
      for (const std::string& l : lines) program << l << "\n";
      ADD_FAILURE() << "program:\n" << program.str();
      break;
    }
    ++compared;
  }
  std::filesystem::remove_all(folder);
  EXPECT_EQ(compared, 300);
#endif
}

}  // namespace
