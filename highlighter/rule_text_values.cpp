// Value syntax of rule text.

#include "highlighter/rule_text_values.h"
#include "text/ascii.h"

#include <charconv>
#include <limits>

namespace rule_text {

std::int32_t ToInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < value.size() && (value[i] == '$' || value[i] == 'x' || value[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == value.size()) return 0;
  // Accumulate in 64 bits; stop early once beyond any 32-bit value.
  std::int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const int digit = base == 16 ? AsciiHexDigit(value[i]) : (value[i] >= '0' && value[i] <= '9' ? value[i] - '0' : -1);
    if (digit < 0) return 0;
    magnitude = magnitude * base + digit;
    if (magnitude > (std::int64_t{1} << 32)) return 0;
  }
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result < std::numeric_limits<std::int32_t>::min() || result > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(result);
}

bool ToBool(std::string_view value) { return SameAsciiLetters(value, "true"); }

TFontStyles ToStyle(std::string_view value) {
  TFontStyles style = 0;
  for (const char c : value) {
    switch (c) {
      case 'B': style |= fsBold; break;
      case 'I': style |= fsItalic; break;
      case 'U': style |= fsUnderline; break;
      case 'S': style |= fsStrikeOut; break;
      default: break;
    }
  }
  return style;
}

std::string FromStyle(TFontStyles style) {
  std::string text;
  if (style & fsBold) text += 'B';
  if (style & fsItalic) text += 'I';
  if (style & fsUnderline) text += 'U';
  if (style & fsStrikeOut) text += 'S';
  return text;
}

TReleaseType ToReleaseType(std::string_view value) {
  if (value == "Beta") return rtBeta;
  if (value == "Release") return rtRelease;
  return rtInternalTest;
}

std::string FromReleaseType(TReleaseType type) {
  switch (type) {
    case rtBeta: return "Beta";
    case rtRelease: return "Release";
    default: return "Internal Test";
  }
}

double ToDate(std::string_view value, char separator) {
  // Blanks around the number are allowed; inside it only digits, one
  // separator, a sign in front and an exponent.
  std::size_t begin = 0;
  std::size_t end = value.size();
  while (begin < end && value[begin] == ' ') ++begin;
  while (end > begin && value[end - 1] == ' ') --end;
  std::string text;
  std::size_t i = begin;
  if (i < end && (value[i] == '+' || value[i] == '-')) {
    if (value[i] == '-') text += '-';
    ++i;
  }
  bool digits = false;
  while (i < end && value[i] >= '0' && value[i] <= '9') text += value[i++], digits = true;
  if (i < end && value[i] == separator) {
    text += '.';
    ++i;
    while (i < end && value[i] >= '0' && value[i] <= '9') text += value[i++], digits = true;
  }
  if (!digits) return 0.0;
  if (i < end && (value[i] == 'e' || value[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < end && (value[i] == '+' || value[i] == '-')) text += value[i++];
    bool exponentDigits = false;
    while (i < end && value[i] >= '0' && value[i] <= '9') text += value[i++], exponentDigits = true;
    if (!exponentDigits) return 0.0;
  }
  if (i != end) return 0.0;
  double result = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (ec != std::errc() || ptr != text.data() + text.size()) return 0.0;
  return result;
}

std::string FromDate(double value, char separator) {
  char buffer[64];
  // to_chars ignores the C locale, which the GUI library may have changed.
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text = ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

std::string FromCharSet(const TCharSet& set) {
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (set[c] && c != 10 && c != 13 && c != 32) bytes += static_cast<char>(c);
  }
  return Escape(bytes);
}

TCharSet ToCharSet(std::string_view value) {
  TCharSet set;
  for (const char c : value) set.set(static_cast<unsigned char>(c));
  return set;
}

std::string Escape(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '"': text += "&qt;"; break;
      case '>': text += "&gt;"; break;
      default: text += c; break;
    }
  }
  return text;
}

}  // namespace rule_text
