#pragma once
// The Polish texts that show an assembler's verdict: one line per message
// for the panel, and the status bar's summary. All UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dsm51ass/listing_reader.h"
#include "verdict/intel_hex.h"
#include "verdict/verdict_record.h"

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

// The status bar's summary of a verdict: the HEX's name and size when it
// could be read and there were no errors ("Bez błędów: PROG.hex, 3 bajty",
// then "; 1 ostrzeżenie" with warnings), else the counts.
std::string VerdictStatus(std::uintmax_t errors, std::uintmax_t warnings, std::string_view hexName,
                          std::optional<std::uintmax_t> hexBytes);
