#include "assembler/assembler.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "assembler/asm_tables_p.h"

namespace {

const char* const kErrorTexts[] = {
    "",
    "B\xA3\xA5"
    "D SK\xA3"
    "ADNI",                                            // 1
    "NIEZNANY MNEMONIK",                               // 2
    "BRAK ETYKIETY",                                   // 3
    "DLA TEJ INSTRUKCJI ETYKIETA JEST NIEDOZWOLONA",   // 4
    "NIE ZAMKNI\xCA"
    "TY CUDZYS\xA3\xD3"
    "W",                                               // 5
    "BRAK OPERANDU",                                   // 6
    "PUSTY OPERAND",                                   // 7
    "ZB\xCA"
    "DNE ZNAKI ZA OPERANDEM",                          // 8
    "Z\xA3"
    "A LICZBA OPERAND\xD3"
    "W",                                               // 9
    "Z\xA3"
    "Y OPERAND 1",                                     // 10
    "Z\xA3"
    "Y OPERAND 2",                                     // 11
    "Z\xA3"
    "Y OPERAND 3",                                     // 12
    "LICZBA ZBYT DU\xAF"
    "A",                                               // 13
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA",                                            // 14
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DIRECT",                                     // 15
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DLA BITU",                                   // 16
    "Z\xA3"
    "Y TYP WYRA\xAF"
    "ENIA DLA ADRESU",                                 // 17
    "OPERAND DIRECT POZA ZAKRESEM 0..256",             // 18
    "ZA D\xA3"
    "UGI SKOK WZGL\xCA"
    "DY",                                              // 19
    "ADRES POZA OBSZAREM PAMI\xCA"
    "CI PROGRAMU (64K)",                               // 20
    "ADRES DOCELOWY W INNYM 2K BLOKU NI\xAF"
    " NAST\xCA"
    "PNA INSTRUKCJA",                                  // 21
    "Z\xA3"
    "A SK\xA3"
    "ADNIA WYRA\xAF"
    "ENIA",                                            // 22
    "SPODZIEWANY ')'",                                 // 23
    "Z\xA3"
    "Y FORMAT LICZBY",                                 // 24
    "PR\xD3"
    "BA DZIELENIA PRZEZ 0",                            // 25
    "NIEZNANY SYMBOL",                                 // 26
    "NIEDOZWOLONA SELEKCJA BITU",                      // 27
    "REJESTR NIE JEST ADRESOWALNY BITOWO",             // 28
    "WIELOKROTNA DEFINICJA SYMBOLU",                   // 29
    "SPODZIEWANA ETYKIETA BEZ ':'",                    // 30
    "SPODZIEWANA ETYKIETA Z ':'",                      // 31
    "ZBYT WIELE WARUNK\xD3"
    "W IF",                                            // 32
    "NIE ZAKO\xD1"
    "CZONE IF",                                        // 33
    "NIEOCZEKIWANE ELSE",                              // 34
    "NIEOCZEKIWANE ENDIF",                             // 35
    "ZAG\xA3\xCA"
    "BIANIE MAKR NIE DOZWOLONE",                       // 36
    "MAKRO ROZWIJANE W NIESKO\xD1"
    "CZONO\x8C\xC6",                                   // 37
    "NIE ZAKO\xD1"
    "CZONA DEFINICJA MAKRA",                           // 38
    "ZMNIEJSZENIE ADRESU",                             // 39
    "Z\xA3"
    "Y ZNAK W ETYKIECIE",                              // 40
};

const char* const kWarningTexts[] = {
    "",
    "NIE ISTNIEJ\xA5"
    "CY ADRES WEWN\xCA"
    "TRZNEGO RAMU",        // 1
    "ZMIANA TYPU SYMBOLU", // 2
};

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The value a digit of a number stands for. Letters past F count from the
// small letters, so that most of them fall outside every base and a few
// (X, Y, Z ...) read as small digits, as the original program reads them.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

const char kHex[] = "0123456789ABCDEF";

void AppendHex2(std::string& out, int v) {
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}
void AppendHex4(std::string& out, int v) {
  AppendHex2(out, (v >> 8) & 0xFF);
  AppendHex2(out, v & 0xFF);
}

// Splits an operand field at commas outside quotes. An unclosed quote
// leaves the rest of the field in the last operand.
std::vector<std::string_view> SplitOperands(std::string_view field) {
  std::vector<std::string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\'') quoted = !quoted;
    else if (c == ',' && !quoted) {
      out.push_back(Trim(field.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(field.substr(start)));
  return out;
}

bool HasOpenQuote(std::string_view s) {
  bool quoted = false;
  for (char c : s)
    if (c == '\'') quoted = !quoted;
  return quoted;
}

TOperandKind Classify(std::string_view op, int& reg) {
  if (op.empty()) return TOperandKind::Expr;
  if (op[0] == '#') return TOperandKind::Immediate;
  if (op[0] == '/') return TOperandKind::NotBit;
  if (op == "A") return TOperandKind::A;
  if (op == "C") return TOperandKind::C;
  if (op == "AB") return TOperandKind::AB;
  if (op == "DPTR") return TOperandKind::Dptr;
  if (op == "@DPTR") return TOperandKind::AtDptr;
  if (op == "@A+DPTR") return TOperandKind::AtAPlusDptr;
  if (op == "@A+PC") return TOperandKind::AtAPlusPc;
  if (op.size() == 2 && op[0] == 'R' && op[1] >= '0' && op[1] <= '7') {
    reg = op[1] - '0';
    return TOperandKind::Rn;
  }
  if (op.size() == 3 && op[0] == '@' && op[1] == 'R' && (op[2] == '0' || op[2] == '1')) {
    reg = op[2] - '0';
    return TOperandKind::AtRi;
  }
  return TOperandKind::Expr;
}

bool IsExprSlot(TSlot s) {
  return s == TSlot::Direct || s == TSlot::Bit || s == TSlot::Rel || s == TSlot::Addr11 || s == TSlot::Addr16;
}

// Whether an operand of this kind fits a slot. Failing an exact fit, a slot
// that takes an expression takes any text but an immediate one, which then
// fails as an expression (MOV R0,@R1 is MOV R0,direct with a bad operand).
bool Fits(TSlot slot, TOperandKind kind, bool loose) {
  switch (slot) {
    case TSlot::A: return kind == TOperandKind::A;
    case TSlot::C: return kind == TOperandKind::C;
    case TSlot::AB: return kind == TOperandKind::AB;
    case TSlot::Dptr: return kind == TOperandKind::Dptr;
    case TSlot::AtDptr: return kind == TOperandKind::AtDptr;
    case TSlot::AtAPlusDptr: return kind == TOperandKind::AtAPlusDptr;
    case TSlot::AtAPlusPc: return kind == TOperandKind::AtAPlusPc;
    case TSlot::Rn: return kind == TOperandKind::Rn;
    case TSlot::AtRi: return kind == TOperandKind::AtRi;
    case TSlot::Imm8:
    case TSlot::Imm16: return kind == TOperandKind::Immediate;
    case TSlot::NotBit: return kind == TOperandKind::NotBit;
    default: return IsExprSlot(slot) && (kind == TOperandKind::Expr || (loose && kind != TOperandKind::Immediate));
  }
}

int SlotBytes(TSlot s) {
  switch (s) {
    case TSlot::Imm8: case TSlot::Direct: case TSlot::Bit: case TSlot::NotBit: case TSlot::Rel: case TSlot::Addr11:
      return 1;
    case TSlot::Imm16: case TSlot::Addr16: return 2;
    default: return 0;
  }
}

enum class TDirective { None, Equ, Set, Bit, Reg, Macro, Org, Db, Dw, End, If, Else, Endif, Endm };

TDirective FindDirective(std::string_view w) {
  if (w == "EQU") return TDirective::Equ;
  if (w == "SET") return TDirective::Set;
  if (w == "BIT") return TDirective::Bit;
  if (w == "REG") return TDirective::Reg;
  if (w == "MACRO") return TDirective::Macro;
  if (w == "ORG") return TDirective::Org;
  if (w == "DB") return TDirective::Db;
  if (w == "DW") return TDirective::Dw;
  if (w == "END") return TDirective::End;
  if (w == "IF") return TDirective::If;
  if (w == "ELSE") return TDirective::Else;
  if (w == "ENDIF") return TDirective::Endif;
  if (w == "ENDM" || w == "MACEND") return TDirective::Endm;
  return TDirective::None;
}

bool DefinesName(TDirective d) {
  return d == TDirective::Equ || d == TDirective::Set || d == TDirective::Bit || d == TDirective::Reg ||
         d == TDirective::Macro;
}

// A statement's parts: label field, mnemonic and operand field.
struct TParsed {
  bool hasLabel = false;
  bool colon = false;
  std::string_view label;
  std::string_view mnemonic;
  std::string_view operands;
};

TParsed Parse(std::string_view text) {
  TParsed p;
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (n > 0 && !IsBlank(text[0]) && text[0] != ';') {
    while (i < n && text[i] != ':' && !IsBlank(text[i]) && text[i] != ';') ++i;
    p.hasLabel = true;
    p.label = text.substr(0, i);
    if (i < n && text[i] == ':') {
      p.colon = true;
      ++i;
    }
  }
  // The comment starts at the first ';' outside quotes.
  std::size_t end = i;
  bool quoted = false;
  for (; end < n; ++end) {
    const char c = text[end];
    if (c == '\'') quoted = !quoted;
    else if (c == ';' && !quoted) break;
  }
  std::string_view rest = text.substr(i, end - i);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t w = 0;
  while (w < rest.size() && !IsBlank(rest[w])) ++w;
  p.mnemonic = rest.substr(0, w);
  p.operands = Trim(rest.substr(w));
  return p;
}

bool ValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

enum class TDefKind : std::uint8_t { Label, Equ, Set, Bit, Reg };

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

enum class TField { Blank, Address, Value, IfDepth };

class TAssembler {
 public:
  TAssembler(const std::vector<std::string>& lines, const TAsmOptions& options)
      : lines_(lines), list_(!options.checkOnly) {}

  TAsmResult Run() {
    RunPass(1);
    RunPass(2);
    if (list_ && result_.errors == 0) {
      FlushHex();
      result_.hex += ":00000001FF\r\n";
    }
    if (result_.errors != 0) result_.hex.clear();
    return std::move(result_);
  }

 private:
  // ---- passes and lines ----

  void RunPass(int pass) {
    pass_ = pass;
    pc_ = 0;
    stmt_ = 0;
    ifDepth_ = 0;
    ifStack_.clear();
    macros_.clear();
    expanding_.clear();
    ended_ = false;
    std::string* collecting = nullptr;
    TMacro* macro = nullptr;
    int lastLine = 0;
    int count = 0;
    for (std::size_t idx = 0; idx < lines_.size() && !ended_; ++idx) {
      std::string_view text = lines_[idx];
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      const int line = static_cast<int>(idx) + 1;
      lastLine = line;
      ++count;
      if (macro != nullptr) {
        BeginLine(line);
        const TParsed p = Parse(text);
        const TDirective d = FindDirective(p.mnemonic);
        macro->body.emplace_back(text);
        if (d == TDirective::Macro) Record(eNestedMacro);
        ListLine(text, line, false, TField::Blank, 0);
        if (d == TDirective::Endm) {
          macro = nullptr;
          collecting = nullptr;
        }
        continue;
      }
      macro = Statement(text, line, line, false);
      (void)collecting;
    }
    if (pass_ == 2) {
      result_.lines = count;
      if (macro != nullptr) RecordAt(lastLine, eOpenMacro, TAsmRecord::TKind::Error);
      if (ifDepth_ > 0) RecordAt(lastLine, eOpenIf, TAsmRecord::TKind::Error);
    }
  }

  void BeginLine(int line) {
    line_ = line;
    lineHasRecord_ = false;
    lineFailed_ = false;
  }

  // One statement, from the source or a macro's expansion. Returns the macro
  // whose definition it opens, if any.
  TMacro* Statement(std::string_view text, int line, int number, bool expansion) {
    BeginLine(line);
    ++stmt_;
    lineStart_ = pc_;
    bytes_.clear();
    TField field = TField::Blank;
    int fieldValue = 0;
    TMacro* opened = nullptr;
    const TParsed p = Parse(text);
    const TDirective d = FindDirective(p.mnemonic);
    const bool active = ifStack_.empty() || ifStack_.back() == 1;

    if (!active) {
      if (d == TDirective::If || d == TDirective::Else || d == TDirective::Endif) {
        Conditional(d, p, false);
        field = TField::IfDepth;
        fieldValue = ifDepth_;
      }
      ListLine(text, number, expansion, field, fieldValue);
      return nullptr;
    }

    const TMacro* call = nullptr;
    bool known = d != TDirective::None;
    const TMnemonic* insn = nullptr;
    if (!known && !p.mnemonic.empty()) {
      insn = FindMnemonic(p.mnemonic);
      if (insn == nullptr) {
        const auto it = macros_.find(std::string(p.mnemonic));
        if (it != macros_.end()) call = &it->second;
      }
      known = insn != nullptr || call != nullptr;
    }

    bool proceed = true;
    if (p.hasLabel && !p.colon) {
      if (!DefinesName(d)) {
        Record(known || p.mnemonic.empty() ? eLabelWithoutColon : eMnemonic);
        proceed = false;
      }
    } else if (p.hasLabel && p.colon) {
      if (DefinesName(d)) {
        Record(eLabelWithColon);
        proceed = false;
      } else {
        if (!ValidName(p.label)) Record(eLabelChar);
        else Define(p.label, pc_, TSymKind::Code, TDefKind::Label);
        if (d == TDirective::Org || d == TDirective::End || d == TDirective::If || d == TDirective::Else ||
            d == TDirective::Endif || d == TDirective::Endm)
          Record(eLabelNotAllowed);
        if (p.mnemonic.empty()) field = TField::Address;
      }
    } else if (DefinesName(d)) {
      Record(eNoLabel);
      proceed = false;
    }

    if (proceed && !p.mnemonic.empty()) {
      switch (d) {
        case TDirective::Equ:
        case TDirective::Set:
        case TDirective::Bit:
        case TDirective::Reg:
          fieldValue = NameDirective(d, p);
          field = TField::Value;
          break;
        case TDirective::Macro:
          if (!ValidName(p.label)) {
            Record(eLabelChar);
          } else {
            auto [it, isNew] = macros_.try_emplace(std::string(p.label));
            if (!isNew || FindBuiltin(p.label) != nullptr) Record(eRedefined);
            it->second.body.clear();
            opened = &it->second;
          }
          if (opened == nullptr) opened = &scratchMacro_;
          break;
        case TDirective::Org:
          Org(p);
          field = TField::Address;
          break;
        case TDirective::Db:
        case TDirective::Dw:
          Data(d == TDirective::Dw, p.operands);
          field = TField::Address;
          break;
        case TDirective::End:
          ended_ = true;
          break;
        case TDirective::If:
        case TDirective::Else:
        case TDirective::Endif:
          Conditional(d, p, true);
          field = TField::IfDepth;
          fieldValue = ifDepth_;
          break;
        case TDirective::Endm:
          break;
        case TDirective::None:
          if (insn != nullptr) {
            if (Instruction(*insn, p.operands)) field = TField::Address;
          } else if (call == nullptr) {
            Record(eMnemonic);
          }
          break;
      }
    }

    ListLine(text, number, expansion, field, fieldValue);
    if (proceed && call != nullptr) Expand(*call, p.mnemonic, line);
    if (opened == &scratchMacro_) scratchMacro_.body.clear();
    return opened;
  }

  void Expand(const TMacro& macro, std::string_view name, int line) {
    bool recursive = static_cast<int>(expanding_.size()) >= kMaxMacroDepth;
    for (const std::string& open : expanding_) recursive = recursive || open == name;
    if (recursive) {
      if (pass_ == 2) RecordAt(line, eRecursiveMacro, TAsmRecord::TKind::Error);
      return;
    }
    expanding_.emplace_back(name);
    // The body may hold a definition of its own name; copy what is expanded.
    const std::vector<std::string> body = macro.body;
    int number = 0;
    for (const std::string& text : body) {
      if (ended_) break;
      ++number;
      TMacro* opened = Statement(text, line, number, true);
      if (opened != nullptr) {
        // A definition inside an expansion: it takes the rest of the body.
        (void)opened;
      }
    }
    expanding_.pop_back();
  }

  // ---- records and listing ----

  void Record(int code, TAsmRecord::TKind kind = TAsmRecord::TKind::Error) {
    if (kind == TAsmRecord::TKind::Error) lineFailed_ = true;
    if (lineHasRecord_) return;
    lineHasRecord_ = true;
    if (pass_ != 2) return;
    pending_.push_back({line_, kind, code, {}});
  }

  void RecordAt(int line, int code, TAsmRecord::TKind kind) {
    pending_.push_back({line, kind, code, {}});
    FlushRecords();
  }

  void FlushRecords() {
    for (TAsmRecord& r : pending_) {
      const bool error = r.kind == TAsmRecord::TKind::Error;
      r.text = error ? AsmErrorText(r.code) : AsmWarningText(r.code);
      if (error) ++result_.errors;
      else ++result_.warnings;
      if (list_) {
        result_.listing += "***** ";
        result_.listing += AsmKindWord(r.kind);
        result_.listing += ' ';
        result_.listing += std::to_string(r.code);
        result_.listing += " : ";
        result_.listing += r.text;
        result_.listing += " *****\r\n";
      }
      result_.records.push_back(std::move(r));
    }
    pending_.clear();
  }

  void ListLine(std::string_view text, int number, bool expansion, TField field, int value) {
    if (pass_ != 2) {
      pending_.clear();
      return;
    }
    if (list_) {
      std::string& out = result_.listing;
      char head[32];
      std::snprintf(head, sizeof head, expansion ? ">%5d  " : "%6d  ", number);
      out += head;
      const std::size_t fieldStart = out.size();
      switch (field) {
        case TField::Blank: break;
        case TField::Address:
          AppendHex4(out, lineStart_);
          out += ':';
          for (std::size_t k = 0; k < bytes_.size() && k < 3; ++k) {
            out += ' ';
            AppendHex2(out, bytes_[k]);
          }
          break;
        case TField::Value:
          out += "      ";
          AppendHex4(out, value);
          break;
        case TField::IfDepth: {
          char depth[16];
          std::snprintf(depth, sizeof depth, "      [%02d]", value);
          out += depth;
          break;
        }
      }
      out.append(16 - (out.size() - fieldStart), ' ');
      out += text;
      out += "\r\n";
      for (std::size_t k = 3; k < bytes_.size(); k += 3) {
        out += "        ";
        AppendHex4(out, (lineStart_ + static_cast<int>(k)) & 0xFFFF);
        out += ':';
        for (std::size_t j = k; j < bytes_.size() && j < k + 3; ++j) {
          out += ' ';
          AppendHex2(out, bytes_[j]);
        }
        out += ' ';
        out += "\r\n";
      }
      for (std::size_t k = 0; k < bytes_.size(); ++k) AppendHexByte((lineStart_ + static_cast<int>(k)) & 0xFFFF, bytes_[k]);
    }
    FlushRecords();
  }

  // ---- Intel HEX ----

  void AppendHexByte(int address, std::uint8_t byte) {
    if (hexCount_ == 16 || (hexCount_ > 0 && address != hexStart_ + hexCount_)) FlushHex();
    if (hexCount_ == 0) hexStart_ = address;
    hexData_[hexCount_++] = byte;
  }

  void FlushHex() {
    if (hexCount_ == 0) return;
    std::string& out = result_.hex;
    int sum = hexCount_ + (hexStart_ >> 8) + (hexStart_ & 0xFF);
    out += ':';
    AppendHex2(out, hexCount_);
    AppendHex4(out, hexStart_);
    out += "00";
    for (int k = 0; k < hexCount_; ++k) {
      AppendHex2(out, hexData_[k]);
      sum += hexData_[k];
    }
    AppendHex2(out, (-sum) & 0xFF);
    out += "\r\n";
    hexCount_ = 0;
  }

  // ---- symbols ----

  void Define(std::string_view name, std::int32_t value, TSymKind kind, TDefKind def) {
    if (FindBuiltin(name) != nullptr) {
      Record(eRedefined);
      return;
    }
    auto [it, isNew] = symbols_.try_emplace(std::string(name));
    TSymbol& s = it->second;
    if (isNew || s.stmt == stmt_) {
      s = {value, kind, def, stmt_};
      return;
    }
    if (def == TDefKind::Set && s.def == TDefKind::Set) {
      if (s.kind != kind) Record(wKindChange, TAsmRecord::TKind::Warning);
      s.value = value;
      s.kind = kind;
      return;
    }
    Record(eRedefined);
  }

  const TSymbol* Lookup(std::string_view name, TSymbol& builtin) const {
    const auto it = symbols_.find(std::string(name));
    if (it != symbols_.end()) return &it->second;
    if (const TBuiltinSymbol* b = FindBuiltin(name)) {
      builtin = {b->value, b->kind, TDefKind::Equ, 0};
      return &builtin;
    }
    return nullptr;
  }

  // ---- expressions ----

  // Brackets and signs nest no deeper than this, so that a line of a
  // million '(' cannot exhaust the stack.
  static constexpr int kMaxNesting = 256;

  struct TCursor {
    std::string_view s;
    std::size_t i = 0;
    int depth = 0;
    void Skip() {
      while (i < s.size() && IsBlank(s[i])) ++i;
    }
    char Peek() {
      Skip();
      return i < s.size() ? s[i] : '\0';
    }
  };

  // Evaluates one operand's expression. After the line's first error no
  // more is evaluated and every value is 0.
  bool Eval(std::string_view text, TValue& out) {
    out = {};
    if (lineFailed_) return false;
    TCursor c{text, 0};
    int error = 0;
    TValue v = Sum(c, error);
    if (error == 0 && c.Peek() != '\0') error = eExprSyntax;
    if (error != 0) {
      Record(error);
      return false;
    }
    out = v;
    return true;
  }

  TValue Sum(TCursor& c, int& error) {
    TValue left = Product(c, error);
    while (error == 0) {
      const char op = c.Peek();
      if (op != '+' && op != '-') break;
      ++c.i;
      const TValue right = Product(c, error);
      if (error != 0) break;
      const std::int64_t r = op == '+' ? std::int64_t{left.value} + right.value : std::int64_t{left.value} - right.value;
      left = {Wrap(r), TSymKind::Number};
    }
    return left;
  }

  TValue Product(TCursor& c, int& error) {
    TValue left = Unary(c, error);
    while (error == 0) {
      const char op = c.Peek();
      if (op != '*' && op != '/' && op != '%') break;
      ++c.i;
      const TValue right = Unary(c, error);
      if (error != 0) break;
      std::int64_t r = 0;
      if (op == '*') {
        r = std::int64_t{left.value} * right.value;
      } else {
        if (right.value == 0) {
          error = eDivZero;
          break;
        }
        r = op == '/' ? std::int64_t{left.value} / right.value : std::int64_t{left.value} % right.value;
      }
      left = {Wrap(r), TSymKind::Number};
    }
    return left;
  }

  TValue Unary(TCursor& c, int& error) {
    if (c.depth >= kMaxNesting) {
      error = eExprSyntax;
      return {};
    }
    ++c.depth;
    TValue v;
    if (c.Peek() == '-') {
      ++c.i;
      v = Unary(c, error);
      v = {Wrap(-std::int64_t{v.value}), TSymKind::Number};
    } else {
      v = Selected(c, error);
    }
    --c.depth;
    return v;
  }

  // A primary, and the bit selected from it after a '.'.
  TValue Selected(TCursor& c, int& error) {
    TValue base = Primary(c, error);
    if (error != 0 || c.i >= c.s.size() || c.s[c.i] != '.') return base;
    ++c.i;
    const TValue bit = Primary(c, error);
    if (error != 0) return {};
    if (base.kind == TSymKind::Bit) {
      error = eBitSelect;
      return {};
    }
    if (bit.value < 0 || bit.value > 7) {
      error = eExprSyntax;
      return {};
    }
    if (base.value >= 0x20 && base.value <= 0x2F) return {(base.value - 0x20) * 8 + bit.value, TSymKind::Bit};
    if (base.value >= 0x80 && base.value <= 0xFF && base.value % 8 == 0) return {base.value + bit.value, TSymKind::Bit};
    error = eNotBitAddressable;
    return {};
  }

  TValue Primary(TCursor& c, int& error) {
    const char ch = c.Peek();
    const std::string_view s = c.s;
    if (ch == '(') {
      ++c.i;
      const TValue v = Sum(c, error);
      if (error != 0) return {};
      if (c.Peek() != ')') {
        error = eParen;
        return {};
      }
      ++c.i;
      return v;
    }
    if (ch == '$') {
      ++c.i;
      return {lineStart_, TSymKind::Code};
    }
    if (ch == '\'') {
      const std::size_t close = s.find('\'', c.i + 1);
      if (close == std::string_view::npos) {
        error = eQuote;
        return {};
      }
      const std::size_t length = close - c.i - 1;
      const int value = static_cast<unsigned char>(s[c.i + 1]);
      c.i = close + 1;
      if (length != 1) {
        error = eEmptyOperand;
        return {};
      }
      return {value, TSymKind::Number};
    }
    if (IsDigit(ch)) {
      std::size_t end = c.i;
      while (end < s.size() && (IsLetter(s[end]) || IsDigit(s[end]))) ++end;
      std::string_view digits = s.substr(c.i, end - c.i);
      c.i = end;
      int base = 10;
      switch (digits.back()) {
        case 'H': base = 16; break;
        case 'B': base = 2; break;
        case 'D': base = 10; break;
        case 'O':
        case 'Q': base = 8; break;
        default: break;
      }
      if (!IsDigit(digits.back())) digits.remove_suffix(1);
      std::uint32_t value = 0;
      for (char d : digits) {
        const int v = DigitValue(d);
        if (v < 0 || v >= base) {
          error = eNumberFormat;
          return {};
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(v);
      }
      return {static_cast<std::int32_t>(value), TSymKind::Number};
    }
    if (IsNameStart(ch)) {
      std::size_t end = c.i;
      while (end < s.size() && IsNameChar(s[end])) ++end;
      const std::string_view name = s.substr(c.i, end - c.i);
      c.i = end;
      TSymbol builtin;
      const TSymbol* sym = Lookup(name, builtin);
      if (sym == nullptr) {
        error = eUnknownSymbol;
        return {};
      }
      return {sym->value, sym->kind};
    }
    error = eEmptyOperand;
    return {};
  }

  // ---- directives ----

  int NameDirective(TDirective d, const TParsed& p) {
    TValue v;
    if (p.operands.empty()) Record(eNoOperand);
    else Eval(p.operands, v);
    TSymKind kind = v.kind;
    TDefKind def = TDefKind::Equ;
    switch (d) {
      case TDirective::Set: def = TDefKind::Set; break;
      case TDirective::Bit:
        def = TDefKind::Bit;
        kind = TSymKind::Bit;
        if (!lineFailed_ && (v.value < 0 || v.value > 0xFF)) Record(eBitType);
        break;
      case TDirective::Reg:
        def = TDefKind::Reg;
        kind = TSymKind::Register;
        break;
      default: break;
    }
    if (!ValidName(p.label)) Record(eLabelChar);
    else Define(p.label, v.value, kind, def);
    return v.value;
  }

  void Org(const TParsed& p) {
    TValue v;
    if (p.operands.empty()) {
      Record(eNoOperand);
      return;
    }
    if (!Eval(p.operands, v)) return;
    if (v.value < 0 || v.value > 0xFFFF) {
      Record(eAddressRange);
      return;
    }
    if (v.value < pc_) {
      Record(eAddressDown);
      return;
    }
    pc_ = v.value;
    lineStart_ = pc_;
  }

  void Data(bool words, std::string_view field) {
    if (field.empty()) return;
    if (HasOpenQuote(field)) {
      Record(eQuote);
      return;
    }
    for (std::string_view item : SplitOperands(field)) {
      if (!words && item.size() >= 2 && item.front() == '\'' && item.find('\'', 1) == item.size() - 1) {
        if (item.size() == 2) Record(eEmptyOperand);
        for (std::size_t k = 1; k + 1 < item.size(); ++k) bytes_.push_back(static_cast<std::uint8_t>(item[k]));
        continue;
      }
      TValue v;
      if (item.empty()) Record(eEmptyOperand);
      else if (Eval(item, v)) {
        if (words ? (v.value < 0 || v.value > 0xFFFF) : (v.value < 0 || v.value > 0xFF)) Record(eNumberTooBig);
      }
      if (words) bytes_.push_back(static_cast<std::uint8_t>(v.value >> 8));
      bytes_.push_back(static_cast<std::uint8_t>(v.value));
    }
    pc_ = (pc_ + static_cast<int>(bytes_.size())) & 0xFFFF;
  }

  void Conditional(TDirective d, const TParsed& p, bool active) {
    if (d == TDirective::If) {
      ++ifDepth_;
      if (ifDepth_ > kMaxIfDepth) Record(eTooManyIf);
      bool cond = false;
      if (active) {
        TValue v;
        if (p.operands.empty()) Record(eNoOperand);
        else if (Eval(p.operands, v)) cond = v.value != 0;
      }
      // 1: this branch is assembled; 0: it is not, the other one is;
      // 2: neither is (an IF inside a skipped part).
      ifStack_.push_back(!active ? 2 : cond ? 1 : 0);
    } else if (d == TDirective::Else) {
      if (ifDepth_ <= 0) {
        Record(eElse);
        return;
      }
      if (!ifStack_.empty() && ifStack_.back() != 2) ifStack_.back() = ifStack_.back() == 1 ? 0 : 1;
    } else {
      if (ifDepth_ <= 0) Record(eEndif);
      --ifDepth_;
      if (!ifStack_.empty()) ifStack_.pop_back();
    }
  }

  // ---- instructions ----

  bool Instruction(const TMnemonic& m, std::string_view field) {
    if (m.operands == 0) {
      if (!field.empty()) {
        Record(eOperandCount);
        return false;
      }
      bytes_.push_back(m.forms[0].opcode);
      pc_ = (pc_ + 1) & 0xFFFF;
      return true;
    }
    if (field.empty()) {
      Record(eNoOperand);
      return false;
    }
    const std::vector<std::string_view> ops = SplitOperands(field);
    const int count = static_cast<int>(ops.size());
    if (count > m.operands) {
      Record(eExtraOperand);
      return false;
    }
    if (count < m.operands) {
      Record(eOperandCount);
      return false;
    }
    TOperandKind kinds[3] = {};
    int regs[3] = {};
    for (int k = 0; k < count; ++k) kinds[k] = Classify(ops[k], regs[k]);

    const TInsnForm* form = nullptr;
    for (const TInsnForm& f : m.forms) {
      bool all = true;
      for (int k = 0; k < count && all; ++k) all = Fits(f.slots[k], kinds[k], false);
      if (all) {
        form = &f;
        break;
      }
    }
    if (form == nullptr) {
      // The first operand that no form takes, given the ones before it.
      for (int upto = 0; upto < count; ++upto) {
        const TInsnForm* first = nullptr;
        for (const TInsnForm& f : m.forms) {
          bool all = true;
          for (int k = 0; k <= upto && all; ++k) all = Fits(f.slots[k], kinds[k], true);
          if (all) {
            first = &f;
            break;
          }
        }
        if (first == nullptr) {
          Record(eOperand1 + upto);
          return false;
        }
        form = first;
      }
    }

    int size = 1;
    for (int k = 0; k < count; ++k) size += SlotBytes(form->slots[k]);
    std::uint8_t code[3] = {form->opcode, 0, 0};
    int at = 1;
    int slotAt[3] = {};
    for (int k = 0; k < count; ++k) {
      slotAt[k] = at;
      at += SlotBytes(form->slots[k]);
    }
    // MOV direct,direct puts the source first.
    if (form->opcode == 0x85) std::swap(slotAt[0], slotAt[1]);
    for (int k = 0; k < count; ++k) Operand(form->slots[k], ops[k], regs[k], code, slotAt[k], size);
    for (int k = 0; k < size; ++k) bytes_.push_back(code[k]);
    pc_ = (pc_ + size) & 0xFFFF;
    return true;
  }

  void Operand(TSlot slot, std::string_view text, int reg, std::uint8_t* code, int at, int size) {
    TValue v;
    switch (slot) {
      case TSlot::Rn:
      case TSlot::AtRi: code[0] = static_cast<std::uint8_t>(code[0] + reg); break;
      case TSlot::Imm8:
        if (Eval(text.substr(1), v) && (v.value < 0 || v.value > 0xFF)) Record(eNumberTooBig);
        code[at] = static_cast<std::uint8_t>(v.value);
        break;
      case TSlot::Imm16:
        if (Eval(text.substr(1), v) && (v.value < 0 || v.value > 0xFFFF)) Record(eNumberTooBig);
        code[at] = static_cast<std::uint8_t>(v.value >> 8);
        code[at + 1] = static_cast<std::uint8_t>(v.value);
        break;
      case TSlot::Direct:
        if (Eval(text, v)) {
          if (v.value < 0 || v.value > 0xFF) Record(eDirectRange);
          else if (v.value >= 0x80 && !IsSfrAddress(v.value)) Record(wNoRam, TAsmRecord::TKind::Warning);
        }
        code[at] = static_cast<std::uint8_t>(v.value);
        break;
      case TSlot::Bit:
      case TSlot::NotBit:
        if (Eval(slot == TSlot::NotBit ? text.substr(1) : text, v) && (v.value < 0 || v.value > 0xFF))
          Record(eBitType);
        code[at] = static_cast<std::uint8_t>(v.value);
        break;
      case TSlot::Rel:
        if (Eval(text, v)) {
          const std::int64_t offset = std::int64_t{v.value} - (lineStart_ + size);
          if (offset < -128 || offset > 127) Record(eJumpTooFar);
          code[at] = static_cast<std::uint8_t>(offset);
        }
        break;
      case TSlot::Addr11:
        if (Eval(text, v)) {
          if (v.value < 0 || v.value > 0xFFFF) Record(eAddressRange);
          else if ((v.value & 0xF800) != ((lineStart_ + size) & 0xF800)) Record(eOther2K);
          code[0] = static_cast<std::uint8_t>(code[0] | ((v.value >> 3) & 0xE0));
          code[at] = static_cast<std::uint8_t>(v.value);
        }
        break;
      case TSlot::Addr16:
        if (Eval(text, v) && (v.value < 0 || v.value > 0xFFFF)) Record(eAddressRange);
        code[at] = static_cast<std::uint8_t>(v.value >> 8);
        code[at + 1] = static_cast<std::uint8_t>(v.value);
        break;
      default: break;
    }
  }

  const std::vector<std::string>& lines_;
  const bool list_;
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

}  // namespace

TAsmResult Assemble(const std::vector<std::string>& lines, const TAsmOptions& options) {
  return TAssembler(lines, options).Run();
}

const char* AsmErrorText(int code) {
  return code >= 1 && code <= 40 ? kErrorTexts[code] : "";
}

const char* AsmWarningText(int code) {
  return code >= 1 && code <= 2 ? kWarningTexts[code] : "";
}

const char* AsmKindWord(TAsmRecord::TKind kind) {
  return kind == TAsmRecord::TKind::Error ? "B\xA3\xA5"
                                            "D"
                                          : "OSTRZE\xAF"
                                            "ENIE";
}
