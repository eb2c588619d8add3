#include "assembler/assembler.h"

#include <utility>

#include "assembler/assembler_p.h"

// The two passes over the lines, and one statement's way through them:
// IF skipping, labels, and the directive, instruction or macro call.

namespace asm51 {

TAsmResult TAssembler::Run() {
  RunPass(1);
  RunPass(2);
  if (list_ && result_.errors == 0) {
    FlushHex();
    result_.hex += ":00000001FF\r\n";
  }
  if (result_.errors != 0) result_.hex.clear();
  return std::move(result_);
}

void TAssembler::RunPass(int pass) {
  pass_ = pass;
  pc_ = 0;
  stmt_ = 0;
  ifDepth_ = 0;
  ifStack_.clear();
  macros_.clear();
  expanding_.clear();
  ended_ = false;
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
      }
      continue;
    }
    macro = Statement(text, line, line, false);
  }
  if (pass_ == 2) {
    result_.lines = count;
    if (macro != nullptr) RecordAt(lastLine, eOpenMacro, TAsmRecord::TKind::Error);
    if (ifDepth_ > 0) RecordAt(lastLine, eOpenIf, TAsmRecord::TKind::Error);
  }
}

void TAssembler::BeginLine(int line) {
  line_ = line;
  lineHasRecord_ = false;
  lineFailed_ = false;
}

TMacro* TAssembler::Statement(std::string_view text, int line, int number, bool expansion) {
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
          if (!isNew || FindBuiltinName(p.label) != nullptr) Record(eRedefined);
          else if (sink_ != nullptr) TellDefinition(p.label, 0, TSymKind::Number, TDefKind::Equ, true);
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

}  // namespace asm51

TAsmResult Assemble(const std::vector<std::string>& lines, const TAsmOptions& options) {
  return asm51::TAssembler(lines, options).Run();
}
