#pragma once
// Inside the assembler: one run's state over both passes, and the codes of
// the records it raises. Its parts are defined by what they are about:
// passes and statements (assembler.cpp), directives and macro expansion
// (asm_directives.cpp), instruction encoding (asm_encode.cpp), expressions
// (asm_expr.cpp), symbols (asm_symbols.cpp), records, listing and Intel
// HEX (asm_output.cpp).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/asm_messages_p.h"
#include "assembler/asm_syntax_p.h"
#include "assembler/asm_tables_p.h"
#include "assembler/assembler.h"
#include "assembler/builtin_names.h"

namespace asm51 {

// The records' codes by name, for the code that raises them: errors
// eSyntax (1) to eLabelChar (40), warnings wNoRam (1) and wKindChange (2).
enum : int {
#define VELMORA_MESSAGE(name, kind, code, text) name = code,
  VELMORA_ASM_MESSAGES(VELMORA_MESSAGE)
#undef VELMORA_MESSAGE
};

// How deep IFs nest, and macro expansions, before the program gives up.
constexpr int kMaxIfDepth = 16;
constexpr int kMaxMacroDepth = 21;
constexpr std::size_t kLongestName = 32;
// The longest piece of a line the program reads at once.
constexpr std::size_t kPieceLength = 160;

enum class TDefKind : std::uint8_t { Label, Equ, Set, Bit, Reg };

// What a built-in name is to an expression.
inline TSymKind BuiltinKind(TBuiltinKind k) {
  switch (k) {
    case TBuiltinKind::Sfr: return TSymKind::Register;
    case TBuiltinKind::Bit: return TSymKind::Bit;
    case TBuiltinKind::IoAddress:
    case TBuiltinKind::Routine: return TSymKind::Board;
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
  std::vector<std::string> params;  // the names its calls' operands stand for
  std::vector<std::string> body;    // with the closing ENDM/MACEND line
};

// An expression's binary operators.
enum class TOperator { None, Or, Xor, And, Equal, ShiftLeft, ShiftRight, Plus, Minus, Times, Divide, Modulo };

// Where a value is used, which decides the kinds it may have.
enum class TUse { Immediate, Direct, Bit, Address, Data, Equ, BitDef, RegDef };

// Where an IF stands: its lines are assembled; they are not and its ELSE
// part will be; they are not and nothing more of it will be (its part was
// assembled); or nothing of it is, being inside a part that is skipped.
enum class TIfState { Taking, Waiting, Done, Dead };

struct TIfFrame {
  TIfState state;
  bool elseSeen;
};

// What a listing line shows between its number and the source text.
enum class TField { Blank, Address, Value, IfDepth };

// The source's lines, held by the caller: a string each, or one text and
// where each line ends in it.
class TSourceLines {
 public:
  explicit TSourceLines(const std::vector<std::string>& lines) : strings_(&lines) {}
  TSourceLines(std::string_view text, std::span<const std::size_t> ends) : text_(text), ends_(ends) {}
  std::size_t size() const { return strings_ ? strings_->size() : ends_.size(); }
  std::string_view operator[](std::size_t index) const {
    if (strings_) return (*strings_)[index];
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return text_.substr(start, ends_[index] - start);
  }

 private:
  const std::vector<std::string>* strings_ = nullptr;
  std::string_view text_;
  std::span<const std::size_t> ends_;
};

class TAssembler {
 public:
  TAssembler(const TSourceLines& lines, const TAsmOptions& options)
      : lines_(lines), list_(!options.checkOnly), sink_(options.symbols) {}

  TAsmResult Run();

 private:
  // ---- passes and lines ----
  void RunPass(int pass);
  void BeginLine(int line);
  // One statement, from the source or a macro's expansion. Returns the macro
  // whose definition it opens, if any.
  // expansion: the depth of the macro expansion it comes from, 0 for none.
  TMacro* Statement(std::string_view text, int line, int number, int expansion);

  // ---- records and listing ----
  // Every part raises records; a line shows one, its first error or else
  // its first warning, so that no warning hides an error. Here so that
  // each part has it inline.
  void Record(int code, TAsmRecord::TKind kind = TAsmRecord::TKind::Error) {
    int& slot = kind == TAsmRecord::TKind::Error ? lineError_ : lineWarning_;
    if (slot == 0) slot = code;
  }
  void RecordAt(int line, int code, TAsmRecord::TKind kind);
  void FlushRecords();
  void ListLine(std::string_view text, int number, int expansion, TField field, int value);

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
    // A name is told apart by its first 32 characters; a longer one can be
    // defined but is never found, as in the original program.
    if (name.size() > kLongestName) return nullptr;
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
  // Evaluates one operand's expression; on an error, records it and gives
  // 0. The statement's other operands are evaluated all the same.
  bool Eval(std::string_view text, TValue& out);
  // Eval, and then the kind checked against its use: a bit or a code
  // address is no direct address, and so on. On a wrong kind the value is
  // kept for the caller to decide.
  bool EvalFor(TUse use, std::string_view text, TValue& out);
  // The descent below Eval, defined and called in asm_expr.cpp only:
  // inline, so that the compiler folds its levels together as it sees fit.
  inline TOperator PeekOperator(TCursor& c);
  // The binary operators that bind at least as tightly as `lowest`.
  inline TValue Binary(TCursor& c, int& error, int lowest);
  inline TValue Unary(TCursor& c, int& error);
  // A primary, and the bit selected from it after a '.'.
  inline TValue Selected(TCursor& c, int& error);
  inline TValue Primary(TCursor& c, int& error);

  // ---- directives and macros ----
  int NameDirective(TDirective d, const TParsed& p);
  void Org(const TParsed& p);
  void Data(bool words, std::string_view field);
  void Conditional(TDirective d, const TParsed& p, bool active);
  void Expand(const TMacro& macro, std::string_view name, const std::vector<std::string_view>& args, int line);

  // ---- instructions ----
  bool Instruction(const TMnemonic& m, std::string_view field);
  // Called from Instruction's loop over the operands only (asm_encode.cpp).
  inline void Operand(TSlot slot, std::string_view text, int reg, std::uint8_t* code, int at, int size);

  const TSourceLines& lines_;
  const bool list_;
  TAsmSymbolSink* const sink_;
  TAsmResult result_;
  std::unordered_map<std::string, TSymbol> symbols_;
  std::unordered_map<std::string, TMacro> macros_;
  TMacro scratchMacro_;
  std::vector<std::string> expanding_;
  std::vector<TIfFrame> ifStack_;
  std::vector<TAsmRecord> pending_;
  std::vector<std::uint8_t> bytes_;
  int pass_ = 1;
  int pc_ = 0;
  int lineStart_ = 0;
  long stmt_ = 0;
  int ifDepth_ = 0;
  int line_ = 0;
  // The line's record: its first error, else its first warning.
  int lineError_ = 0;
  int lineWarning_ = 0;
  // While a directive's operand is read: names defined further down are
  // unknown there.
  bool noForward_ = false;
  // Whether any line holds a byte that reading a line looks for.
  bool controlBytes_ = false;
  // Set by EvalFor when a value's kind does not fit its use, and by the
  // encoding when an operand fails its checks: the instruction's later
  // operands are then written as 0.
  bool kindFailed_ = false;
  bool operandStopped_ = false;
  bool ended_ = false;
  int hexStart_ = 0;
  int hexCount_ = 0;
  std::uint8_t hexData_[16] = {};
};

}  // namespace asm51
