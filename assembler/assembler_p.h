#pragma once
// Inside the assembler: one run's state over both passes, and the codes of
// the records it raises. Its parts are defined by what they are about:
// passes and statements (assembler.cpp), directives and macro expansion
// (asm_directives.cpp), instruction encoding (asm_encode.cpp), expressions
// (asm_expr.cpp), symbols (asm_symbols.cpp), records, listing and Intel
// HEX (asm_output.cpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/asm_syntax_p.h"
#include "assembler/asm_tables_p.h"
#include "assembler/assembler.h"
#include "assembler/builtin_names.h"

namespace asm51 {

// Error codes by name, for the code that raises them.
enum : int {
  eSyntax = 1, eMnemonic = 2, eNoLabel = 3, eLabelNotAllowed = 4, eQuote = 5, eNoOperand = 6,
  eEmptyOperand = 7, eExtraOperand = 8, eOperandCount = 9, eOperand1 = 10, eNumberTooBig = 13,
  eBitType = 16, eDirectRange = 18, eJumpTooFar = 19, eAddressRange = 20, eOther2K = 21,
  eExprSyntax = 22, eParen = 23, eNumberFormat = 24, eDivZero = 25, eUnknownSymbol = 26,
  eBitSelect = 27, eNotBitAddressable = 28, eRedefined = 29, eLabelWithColon = 30,
  eLabelWithoutColon = 31, eTooManyIf = 32, eOpenIf = 33, eElse = 34, eEndif = 35,
  eNestedMacro = 36, eRecursiveMacro = 37, eOpenMacro = 38, eAddressDown = 39, eLabelChar = 40,
};
enum : int { wNoRam = 1, wKindChange = 2 };

// How deep IFs nest, and macro expansions, before the program gives up.
constexpr int kMaxIfDepth = 16;
constexpr int kMaxMacroDepth = 16;

enum class TDefKind : std::uint8_t { Label, Equ, Set, Bit, Reg };

// What a built-in name is to an expression.
inline TSymKind BuiltinKind(TBuiltinKind k) {
  switch (k) {
    case TBuiltinKind::Sfr: return TSymKind::Register;
    case TBuiltinKind::Bit: return TSymKind::Bit;
    case TBuiltinKind::IoAddress: return TSymKind::Number;
    case TBuiltinKind::Routine: return TSymKind::Code;
  }
  return TSymKind::Number;
}

struct TSymbol {
  std::int32_t value = 0;
  TSymKind kind = TSymKind::Number;
  TDefKind def = TDefKind::Equ;
  long stmt = 0;  // the statement that defined it, the same in both passes
};

struct TValue {
  std::int32_t value = 0;
  TSymKind kind = TSymKind::Number;
};

struct TMacro {
  std::vector<std::string> body;  // with the closing ENDM/MACEND line
};

// What a listing line shows between its number and the source text.
enum class TField { Blank, Address, Value, IfDepth };

class TAssembler {
 public:
  TAssembler(const std::vector<std::string>& lines, const TAsmOptions& options)
      : lines_(lines), list_(!options.checkOnly), sink_(options.symbols) {}

  TAsmResult Run();

 private:
  // ---- passes and lines ----
  void RunPass(int pass);
  void BeginLine(int line);
  // One statement, from the source or a macro's expansion. Returns the macro
  // whose definition it opens, if any.
  TMacro* Statement(std::string_view text, int line, int number, bool expansion);

  // ---- records and listing ----
  // Every part raises records, the first of a line only; here so that
  // each of them has it inline.
  void Record(int code, TAsmRecord::TKind kind = TAsmRecord::TKind::Error) {
    if (kind == TAsmRecord::TKind::Error) lineFailed_ = true;
    if (lineHasRecord_) return;
    lineHasRecord_ = true;
    if (pass_ != 2) return;
    pending_.push_back({line_, kind, code, {}});
  }
  void RecordAt(int line, int code, TAsmRecord::TKind kind);
  void FlushRecords();
  void ListLine(std::string_view text, int number, bool expansion, TField field, int value);

  // ---- Intel HEX ----
  void AppendHexByte(int address, std::uint8_t byte);
  void FlushHex();

  // ---- symbols ----
  void Define(std::string_view name, std::int32_t value, TSymKind kind, TDefKind def);
  // Tells the symbol sink, if any, of a definition that took effect
  // (asm_symbol_sink.cpp); macro is true for a macro's name.
  void TellDefinition(std::string_view name, std::int32_t value, TSymKind kind, TDefKind def, bool macro);
  // On the path of every name in an expression, so inline.
  const TSymbol* Lookup(std::string_view name, TSymbol& builtin) const {
    const auto it = symbols_.find(std::string(name));
    if (it != symbols_.end()) return &it->second;
    if (const TBuiltinName* b = FindBuiltinName(name)) {
      builtin = {static_cast<std::int32_t>(b->value), BuiltinKind(b->kind), TDefKind::Equ, 0};
      return &builtin;
    }
    return nullptr;
  }

  // ---- expressions ----
  struct TCursor;
  // Evaluates one operand's expression. After the line's first error no
  // more is evaluated and every value is 0.
  bool Eval(std::string_view text, TValue& out);
  // The descent below Eval, defined and called in asm_expr.cpp only:
  // inline, so that the compiler folds its levels together as it sees fit.
  inline TValue Sum(TCursor& c, int& error);
  inline TValue Product(TCursor& c, int& error);
  inline TValue Unary(TCursor& c, int& error);
  // A primary, and the bit selected from it after a '.'.
  inline TValue Selected(TCursor& c, int& error);
  inline TValue Primary(TCursor& c, int& error);

  // ---- directives and macros ----
  int NameDirective(TDirective d, const TParsed& p);
  void Org(const TParsed& p);
  void Data(bool words, std::string_view field);
  void Conditional(TDirective d, const TParsed& p, bool active);
  void Expand(const TMacro& macro, std::string_view name, int line);

  // ---- instructions ----
  bool Instruction(const TMnemonic& m, std::string_view field);
  // Called from Instruction's loop over the operands only (asm_encode.cpp).
  inline void Operand(TSlot slot, std::string_view text, int reg, std::uint8_t* code, int at, int size);

  const std::vector<std::string>& lines_;
  const bool list_;
  TAsmSymbolSink* const sink_;
  TAsmResult result_;
  std::unordered_map<std::string, TSymbol> symbols_;
  std::unordered_map<std::string, TMacro> macros_;
  TMacro scratchMacro_;
  std::vector<std::string> expanding_;
  std::vector<int> ifStack_;
  std::vector<TAsmRecord> pending_;
  std::vector<std::uint8_t> bytes_;
  int pass_ = 1;
  int pc_ = 0;
  int lineStart_ = 0;
  long stmt_ = 0;
  int ifDepth_ = 0;
  int line_ = 0;
  bool lineHasRecord_ = false;
  bool lineFailed_ = false;
  bool ended_ = false;
  int hexStart_ = 0;
  int hexCount_ = 0;
  std::uint8_t hexData_[16] = {};
};

}  // namespace asm51
