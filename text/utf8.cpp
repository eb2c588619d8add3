#include "text/utf8.h"

bool IsValidUtf8(std::string_view text) {
  TUtf8Validator validator;
  validator.Feed(text);
  return validator.Valid();
}

bool HasNonAscii(std::string_view text) {
  using namespace utf8_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    if ((Load8(p) & kHighBits) != 0) return true;
  }
  for (; p != end; ++p) {
    if (*p >= 0x80) return true;
  }
  return false;
}

std::string ValidUtf8(std::string_view text) {
  // Mostly the text as it is: a well-formed one is copied whole.
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  DecodeUtf8(text, [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}
