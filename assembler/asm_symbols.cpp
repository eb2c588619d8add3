#include "assembler/assembler_p.h"

// Defining a symbol: a built-in name or a second definition is refused,
// but SET may set its own names again.

namespace asm51 {

void TAssembler::Define(std::string_view name, std::int32_t value, TSymKind kind, TDefKind def) {
  if (FindBuiltinName(name) != nullptr) {
    Record(eRedefined);
    return;
  }
  auto [it, isNew] = symbols_.try_emplace(std::string(name));
  TSymbol& s = it->second;
  if (isNew || s.stmt == stmt_) {
    s = {value, kind, def, stmt_};
    if (sink_ != nullptr) TellDefinition(name, value, kind, def, false);
    return;
  }
  if (def == TDefKind::Set && s.def == TDefKind::Set) {
    if (s.kind != kind) Record(wKindChange, TAsmRecord::TKind::Warning);
    s.value = value;
    s.kind = kind;
    if (sink_ != nullptr) TellDefinition(name, value, kind, def, false);
    return;
  }
  Record(eRedefined);
}

}  // namespace asm51
