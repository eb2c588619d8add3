#include "sim/board_names.h"

#include <string_view>

#include "assembler/builtin_names.h"

// The names are string literals in the assembler's table, so their data
// ends with a zero.
const std::vector<TBoardName>& BoardRoutineNames() {
  static const std::vector<TBoardName> names = [] {
    std::vector<TBoardName> list;
    for (const TBuiltinName& n : BuiltinNames())
      if (n.kind == TBuiltinKind::Routine) list.push_back({n.name.data(), static_cast<std::uint16_t>(n.value)});
    return list;
  }();
  return names;
}

std::uint16_t BoardIoAddress(const char* name) {
  const TBuiltinName* n = FindBuiltinName(name);
  return n != nullptr && n->kind == TBuiltinKind::IoAddress ? static_cast<std::uint16_t>(0xFF00 + n->value) : 0;
}
