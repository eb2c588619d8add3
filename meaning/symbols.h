#pragma once
// The symbols of one program, as the assembler reads it: every name it
// defines (labels, EQU, SET, BIT, REG and macros) with its kind, value and
// the line that defines it, and every place the name is used. The
// definitions come from a run of the assembler itself, so forward
// references, IF branches, macros and a name defined twice read exactly as
// its verdict says; the uses are the names in each line's fields as the
// assembler's line syntax splits them.
//
// Lines are Windows-1250 bytes as the document holds them; they are read
// in capitals, as the check before assembling reads them, and every
// column is a byte of the line (the conversion to capitals keeps them).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/assembler.h"

namespace meaning {

enum class TSymbolKind : std::uint8_t { Label, Equ, Set, Bit, Reg, Macro };

// "etykieta", "stała (EQU)", ... (UTF-8).
const char* KindWord(TSymbolKind kind);

// A name's place: 1-based line, bytes [begin, end) of the line.
struct TSpan {
  int line = 0;
  int begin = 0;
  int end = 0;
  bool operator==(const TSpan&) const = default;
};

struct TSymbol {
  std::string name;  // in capitals
  TSymbolKind kind = TSymbolKind::Label;
  std::int32_t value = 0;  // a SET's first value
  bool isCode = false;
  bool isBit = false;
  bool isRegister = false;
  // Where the name is defined. A name that a macro's expansion defines
  // has no place of its own: its span is empty, on the call's line.
  TSpan definition;
  // Every other occurrence in source order: uses in expressions, macro
  // calls, a later SET of it, a refused second definition, and the names
  // in lines that a false IF or a macro's body keeps from being read.
  std::vector<TSpan> uses;
  // The comment on its line, else the comment lines right above it
  // (Windows-1250, without the ';').
  std::string comment;
};

class TProgramSymbols {
 public:
  TProgramSymbols() = default;

  // Runs the check (the assembler, records only) with the symbols
  // collected, and finds the uses.
  static TProgramSymbols Analyse(std::vector<std::string> lines);

  const std::vector<TSymbol>& Symbols() const { return symbols_; }
  const TSymbol* Find(std::string_view name) const;  // any case

  // What the check said: the assembler's records and counts.
  const TAsmResult& Check() const { return check_; }

  // The lines as read (in capitals).
  const std::vector<std::string>& Lines() const { return lines_; }

  // The name (a run of name characters) that a byte of a line lies in or
  // ends at, in capitals; empty when there is none. Its span goes to *span.
  std::string_view NameAt(int line, int column, TSpan* span = nullptr) const;

  // The definition and every use, in source order.
  std::vector<TSpan> Occurrences(const TSymbol& symbol) const;

 private:
  std::vector<std::string> lines_;
  std::vector<TSymbol> symbols_;
  std::unordered_map<std::string, std::size_t> index_;
  TAsmResult check_;
};

}  // namespace meaning
