#pragma once
// The program that runs in the assembler's terminal window (POSIX): the
// editor itself, started in a mode of its own by the terminal.

#include <string>
#include <vector>

#ifndef _WIN32
// The mode argument that selects it, then
//   REPORT TITLE FOLDER -- PROGRAM ARGS...
// It names the window TITLE, runs PROGRAM in FOLDER with its output
// decoded onto the terminal, leaves in the folder REPORT the raw output
// ("errors"), the reason when PROGRAM could not be started ("failure") and
// the exit status ("status", written last), shows the exit code and waits
// for Enter. Returns its own exit status.
inline constexpr const char* kAssemblerWindowMode = "--assembler-window";
int RunAssemblerWindow(const std::vector<std::string>& args);
#endif
