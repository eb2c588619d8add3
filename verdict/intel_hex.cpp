#include "verdict/intel_hex.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::uintmax_t> IntelHexDataBytes(std::string_view hex) {
  std::uintmax_t total = 0;
  bool ended = false;
  std::size_t pos = 0;
  while (pos < hex.size()) {
    std::size_t lf = hex.find('\n', pos);
    if (lf == std::string_view::npos) lf = hex.size();
    std::string_view line = hex.substr(pos, lf - pos);
    pos = lf + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (ended || line.front() != ':' || line.size() < 11 || line.size() % 2 == 0) return std::nullopt;
    unsigned sum = 0;
    std::string_view digits = line.substr(1);
    unsigned bytes[4] = {};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int high = HexDigit(digits[i]);
      const int low = HexDigit(digits[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      const unsigned byte = static_cast<unsigned>(high * 16 + low);
      if (i / 2 < 4) bytes[i / 2] = byte;
      sum += byte;
    }
    const unsigned length = bytes[0];
    const unsigned type = bytes[3];
    if ((sum & 0xFF) != 0 || digits.size() != 2 * (length + 5)) return std::nullopt;
    if (type == 1) {
      ended = true;
    } else if (type == 0) {
      total += length;
    } else if (type > 5) {
      return std::nullopt;  // 2-5 set segments and starts: no data
    }
  }
  if (!ended) return std::nullopt;
  return total;
}
