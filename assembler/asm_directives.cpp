#include "assembler/assembler_p.h"

// The directives that define names, move the address or lay down data,
// IF/ELSE/ENDIF, and the expansion of a macro's body where it is called.

namespace asm51 {

int TAssembler::NameDirective(TDirective d, const TParsed& p) {
  TValue v;
  const TUse use = d == TDirective::Bit ? TUse::BitDef : d == TDirective::Reg ? TUse::RegDef : TUse::Equ;
  noForward_ = true;
  // The original program stops on a name without a value; here it is
  // the error for a missing operand.
  if (p.operands.empty()) Record(eNoOperand);
  else if (EvalFor(use, p.operands, v)) {
    const int top = d == TDirective::Bit || d == TDirective::Reg ? 0xFF : 0xFFFF;
    if (v.value < 0 || v.value > top) Record(eNumberTooBig);
    else if (d == TDirective::Reg && v.value >= 0x80 && !IsSfrAddress(v.value)) Record(wNoRam, TAsmRecord::TKind::Warning);
  }
  // A name keeps the 16 bits it is listed with.
  v.value &= 0xFFFF;
  noForward_ = false;
  TSymKind kind = v.kind == TSymKind::Selected ? TSymKind::Bit : v.kind;
  TDefKind def = TDefKind::Equ;
  switch (d) {
    case TDirective::Set: def = TDefKind::Set; break;
    case TDirective::Bit:
      def = TDefKind::Bit;
      kind = TSymKind::Bit;
      break;
    case TDirective::Reg:
      def = TDefKind::Reg;
      kind = TSymKind::Register;
      break;
    default: break;
  }
  Define(p.label, v.value, kind, def);
  return v.value & 0xFFFF;
}

void TAssembler::Org(const TParsed& p) {
  TValue v;
  if (p.operands.empty()) {
    Record(eNoOperand);
    return;
  }
  noForward_ = true;
  const bool ok = EvalFor(TUse::Data, p.operands, v);
  noForward_ = false;
  if (!ok) return;
  if (v.value < 0 || v.value > 0xFFFF) {
    Record(eNumberTooBig);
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
  std::vector<std::string_view> items = SplitOperands(field);
  // A comma at the end adds no item.
  if (items.size() > 1 && items.back().empty()) items.pop_back();
  noForward_ = true;
  for (std::string_view item : items) {
    if (!words && HasOpenQuote(item)) {
      Record(eQuote);
      break;
    }
    if (item.empty()) {
      Record(eSyntax);
      continue;
    }
    if (!words && (item.front() == '\'' || item.front() == '"')) {
      // A string, its bytes as written (a doubled quote gives both); no
      // more may follow it in the item.
      const char quote = item.front();
      std::size_t k = 1;
      while (k < item.size()) {
        if (item[k] == quote) {
          if (k + 1 < item.size() && item[k + 1] == quote) {
            k += 2;
            continue;
          }
          break;
        }
        ++k;
      }
      if (!Trim(item.substr(k + 1)).empty()) {
        Record(eSyntax);
        continue;
      }
      for (std::size_t j = 1; j < k; ++j) bytes_.push_back(static_cast<std::uint8_t>(item[j]));
      continue;
    }
    TValue v;
    if (EvalFor(TUse::Data, item, v)) {
      if (words ? (v.value < 0 || v.value > 0xFFFF) : (v.value < 0 || v.value > 0xFF)) Record(eNumberTooBig);
    } else {
      v.value = 0;
    }
    if (words) bytes_.push_back(static_cast<std::uint8_t>(v.value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v.value));
  }
  noForward_ = false;
  pc_ = (pc_ + static_cast<int>(bytes_.size())) & 0xFFFF;
}

void TAssembler::Conditional(TDirective d, const TParsed& p, bool active) {
  if (d == TDirective::If) {
    ++ifDepth_;
    TIfState state = active ? TIfState::Taking : TIfState::Dead;
    if (ifDepth_ > kMaxIfDepth) {
      // Past the deepest level the condition is not looked at: what
      // follows is assembled as if it held.
      Record(eTooManyIf);
    } else if (active) {
      TValue v;
      if (p.operands.empty()) {
        Record(eNoOperand);
      } else if (SplitOperands(p.operands).size() > 1) {
        Record(eExtraOperand);
      } else {
        noForward_ = true;
        Eval(p.operands, v);
        noForward_ = false;
      }
      state = v.value != 0 ? TIfState::Taking : TIfState::Waiting;
    }
    ifStack_.push_back({state, false});
  } else if (d == TDirective::Else) {
    if (ifDepth_ <= 0 || ifStack_.empty() || ifStack_.back().elseSeen) {
      Record(eElse);
      return;
    }
    TIfFrame& f = ifStack_.back();
    f.elseSeen = true;
    if (f.state == TIfState::Taking) f.state = TIfState::Done;
    else if (f.state == TIfState::Waiting) f.state = TIfState::Taking;
  } else {
    // The count goes down all the same, and the listing shows it.
    --ifDepth_;
    if (!ifStack_.empty()) ifStack_.pop_back();
    if (ifDepth_ < 0) Record(eEndif);
  }
}

namespace {

// A body line with each parameter, a whole name outside quotes and before
// the comment, replaced by its call's operand (nothing when the call has
// too few).
std::string Substitute(std::string_view text, const std::vector<std::string>& params,
                       const std::vector<std::string_view>& args) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.append(text.substr(i));
      break;
    } else if (IsNameStart(c) && (i == 0 || !IsNameChar(text[i - 1]))) {
      std::size_t end = i;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string_view word = text.substr(i, end - i);
      std::size_t k = 0;
      while (k < params.size() && params[k] != word) ++k;
      if (k < params.size()) {
        if (k < args.size()) out.append(args[k]);
      } else {
        out.append(word);
      }
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

void TAssembler::Expand(const TMacro& macro, std::string_view name, const std::vector<std::string_view>& args,
                        int line) {
  // A macro that calls itself, or a chain deeper than the original
  // program lists sensibly, stops here with an error of its own.
  bool recursive = static_cast<int>(expanding_.size()) >= kMaxMacroDepth;
  for (const std::string& open : expanding_) recursive = recursive || open == name;
  if (recursive) {
    if (pass_ == 2) RecordAt(line, eRecursiveMacro, TAsmRecord::TKind::Error);
    return;
  }
  expanding_.emplace_back(name);
  const int depth = static_cast<int>(expanding_.size());
  // The body may hold a definition of its own name; copy what is expanded.
  const std::vector<std::string> body = macro.body;
  const std::vector<std::string> params = macro.params;
  // The operands are views into the caller's line, which stays.
  std::vector<std::string> values(args.begin(), args.end());
  const std::vector<std::string_view> argViews(values.begin(), values.end());
  int number = 0;
  std::string substituted;
  for (const std::string& text : body) {
    if (ended_) break;
    ++number;
    if (params.empty()) {
      Statement(text, line, number, depth);
    } else {
      substituted = Substitute(text, params, argViews);
      Statement(substituted, line, number, depth);
    }
  }
  expanding_.pop_back();
}

}  // namespace asm51
