#pragma once
// What the names that need no definition mean: every mnemonic with its
// operand forms (the assembler's own encoding table, with each form's
// bytes and machine cycles), the flags it changes and what it does; the
// directives; the operand registers; the SFRs and bits, the DSM-51 board's
// addresses and its monitor's routines (the assembler's built-in names,
// each with what it is). Texts are UTF-8, in Polish.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meaning {

struct TFormCard {
  std::string operands;  // e.g. "A, Rn", "direct, #data" ("" for none)
  std::uint8_t opcode = 0;  // the first of its opcodes (Rn adds n, @Ri adds i, addr11 its page)
  int opcodes = 1;          // how many opcodes the form spans: 8 for Rn and addr11, 2 for @Ri
  int bytes = 0;
  int cycles = 0;           // machine cycles
};

struct TInstructionCard {
  std::string_view mnemonic;
  int operands = 0;
  std::vector<TFormCard> forms;
  std::string_view flags;        // the flags it changes, "" for none
  std::string_view description;  // one line
};

enum class TNameKind : std::uint8_t { Sfr, Bit, BoardAddress, Routine, Directive, Register };

struct TNameCard {
  std::string_view name;
  TNameKind kind = TNameKind::Sfr;
  int value = -1;                // its address or value; -1 for a directive or operand register
  std::string_view description;  // one line
  std::string_view inOut;        // a routine's input and output
  std::string_view stack;        // a routine's stack bytes ("" unknown)
};

const std::vector<TInstructionCard>& InstructionCards();
const TInstructionCard* FindInstruction(std::string_view name);  // capitals

// SFRs, bits, board names and routines, directives, operand registers.
const std::vector<TNameCard>& NameCards();
const TNameCard* FindNameCard(std::string_view name);  // capitals

// Machine cycles of an 8051 opcode (1, 2 or 4), as the simulator counts them.
int OpcodeCycles(std::uint8_t opcode);

// Multi-line texts of a card, for a tooltip (plain UTF-8; markdown=true
// puts the instruction's forms in a table and the name in bold).
std::string CardText(const TInstructionCard& card, bool markdown = false);
std::string CardText(const TNameCard& card, bool markdown = false);
const char* NameKindWord(TNameKind kind);

}  // namespace meaning
