#include "asmfile/assemble_file.h"

#include <stdexcept>

#include "platform/file_io.h"
#include "text/output_names.h"

namespace {

const char* const kOwnOutput = "a source named .hex or .lst would be overwritten by its own output";

}  // namespace

std::vector<std::string> SplitAsmSource(std::string_view bytes) { return Dsm51SourceLines(bytes); }

TAsmResult AssembleFile(const std::string& source, const TAsmOptions& options) {
  if (NamedLikeOutput(source)) throw std::runtime_error(source + ": " + kOwnOutput);
  // The bytes go as soon as they are lines: a large source is not held twice.
  return Assemble(SplitAsmSource(ReadFileBytes(source)), options);
}

void WriteOutputsBeside(const std::string& source, const TAsmResult& result, bool hex) {
  WriteFileBytes(ListingNameFor(source), result.listing);
  if (hex) WriteFileBytes(HexNameFor(source), result.hex);
}

TAsmResult AssembleFileBeside(const std::string& source) {
  TAsmResult result = AssembleFile(source);
  WriteOutputsBeside(source, result);
  return result;
}
