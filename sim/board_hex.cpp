#include "sim/board_hex.h"

#include <algorithm>
#include <cstdio>

#include "sim/board.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex4(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
  return text;
}

}  // namespace

THexImage ParseHex(std::string_view text, std::uint32_t limit) {
  THexImage image;
  if (text.empty()) throw THexError(1, "plik jest pusty (asemblacja z błędami zapisuje pusty plik HEX)");
  std::uint32_t base = 0;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] != ':') throw THexError(lineNo, "rekord musi zaczynać się od ':'");
    line.remove_prefix(1);
    if (line.size() % 2 != 0) throw THexError(lineNo, "nieparzysta liczba cyfr szesnastkowych");
    std::vector<std::uint8_t> record;
    for (std::size_t i = 0; i < line.size(); i += 2) {
      const int hi = HexValue(line[i]);
      const int lo = HexValue(line[i + 1]);
      if (hi < 0 || lo < 0) throw THexError(lineNo, "'" + std::string(line.substr(hi < 0 ? i : i + 1, 1)) + "' nie jest cyfrą szesnastkową");
      record.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    if (record.size() < 5) throw THexError(lineNo, "rekord jest za krótki");
    const std::size_t length = record[0];
    if (record.size() != length + 5)
      throw THexError(lineNo, "rekord zapowiada " + std::to_string(length) + " B danych, a ma " +
                                  std::to_string(static_cast<long>(record.size()) - 5));
    unsigned sum = 0;
    for (std::uint8_t b : record) sum += b;
    if ((sum & 0xFF) != 0) {
      char reason[96];
      std::snprintf(reason, sizeof reason, "zła suma kontrolna %02XH (poprawna: %02XH)", record.back(),
                    static_cast<unsigned>((record.back() - sum) & 0xFF));
      throw THexError(lineNo, reason);
    }
    const std::uint32_t address = (std::uint32_t{record[1]} << 8) | record[2];
    const std::uint8_t type = record[3];
    switch (type) {
      case 0x00: {
        const std::uint32_t first = base + address;
        if (first + length > 0x10000)
          throw THexError(lineNo, "dane od " + Hex4(first) + "H wychodzą poza FFFFH (ponad 64 KB)");
        if (first + length > limit)
          throw THexError(lineNo, "dane pod adresem " + Hex4(std::max(first, limit)) + "H, poza pamięcią programu (0000H-" +
                                      Hex4(limit - 1) + "H)");
        for (std::size_t i = 0; i < length; ++i) {
          image.bytes[first + i] = record[4 + i];
          image.present[first + i] = true;
        }
        if (length > 0) {
          image.lowest = std::min(image.lowest, first);
          image.highest = std::max<std::uint32_t>(image.highest, first + static_cast<std::uint32_t>(length));
        }
        break;
      }
      case 0x01:
        return image;
      case 0x02:
      case 0x04: {
        if (length != 2) throw THexError(lineNo, "rekord adresu rozszerzonego musi mieć 2 B danych");
        const std::uint32_t value = (std::uint32_t{record[4]} << 8) | record[5];
        base = type == 0x02 ? value << 4 : value << 16;
        if (base >= 0x10000) throw THexError(lineNo, "adres ponad 64 KB");
        break;
      }
      case 0x03:
      case 0x05:
        break;
      default: {
        char reason[64];
        std::snprintf(reason, sizeof reason, "nieznany typ rekordu %02XH", type);
        throw THexError(lineNo, reason);
      }
    }
  }
  throw THexError(lineNo + 1, "plik kończy się bez rekordu końca (:00000001FF)");
}
