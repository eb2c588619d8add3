#pragma once
// velmora-highlight: the highlighter on the command line. Scans source
// files with the built-in (or given) rules and writes the tokens, coloured
// source or an HTML page.

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/token_writers.h"

// A command line the tool cannot follow; exit code 2.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct THighlightOptions {
  std::optional<std::string> rulesFile;
  std::optional<TOutputFormat> format;  // unset: by whether stdout is a terminal
  bool dumpRules = false;
  bool checkRules = false;
  bool help = false;
  bool version = false;
  // Rule texts are written on Polish systems, with a decimal comma.
  char decimalSeparator = ',';
  std::vector<std::string> files;  // "-" is standard input
};

// Throws EUsageError.
THighlightOptions ParseHighlightArguments(const std::vector<std::string>& args);

extern const char* const kHighlightHelp;

struct THighlightStreams {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool outIsTerminal = false;
};

// Runs the tool on the arguments (without the program name); returns the
// exit code: 0 success, 1 an input or rules file could not be read (or the
// output could not be written), 2 a usage or rule text error.
int RunHighlightTool(const std::vector<std::string>& args, const THighlightStreams& streams);
