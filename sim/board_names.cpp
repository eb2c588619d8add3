#include "sim/board_names.h"

#include <string_view>

#include "assembler/builtin_names.h"

namespace {

// The names of one kind from the assembler's table, as full addresses
// (the names are string literals there, so their data ends with a zero).
std::vector<TBoardName> OfKind(TBuiltinKind kind, unsigned base) {
  std::vector<TBoardName> names;
  for (const TBuiltinName& n : BuiltinNames())
    if (n.kind == kind) names.push_back({n.name.data(), static_cast<std::uint16_t>(base + n.value)});
  return names;
}

}  // namespace

const std::vector<TBoardName>& BoardRoutineNames() {
  static const std::vector<TBoardName> names = OfKind(TBuiltinKind::Routine, 0);
  return names;
}

const std::vector<TBoardName>& BoardIoNames() {
  static const std::vector<TBoardName> names = OfKind(TBuiltinKind::IoAddress, 0xFF00);
  return names;
}

std::uint16_t BoardIoAddress(const char* name) {
  const TBuiltinName* n = FindBuiltinName(name);
  return n != nullptr && n->kind == TBuiltinKind::IoAddress ? static_cast<std::uint16_t>(0xFF00 + n->value) : 0;
}
