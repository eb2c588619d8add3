#pragma once
// The assembler's fixed tables: the 8051 instruction forms, and the kinds
// of value its expressions tell apart (the names it knows without a
// definition are builtin_names.h's). Immutable after their first use, so
// shared by every call of Assemble.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What a value stands for, which decides where it may be used: a number,
// a code address (labels and $), a bit, a register's direct address, a
// bit selected with '.' (P1.0), a register word of the operand forms (A,
// R0, DPTR ...), which no expression may use, or a board's address (its
// devices and routines: used as a code address, but a kind of its own to
// SET, which warns when a name's kind changes).
enum class TSymKind : std::uint8_t { Number, Code, Bit, Register, Selected, Keyword, Board };

// The fixed register names and operand shapes an operand's text can be.
enum class TOperandKind : std::uint8_t {
  Expr,      // anything else: an expression (direct, bit, address)
  A, C, AB, Dptr, AtDptr, AtAPlusDptr, AtAPlusPc,
  Rn,        // R0..R7
  AtRi,      // @R0, @R1
  Immediate, // #expr
  NotBit,    // /bit
};

// What one slot of an instruction form takes, and how it is encoded.
enum class TSlot : std::uint8_t {
  None,
  A, C, AB, Dptr, AtDptr, AtAPlusDptr, AtAPlusPc,
  Rn, AtRi,
  Imm8, Imm16,
  Direct, Bit, NotBit,
  Rel, Addr11, Addr16,
};

struct TInsnForm {
  std::uint8_t opcode;
  TSlot slots[3];
};

struct TMnemonic {
  std::string_view name;
  int operands;  // the same for every form of a mnemonic
  std::vector<TInsnForm> forms;
};

const TMnemonic* FindMnemonic(std::string_view name);
// The whole table, for the code that describes it.
const std::vector<TMnemonic>& AllMnemonics();
bool IsSfrAddress(int address);  // a byte address 80H..FFH that has a register
