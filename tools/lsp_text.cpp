#include "tools/lsp_text.h"

#include <algorithm>
#include <limits>

#include "text/codepage1250.h"
#include "text/utf8.h"

namespace {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

// The byte offset in a UTF-8 line of a UTF-16 column (clamped).
std::size_t Utf8Offset(std::string_view line, int utf16) {
  std::size_t i = 0;
  int units = 0;
  while (i < line.size() && units < utf16) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    length = std::min(length, line.size() - i);
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return i;
}

}  // namespace

void TLspText::SetText(std::string_view utf8) {
  utf8_ = SplitLines(utf8);
  bytes_.assign(utf8_.size(), {});
  utf16At_.assign(utf8_.size(), {});
  for (std::size_t i = 0; i < utf8_.size(); ++i) Convert(i);
}

bool TLspText::Replace(int line1, int column1, int line2, int column2, std::string_view utf8) {
  // A position past the last line is the text's end.
  const int last = LineCount() - 1;
  if (line1 > last) {
    line1 = last;
    column1 = std::numeric_limits<int>::max();
  }
  if (line2 > last) {
    line2 = last;
    column2 = std::numeric_limits<int>::max();
  }
  line1 = std::max(line1, 0);
  line2 = std::max(line2, 0);
  if (line2 < line1 || (line2 == line1 && column2 < column1)) return false;
  const std::string& first = utf8_[static_cast<std::size_t>(line1)];
  const std::string& end = utf8_[static_cast<std::size_t>(line2)];
  std::string joined = first.substr(0, Utf8Offset(first, std::max(column1, 0)));
  joined += utf8;
  joined += end.substr(Utf8Offset(end, std::max(column2, 0)));
  std::vector<std::string> lines = SplitLines(joined);
  const auto from = static_cast<std::ptrdiff_t>(line1);
  const auto to = static_cast<std::ptrdiff_t>(line2) + 1;
  const std::size_t count = lines.size();
  utf8_.erase(utf8_.begin() + from, utf8_.begin() + to);
  utf8_.insert(utf8_.begin() + from, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  bytes_.erase(bytes_.begin() + from, bytes_.begin() + to);
  bytes_.insert(bytes_.begin() + from, count, std::string());
  utf16At_.erase(utf16At_.begin() + from, utf16At_.begin() + to);
  utf16At_.insert(utf16At_.begin() + from, count, std::vector<int>());
  for (std::size_t i = 0; i < count; ++i) Convert(static_cast<std::size_t>(line1) + i);
  return true;
}

void TLspText::Convert(std::size_t line) {
  const std::string& text = utf8_[line];
  std::string& bytes = bytes_[line];
  std::vector<int>& at = utf16At_[line];
  bytes.clear();
  at.clear();
  if (!HasNonAscii(text)) {
    bytes = text;
    return;
  }
  int units = 0;
  DecodeUtf8(text, [&](char32_t cp) {
    bytes += Cp1250FromUnicode(cp);
    at.push_back(units);
    units += cp >= 0x10000 ? 2 : 1;
  });
  at.push_back(units);
}

int TLspText::ByteColumn(int line, int utf16) const {
  if (line < 0 || line >= LineCount()) return 0;
  const std::vector<int>& at = utf16At_[static_cast<std::size_t>(line)];
  const int size = static_cast<int>(bytes_[static_cast<std::size_t>(line)].size());
  if (at.empty()) return std::clamp(utf16, 0, size);
  // The byte whose character starts at or covers the column.
  const auto it = std::upper_bound(at.begin(), at.end(), utf16);
  return std::clamp(static_cast<int>(it - at.begin()) - 1, 0, size);
}

int TLspText::Utf16Column(int line, int byte) const {
  if (line < 0 || line >= LineCount()) return 0;
  const std::vector<int>& at = utf16At_[static_cast<std::size_t>(line)];
  const int size = static_cast<int>(bytes_[static_cast<std::size_t>(line)].size());
  byte = std::clamp(byte, 0, size);
  return at.empty() ? byte : at[static_cast<std::size_t>(byte)];
}
