#include "tools/asm_tool.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "assembler/assembler.h"
#include "text/output_names.h"
#include "tools/console_out.h"
#include "verdict/verdict.h"
#include "verdict/verdict_text.h"

const char* const kAsmHelp =
    "Usage: velmora-asm [OPTION]... FILE\n"
    "Assembles an 8051 source in the dialect of DSM51ASS 2.1.\n"
    "\n"
    "FILE is read as Windows-1250 bytes. Beside it go FILE's name with the\n"
    "extension replaced: .lst, the listing, and .hex, the Intel HEX (empty\n"
    "when the source has an error), byte for byte as DSM51ASS writes them.\n"
    "Then the number of lines assembled, errors and warnings are printed.\n"
    "\n"
    "Options:\n"
    "  --check                 write no files; print one line per error or\n"
    "                          warning: FILE:LINE: B\xC5\x81\xC4\x84" "D 26: NIEZNANY SYMBOL\n"
    "  -h, --help              show this help and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the source has no error, 1 when it has one or a file\n"
    "could not be read or written, 2 for a usage error.\n";

namespace {

constexpr const char* kVersion = "velmora-asm 0.2\n";
constexpr const char* kProgram = "velmora-asm";

void Report(std::FILE* err, const std::string& message) {
  TConsoleOut out(err);
  out.Printf("%s: %s\n", kProgram, message.c_str());
  out.Flush();
}

int Usage(std::FILE* err, const std::string& message) {
  Report(err, message);
  TConsoleOut out(err);
  out.Printf("Try '%s --help' for more information.\n", kProgram);
  out.Flush();
  return 2;
}

const char* const kOwnOutput = "a source named .hex or .lst would be overwritten by its own output";

}  // namespace

int RunAsmTool(const std::vector<std::string>& args, const TAsmStreams& streams) {
  bool check = false;
  bool onlyFiles = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--help" || arg == "-h") {
      return ConsoleWrite(streams.out, kAsmHelp) ? 0 : 1;
    } else if (arg == "--version") {
      return ConsoleWrite(streams.out, kVersion) ? 0 : 1;
    } else {
      return Usage(streams.err, "unknown option '" + arg + "'");
    }
  }
  if (files.size() != 1) return Usage(streams.err, files.empty() ? "no source FILE given" : "only one FILE at a time");
  const std::string& source = files[0];
  if (NamedLikeOutput(source))
    return Usage(streams.err, source + ": " + kOwnOutput);

  TConsoleOut out(streams.out);
  TAsmResult result;
  if (check) {
    try {
      result = AssembleFile(source, TAsmOptions{.checkOnly = true});
    } catch (const std::exception& e) {
      Report(streams.err, e.what());
      return 1;
    }
    for (const TAsmRecord& r : result.records) {
      out.Printf("%s:%d: %s\n", source.c_str(), r.line, RecordMessage(RecordOf(r)).c_str());
    }
  } else {
    try {
      result = AssembleFileBeside(source);
    } catch (const std::exception& e) {
      Report(streams.err, e.what());
      return 1;
    }
    out.Printf(
        "Liczba asemblowanych linii: %d\n"
        "Liczba b\xC5\x82\xC4\x99" "d\xC3\xB3w: %d\n"
        "Liczba ostrze\xC5\xBC" "e\xC5\x84: %d\n",
        result.lines, result.errors, result.warnings);
  }
  if (!out.Flush()) {
    Report(streams.err, "write error on standard output");
    return 1;
  }
  return result.errors == 0 ? 0 : 1;
}
