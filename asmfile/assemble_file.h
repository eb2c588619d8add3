#pragma once
// Velmora's own assembler over a source file, as velmora-asm and the
// window's Ctrl+F9 both run it: the file read as DSM51ASS reads it, and
// the listing and Intel HEX written beside it under the names of
// text/output_names.h.

#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembler.h"

// The source's lines as the real program reads them: LF and CR LF end a
// line, a lone CR does not, 1AH ends the file; a final break starts no
// further line.
std::vector<std::string> SplitAsmSource(std::string_view bytes);

// The source file (a native path) read and assembled. Throws
// std::runtime_error with the reason when it cannot be read, and before
// reading anything when the source itself bears an output's extension.
TAsmResult AssembleFile(const std::string& source, const TAsmOptions& options = {});

// The listing and, when hex, the Intel HEX written beside source. Throws
// std::runtime_error when one cannot be written.
void WriteOutputsBeside(const std::string& source, const TAsmResult& result, bool hex = true);

// Both: what velmora-asm does without --check.
TAsmResult AssembleFileBeside(const std::string& source);
