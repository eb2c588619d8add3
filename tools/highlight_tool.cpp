#include "tools/highlight_tool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "highlighter/rule_highlighter.h"
#include "platform/file_io.h"
#include "resources/builtin_resources.h"
#include "text/file_codec.h"
#include "text/line_split.h"
#include "tools/console_out.h"
#include "tools/output_buffer.h"
#include "velmora_version.h"

const char* const kHighlightHelp =
    "Usage: velmora-highlight [OPTION]... [FILE]...\n"
    "Colours 8051 assembly source with the editor's highlighter.\n"
    "\n"
    "Each FILE (or standard input, also for FILE -) is read as bytes and split\n"
    "into lines as the editor reads a source file (CR, LF and CR LF breaks);\n"
    "the range a line ends in carries over to the next line, and every file\n"
    "starts afresh. A FILE in UTF-8 whose every character Windows-1250 has is\n"
    "read as the editor reads it, converted: ansi and html show its text as it\n"
    "was, tokens give the Windows-1250 bytes the editor holds. Standard input\n"
    "and other files are bytes.\n"
    "\n"
    "Options:\n"
    "  --rules FILE            use the rule text in FILE instead of the built-in\n"
    "                          8051 rules\n"
    "  --format FORMAT         tokens, ansi, html or none; the default is ansi\n"
    "                          when standard output is a terminal, tokens\n"
    "                          otherwise\n"
    "  --dump-rules            write the loaded rules as rule text and exit\n"
    "  --check-rules           load the rules and exit\n"
    "  --decimal-separator C   decimal separator of the release date in rule\n"
    "                          text, read and written (default ',')\n"
    "  -h, --help              show this help and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "Formats:\n"
    "  tokens  one line per token, separated by tabs: line number (from 1),\n"
    "          start and length in bytes, foreground, background (decimal\n"
    "          0x00BBGGRR, 536870911 for none), style letters B I U S or -,\n"
    "          and the text with \\\\, \\t, \\r, \\n and \\xNN for other bytes\n"
    "          below 32; an empty line gives one empty token\n"
    "  ansi    the source with 24-bit colour escape sequences, text decoded\n"
    "          from Windows-1250 to UTF-8\n"
    "  html    a standalone HTML page, the source in a <pre> per file\n"
    "  none    scan only\n"
    "In ansi and html output lines end in LF, control bytes other than TAB\n"
    "show as their Unicode control pictures, and a last line without a break\n"
    "gets one.\n"
    "\n"
    "Exit status: 0 on success, 1 when a FILE or the rules file could not be\n"
    "read or the output not written, 2 for a usage error or a rule text error.\n"
    "When no FILE can be read, the html format writes nothing.\n";

const char* const kHighlightVersion = "velmora-highlight " VELMORA_VERSION "\n";

namespace {

constexpr std::string_view kProgram = "velmora-highlight";
constexpr std::size_t kChunkSize = 1 << 16;

TOutputFormat ParseFormat(std::string_view name) {
  if (name == "tokens") return TOutputFormat::Tokens;
  if (name == "ansi") return TOutputFormat::Ansi;
  if (name == "html") return TOutputFormat::Html;
  if (name == "none") return TOutputFormat::None;
  throw EUsageError("unknown format '" + std::string(name) + "' (expected tokens, ansi, html or none)");
}

void Report(std::FILE* err, std::string_view message) {
  ConsoleWrite(err, std::string(kProgram) + ": " + std::string(message) + "\n");
}

std::string DisplayName(const std::string& file) { return file == "-" ? "standard input" : file; }

// Opens a file named in UTF-8 for reading bytes; on Windows through the
// wide interface, so that any name opens whatever the ANSI code page. A
// folder fails with EISDIR on every system (Windows would report it as
// access denied, POSIX systems only at the first read).
std::FILE* OpenForReading(const std::string& path) {
  std::filesystem::path p;
  try {
    p = PathFromUtf8(path);
  } catch (const std::exception&) {
    // Windows: a name that is not UTF-8 names no file.
    errno = EILSEQ;
    return nullptr;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) {
    errno = EISDIR;
    return nullptr;
  }
#ifdef _WIN32
  return _wfopen(p.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

// Reads a whole (small) file; false with errno set on failure.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = OpenForReading(path);
  if (f == nullptr) return false;
  char buf[kChunkSize];
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    if (n < sizeof buf) {
      if (std::ferror(f)) ok = false;
      break;
    }
  }
  const int saved = errno;
  std::fclose(f);
  errno = saved;
  return ok;
}

class THighlightRun {
 public:
  THighlightRun(TRuleHighlighter& highlighter, TTokenWriter& writer)
      : highlighter_(highlighter), writer_(writer), chunk_(std::make_unique<char[]>(kChunkSize)) {}

  // Scans one open stream; false with errno set when reading failed.
  // fromUtf8: the encoding of a file of UTF-8 that Windows-1250 can hold,
  // whose lines are scanned as the editor holds them.
  bool ScanStream(std::FILE* in, std::string_view name, std::optional<TFileEncoding> fromUtf8 = std::nullopt) {
    highlighter_.ResetState();
    writer_.BeginFile(name, highlighter_.DefaultAttribute(0));
    lineNumber_ = 0;
    const auto onLine = [this, &fromUtf8](std::string_view line) {
      if (!fromUtf8) return ScanLine(line);
      ScanLine(HeldLine(*fromUtf8, line, lineNumber_ == 0));
    };
    bool ok = true;
    for (;;) {
      const std::size_t n = std::fread(chunk_.get(), 1, kChunkSize, in);
      splitter_.Feed(std::string_view(chunk_.get(), n), onLine);
      if (n < kChunkSize) {
        if (std::ferror(in)) ok = false;
        break;
      }
    }
    const int saved = errno;
    splitter_.Finish(onLine);
    writer_.EndFile();
    errno = saved;
    return ok;
  }

 private:
  // The highlighter is a TRuleHighlighter and nothing derived from it, so
  // the writers name its members directly: that spares a virtual call per
  // token and lets the token calls inline. The writer takes the line's
  // tokens itself, so that only the line costs a virtual call.
  void ScanLine(std::string_view line) {
    ++lineNumber_;
    // The index is only passed through; past INT_MAX lines it wraps.
    highlighter_.TRuleHighlighter::StartLine(line, static_cast<int>(lineNumber_ - 1));
    writer_.Line(lineNumber_, line, highlighter_);
  }

  TRuleHighlighter& highlighter_;
  TTokenWriter& writer_;
  std::unique_ptr<char[]> chunk_;
  TLineSplitter splitter_{TFinalBreak::EmptyLine};
  std::uint64_t lineNumber_ = 0;
};

// Loads the rules the options name; reports a failure and returns the exit
// status: 0 loaded, 1 the rules file could not be read, 2 a rule text error.
int LoadRules(const THighlightOptions& options, TRuleHighlighter& highlighter, std::FILE* err) {
  std::string text;
  if (options.rulesFile) {
    if (!ReadWholeFile(*options.rulesFile, text)) {
      Report(err, *options.rulesFile + ": " + std::strerror(errno));
      return 1;
    }
  } else {
    text = std::string(BuiltinResource("ID_AM8051"));
  }
  std::istringstream stream(std::move(text));
  try {
    highlighter.LoadFromStream(stream, options.decimalSeparator);
  } catch (const std::exception& e) {
    Report(err, e.what());
    return 2;
  }
  return 0;
}

}  // namespace

THighlightOptions ParseHighlightArguments(const std::vector<std::string>& args) {
  THighlightOptions options;
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    // Options with a value take it as the next argument or after "=".
    std::string_view name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = std::string_view(arg).substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto takeValue = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= args.size()) throw EUsageError("option " + std::string(name) + " needs an argument");
      return args[++i];
    };
    const auto noValue = [&] {
      if (value) throw EUsageError("option " + std::string(name) + " takes no argument");
    };
    if (name == "--rules") {
      options.rulesFile = takeValue();
    } else if (name == "--format") {
      options.format = ParseFormat(takeValue());
    } else if (name == "--decimal-separator") {
      const std::string separator = takeValue();
      if (separator.size() != 1) throw EUsageError("--decimal-separator needs a single character");
      options.decimalSeparator = separator[0];
    } else if (name == "--dump-rules") {
      noValue();
      options.dumpRules = true;
    } else if (name == "--check-rules") {
      noValue();
      options.checkRules = true;
    } else if (name == "--help" || name == "-h") {
      noValue();
      options.help = true;
    } else if (name == "--version") {
      noValue();
      options.version = true;
    } else {
      throw EUsageError("unknown option '" + arg + "'");
    }
  }
  if ((options.dumpRules || options.checkRules) && !options.files.empty()) {
    throw EUsageError("--dump-rules and --check-rules take no FILE");
  }
  return options;
}

namespace {

// The encoding of a named file that is UTF-8 converting to Windows-1250,
// nothing for any other file (read as bytes): only its end tells, so it is
// read whole first and rewound.
std::optional<TFileEncoding> ReadsAsUtf8(std::FILE* in) {
  TUtf8Detector detector;
  char piece[kChunkSize];
  std::size_t n = 0;
  while ((n = std::fread(piece, 1, sizeof piece, in)) > 0) detector.Feed(std::string_view(piece, n));
  const TFileEncoding encoding = detector.Finish();
  if (HowLinesAreHeld(encoding) == THeldLines::Converted && std::fseek(in, 0, SEEK_SET) == 0) return encoding;
  std::rewind(in);
  return std::nullopt;
}

// Writes the files ("-" is standard input) as one document in the format;
// 1 when one could not be read, 0 otherwise.
int HighlightFiles(const std::vector<std::string>& files, TRuleHighlighter& highlighter, TOutputFormat format,
                   TOutputBuffer& out, const THighlightStreams& streams) {
  std::string title;
  for (const std::string& file : files) {
    if (!title.empty()) title += ", ";
    title += DisplayName(file);
  }
  const auto writer = MakeTokenWriter(format, out, files.size() > 1);
  THighlightRun run(highlighter, *writer);
  // The document begins with the first file that opens: when none does,
  // nothing at all is written (no empty page).
  bool begun = false;
  int status = 0;
  for (const std::string& file : files) {
    const std::string name = DisplayName(file);
    std::FILE* in = file == "-" ? streams.in : OpenForReading(file);
    if (in == nullptr) {
      Report(streams.err, name + ": " + std::strerror(errno));
      status = 1;
      continue;
    }
    if (!begun) {
      writer->BeginDocument(title);
      begun = true;
    }
    const std::optional<TFileEncoding> fromUtf8 = in != streams.in ? ReadsAsUtf8(in) : std::nullopt;
    if (!run.ScanStream(in, name, fromUtf8)) {
      Report(streams.err, name + ": " + std::strerror(errno));
      status = 1;
    }
    if (in != streams.in) std::fclose(in);
    if (out.Failed()) break;
  }
  if (begun) writer->EndDocument();
  return status;
}

}  // namespace

int RunHighlightTool(const std::vector<std::string>& args, const THighlightStreams& streams) {
  THighlightOptions options;
  try {
    options = ParseHighlightArguments(args);
  } catch (const EUsageError& e) {
    Report(streams.err, e.what());
    ConsoleWrite(streams.err, "Try '" + std::string(kProgram) + " --help' for more information.\n");
    return 2;
  }

  TOutputBuffer out(streams.out);
  const auto finish = [&](int status) {
    if (!out.Flush()) {
      Report(streams.err, std::string("write error: ") + std::strerror(out.Error()));
      return status == 0 ? 1 : status;
    }
    return status;
  };

  if (options.help) {
    out.Write(kHighlightHelp);
    return finish(0);
  }
  if (options.version) {
    out.Write(kHighlightVersion);
    return finish(0);
  }

  TRuleHighlighter highlighter;
  if (const int status = LoadRules(options, highlighter, streams.err); status != 0) return status;
  if (options.dumpRules) {
    std::ostringstream text;
    highlighter.SaveToStream(text, options.decimalSeparator);
    out.Write(text.view());
    return finish(0);
  }
  if (options.checkRules) return 0;

  const TOutputFormat format =
      options.format.value_or(streams.outIsTerminal ? TOutputFormat::Ansi : TOutputFormat::Tokens);
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");

  const int status = HighlightFiles(files, highlighter, format, out, streams);
  return finish(status);
}
