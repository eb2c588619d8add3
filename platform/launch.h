#pragma once
// Starting an outside program: on Windows through the shell; elsewhere the
// pieces the assembler's start (platform/assembler.cpp) looks programs up
// with.

#include <string>

#ifdef _WIN32
// Starts program (a full path) with the single argument arg and workDir as
// working directory through the shell's "open" verb, without waiting for
// it. Throws std::runtime_error with the reason when the start fails.
void LaunchProgram(const std::string& program, const std::string& arg,
                   const std::string& workDir);
#else
// Whether path names a regular file this user may execute.
bool IsExecutableFile(const std::string& path);
// name itself when it holds a slash, else the first executable "name"
// along PATH (an empty entry stands for the current folder); empty when
// there is none.
std::string FindProgram(const std::string& name);
#endif
