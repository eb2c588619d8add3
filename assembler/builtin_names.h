#pragma once
// The names DSM51ASS 2.1 knows without a definition: the 8051's special
// function registers and bits, the DSM-51 board's input/output addresses
// and its monitor's routines, each with the value the assembler gives it.
// One table for the assembler, the simulated board and naming help;
// standard library only, so each of them links it without the assembler.

#include <span>
#include <string_view>

enum class TBuiltinKind {
  Sfr,        // a special function register: a direct address 80H..FFH
  Bit,        // a bit of a bit-addressable register
  IoAddress,  // a board's device: the low byte of its external data address
              // (FFxxH, P2 giving the high byte), e.g. CSDS = 30H
  Routine,    // a monitor routine's code address, 8100H..812AH
};

struct TBuiltinName {
  std::string_view name;   // in capitals, as a program writes it
  unsigned value;
  TBuiltinKind kind;
  std::string_view group;  // "8051" or "DSM-51"
};

// Every built-in name, the 8051's first, in the order of their addresses
// within each kind.
std::span<const TBuiltinName> BuiltinNames();

// The entry of a name in capitals, or nullptr. Names are matched exactly:
// "p1" is no built-in name (DSM51ASS tells capitals from small letters).
const TBuiltinName* FindBuiltinName(std::string_view upperName);
