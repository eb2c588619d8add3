#pragma once
// What a run of the assembler tells about the names it defines, for the
// code that explains a program (its symbols, where they are and what they
// hold). Only the definitions that take effect are told, once each, from
// the second pass, so the values are the final ones.

#include <cstdint>
#include <string_view>

struct TAsmDefinition {
  enum class TKind : std::uint8_t { Label, Equ, Set, Bit, Reg, Macro };
  std::string_view name;
  TKind kind = TKind::Label;
  std::int32_t value = 0;
  bool isCode = false;      // the value is a code address (a label, or EQU of one)
  bool isBit = false;       // the value is a bit address
  bool isRegister = false;  // the value names a register
  int line = 0;             // 1-based; a macro expansion's definitions are on its call's line
  int column = -1;          // the name's byte in that line, -1 when it comes from an expansion
};

class TAsmSymbolSink {
 public:
  virtual void Defined(const TAsmDefinition& definition) = 0;

 protected:
  ~TAsmSymbolSink() = default;
};
