#include "verdict/agreement.h"

#include <algorithm>
#include <map>

#include "verdict/verdict_text.h"

namespace {

struct TLineErrors {
  std::vector<int> codes;
  std::vector<std::string> messages;
};

std::map<int, TLineErrors> ErrorsByLine(const std::vector<TVerdictRecord>& records) {
  std::map<int, TLineErrors> out;
  for (const TVerdictRecord& r : records) {
    if (r.kind != TRecordKind::Error) continue;
    TLineErrors& line = out[r.line];
    line.codes.push_back(r.code);
    line.messages.push_back(RecordMessage(r));
  }
  for (auto& [line, errors] : out) std::sort(errors.codes.begin(), errors.codes.end());
  return out;
}

}  // namespace

std::vector<TDisagreement> Disagreements(const std::vector<TVerdictRecord>& verdict,
                                         const std::vector<TVerdictRecord>& check) {
  const std::map<int, TLineErrors> said = ErrorsByLine(verdict);
  const std::map<int, TLineErrors> found = ErrorsByLine(check);
  std::vector<TDisagreement> out;
  auto s = said.begin();
  auto f = found.begin();
  while (s != said.end() || f != found.end()) {
    const int line = f == found.end() || (s != said.end() && s->first < f->first) ? s->first : f->first;
    const TLineErrors* bySaid = s != said.end() && s->first == line ? &(s++)->second : nullptr;
    const TLineErrors* byFound = f != found.end() && f->first == line ? &(f++)->second : nullptr;
    if (bySaid && byFound && bySaid->codes == byFound->codes) continue;
    out.push_back({line, bySaid ? bySaid->messages : std::vector<std::string>{},
                   byFound ? byFound->messages : std::vector<std::string>{}});
  }
  return out;
}

std::vector<bool> CheckErrorsTheVerdictLacks(const std::vector<TVerdictRecord>& verdict,
                                             const std::vector<TVerdictRecord>& check) {
  const std::map<int, TLineErrors> said = ErrorsByLine(verdict);
  std::vector<bool> out;
  out.reserve(check.size());
  for (const TVerdictRecord& r : check) out.push_back(r.kind == TRecordKind::Error && said.count(r.line) == 0);
  return out;
}

std::string DisagreementReport(std::string_view when, std::string_view sourceName,
                               const std::vector<TDisagreement>& disagreements,
                               const std::function<std::string(int line)>& lineText) {
  auto messages = [](const std::vector<std::string>& list) {
    if (list.empty()) return std::string("(brak błędu)");
    std::string out;
    for (const std::string& m : list) out += (out.empty() ? "" : "; ") + m;
    return out;
  };
  std::string out = std::string(when) + " " + std::string(sourceName) + "\n";
  for (const TDisagreement& d : disagreements) {
    out += "  Wiersz " + std::to_string(d.line) + ": " + lineText(d.line) + "\n";
    out += "    DSM51ASS.EXE: " + messages(d.verdict) + "\n";
    out += "    Sprawdzanie podczas pisania: " + messages(d.check) + "\n";
  }
  return out;
}
