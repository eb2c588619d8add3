#pragma once
// Conversions between rule-text values and model values, shared by the
// reader and the writer.

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighter/rule_highlighter.h"

namespace rule_text {

// Optional leading blanks and sign, then decimal digits, or hexadecimal
// after "$", "x", "X", "0x" or "0X"; anything else, or a value outside the
// signed 32-bit range, gives 0.
std::int32_t ToInt(std::string_view value);
// True exactly for "true" in any ASCII letter case.
bool ToBool(std::string_view value);
// Each of the capitals B, I, U, S anywhere in the value sets its flag.
TFontStyles ToStyle(std::string_view value);
std::string FromStyle(TFontStyles style);
TReleaseType ToReleaseType(std::string_view value);
std::string FromReleaseType(TReleaseType type);
// A decimal number with `separator` as decimal point; 0 when it is none.
double ToDate(std::string_view value, char separator);
// General format with up to 15 significant digits.
std::string FromDate(double value, char separator);
// The byte set written as its members from 1 to 255, leaving out line
// feed, carriage return and blank (Prepare adds them back).
std::string FromCharSet(const TCharSet& set);
TCharSet ToCharSet(std::string_view value);
// "&" first, then "<", the double quote and ">".
std::string Escape(std::string_view value);

}  // namespace rule_text
