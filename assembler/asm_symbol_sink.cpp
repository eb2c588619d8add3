#include "assembler/asm_symbol_sink.h"

#include <functional>

#include "assembler/assembler_p.h"

// The definitions told to a symbol sink, from the second pass only: by
// then every value is final, and each definition is told once.

namespace asm51 {

void TAssembler::TellDefinition(std::string_view name, std::int32_t value, TSymKind kind, TDefKind def, bool macro) {
  if (pass_ != 2) return;
  TAsmDefinition d;
  d.name = name;
  d.value = value;
  d.isCode = kind == TSymKind::Code;
  d.isBit = kind == TSymKind::Bit;
  d.isRegister = kind == TSymKind::Register;
  d.line = line_;
  if (macro) {
    d.kind = TAsmDefinition::TKind::Macro;
  } else {
    switch (def) {
      case TDefKind::Label: d.kind = TAsmDefinition::TKind::Label; break;
      case TDefKind::Equ: d.kind = TAsmDefinition::TKind::Equ; break;
      case TDefKind::Set: d.kind = TAsmDefinition::TKind::Set; break;
      case TDefKind::Bit: d.kind = TAsmDefinition::TKind::Bit; break;
      case TDefKind::Reg: d.kind = TAsmDefinition::TKind::Reg; break;
    }
  }
  // The name lies in the source line itself unless a macro's expansion
  // made the text.
  if (line_ >= 1 && static_cast<std::size_t>(line_) <= lines_.size()) {
    const std::string_view source = lines_[static_cast<std::size_t>(line_) - 1];
    const std::less_equal<const char*> le;
    if (le(source.data(), name.data()) && le(name.data() + name.size(), source.data() + source.size()))
      d.column = static_cast<int>(name.data() - source.data());
  }
  sink_->Defined(d);
}

}  // namespace asm51
