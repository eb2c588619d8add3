#pragma once
// The Polish texts that show an assembler's verdict: one line per message
// for the panel, and the status bar's summary. All UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dsm51ass/listing_reader.h"
#include "verdict/verdict_record.h"

// The noun that goes with count in Polish: one for 1, few for counts
// ending in 2-4 (but not 12-14), many for the rest (0, 5-21, 25, ...).
std::string_view PolishPlural(std::uintmax_t count, std::string_view one, std::string_view few,
                              std::string_view many);

// The word before a record's code: "BŁĄD" or "OSTRZEŻENIE".
std::string_view RecordKindWord(TRecordKind kind);

// "BŁĄD 10: ZŁY OPERAND 1", "OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU"; without
// a code or a text, without what would show it.
std::string RecordMessage(const TVerdictRecord& record);

// "Wiersz 4: BŁĄD 10: ZŁY OPERAND 1": the message after the line given (no
// line below 1).
std::string RecordLine(const TVerdictRecord& record, int line);
std::string RecordLine(const TVerdictRecord& record);
std::string RecordLine(const TListingRecord& record);

// "1 błąd, 0 ostrzeżeń", "2 błędy, 1 ostrzeżenie", "5 błędów, 2 ostrzeżenia".
std::string VerdictSummary(std::uintmax_t errors, std::uintmax_t warnings);

// "Bez błędów: PROG.hex, 46 bajtów"; hexName in UTF-8.
std::string NoErrorsSummary(std::string_view hexName, std::uintmax_t bytes);

// The number of data bytes in an Intel HEX text (the program's size), or
// nothing when it is not one: every line a record with a valid checksum,
// the last one the end record.
std::optional<std::uintmax_t> IntelHexDataBytes(std::string_view hex);
