// Source bytes from the fuzzer, cut into lines as DSM51ASS reads a file: the
// assembler must end, count its records as it lists them, give an empty
// HEX exactly when it found an error, and find the same records when it
// only checks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = Dsm51SourceLines(std::string_view(reinterpret_cast<const char*>(data), size));

  const TAsmResult full = Assemble(lines);
  int errors = 0;
  for (const TAsmRecord& r : full.records) {
    if (r.line < 1 || r.line > static_cast<int>(lines.size())) std::abort();
    if (r.kind == TAsmRecord::TKind::Error) ++errors;
  }
  if (errors != full.errors || static_cast<int>(full.records.size()) != full.errors + full.warnings) std::abort();
  if (full.hex.empty() != (errors > 0)) std::abort();
  std::size_t marks = 0;
  for (std::size_t at = full.listing.find("\r\n***** "); at != std::string::npos;
       at = full.listing.find("\r\n***** ", at + 1))
    ++marks;
  if (marks != full.records.size()) std::abort();

  const TAsmResult check = Assemble(lines, TAsmOptions{true});
  if (check.records.size() != full.records.size() || !check.listing.empty()) std::abort();
  for (std::size_t i = 0; i < check.records.size(); ++i)
    if (check.records[i].code != full.records[i].code || check.records[i].line != full.records[i].line) std::abort();
  return 0;
}
