#include "sim/keyboard.h"

#include <cctype>
#include <string>

namespace {

struct TNamed {
  const char* name;
  TSeqKey key;
};
constexpr TNamed kNames[] = {
    {"ENTER", TSeqKey::Enter}, {"ESC", TSeqKey::Esc}, {"RIGHT", TSeqKey::Right},
    {"UP", TSeqKey::Up},       {"DOWN", TSeqKey::Down}, {"LEFT", TSeqKey::Left},
};

}  // namespace

std::optional<TSeqKey> SeqKeyFromName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const TNamed& n : kNames)
    if (upper == n.name) return n.key;
  return std::nullopt;
}

const char* SeqKeyName(TSeqKey key) {
  for (const TNamed& n : kNames)
    if (n.key == key) return n.name;
  return "?";
}
