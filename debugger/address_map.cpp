#include "debugger/address_map.h"

#include <algorithm>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "XXXX:" then up to three " XX" at text; the bytes read, -1 when the text
// holds no address there.
int ReadCode(std::string_view text, std::uint16_t& address) {
  if (text.size() < 5 || text[4] != ':') return -1;
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    const int d = HexDigit(text[k]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  address = static_cast<std::uint16_t>(value);
  int count = 0;
  for (std::size_t at = 5; at + 2 < text.size() && count < 3; at += 3) {
    if (text[at] != ' ' || HexDigit(text[at + 1]) < 0 || HexDigit(text[at + 2]) < 0) break;
    ++count;
  }
  return count;
}

}  // namespace

TAddressMap TAddressMap::FromListing(std::string_view listing, std::span<const int> sourceLineOf) {
  TAddressMap map;
  map.lineAt_.assign(0x10000, 0);
  map.startAt_.assign(0x10000, false);
  int sourceLine = 0;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view text = listing.substr(0, end);
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() < 8) continue;
    const std::string_view head = text.substr(0, 8);
    std::uint16_t address = 0;
    int count = 0;
    bool start = true;
    if (head == "        ") {
      // More bytes of the line above.
      count = ReadCode(text.substr(8), address);
      start = false;
    } else if (head.substr(6) == "  " && (head[0] == '>' || head[0] == ' ' || HexDigit(head[0]) >= 0)) {
      const bool expansion = head[0] == '>';
      int number = 0;
      bool digits = false;
      for (char c : head.substr(expansion ? 1 : 0, expansion ? 5 : 6)) {
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') {
          digits = false;
          number = -1;
          break;
        }
        number = number * 10 + (c - '0');
        digits = true;
      }
      if (!digits) continue;
      if (!expansion) {
        sourceLine = number >= 1 && static_cast<std::size_t>(number) <= sourceLineOf.size()
                         ? sourceLineOf[static_cast<std::size_t>(number) - 1]
                         : number;
      }
      count = ReadCode(text.substr(8, 16), address);
    } else {
      continue;
    }
    if (count <= 0 || sourceLine == 0) continue;
    map.ranges_.push_back({address, count, sourceLine});
    if (static_cast<std::size_t>(sourceLine) > map.firstAddress_.size()) map.firstAddress_.resize(sourceLine, -1);
    if (map.firstAddress_[sourceLine - 1] < 0) map.firstAddress_[sourceLine - 1] = address;
    for (int k = 0; k < count; ++k) map.lineAt_[(address + k) & 0xFFFF] = sourceLine;
    if (start) map.startAt_[address] = true;
  }
  return map;
}

std::optional<int> TAddressMap::LineOf(std::uint16_t address) const {
  if (lineAt_.empty() || lineAt_[address] == 0) return std::nullopt;
  return lineAt_[address];
}

std::optional<std::uint16_t> TAddressMap::AddressOf(int line) const {
  if (line < 1 || static_cast<std::size_t>(line) > firstAddress_.size() || firstAddress_[line - 1] < 0)
    return std::nullopt;
  return static_cast<std::uint16_t>(firstAddress_[line - 1]);
}

bool TAddressMap::StartsStatement(std::uint16_t address) const { return !startAt_.empty() && startAt_[address]; }
