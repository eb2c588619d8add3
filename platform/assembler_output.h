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

#ifndef _WIN32
// The program that runs in the terminal window: the mode argument that
// selects it, then
//   REPORT TITLE FOLDER -- PROGRAM ARGS...
// It names the window TITLE, runs PROGRAM in FOLDER with its output
// decoded onto the terminal, leaves in the folder REPORT the raw output
// ("errors"), the reason when PROGRAM could not be started ("failure") and
// the exit status ("status", written last), shows the exit code and waits
// for Enter. Returns its own exit status.
inline constexpr const char* kAssemblerWindowMode = "--assembler-window";
int RunAssemblerWindow(const std::vector<std::string>& args);
#endif
