#pragma once
// An assembler's records as the verdict holds them, from either assembler:
// Velmora's own (assembler/) and DSM51ASS through its listing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "dsm51ass/listing_reader.h"
#include "verdict/verdict_record.h"

TVerdictRecord RecordOf(const TAsmRecord& record);
TVerdictRecord RecordOf(const TListingRecord& record);
std::vector<TVerdictRecord> RecordsOf(const std::vector<TAsmRecord>& records);
std::vector<TVerdictRecord> RecordsOf(const std::vector<TListingRecord>& records);

// What an assembler said of a program: its records and counts, the HEX
// file's name and the program's size as that file holds it, and the status
// bar's summary of it all.
struct TVerdict {
  enum class TBy { Dsm51ass, Velmora };
  TBy by = TBy::Dsm51ass;
  std::vector<TVerdictRecord> records;  // in the assembler's order
  std::uintmax_t errors = 0;
  std::uintmax_t warnings = 0;
  std::string hexName;                    // UTF-8, e.g. "PROG.hex"
  std::optional<std::uintmax_t> hexBytes;  // none: no HEX, or none that reads as one
  // "2 błędy, 0 ostrzeżeń", "Bez błędów: PROG.hex, 46 bajtów; 1 ostrzeżenie".
  std::string summary;
};

// The verdict of Velmora's own assembler (its HEX in result.hex).
TVerdict VerdictOf(const TAsmResult& result, std::string hexName);
// DSM51ASS's, from its listing (read: listing.ok()) and, when there were no
// errors, the bytes of the HEX it wrote (none: it could not be read).
TVerdict VerdictOf(const TListingResult& listing, std::string hexName, const std::optional<std::string>& hex);
