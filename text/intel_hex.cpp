// Reading Intel HEX: each line one record, ":" then pairs of hexadecimal
// digits (count, address, type, data, checksum). CR LF, LF and blanks at a
// line's end are accepted; an empty line is skipped; what follows the end
// record is not read.

#include "text/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/ascii.h"

namespace {

// The reason a line is not a good record, or empty; the record's bytes
// in `bytes`.
std::string ReadRecord(std::string_view line, std::vector<std::uint8_t>& bytes) {
  if (line.empty() || line[0] != ':') return "wiersz nie zaczyna się od dwukropka";
  line.remove_prefix(1);
  for (char c : line)
    if (AsciiHexDigit(c) < 0) return "znak, który nie jest cyfrą szesnastkową";
  if (line.size() % 2 != 0) return "nieparzysta liczba cyfr";
  if (line.size() < 10) return "rekord za krótki";
  bytes.clear();
  for (std::size_t i = 0; i < line.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(AsciiHexDigit(line[i]) << 4 | AsciiHexDigit(line[i + 1])));
  if (bytes[0] + 5u != bytes.size()) return "długość rekordu nie zgadza się z liczbą bajtów";
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  if (sum % 256 != 0) return "zła suma kontrolna";
  return {};
}

}  // namespace

std::string THexImage::Message() const {
  if (Ok()) return {};
  return "Wiersz " + std::to_string(errorLine) + ": " + reason;
}

std::size_t THexImage::Size() const {
  std::size_t total = 0;
  for (const THexSegment& segment : segments) total += segment.bytes.size();
  return total;
}

THexImage ParseIntelHex(std::string_view text) {
  THexImage image;
  const auto fail = [&image](int line, std::string reason) {
    image.segments.clear();
    image.errorLine = line;
    image.reason = std::move(reason);
    return image;
  };
  std::vector<std::uint8_t> bytes;
  std::uint32_t base = 0;
  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string reason = ReadRecord(line, bytes);
    if (!reason.empty()) return fail(lineNumber, reason);
    const std::uint32_t count = bytes[0];
    const std::uint32_t address = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
    const std::uint8_t type = bytes[3];
    switch (type) {
      case 0x00: {
        const std::uint32_t start = base + address;
        if (start + count > 0x10000) return fail(lineNumber, "adres poza 64 KB");
        if (count == 0) break;
        THexSegment segment;
        segment.address = static_cast<std::uint16_t>(start);
        segment.line = lineNumber;
        segment.bytes.assign(bytes.begin() + 4, bytes.begin() + 4 + count);
        image.segments.push_back(std::move(segment));
        break;
      }
      case 0x01:
        if (count != 0) return fail(lineNumber, "zły rekord końca pliku");
        image.textAfterEnd = text.substr(std::min(pos, text.size())).find_first_not_of(" \t\r\n") != std::string_view::npos;
        return image;
      case 0x02:
      case 0x04:
        if (count != 2) return fail(lineNumber, "zły rekord adresu");
        base = static_cast<std::uint32_t>(bytes[4] << 8 | bytes[5]) << (type == 0x02 ? 4 : 16);
        break;
      case 0x03:
      case 0x05:
        break;  // a start address: the program starts at 0000H regardless
      default: {
        char text[64];
        std::snprintf(text, sizeof text, "nieznany typ rekordu %02XH", type);
        return fail(lineNumber, text);
      }
    }
  }
  return fail(lineNumber + 1, "brak rekordu końca pliku");
}

bool LoadIntelHex(std::string_view text, std::uint8_t* memory, std::string* error) {
  const THexImage image = ParseIntelHex(text);
  if (!image.Ok()) {
    if (error) *error = image.Message();
    return false;
  }
  for (const THexSegment& segment : image.segments)
    std::memcpy(memory + segment.address, segment.bytes.data(), segment.bytes.size());
  return true;
}
