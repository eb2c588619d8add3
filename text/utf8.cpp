#include "text/utf8.h"

bool IsValidUtf8(std::string_view text) {
  TUtf8Validator validator;
  validator.Feed(text);
  return validator.Valid();
}

bool HasNonAscii(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + text.size();
  return utf8_detail::SkipAscii(begin, end) != end;
}

std::string ValidUtf8(std::string_view text) {
  // Mostly the text as it is: a well-formed one is copied whole.
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  DecodeUtf8(text, [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}
