// The listing reader on any bytes: either a note and no records, or
// records that each belong to a listed line and agree with the counts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dsm51ass/listing_reader.h"
#include "verdict/verdict_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TListingResult result = ReadListing(bytes);
  if (!result.ok()) {
    if (!result.records.empty() || !result.problem.starts_with("nie można odczytać listingu: ")) __builtin_trap();
    return 0;
  }
  int errors = 0;
  for (const TListingRecord& r : result.records) {
    if (r.line < 1 || r.line > result.sourceLines || r.text.empty() || r.listingLine.size() > 4096) __builtin_trap();
    errors += r.kind == TRecordKind::Error;
    if (RecordLine(r).empty()) __builtin_trap();
  }
  if (errors != result.errors || result.errors + result.warnings != static_cast<int>(result.records.size()))
    __builtin_trap();
  IntelHexDataBytes(bytes);
  return 0;
}
