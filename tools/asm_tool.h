#pragma once
// velmora-asm: the built-in 8051 assembler on the command line. Writes the
// listing and Intel HEX beside the source as DSM51ASS does, or only checks
// the source and prints its records.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembler.h"

struct TAsmStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

extern const char* const kAsmHelp;

// The source's lines as the real program reads them: LF and CR LF end a
// line, a lone CR does not, 1AH ends the file; a final break starts no
// further line.
std::vector<std::string> SplitAsmSource(std::string_view bytes);

// The listing's and HEX file's names beside a source: its extension (if
// any) replaced by ".lst" and ".hex", in small letters.
std::string AsmOutputName(const std::string& source, std::string_view extension);

// Whether the source's own extension is that of an output (.lst, .hex, in
// any case), which its assembly would write over it.
bool AsmSourceNamedLikeOutput(const std::string& source);

// Assembles the source file as the tool does without --check: reads it,
// writes its listing and Intel HEX beside it under AsmOutputName's names
// and returns the result. Throws std::runtime_error with the reason when
// the source cannot be read or an output cannot be written, and before
// reading anything when the source itself bears an output's extension.
TAsmResult AssembleFileBeside(const std::string& source);

// Runs the tool on the arguments (without the program name); returns the
// exit code: 0 assembled without errors, 1 errors in the source or a file
// that could not be read or written, 2 a usage error.
int RunAsmTool(const std::vector<std::string>& args, const TAsmStreams& streams);
