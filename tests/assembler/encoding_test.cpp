// The instruction set's encodings, the expressions' values and the line
// each error lands on, one table each.
#include <gtest/gtest.h>

#include <set>

#include "assembler/assembler.h"
#include "tests/assembler/asm_test_support.h"

namespace {

// One statement assembled at 0100H, given with the bytes it must give.
std::string Encode(const std::string& statement) {
  const TAsmResult r = Assemble({"\tORG\t100H", "L100:", "\t" + statement, "\tORG\t180H", "L180:"});
  if (r.errors != 0) return "error " + std::to_string(r.records.front().code);
  return Hex(HexBytes(r.hex));
}

TEST(AsmEncoding, EveryOperandFormGivesTheBytesOfThe8051Manual) {
  const std::pair<const char*, const char*> table[] = {
      {"NOP", "00"}, {"RET", "22"}, {"RETI", "32"},
      {"AJMP\tL180", "21 80"}, {"ACALL\t0300H", "71 00"}, {"LJMP\t1234H", "02 12 34"},
      {"LCALL\t1234H", "12 12 34"}, {"CALL\t1234H", "12 12 34"}, {"JMP\t@A+DPTR", "73"},
      {"SJMP\t$", "80 FE"}, {"SJMP\tL180", "80 7E"}, {"SJMP\tL100", "80 FE"},
      {"JC\t$", "40 FE"}, {"JNC\t$", "50 FE"}, {"JZ\t$", "60 FE"}, {"JNZ\t$", "70 FE"},
      {"JB\tACC.7,$", "20 E7 FD"}, {"JNB\tP1.0,$", "30 90 FD"}, {"JBC\t20H.0,$", "10 00 FD"},
      {"CJNE\tA,#5,$", "B4 05 FD"}, {"CJNE\tA,30H,$", "B5 30 FD"}, {"CJNE\tR7,#1,$", "BF 01 FD"},
      {"CJNE\t@R1,#2,$", "B7 02 FD"}, {"DJNZ\tR2,$", "DA FE"}, {"DJNZ\t30H,$", "D5 30 FD"},
      {"RR\tA", "03"}, {"RRC\tA", "13"}, {"RL\tA", "23"}, {"RLC\tA", "33"}, {"SWAP\tA", "C4"},
      {"DA\tA", "D4"}, {"MUL\tAB", "A4"}, {"DIV\tAB", "84"},
      {"INC\tA", "04"}, {"INC\tR3", "0B"}, {"INC\t@R0", "06"}, {"INC\tDPTR", "A3"}, {"INC\t40H", "05 40"},
      {"DEC\tA", "14"}, {"DEC\tR7", "1F"}, {"DEC\t@R1", "17"}, {"DEC\tB", "15 F0"},
      {"ADD\tA,R1", "29"}, {"ADD\tA,@R1", "27"}, {"ADD\tA,#1", "24 01"}, {"ADD\tA,SP", "25 81"},
      {"ADDC\tA,R0", "38"}, {"ADDC\tA,#0FFH", "34 FF"}, {"SUBB\tA,@R0", "96"}, {"SUBB\tA,7FH", "95 7F"},
      {"ORL\tA,R5", "4D"}, {"ORL\tP1,A", "42 90"}, {"ORL\tP1,#3", "43 90 03"}, {"ORL\tC,/TI", "A0 99"},
      {"ORL\tC,TI", "72 99"}, {"ANL\tA,@R0", "56"}, {"ANL\tPSW,#0E7H", "53 D0 E7"}, {"ANL\tC,/P3.2", "B0 B2"},
      {"XRL\tA,#55H", "64 55"}, {"XRL\t30H,A", "62 30"}, {"XRL\t30H,#1", "63 30 01"},
      {"CLR\tA", "E4"}, {"CLR\tC", "C3"}, {"CLR\tTR0", "C2 8C"}, {"CPL\tA", "F4"}, {"CPL\tC", "B3"},
      {"CPL\t2FH.7", "B2 7F"}, {"SETB\tC", "D3"}, {"SETB\tEA", "D2 AF"},
      {"PUSH\tACC", "C0 E0"}, {"POP\tDPH", "D0 83"},
      {"XCH\tA,R6", "CE"}, {"XCH\tA,@R1", "C7"}, {"XCH\tA,B", "C5 F0"}, {"XCHD\tA,@R0", "D6"},
      {"MOVC\tA,@A+DPTR", "93"}, {"MOVC\tA,@A+PC", "83"},
      {"MOVX\tA,@R1", "E3"}, {"MOVX\tA,@DPTR", "E0"}, {"MOVX\t@R0,A", "F2"}, {"MOVX\t@DPTR,A", "F0"},
      {"MOV\tA,R7", "EF"}, {"MOV\tA,@R0", "E6"}, {"MOV\tA,#'A'", "74 41"}, {"MOV\tA,P2", "E5 A0"},
      {"MOV\tR1,A", "F9"}, {"MOV\tR2,#0", "7A 00"}, {"MOV\tR4,30H", "AC 30"},
      {"MOV\t@R1,A", "F7"}, {"MOV\t@R0,#9", "76 09"}, {"MOV\t@R1,40H", "A7 40"},
      {"MOV\tDPTR,#0ABCDH", "90 AB CD"}, {"MOV\tC,P1.1", "A2 91"}, {"MOV\tP1.1,C", "92 91"},
      {"MOV\tB,A", "F5 F0"}, {"MOV\t30H,R0", "88 30"}, {"MOV\t30H,@R1", "87 30"},
      {"MOV\tTH0,#0", "75 8C 00"}, {"MOV\t30H,31H", "85 31 30"},
      {"DB\t'AB',0", "41 42 00"}, {"DW\t1234H,L100", "12 34 01 00"},
  };
  for (const auto& [statement, bytes] : table) EXPECT_EQ(Encode(statement), bytes) << statement;
}

// All 255 opcodes (A5 is none) come out of the mnemonics with their
// operand forms, each from exactly one kind of statement.
TEST(AsmEncoding, TheMnemonicsReachEveryOpcode) {
  std::vector<std::string> statements = {
      "NOP", "RET", "RETI", "LJMP 0", "LCALL 0", "JMP @A+DPTR", "SJMP $", "JC $", "JNC $", "JZ $", "JNZ $",
      "JB 0,$", "JNB 0,$", "JBC 0,$", "RR A", "RRC A", "RL A", "RLC A", "SWAP A", "DA A", "MUL AB", "DIV AB",
      "INC A", "INC DPTR", "INC 0", "DEC A", "DEC 0", "CLR A", "CLR C", "CLR 0", "CPL A", "CPL C", "CPL 0",
      "SETB C", "SETB 0", "PUSH 0", "POP 0", "MOVC A,@A+DPTR", "MOVC A,@A+PC", "MOVX A,@DPTR", "MOVX @DPTR,A",
      "MOV A,#0", "MOV A,0", "MOV DPTR,#0", "MOV C,0", "MOV 0,C", "MOV 0,A", "MOV 0,#0", "MOV 0,0",
      "ORL C,0", "ORL C,/0", "ANL C,0", "ANL C,/0", "CJNE A,#0,$", "CJNE A,0,$", "DJNZ 0,$", "XCH A,0",
  };
  for (const char* op : {"ADD", "ADDC", "SUBB", "ORL", "ANL", "XRL"}) {
    statements.push_back(std::string(op) + " A,#0");
    statements.push_back(std::string(op) + " A,0");
    if (op[0] == 'O' || op[0] == 'A' || op[0] == 'X')
      if (std::string(op) != "ADD" && std::string(op) != "ADDC") {
        statements.push_back(std::string(op) + " 0,A");
        statements.push_back(std::string(op) + " 0,#0");
      }
  }
  for (int page = 0; page < 8; ++page) {
    statements.push_back("AJMP " + std::to_string(page * 256));
    statements.push_back("ACALL " + std::to_string(page * 256));
  }
  for (int r = 0; r < 8; ++r) {
    const std::string rn = std::string("R").append(std::to_string(r));
    for (const std::string& s : {"INC " + rn, "DEC " + rn, "ADD A," + rn, "ADDC A," + rn, "SUBB A," + rn,
                                 "ORL A," + rn, "ANL A," + rn, "XRL A," + rn, "XCH A," + rn, "MOV A," + rn,
                                 "MOV " + rn + ",A", "MOV " + rn + ",#0", "MOV " + rn + ",0",
                                 "MOV 0," + rn, "CJNE " + rn + ",#0,$", "DJNZ " + rn + ",$"})
      statements.push_back(s);
    if (r < 2) {
      const std::string ri = "@R" + std::to_string(r);
      for (const std::string& s : {"INC " + ri, "DEC " + ri, "ADD A," + ri, "ADDC A," + ri, "SUBB A," + ri,
                                   "ORL A," + ri, "ANL A," + ri, "XRL A," + ri, "XCH A," + ri, "XCHD A," + ri,
                                   "MOV A," + ri, "MOV " + ri + ",A", "MOV " + ri + ",#0", "MOV " + ri + ",0",
                                   "MOV 0," + ri, "MOVX A," + ri, "MOVX " + ri + ",A", "CJNE " + ri + ",#0,$"})
        statements.push_back(s);
    }
  }
  std::set<int> opcodes;
  for (std::string s : statements) {
    if (const auto blank = s.find(' '); blank != std::string::npos) s[blank] = '\t';
    const TAsmResult r = Assemble({std::string("\t").append(s)});
    ASSERT_EQ(r.errors, 0) << s;
    const std::vector<int> bytes = HexBytes(r.hex);
    ASSERT_FALSE(bytes.empty()) << s;
    EXPECT_TRUE(opcodes.insert(bytes[0]).second) << s << " repeats opcode " << bytes[0];
  }
  EXPECT_EQ(opcodes.size(), 255u);
  EXPECT_EQ(opcodes.count(0xA5), 0u);
}

TEST(AsmExpressions, ValuesOfTheDialectsNumbersAndOperators) {
  const std::pair<const char*, int> table[] = {
      {"1+2*3", 7}, {"(1+2)*3", 9}, {"100/7", 14}, {"100%7", 2}, {"0FFH-0FH", 0xF0}, {"1010B", 10},
      {"0ABCDH", 0xABCD}, {"77O", 63}, {"0ffh", 0xFF}, {"17o", 170}, {"'A'", 0x41}, {"'a'+1", 0x62},
      {"$", 0x0100}, {"$+3", 0x0103}, {"-(-5)", 5}, {"2*-3+10", 4}, {"+7", 7},
      {"LCD_CLR", 0x810C}, {"CSDS", 0x30}, {"WAIT_ENT_ESC", 0x811A}, {"CSX", 0xC0}, {"SP", 0x81}, {"CY", 0xD7},
      {"12XH", 0x121}, {"1W", 10}, {"9Z", 93}, {"7/2*2", 6}, {"8-2-1", 5}, {"-7/2+8", 5}, {"7%-2", 1},
      // The operators beyond the four, and their order: | below ^ below &
      // below = below << >> below + -.
      {"6&3", 2}, {"6|3", 7}, {"6^3", 5}, {"1<<3", 8}, {"80H>>3", 16}, {"2=2", 1}, {"2=3", 0},
      {"!0", 1}, {"!5", 0}, {"~0FFFFH&0FFFFH", 0}, {"1+2<<1", 6}, {"1|2&0", 1}, {"2*3=6", 1}, {"8>>1+1", 2},
      // 32 bits that wrap.
      {"0FFFFFFFFH+1", 0}, {"65536*65536+7", 7},
      // After a whole expression and a blank, another one stands instead;
      // what does not read as one is ignored.
      {"1 2", 2}, {"5 MOD 3", 5}, {"0F0H AND 3CH", 0xF0},
  };
  for (const auto& [expr, value] : table) {
    const TAsmResult r = Assemble({"\tORG\t100H", std::string("\tDW\t") + expr});
    EXPECT_EQ(r.errors, 0) << expr;
    const std::vector<int> bytes = HexBytes(r.hex);
    ASSERT_EQ(bytes.size(), 2u) << expr;
    EXPECT_EQ(bytes[0] * 256 + bytes[1], value) << expr;
  }
}

struct TErrorCase {
  std::vector<std::string> lines;
  int line;
  int code;
  TAsmRecord::TKind kind = TAsmRecord::TKind::Error;
};

TEST(AsmRecords, EachErrorAndWarningOnItsLine) {
  using K = TAsmRecord::TKind;
  const TErrorCase table[] = {
      {{"\tNOP", "X:\tNOP\t1"}, 2, 9},
      {{"\tmov\tA,#1"}, 1, 2},
      {{"\tEQU\t5"}, 1, 3},
      {{"L:\tORG\t0"}, 1, 4},
      {{"\tDB\t'ABC"}, 1, 5},
      {{"\tORG"}, 1, 6},
      // The original program stops on a name without a value: here it is
      // a missing operand.
      {{"X\tEQU"}, 1, 6},
      {{"X\tBIT\t"}, 1, 6},
      {{"\tMOV\t,A"}, 1, 7},
      {{"\tMOV\tA,#'AB'"}, 1, 7},
      {{"\tMOV\t#1,A"}, 1, 7},
      {{"\tMOV"}, 1, 9},
      {{"\tMOV\tA,"}, 1, 9},
      {{"\tMOV\tA,B,C"}, 1, 8},
      {{"\tMOV\tA"}, 1, 9},
      {{"\tRR\tB"}, 1, 10},
      {{"\tMOVX\tA,B"}, 1, 11},
      {{"\tMOV\tA,#256"}, 1, 13},
      {{"\tMOV\tA,#-1"}, 1, 13},
      {{"F\tBIT\t100H"}, 1, 13},
      {{"X\tEQU\t10000H"}, 1, 13},
      {{"X\tEQU\t-2147483648/-1"}, 1, 13},
      {{"F\tBIT\tP1"}, 1, 14},
      {{"R\tREG\tTR0"}, 1, 14},
      {{"\tMOV\tA,TR0"}, 1, 15},
      {{"L:\tMOV\tA,L"}, 1, 15},
      {{"\tMOV\tA,CSDS"}, 1, 15},
      {{"\tSETB\tP1"}, 1, 16},
      {{"\tLJMP\tP1"}, 1, 17},
      {{"\tMOV\t100H,A"}, 1, 18},
      {{"\tSJMP\t$+200"}, 1, 19},
      {{"\tLJMP\t10000H"}, 1, 20},
      {{"\tORG\t7FEH", "\tAJMP\t0"}, 2, 21},
      {{"\tMOV\tC,ACC.8"}, 1, 22},
      {{"\tMOV\tA,#1+"}, 1, 22},
      {{"\tDW\tP1.1"}, 1, 22},
      {{"\tMOV\tA,#(1"}, 1, 23},
      {{"\tMOV\tA,#19AB"}, 1, 24},
      {{"\tMOV\tA,#102B"}, 1, 24},
      {{"\tMOV\tA,#12Q"}, 1, 24},
      {{"\tMOV\tA,#12D"}, 1, 24},
      {{"\tMOV\tA,#1%0"}, 1, 25},
      {{"\tMOV\tA,#NIEMA"}, 1, 26},
      {{"\tMOV\tA,R8"}, 1, 26},
      {{"\tPUSH\tA"}, 1, 26},
      {{"X\tEQU\tY", "Y\tEQU\t1"}, 1, 26},
      {{"\tDB\tL", "L:\tNOP"}, 1, 26},
      {{"\tLCALL\tWAIT_ENTER_ESC"}, 1, 26},
      // A warning on the line never hides its error.
      {{"\tMOV\t0FFH,NIC"}, 1, 26},
      {{"\tSETB\tTR0.1"}, 1, 27},
      {{"\tSETB\t30H.1"}, 1, 28},
      {{"CSDS\tEQU\t1"}, 1, 29},
      {{"T1:\tNOP"}, 1, 29},
      {{"L:\tNOP", "L:\tNOP"}, 2, 29},
      {{"X:\tEQU\t1"}, 1, 30},
      {{"X\tNOP"}, 1, 31},
      {{"\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1",
        "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1", "\tIF\t1",
        "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF",
        "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF", "\tENDIF"},
       17, 32},
      {{"\tIF\t1", "\tNOP", "\tEND"}, 3, 33},
      {{"\tELSE"}, 1, 34},
      {{"\tIF\t1", "\tELSE", "\tELSE", "\tENDIF"}, 3, 34},
      {{"\tENDIF"}, 1, 35},
      {{"M\tMACRO", "N\tMACRO", "\tENDM"}, 2, 36},
      {{"M\tMACRO", "\tM", "\tENDM", "\tM"}, 4, 37},
      {{"M\tMACRO\tX", "\tDB\tX", "\tENDM", "\tM"}, 4, 9},
      {{"M\tMACRO\tX", "\tDB\tX", "\tENDM", "\tM\t1,2"}, 4, 9},
      {{"M\tMACRO", "\tNOP"}, 2, 38},
      {{"\tORG\t10H", "\tORG\t8"}, 2, 39},
      {{"1L:\tNOP"}, 1, 40},
      {{"L?:\tNOP"}, 1, 40},
      {{"LAB2\tORG\t10H"}, 1, 4},
      {{"\tMOV\t0FFH,A"}, 1, 1, K::Warning},
      {{"X\tSET\t1", "X\tSET\tP1.0"}, 2, 2, K::Warning},
  };
  for (const TErrorCase& c : table) {
    const TAsmResult r = Assemble(c.lines);
    ASSERT_EQ(r.records.size(), 1u) << c.lines.back();
    EXPECT_EQ(r.records[0].line, c.line) << c.lines.back();
    EXPECT_EQ(r.records[0].code, c.code) << c.lines.back();
    EXPECT_EQ(r.records[0].kind, c.kind) << c.lines.back();
    EXPECT_EQ(r.records[0].text, c.kind == K::Error ? AsmErrorText(c.code) : AsmWarningText(c.code));
    EXPECT_EQ(r.hex.empty(), c.kind == K::Error) << c.lines.back();
  }
}

TEST(AsmRecords, TextsOfEveryCode) {
  for (int code = 1; code <= 40; ++code) EXPECT_STRNE(AsmErrorText(code), "") << code;
  EXPECT_STREQ(AsmErrorText(26), "NIEZNANY SYMBOL");
  EXPECT_STREQ(AsmErrorText(0), "");
  EXPECT_STREQ(AsmErrorText(41), "");
  EXPECT_STREQ(AsmWarningText(2), "ZMIANA TYPU SYMBOLU");
  EXPECT_STREQ(AsmWarningText(3), "");
  EXPECT_STREQ(AsmKindWord(TAsmRecord::TKind::Error), "B\xA3\xA5" "D");
}

// Forward references resolve in instruction operands only.
TEST(AsmRecords, ForwardReferencesResolveAndTheLinesAreCounted) {
  const TAsmResult r = Assemble({"\tLJMP\tDALEJ", "DALEJ:\tMOV\tA,#X", "X\tEQU\tDALEJ+1", "\tEND", "smieci"});
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(Hex(HexBytes(r.hex)), "02 00 03 74 04");
  EXPECT_EQ(r.lines, 4);
}

// After an error the statement is still carried out: the other operands
// are written, a label is defined, and a failed check writes 0 after it.
TEST(AsmRecords, TheStatementIsCarriedOutAfterAnError) {
  const std::pair<const char*, const char*> table[] = {
      {"\tMOV\tTH2,B", "85 F0 00"},    {"\tDB\t1,NIC,3", "01 00 03"}, {"\tMOV\tQ,#3", "75 00 03"},
      {"\tMOV\t300,#1", "75 2C 00"},   {"\tCJNE\tA,#-1,$", "B4 FF 00"}, {"\tMOV\tA,#300", "74 2C"},
      {"\tSJMP\t$+130", "80 80"},       {"\tDB\t'A'+1,2", "02"},       {"\tANL\tC,A", "82 00"},
  };
  for (const auto& [statement, bytes] : table) {
    const TAsmResult r = Assemble({statement});
    ASSERT_EQ(r.errors, 1) << statement;
    EXPECT_TRUE(r.hex.empty()) << statement;
    // The listing's row holds the bytes the original program writes.
    const std::string row = SourceLines(r.listing).front();
    EXPECT_EQ(row.substr(14, 10).find(bytes), 0u) << statement << ": " << row;
  }
  // "MOV A," takes no bytes, so later addresses stay.
  const TAsmResult r = Assemble({"\tMOV\tA,", "L:\tNOP"});
  EXPECT_NE(r.listing.find("     2  0000: 00"), std::string::npos) << r.listing;
}

}  // namespace

namespace {

// A line is read as DSM51ASS reads a file: in pieces of 160 bytes, each
// listed and numbered as a line of its own, while a record stays on the
// source line it came from (the line the editor shows).
TEST(AsmReading, LongLinesComeInPiecesAndRecordsStayOnTheirLine) {
  const std::string line = "\tNOP\t;" + std::string(154, 'X') + "Q" + std::string(159, 'Y') + "W";
  const TAsmResult r = Assemble({line, "\tMOV\tA,#NIC"});
  ASSERT_EQ(r.records.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(r.records[k].line, 1) << k;
    EXPECT_EQ(r.records[k].code, 31) << k;  // the pieces start in column 1: labels without ':'
  }
  EXPECT_EQ(r.records[2].line, 2);
  EXPECT_EQ(r.lines, 4);
  EXPECT_NE(r.listing.find("\r\n     4  0001: 74 00"), std::string::npos) << r.listing;
}

// The bytes a file's reading looks at: LF ends a line (a CR before it
// goes with it), a lone CR is nothing, a zero byte ends its line, a form
// feed is a blank, 1AH ends the file, and a line whose first byte is
// above 7FH is listed and not read.
TEST(AsmReading, TheBytesOfAFileAsDsm51AssReadsThem) {
  EXPECT_EQ(Dsm51SourceLines("A\r\nB\nC\rD\r\r\nE"), (std::vector<std::string>{"A", "B", "C\rD\r", "E"}));
  EXPECT_EQ(Dsm51SourceLines("A\r\n\x1a\r\nB\r\n"), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Dsm51SourceLines("A\n"), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(Dsm51SourceLines("").empty());
  const std::pair<std::string, const char*> table[] = {
      {"\tNOP\r\tNOP", "error 9"},          // one line: NOP with an operand
      {"\r\tNOP", "00"},                    // the CR is nothing
      {"\tNOP", "00"},
      {std::string("\tNOP\0\tRET", 9), "00"},  // the rest of the line is gone
      {"\tMOV\fA,#1", "74 01"},             // a form feed is a blank
      {"\xA3\tNOP", ""},                    // not read, no error
      {"\tNOP\x1a\tRET", "00"},
  };
  for (const auto& [source, bytes] : table) {
    const TAsmResult r = Assemble(Dsm51SourceLines(source));
    EXPECT_EQ(r.errors ? "error " + std::to_string(r.records[0].code) : Hex(HexBytes(r.hex)), bytes) << source;
  }
}

}  // namespace
