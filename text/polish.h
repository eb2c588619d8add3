#pragma once
// The Polish words more than one part shares: the plural, the one rule for
// every count the program words, and the words both assemblers put before
// a record's code.

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8; the listing holds them in Windows-1250.
inline constexpr std::string_view kErrorWord = "BŁĄD";
inline constexpr std::string_view kWarningWord = "OSTRZEŻENIE";

// The noun that goes with count in Polish: one for 1, few for counts
// ending in 2-4 (but not 12-14), many for the rest (0, 5-21, 25, ...).
constexpr std::string_view PolishPlural(std::uintmax_t count, std::string_view one, std::string_view few,
                                        std::string_view many) {
  if (count == 1) return one;
  const std::uintmax_t units = count % 10;
  const std::uintmax_t tens = count % 100;
  if (units >= 2 && units <= 4 && !(tens >= 12 && tens <= 14)) return few;
  return many;
}

// "2 błędy": the count and its noun.
inline std::string PolishCount(std::uintmax_t count, std::string_view one, std::string_view few,
                               std::string_view many) {
  return std::to_string(count) + " " + std::string(PolishPlural(count, one, few, many));
}
