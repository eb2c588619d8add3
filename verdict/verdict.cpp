#include "verdict/verdict.h"

#include "text/codepage1250.h"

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
