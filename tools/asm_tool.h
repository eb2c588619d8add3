#pragma once
// velmora-asm: the built-in 8051 assembler on the command line. Writes the
// listing and Intel HEX beside the source as DSM51ASS does, or only checks
// the source and prints its records.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "asmfile/assemble_file.h"

struct TAsmStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

extern const char* const kAsmHelp;

// Runs the tool on the arguments (without the program name); returns the
// exit code: 0 assembled without errors, 1 errors in the source or a file
// that could not be read or written, 2 a usage error.
int RunAsmTool(const std::vector<std::string>& args, const TAsmStreams& streams);
