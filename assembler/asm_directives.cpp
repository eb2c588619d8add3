#include "assembler/assembler_p.h"

// The directives that define names, move the address or lay down data,
// IF/ELSE/ENDIF, and the expansion of a macro's body where it is called.

namespace asm51 {

int TAssembler::NameDirective(TDirective d, const TParsed& p) {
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

void TAssembler::Org(const TParsed& p) {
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

void TAssembler::Data(bool words, std::string_view field) {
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

void TAssembler::Conditional(TDirective d, const TParsed& p, bool active) {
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

void TAssembler::Expand(const TMacro& macro, std::string_view name, int line) {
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
    // A MACRO line in a body was refused (error 36) when the body was
    // collected; here it opens nothing that the following lines would fill.
    Statement(text, line, number, true);
  }
  expanding_.pop_back();
}

}  // namespace asm51
