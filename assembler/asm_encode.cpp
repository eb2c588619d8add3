#include <utility>

#include "assembler/assembler_p.h"

// An instruction's operands matched against its forms, and the bytes of
// the form that fits.

namespace asm51 {
namespace {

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
// that takes an expression takes any text, which then fails as an
// expression (MOV R0,@R1 is MOV R0,direct with a bad operand).
inline bool Fits(TSlot slot, TOperandKind kind, bool loose) {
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
    default: return IsExprSlot(slot) && (kind == TOperandKind::Expr || loose);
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

}  // namespace

bool TAssembler::Instruction(const TMnemonic& m, std::string_view field) {
  if (m.operands == 0) {
    if (!field.empty()) {
      Record(eOperandCount);
      return false;
    }
    bytes_.push_back(m.forms[0].opcode);
    pc_ = (pc_ + 1) & 0xFFFF;
    return true;
  }
  std::vector<std::string_view> ops = SplitOperands(field);
  // A comma at the end adds no operand.
  if (!ops.empty() && ops.back().empty()) ops.pop_back();
  const int count = static_cast<int>(ops.size());
  if (count > m.operands) {
    Record(eExtraOperand);
    return false;
  }
  if (count < m.operands) {
    Record(eOperandCount);
    return false;
  }
  for (std::string_view op : ops)
    if (op.empty()) {
      Record(eEmptyOperand);
      return false;
    }
  TOperandKind kinds[3] = {};
  int regs[3] = {};
  for (int k = 0; k < count; ++k) kinds[k] = Classify(ops[k], regs[k]);

  // The form that every operand fits, exactly or as an expression; of
  // several, the one whose first operands fit exactly (ANL C,A is the
  // C,bit form with A as a bad bit, not direct,A).
  const TInsnForm* form = nullptr;
  for (const TInsnForm& f : m.forms) {
    bool all = true;
    for (int k = 0; k < count && all; ++k) all = Fits(f.slots[k], kinds[k], false);
    if (all) {
      form = &f;
      break;
    }
  }
  unsigned best = 0;
  if (form == nullptr)
    for (const TInsnForm& f : m.forms) {
    unsigned exact = 0;
    bool all = true;
    for (int k = 0; k < count && all; ++k) {
      const bool fits = Fits(f.slots[k], kinds[k], false);
      all = fits || Fits(f.slots[k], kinds[k], true);
      exact = exact << 1 | (fits ? 1u : 0u);
    }
    if (all && (form == nullptr || exact > best)) {
      form = &f;
      best = exact;
    }
    }
  if (form == nullptr) {
    // The first operand that no form takes, given the ones before it.
    for (int upto = 0; upto < count; ++upto) {
      bool any = false;
      for (const TInsnForm& f : m.forms) {
        bool all = true;
        for (int k = 0; k <= upto && all; ++k) all = Fits(f.slots[k], kinds[k], true);
        any = any || all;
      }
      if (!any) {
        Record(eOperand1 + upto);
        return false;
      }
    }
    Record(eOperand1 + count - 1);
    return false;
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
  operandStopped_ = false;
  kindFailed_ = false;
  for (int k = 0; k < count; ++k) Operand(form->slots[k], ops[k], regs[k], code, slotAt[k], size);
  for (int k = 0; k < size; ++k) bytes_.push_back(code[k]);
  pc_ = (pc_ + size) & 0xFFFF;
  return true;
}

// Kept inline in Instruction's loop: a call per operand shows in the
// assembler's benchmark. A value of the wrong kind or out of its range
// gives its error, and the operands after it are written as 0 (an unknown
// symbol is no such stop: the next operands are written all the same).
[[gnu::always_inline]] inline void TAssembler::Operand(TSlot slot, std::string_view text, int reg, std::uint8_t* code, int at, int size) {
  TValue v;
  if (slot == TSlot::Rn || slot == TSlot::AtRi) {
    code[0] = static_cast<std::uint8_t>(code[0] + reg);
    return;
  }
  if (operandStopped_) return;
  const auto check = [this](bool ok, int error) {
    if (ok) return;
    Record(error);
    operandStopped_ = true;
  };
  switch (slot) {
    case TSlot::Imm8:
      if (EvalFor(TUse::Immediate, text.substr(1), v)) check(v.value >= 0 && v.value <= 0xFF, eNumberTooBig);
      code[at] = static_cast<std::uint8_t>(v.value);
      break;
    case TSlot::Imm16:
      if (EvalFor(TUse::Immediate, text.substr(1), v)) check(v.value >= 0 && v.value <= 0xFFFF, eNumberTooBig);
      code[at] = static_cast<std::uint8_t>(v.value >> 8);
      code[at + 1] = static_cast<std::uint8_t>(v.value);
      break;
    case TSlot::Direct:
      if (!EvalFor(TUse::Direct, text, v)) {
        v.value = 0;
      } else if (v.value < 0 || v.value > 0xFF) {
        check(false, eDirectRange);
      } else if (v.value >= 0x80 && !IsSfrAddress(v.value)) {
        Record(wNoRam, TAsmRecord::TKind::Warning);
      }
      code[at] = static_cast<std::uint8_t>(v.value);
      break;
    case TSlot::Bit:
    case TSlot::NotBit:
      if (!EvalFor(TUse::Bit, slot == TSlot::NotBit ? text.substr(1) : text, v)) v.value = 0;
      else check(v.value >= 0 && v.value <= 0xFF, eNumberTooBig);
      code[at] = static_cast<std::uint8_t>(v.value);
      break;
    case TSlot::Rel:
      if (EvalFor(TUse::Address, text, v)) {
        if (v.value < 0 || v.value > 0xFFFF) {
          check(false, eAddressRange);
        } else {
          const std::int64_t offset = std::int64_t{v.value} - (lineStart_ + size);
          check(offset >= -128 && offset <= 127, eJumpTooFar);
          code[at] = static_cast<std::uint8_t>(offset);
        }
      }
      break;
    case TSlot::Addr11:
      if (EvalFor(TUse::Address, text, v)) {
        if (v.value < 0 || v.value > 0xFFFF) check(false, eAddressRange);
        else check((v.value & 0xF800) == ((lineStart_ + size) & 0xF800), eOther2K);
        code[0] = static_cast<std::uint8_t>(code[0] | ((v.value >> 3) & 0xE0));
        code[at] = static_cast<std::uint8_t>(v.value);
      }
      break;
    case TSlot::Addr16:
      if (!EvalFor(TUse::Address, text, v)) v.value = 0;
      else check(v.value >= 0 && v.value <= 0xFFFF, eAddressRange);
      code[at] = static_cast<std::uint8_t>(v.value >> 8);
      code[at + 1] = static_cast<std::uint8_t>(v.value);
      break;
    default: break;
  }
  if (kindFailed_) operandStopped_ = true;
}

}  // namespace asm51
