#pragma once
// What the assembler writes, as the editor shows it: wine's own lines left
// out (the decoding itself is text/console_decoder.h).

#include <string>
#include <string_view>
#include <vector>

// Whether a line of output is wine's own chatter rather than the program's:
// its debugging channels ("0074:err:winediag:..."), what it says while it
// sets up a new prefix, and the hint Debian's wine wrapper gives on every
// run when the 32-bit part is missing.
bool IsWineNoise(std::string_view line);
// text without those lines.
std::string WithoutWineNoise(std::string_view text);
