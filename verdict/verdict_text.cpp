#include "verdict/verdict_text.h"

#include "text/polish.h"
#include "verdict/verdict.h"

std::string_view RecordKindWord(TRecordKind kind) { return kind == TRecordKind::Error ? kErrorWord : kWarningWord; }

std::string RecordMessage(const TVerdictRecord& record) {
  std::string out(RecordKindWord(record.kind));
  if (record.code != 0) {
    out += ' ';
    out += std::to_string(record.code);
  }
  if (!record.text.empty()) {
    out += ": ";
    out += record.text;
  }
  return out;
}

std::string RecordLine(const TVerdictRecord& record, int line) {
  if (line < 1) return RecordMessage(record);
  return "Wiersz " + std::to_string(line) + ": " + RecordMessage(record);
}

std::string RecordLine(const TVerdictRecord& record) { return RecordLine(record, record.line); }

std::string RecordLine(const TListingRecord& record) { return RecordLine(RecordOf(record)); }

std::string VerdictSummary(std::uintmax_t errors, std::uintmax_t warnings) {
  return PolishCount(errors, "błąd", "błędy", "błędów") + ", " +
         PolishCount(warnings, "ostrzeżenie", "ostrzeżenia", "ostrzeżeń");
}

std::string NoErrorsSummary(std::string_view hexName, std::uintmax_t bytes) {
  return "Bez błędów: " + std::string(hexName) + ", " + PolishCount(bytes, "bajt", "bajty", "bajtów");
}

std::string VerdictStatus(std::uintmax_t errors, std::uintmax_t warnings, std::string_view hexName,
                          std::optional<std::uintmax_t> hexBytes) {
  if (errors != 0 || !hexBytes) return VerdictSummary(errors, warnings);
  std::string out = NoErrorsSummary(hexName, *hexBytes);
  if (warnings > 0) out += "; " + PolishCount(warnings, "ostrzeżenie", "ostrzeżenia", "ostrzeżeń");
  return out;
}
