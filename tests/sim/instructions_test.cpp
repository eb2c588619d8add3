// Each instruction form against cases worked out by hand from the 8051's
// definition: operands before, the registers, RAM and flags after (PSW with
// its parity bit), the machine cycles and where the PC goes. The flags'
// corner cases (DA A, SUBB's borrows, ADDC's overflow, CJNE, MUL and DIV,
// XCHD, MOVC @A+PC) are among them.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_support.h"

namespace {

// A direct address (RAM below 80H, an SFR above) and its byte.
struct TByteAt {
  std::uint8_t address;
  std::uint8_t value;
};

struct TInstrCase {
  const char* what;
  std::vector<std::uint8_t> code;  // at 0100H
  std::vector<TByteAt> before;
  std::vector<TByteAt> after;
  int cycles;
  std::uint16_t pc;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> memory = {};
};

constexpr std::uint8_t A = 0xE0, B = 0xF0, PSW = 0xD0, SP = 0x81, DPL = 0x82, DPH = 0x83;

const std::vector<TInstrCase>& Cases() {
  static const std::vector<TInstrCase> cases = {
      // Addition: CY out of bit 7, AC out of bit 3, OV when bits 6 and 7 carry differently.
      {"ADD A,#data carries out of bits 3 and 7", {0x24, 0x8F}, {{A, 0x71}}, {{A, 0x00}, {PSW, 0xC0}}, 1, 0x102},
      {"ADD A,#data overflows into the sign", {0x24, 0x01}, {{A, 0x7F}}, {{A, 0x80}, {PSW, 0x45}}, 1, 0x102},
      {"ADD A,direct: two negatives overflow", {0x25, 0x40}, {{A, 0x80}, {0x40, 0x80}}, {{A, 0x00}, {PSW, 0x84}}, 1, 0x102},
      {"ADD A,R3 in bank 2", {0x2B}, {{PSW, 0x10}, {0x13, 0x05}, {0x03, 0x77}, {A, 0x03}}, {{A, 0x08}, {PSW, 0x11}}, 1, 0x101},
      {"ADD A,@R1", {0x27}, {{0x01, 0x30}, {0x30, 0x22}, {A, 0x11}}, {{A, 0x33}, {PSW, 0x00}}, 1, 0x101},
      {"ADDC: 7FH + 00H + C overflows", {0x34, 0x00}, {{A, 0x7F}, {PSW, 0x80}}, {{A, 0x80}, {PSW, 0x45}}, 1, 0x102},
      {"ADDC: FFH + FFH + C", {0x34, 0xFF}, {{A, 0xFF}, {PSW, 0x80}}, {{A, 0xFF}, {PSW, 0xC0}}, 1, 0x102},
      {"ADDC A,R0 without carry", {0x38}, {{A, 0x0F}, {0x00, 0x01}}, {{A, 0x10}, {PSW, 0x41}}, 1, 0x101},
      // Subtraction with borrow: CY, AC and OV are borrows.
      {"SUBB: 00H - 00H - C borrows everywhere", {0x94, 0x00}, {{A, 0x00}, {PSW, 0x80}}, {{A, 0xFF}, {PSW, 0xC0}}, 1, 0x102},
      {"SUBB: 80H - 01H overflows", {0x94, 0x01}, {{A, 0x80}}, {{A, 0x7F}, {PSW, 0x45}}, 1, 0x102},
      {"SUBB: 49H - 0AH borrows into bit 3 only", {0x94, 0x0A}, {{A, 0x49}}, {{A, 0x3F}, {PSW, 0x40}}, 1, 0x102},
      {"SUBB A,R2: 05H - 10H", {0x9A}, {{A, 0x05}, {0x02, 0x10}}, {{A, 0xF5}, {PSW, 0x80}}, 1, 0x101},
      {"SUBB A,direct: 7FH - FFH overflows", {0x95, 0x30}, {{A, 0x7F}, {0x30, 0xFF}}, {{A, 0x80}, {PSW, 0x85}}, 1, 0x102},
      {"SUBB A,@R0", {0x96}, {{A, 0x10}, {0x00, 0x40}, {0x40, 0x10}, {PSW, 0x80}}, {{A, 0xFF}, {PSW, 0xC0}}, 1, 0x101},
      // Increments and decrements touch no flag.
      {"INC A wraps, CY stays", {0x04}, {{A, 0xFF}, {PSW, 0x80}}, {{A, 0x00}, {PSW, 0x80}}, 1, 0x101},
      {"INC direct", {0x05, 0x30}, {{0x30, 0x7F}}, {{0x30, 0x80}, {PSW, 0x00}}, 1, 0x102},
      {"INC @R0", {0x06}, {{0x00, 0x31}, {0x31, 0xFF}}, {{0x31, 0x00}}, 1, 0x101},
      {"INC R7", {0x0F}, {{0x07, 0x41}}, {{0x07, 0x42}}, 1, 0x101},
      {"DEC A wraps", {0x14}, {{A, 0x00}}, {{A, 0xFF}, {PSW, 0x00}}, 1, 0x101},
      {"DEC direct", {0x15, 0x30}, {{0x30, 0x00}}, {{0x30, 0xFF}}, 1, 0x102},
      {"DEC @R1", {0x17}, {{0x01, 0x32}, {0x32, 0x10}}, {{0x32, 0x0F}}, 1, 0x101},
      {"DEC R0", {0x18}, {{0x00, 0x01}}, {{0x00, 0x00}}, 1, 0x101},
      {"INC DPTR carries into DPH", {0xA3}, {{DPL, 0xFF}, {DPH, 0x12}}, {{DPL, 0x00}, {DPH, 0x13}}, 2, 0x101},
      {"INC DPTR wraps at FFFFH", {0xA3}, {{DPL, 0xFF}, {DPH, 0xFF}}, {{DPL, 0x00}, {DPH, 0x00}}, 2, 0x101},
      // MUL and DIV: CY cleared, OV for a product above FFH or a divisor of 0.
      {"MUL AB: 50H * A0H", {0xA4}, {{A, 0x50}, {B, 0xA0}, {PSW, 0x80}}, {{A, 0x00}, {B, 0x32}, {PSW, 0x04}}, 4, 0x101},
      {"MUL AB: product fits", {0xA4}, {{A, 0x0C}, {B, 0x0A}, {PSW, 0x84}}, {{A, 0x78}, {B, 0x00}, {PSW, 0x00}}, 4, 0x101},
      {"DIV AB: FBH / 12H", {0x84}, {{A, 0xFB}, {B, 0x12}, {PSW, 0x84}}, {{A, 0x0D}, {B, 0x11}, {PSW, 0x01}}, 4, 0x101},
      {"DIV AB by 0 sets OV, keeps A and B", {0x84}, {{A, 0x33}, {B, 0x00}, {PSW, 0x80}}, {{A, 0x33}, {B, 0x00}, {PSW, 0x04}}, 4, 0x101},
      // DA A after an addition.
      {"DA A: 56H + 67H = BDH gives 23H and CY", {0xD4}, {{A, 0xBD}}, {{A, 0x23}, {PSW, 0x81}}, 1, 0x101},
      {"DA A: AC adjusts the low digit", {0xD4}, {{A, 0x41}, {PSW, 0x40}}, {{A, 0x47}, {PSW, 0x40}}, 1, 0x101},
      {"DA A: 99H + 99H with CY and AC", {0xD4}, {{A, 0x32}, {PSW, 0xC0}}, {{A, 0x98}, {PSW, 0xC1}}, 1, 0x101},
      {"DA A: the low adjust carries out of bit 7", {0xD4}, {{A, 0xFA}}, {{A, 0x60}, {PSW, 0x80}}, 1, 0x101},
      {"DA A: a BCD value stays", {0xD4}, {{A, 0x42}, {PSW, 0x00}}, {{A, 0x42}, {PSW, 0x00}}, 1, 0x101},
      // Logic.
      {"ANL A,#data", {0x54, 0x0F}, {{A, 0xF5}, {PSW, 0x80}}, {{A, 0x05}, {PSW, 0x80}}, 1, 0x102},
      {"ORL A,direct", {0x45, 0x30}, {{A, 0xF0}, {0x30, 0x0F}}, {{A, 0xFF}, {PSW, 0x00}}, 1, 0x102},
      {"XRL A,@R0", {0x66}, {{A, 0x0F}, {0x00, 0x30}, {0x30, 0xFE}}, {{A, 0xF1}, {PSW, 0x01}}, 1, 0x101},
      {"ANL A,R6", {0x5E}, {{A, 0x3C}, {0x06, 0x0F}}, {{A, 0x0C}}, 1, 0x101},
      {"ORL direct,A", {0x42, 0x31}, {{A, 0x80}, {0x31, 0x01}}, {{0x31, 0x81}}, 1, 0x102},
      {"ANL direct,#data", {0x53, 0x31, 0x0F}, {{0x31, 0x3C}}, {{0x31, 0x0C}}, 2, 0x103},
      {"XRL direct,#data on ACC sets P", {0x63, 0xE0, 0xFE}, {{A, 0x0F}}, {{A, 0xF1}, {PSW, 0x01}}, 2, 0x103},
      {"XRL direct,A", {0x62, 0x31}, {{A, 0xFF}, {0x31, 0x0F}}, {{0x31, 0xF0}}, 1, 0x102},
      {"CLR A", {0xE4}, {{A, 0x55}, {PSW, 0x01}}, {{A, 0x00}, {PSW, 0x00}}, 1, 0x101},
      {"CPL A", {0xF4}, {{A, 0x54}}, {{A, 0xAB}, {PSW, 0x01}}, 1, 0x101},
      {"RL A", {0x23}, {{A, 0x81}}, {{A, 0x03}}, 1, 0x101},
      {"RLC A", {0x33}, {{A, 0x81}}, {{A, 0x02}, {PSW, 0x81}}, 1, 0x101},
      {"RR A", {0x03}, {{A, 0x81}}, {{A, 0xC0}}, 1, 0x101},
      {"RRC A", {0x13}, {{A, 0x01}, {PSW, 0x80}}, {{A, 0x80}, {PSW, 0x81}}, 1, 0x101},
      {"SWAP A", {0xC4}, {{A, 0x3A}}, {{A, 0xA3}}, 1, 0x101},
      // Bits: 00H-7FH in RAM 20H-2FH, 80H-FFH in the SFRs at multiples of 8.
      {"SETB C", {0xD3}, {}, {{PSW, 0x80}}, 1, 0x101},
      {"CLR C", {0xC3}, {{PSW, 0xC4}}, {{PSW, 0x44}}, 1, 0x101},
      {"CPL C", {0xB3}, {{PSW, 0x80}}, {{PSW, 0x00}}, 1, 0x101},
      {"SETB bit 07H is 20H.7", {0xD2, 0x07}, {}, {{0x20, 0x80}}, 1, 0x102},
      {"CLR bit B.3", {0xC2, 0xF3}, {{B, 0xFF}}, {{B, 0xF7}}, 1, 0x102},
      {"CPL bit 7FH is 2FH.7", {0xB2, 0x7F}, {{0x2F, 0x01}}, {{0x2F, 0x81}}, 1, 0x102},
      {"MOV C,ACC.0", {0xA2, 0xE0}, {{A, 0x01}}, {{PSW, 0x81}}, 1, 0x102},
      {"MOV bit,C", {0x92, 0x00}, {{PSW, 0x80}}, {{0x20, 0x01}}, 2, 0x102},
      {"ANL C,bit", {0x82, 0x00}, {{PSW, 0x80}, {0x20, 0xFE}}, {{PSW, 0x00}}, 2, 0x102},
      {"ANL C,/bit", {0xB0, 0x00}, {{PSW, 0x80}, {0x20, 0xFE}}, {{PSW, 0x80}}, 2, 0x102},
      {"ORL C,bit", {0x72, 0x01}, {{0x20, 0x02}}, {{PSW, 0x80}}, 2, 0x102},
      {"ORL C,/bit", {0xA0, 0x01}, {{0x20, 0x02}}, {{PSW, 0x00}}, 2, 0x102},
      // Moves.
      {"MOV A,#data", {0x74, 0xC3}, {}, {{A, 0xC3}, {PSW, 0x00}}, 1, 0x102},
      {"MOV A,direct", {0xE5, 0x30}, {{0x30, 0x07}}, {{A, 0x07}, {PSW, 0x01}}, 1, 0x102},
      {"MOV A,@R1", {0xE7}, {{0x01, 0x30}, {0x30, 0x11}}, {{A, 0x11}}, 1, 0x101},
      {"MOV A,R5", {0xED}, {{0x05, 0x99}}, {{A, 0x99}}, 1, 0x101},
      {"MOV R1,A", {0xF9}, {{A, 0x42}}, {{0x01, 0x42}}, 1, 0x101},
      {"MOV R6,#data in bank 3", {0x7E, 0x12}, {{PSW, 0x18}}, {{0x1E, 0x12}, {0x06, 0x00}}, 1, 0x102},
      {"MOV R2,direct", {0xAA, 0x30}, {{0x30, 0x5A}}, {{0x02, 0x5A}}, 2, 0x102},
      {"MOV direct,A", {0xF5, 0x30}, {{A, 0x66}}, {{0x30, 0x66}}, 1, 0x102},
      {"MOV direct,#data", {0x75, 0x30, 0x99}, {}, {{0x30, 0x99}}, 2, 0x103},
      {"MOV direct,direct: source first", {0x85, 0x31, 0x30}, {{0x31, 0xAB}}, {{0x30, 0xAB}, {0x31, 0xAB}}, 2, 0x103},
      {"MOV direct,@R0", {0x86, 0x40}, {{0x00, 0x31}, {0x31, 0x77}}, {{0x40, 0x77}}, 2, 0x102},
      {"MOV direct,R3", {0x8B, 0x40}, {{0x03, 0x12}}, {{0x40, 0x12}}, 2, 0x102},
      {"MOV @R0,A", {0xF6}, {{0x00, 0x50}, {A, 0x21}}, {{0x50, 0x21}}, 1, 0x101},
      {"MOV @R1,#data", {0x77, 0x55}, {{0x01, 0x51}}, {{0x51, 0x55}}, 1, 0x102},
      {"MOV @R0,direct", {0xA6, 0x30}, {{0x00, 0x52}, {0x30, 0x33}}, {{0x52, 0x33}}, 2, 0x102},
      {"MOV DPTR,#data16", {0x90, 0x12, 0x34}, {}, {{DPH, 0x12}, {DPL, 0x34}}, 2, 0x103},
      {"XCH A,direct", {0xC5, 0x30}, {{A, 0x01}, {0x30, 0x02}}, {{A, 0x02}, {0x30, 0x01}}, 1, 0x102},
      {"XCH A,@R1", {0xC7}, {{A, 0x01}, {0x01, 0x40}, {0x40, 0x03}}, {{A, 0x03}, {0x40, 0x01}}, 1, 0x101},
      {"XCH A,R4", {0xCC}, {{A, 0x01}, {0x04, 0x07}}, {{A, 0x07}, {0x04, 0x01}}, 1, 0x101},
      {"XCHD A,@R0 swaps the low digits", {0xD6}, {{A, 0x12}, {0x00, 0x30}, {0x30, 0x34}}, {{A, 0x14}, {0x30, 0x32}}, 1, 0x101},
      {"PUSH ACC", {0xC0, 0xE0}, {{A, 0x9C}}, {{SP, 0x08}, {0x08, 0x9C}}, 2, 0x102},
      {"POP direct", {0xD0, 0x30}, {{SP, 0x08}, {0x08, 0x77}}, {{SP, 0x07}, {0x30, 0x77}}, 2, 0x102},
      {"MOVC A,@A+DPTR", {0x93}, {{A, 0x03}, {DPH, 0x02}, {DPL, 0x00}}, {{A, 0x99}}, 2, 0x101, {{0x0203, 0x99}}},
      {"MOVC A,@A+PC counts from the next instruction", {0x83, 0x00, 0x00, 0x77}, {{A, 0x02}}, {{A, 0x77}}, 2, 0x101},
      {"MOVC A,@A+DPTR wraps at FFFFH", {0x93}, {{A, 0x02}, {DPH, 0xFF}, {DPL, 0xFF}}, {{A, 0x44}}, 2, 0x101, {{0x0001, 0x44}}},
      // Jumps and calls.
      {"SJMP to itself", {0x80, 0xFE}, {}, {}, 2, 0x100},
      {"SJMP forward", {0x80, 0x10}, {}, {}, 2, 0x112},
      {"AJMP in the page of the next instruction", {0x01, 0x23}, {}, {}, 2, 0x023},
      {"AJMP page 7", {0xE1, 0xFF}, {}, {}, 2, 0x7FF},
      {"ACALL pushes the return address low byte first", {0x11, 0x50}, {}, {{SP, 0x09}, {0x08, 0x02}, {0x09, 0x01}}, 2, 0x050},
      {"LJMP", {0x02, 0x12, 0x34}, {}, {}, 2, 0x1234},
      {"LCALL", {0x12, 0x40, 0x00}, {{SP, 0x30}}, {{SP, 0x32}, {0x31, 0x03}, {0x32, 0x01}}, 2, 0x4000},
      {"RET", {0x22}, {{SP, 0x09}, {0x09, 0x12}, {0x08, 0x34}}, {{SP, 0x07}}, 2, 0x1234},
      {"RETI with no handler running", {0x32}, {{SP, 0x09}, {0x09, 0x02}, {0x08, 0x00}}, {{SP, 0x07}}, 2, 0x0200},
      {"JMP @A+DPTR", {0x73}, {{A, 0x10}, {DPH, 0x20}, {DPL, 0x00}}, {}, 2, 0x2010},
      {"JZ taken", {0x60, 0x05}, {{A, 0x00}}, {}, 2, 0x107},
      {"JZ not taken", {0x60, 0x05}, {{A, 0x01}}, {}, 2, 0x102},
      {"JNZ backward", {0x70, 0x80}, {{A, 0x01}}, {}, 2, 0x082},
      {"JC taken", {0x40, 0x05}, {{PSW, 0x80}}, {}, 2, 0x107},
      {"JNC not taken", {0x50, 0x05}, {{PSW, 0x80}}, {}, 2, 0x102},
      {"JB taken", {0x20, 0x00, 0x05}, {{0x20, 0x01}}, {}, 2, 0x108},
      {"JNB not taken", {0x30, 0x00, 0x05}, {{0x20, 0x01}}, {}, 2, 0x103},
      {"JBC clears the bit it jumps on", {0x10, 0x00, 0x05}, {{0x20, 0x03}}, {{0x20, 0x02}}, 2, 0x108},
      {"JBC on a clear bit", {0x10, 0x01, 0x05}, {{0x20, 0x01}}, {{0x20, 0x01}}, 2, 0x103},
      {"CJNE A,#data: less sets CY", {0xB4, 0x10, 0x05}, {{A, 0x05}}, {{PSW, 0x80}}, 2, 0x108},
      {"CJNE A,#data: equal clears CY", {0xB4, 0x10, 0x05}, {{A, 0x10}, {PSW, 0x80}}, {{PSW, 0x01}}, 2, 0x103},
      {"CJNE A,direct: greater", {0xB5, 0x30, 0x05}, {{A, 0x20}, {0x30, 0x10}, {PSW, 0x80}}, {{PSW, 0x01}}, 2, 0x108},
      {"CJNE @R0,#data compares unsigned", {0xB6, 0x01, 0xFB}, {{0x00, 0x30}, {0x30, 0x80}}, {{PSW, 0x00}}, 2, 0x0FE},
      {"CJNE R7,#data", {0xBF, 0x80, 0xFD}, {{0x07, 0x7F}}, {{PSW, 0x80}}, 2, 0x100},
      {"DJNZ R2 to zero falls through", {0xDA, 0xFE}, {{0x02, 0x01}}, {{0x02, 0x00}}, 2, 0x102},
      {"DJNZ R2 loops", {0xDA, 0xFE}, {{0x02, 0x02}}, {{0x02, 0x01}}, 2, 0x100},
      {"DJNZ direct from 0 wraps and loops", {0xD5, 0x30, 0xFD}, {{0x30, 0x00}}, {{0x30, 0xFF}}, 2, 0x100},
      {"NOP", {0x00}, {}, {}, 1, 0x101},
  };
  return cases;
}

TEST(SimInstructions, TableOfCases) {
  for (const TInstrCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TTestBoard board;
    for (std::size_t i = 0; i < c.code.size(); ++i) board.memory[0x100 + i] = c.code[i];
    for (const auto& [address, value] : c.memory) board.memory[address] = value;
    TCpuState s = board.cpu.State();
    s.pc = 0x100;
    for (const TByteAt& b : c.before) (b.address < 0x80 ? s.iram[b.address] : s.Sfr(b.address)) = b.value;
    board.cpu.SetState(s);
    const std::uint64_t cycles = board.cpu.Cycles();
    const TRunResult r = board.cpu.Step();
    ASSERT_EQ(r.reason, TStopReason::Cycles);
    const TCpuState after = board.cpu.State();
    EXPECT_EQ(after.cycles - cycles, static_cast<std::uint64_t>(c.cycles));
    EXPECT_EQ(r.cycles, static_cast<std::uint64_t>(c.cycles));
    EXPECT_EQ(after.pc, c.pc);
    for (const TByteAt& b : c.after) {
      const std::uint8_t got = b.address < 0x80 ? after.iram[b.address] : after.Sfr(b.address);
      EXPECT_EQ(got, b.value) << "at " << std::hex << int(b.address);
    }
  }
}

TEST(SimInstructions, LengthAndCycleTablesAgreeWithWhatEachOpcodeDoes) {
  // Every opcode but the jumps to an address of their own, with operand
  // bytes of 0 (a relative jump then lands where it would fall through),
  // in a state where DJNZ and CJNE fall through either way.
  for (int op = 0; op < 256; ++op) {
    if (op == 0xA5) continue;
    const bool absolute = (op & 0x0F) == 0x01 || op == 0x02 || op == 0x12 || op == 0x22 || op == 0x32 || op == 0x73;
    if (absolute) continue;
    SCOPED_TRACE(op);
    TTestBoard board;
    board.memory[0x100] = static_cast<std::uint8_t>(op);
    TCpuState s = board.cpu.State();
    s.pc = 0x100;
    board.cpu.SetState(s);
    const TRunResult r = board.cpu.Step();
    EXPECT_EQ(board.cpu.Pc(), 0x100 + InstructionLength(static_cast<std::uint8_t>(op)));
    EXPECT_EQ(r.cycles, static_cast<std::uint64_t>(InstructionCycles(static_cast<std::uint8_t>(op))));
  }
  EXPECT_EQ(InstructionLength(0x12), 3);  // LCALL, for stepping over it
  EXPECT_EQ(InstructionLength(0x11), 2);  // ACALL
}

TEST(SimInstructions, PcWrapsAtTheTopOfMemory) {
  TTestBoard board;
  board.cpu.SetMonitorBase(0x10000);
  board.memory[0xFFFF] = 0x04;  // INC A
  board.memory[0x0000] = 0x04;
  TCpuState s = board.cpu.State();
  s.pc = 0xFFFF;
  board.cpu.SetState(s);
  board.cpu.Step();
  EXPECT_EQ(board.cpu.Pc(), 0x0000);
  board.cpu.Step();
  EXPECT_EQ(board.cpu.A(), 2);
  // A relative jump's target wraps too: SJMP +4 at FFFEH.
  board.memory[0xFFFE] = 0x80;
  board.memory[0xFFFF] = 0x04;
  s = board.cpu.State();
  s.pc = 0xFFFE;
  board.cpu.SetState(s);
  board.cpu.Step();
  EXPECT_EQ(board.cpu.Pc(), 0x0004);
}

TEST(SimInstructions, A5IsNoInstructionAndStopsTheRun) {
  TTestBoard board;
  board.Load("\tORG 0\n\tMOV A,#1\n\tNOP\n\tDB 0A5H\n\tINC A\n\tEND");
  const TRunResult r = board.cpu.Run(1000);
  EXPECT_EQ(r.reason, TStopReason::Fault);
  EXPECT_EQ(board.cpu.Raw().fault, "Nieznany rozkaz A5H pod adresem 0003H");
  EXPECT_EQ(board.cpu.Pc(), 0x0003);
  EXPECT_EQ(board.cpu.A(), 1);
  EXPECT_EQ(r.cycles, 2u);
}

TEST(SimInstructions, MissingSfrsAndRamAbove7FH) {
  TTestBoard board;
  // MOV 0C0H,#12H (no SFR there), MOV A,0C0H; MOV R0,#90H, MOV @R0,#34H,
  // MOV A,@R0 -> FFH and nothing written; PUSH with SP at 7FH is lost.
  // (The assembler knows no SFR at C0H: the first two are written as bytes.)
  board.Load(
      "\tDB 75H,0C0H,12H\n\tDB 0AFH,0C0H\n\tMOV R0,#90H\n\tMOV @R0,#34H\n\tMOV A,@R0\n"
      "\tMOV SP,#7FH\n\tPUSH 0F0H\n\tPOP 30H\n\tEND");
  for (int i = 0; i < 8; ++i) board.cpu.Step();
  const TCpuState s = board.cpu.State();
  EXPECT_EQ(s.R(7), 0xFF);
  EXPECT_EQ(s.A(), 0xFF);
  EXPECT_EQ(s.Sfr(0xC0), 0xFF);
  EXPECT_EQ(s.Sfr(0x90), 0xFF);  // P1 untouched by the write to 90H through @R0
  EXPECT_EQ(s.iram[0x30], 0xFF);
  EXPECT_EQ(s.Sp(), 0x7F);
}

TEST(SimInstructions, ParityFollowsEveryChangeOfA) {
  TTestBoard board;
  // A written as A, as direct address E0H, by a bit, by POP and by XCH.
  board.Load(
      "\tMOV A,#1\n\tMOV 0E0H,#3\n\tSETB ACC.2\n\tMOV 30H,#80H\n\tPUSH 30H\n\tPOP ACC\n"
      "\tXCH A,30H\n\tMOV PSW,#0\n\tEND");
  const std::vector<int> parity = {1, 0, 1, 1, 1, 1, 1, 1};
  for (std::size_t i = 0; i < parity.size(); ++i) {
    board.cpu.Step();
    EXPECT_EQ(board.cpu.State().Psw() & 1, parity[i]) << "after instruction " << i;
  }
}

}  // namespace
