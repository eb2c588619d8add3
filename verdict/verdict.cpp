#include "verdict/verdict.h"

#include "text/codepage1250.h"
#include "verdict/verdict_text.h"

TVerdictRecord RecordOf(const TAsmRecord& record) {
  return {record.line, record.kind == TAsmRecord::TKind::Warning ? TRecordKind::Warning : TRecordKind::Error,
          record.code, Cp1250ToUtf8(record.text)};
}

TVerdictRecord RecordOf(const TListingRecord& record) {
  // Where DSM51ASS cut the line, its message may be about a piece of it
  // that is no statement; the user is told why.
  std::string text = record.TextUtf8();
  if (record.splitLine) text += " (DSM51ASS podzielił ten wiersz na części po 160 znaków)";
  return {record.line, record.kind, record.code, std::move(text)};
}

namespace {

template <class T>
std::vector<TVerdictRecord> Converted(const std::vector<T>& records) {
  std::vector<TVerdictRecord> out;
  out.reserve(records.size());
  for (const T& r : records) out.push_back(RecordOf(r));
  return out;
}

}  // namespace

std::vector<TVerdictRecord> RecordsOf(const std::vector<TAsmRecord>& records) { return Converted(records); }
std::vector<TVerdictRecord> RecordsOf(const std::vector<TListingRecord>& records) { return Converted(records); }

namespace {

TVerdict Made(TVerdict::TBy by, std::vector<TVerdictRecord> records, std::uintmax_t errors, std::uintmax_t warnings,
              std::string hexName, std::optional<std::uintmax_t> hexBytes) {
  TVerdict v;
  v.by = by;
  v.records = std::move(records);
  v.errors = errors;
  v.warnings = warnings;
  v.hexName = std::move(hexName);
  // A HEX counts only without errors: the assembler writes none then.
  if (errors == 0) v.hexBytes = hexBytes;
  v.summary = VerdictStatus(v.errors, v.warnings, v.hexName, v.hexBytes);
  return v;
}

}  // namespace

TVerdict VerdictOf(const TAsmResult& result, std::string hexName) {
  return Made(TVerdict::TBy::Velmora, RecordsOf(result.records), static_cast<std::uintmax_t>(result.errors),
              static_cast<std::uintmax_t>(result.warnings), std::move(hexName), IntelHexDataBytes(result.hex));
}

TVerdict VerdictOf(const TListingResult& listing, std::string hexName, const std::optional<std::string>& hex) {
  return Made(TVerdict::TBy::Dsm51ass, RecordsOf(listing.records), static_cast<std::uintmax_t>(listing.errors),
              static_cast<std::uintmax_t>(listing.warnings), std::move(hexName),
              hex ? IntelHexDataBytes(*hex) : std::nullopt);
}
