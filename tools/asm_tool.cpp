#include "tools/asm_tool.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "assembler/assembler.h"
#include "text/codepage1250.h"
#include "platform/file_io.h"
#include "text/line_split.h"
#include "tools/console_out.h"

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

std::string LowerExtension(const std::string& name) {
  const std::string ext = std::filesystem::path(name).extension().string();
  std::string lower;
  for (char c : ext) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

const char* const kOwnOutput = "a source named .hex or .lst would be overwritten by its own output";

// The bytes go as soon as they are lines: a large source is not held twice.
std::vector<std::string> ReadAsmSource(const std::string& source) { return SplitAsmSource(ReadFileBytes(source)); }

}  // namespace

bool AsmSourceNamedLikeOutput(const std::string& source) {
  const std::string ext = LowerExtension(source);
  return ext == ".hex" || ext == ".lst";
}

std::vector<std::string> SplitAsmSource(std::string_view bytes) {
  std::vector<std::string> lines;
  TLineSplitter splitter(TFinalBreak::NoLine);
  const auto onLine = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(bytes, onLine);
  splitter.Finish(onLine);
  return lines;
}

std::string AsmOutputName(const std::string& source, std::string_view extension) {
  // Only the last part of the name can hold the extension; a dot in a
  // folder's name is no extension.
  std::size_t nameStart = source.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = source.rfind('.');
  if (dot == std::string::npos || dot < nameStart || dot == nameStart) dot = source.size();
  return source.substr(0, dot) + std::string(extension);
}

TAsmResult AssembleFileBeside(const std::string& source) {
  if (AsmSourceNamedLikeOutput(source)) throw std::runtime_error(source + ": " + kOwnOutput);
  TAsmResult result = Assemble(ReadAsmSource(source));
  for (const auto& [extension, text] : {std::pair<const char*, const std::string*>{".lst", &result.listing},
                                        std::pair<const char*, const std::string*>{".hex", &result.hex}}) {
    WriteFileBytes(AsmOutputName(source, extension), *text);
  }
  return result;
}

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
  if (AsmSourceNamedLikeOutput(source))
    return Usage(streams.err, source + ": " + kOwnOutput);

  TConsoleOut out(streams.out);
  TAsmResult result;
  if (check) {
    try {
      result = Assemble(ReadAsmSource(source), TAsmOptions{.checkOnly = true});
    } catch (const std::exception& e) {
      Report(streams.err, e.what());
      return 1;
    }
    for (const TAsmRecord& r : result.records) {
      out.Printf("%s:%d: %s %d: %s\n", source.c_str(), r.line, Cp1250ToUtf8(AsmKindWord(r.kind)).c_str(),
                   r.code, Cp1250ToUtf8(r.text).c_str());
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
