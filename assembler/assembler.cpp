#include "assembler/assembler.h"

#include <cstring>
#include <utility>

#include "assembler/assembler_p.h"

// The two passes over the lines, and one statement's way through them:
// IF skipping, labels, and the directive, instruction or macro call.

namespace asm51 {

TAsmResult TAssembler::Run() {
  // A 1AH, a zero byte or a CR within a line is rare: one look at the
  // whole program spares both passes the look at every line's bytes.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const std::size_t n = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
    if (std::memchr(line.data(), '\x1a', n) || std::memchr(line.data(), '\0', n) || std::memchr(line.data(), '\r', n)) {
      controlBytes_ = true;
      break;
    }
  }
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
  std::string scratch;
  for (std::size_t idx = 0; idx < lines_.size() && !ended_; ++idx) {
    std::string_view text = lines_[idx];
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const int line = static_cast<int>(idx) + 1;
    lastLine = line;
    // The program reads a text file: 1AH is its end, and a line comes in
    // pieces of kPieceLength, a line that fills its last piece exactly
    // being followed by an empty one.
    bool last = false;
    const bool control = controlBytes_;
    if (control) {
      if (const std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) {
        text = text.substr(0, eof);
        last = true;
        if (text.empty()) break;
      }
    }
    const std::size_t pieces = last ? (text.size() + kPieceLength - 1) / kPieceLength : text.size() / kPieceLength + 1;
    for (std::size_t k = 0; k < pieces && !ended_; ++k) {
      std::string_view piece = text.substr(k * kPieceLength, kPieceLength);
      if (control) {
        if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) piece = piece.substr(0, nul);
        if (piece.find('\r') != std::string_view::npos) {
          scratch.clear();
          for (char c : piece)
            if (c != '\r') scratch += c;
          piece = scratch;
        }
      }
      ++count;
      if (pass_ == 2 && list_) result_.listingLines.push_back(line);
      if (macro != nullptr) {
        BeginLine(line);
        const TParsed p = Parse(piece);
        const TDirective d = FindDirective(p.mnemonic);
        // A definition inside a definition is refused and left out.
        if (d == TDirective::Macro) Record(eNestedMacro);
        else macro->body.emplace_back(piece);
        ListLine(piece, count, 0, TField::Blank, 0);
        if (d == TDirective::Endm) macro = nullptr;
        continue;
      }
      macro = Statement(piece, line, count, 0);
    }
    if (last) break;
  }
  if (pass_ == 2) {
    result_.lines = count;
    if (macro != nullptr) RecordAt(lastLine, eOpenMacro, TAsmRecord::TKind::Error);
    if (ifDepth_ > 0) RecordAt(lastLine, eOpenIf, TAsmRecord::TKind::Error);
  }
}

void TAssembler::BeginLine(int line) {
  line_ = line;
  lineError_ = 0;
  lineWarning_ = 0;
}

TMacro* TAssembler::Statement(std::string_view text, int line, int number, int expansion) {
  BeginLine(line);
  ++stmt_;
  lineStart_ = pc_;
  bytes_.clear();
  TField field = TField::Blank;
  int fieldValue = 0;
  TMacro* opened = nullptr;
  std::vector<std::string_view> args;
  // A line that starts with a byte above 7FH is listed and not read.
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80) {
    ListLine(text, number, expansion, TField::Blank, 0);
    return nullptr;
  }
  const TParsed p = Parse(text);
  const TDirective d = FindDirective(p.mnemonic);
  const bool active = ifStack_.empty() || ifStack_.back().state == TIfState::Taking;

  if (!active) {
    if (DirectiveInfo(d).seenWhileSkipping) {
      Conditional(d, p, false);
      field = TField::IfDepth;
      fieldValue = ifDepth_;
    }
    ListLine(text, number, expansion, field, fieldValue);
    return nullptr;
  }

  const TMacro* call = nullptr;
  const TDirectiveInfo& info = DirectiveInfo(d);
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
  if (info.defines != TDefines::Nothing) {
    // The name it defines is its label, written without ':'.
    if (p.hasLabel && p.colon) Record(eLabelWithColon);
    else if (!p.hasLabel || !ValidName(p.label)) Record(eNoLabel);
    proceed = lineError_ == 0;
    if (!proceed && info.defines == TDefines::Name) field = TField::Value;
  } else if (p.hasLabel) {
    // A code label: defined even when its line has an error. Of its
    // faults the line shows the first of: an unknown mnemonic, a label
    // where none may stand, a character no name has, a missing ':'.
    const bool valid = ValidName(p.label);
    if (!known && !p.mnemonic.empty()) Record(eMnemonic);
    if (!info.labelAllowed) Record(eLabelNotAllowed);
    if (!valid) Record(eLabelChar);
    if (!p.colon) Record(eLabelWithoutColon);
    if (valid && (p.colon || known)) Define(p.label, pc_, TSymKind::Code, TDefKind::Label);
    if (p.mnemonic.empty() && lineError_ == 0) field = TField::Address;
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
      case TDirective::Macro: {
        // Macros have names of their own: a symbol's name is free for one.
        // A second definition of a name keeps the first body.
        auto [it, isNew] = macros_.try_emplace(std::string(p.label));
        if (isNew) {
          if (sink_ != nullptr) TellDefinition(p.label, 0, TSymKind::Number, TDefKind::Equ, true);
          for (std::string_view param : SplitOperands(p.operands))
            if (!param.empty()) it->second.params.emplace_back(param);
          opened = &it->second;
        } else {
          opened = &scratchMacro_;
        }
        break;
      }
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
        } else if (call != nullptr) {
          if (!p.operands.empty()) args = SplitOperands(p.operands);
          if (!args.empty() && args.back().empty()) args.pop_back();
          if (args.size() != call->params.size()) Record(eOperandCount);
        } else {
          Record(eMnemonic);
        }
        break;
    }
  }

  ListLine(text, number, expansion, field, fieldValue);
  if (proceed && call != nullptr) Expand(*call, p.mnemonic, args, line);
  if (opened == &scratchMacro_) scratchMacro_.body.clear();
  return opened;
}

}  // namespace asm51

TAsmResult Assemble(std::string_view text, std::span<const std::size_t> ends, const TAsmOptions& options) {
  const asm51::TSourceLines lines(text, ends);
  return asm51::TAssembler(lines, options).Run();
}

TAsmResult Assemble(const std::vector<std::string>& lines, const TAsmOptions& options) {
  const asm51::TSourceLines source(lines);
  return asm51::TAssembler(source, options).Run();
}
