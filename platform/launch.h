#pragma once
// Starting an outside program, detached, in a folder with one argument.

#include <string>

// Starts program (a full path) with the single argument arg and workDir as
// working directory, without waiting for it. On Windows through the shell's
// "open" verb; elsewhere directly when the file is executable, otherwise
// through wine when it is on the PATH. Throws std::runtime_error with the
// reason when the start fails.
void LaunchProgram(const std::string& program, const std::string& arg,
                   const std::string& workDir);

#ifndef _WIN32
// Whether path names a regular file this user may execute.
bool IsExecutableFile(const std::string& path);
// name itself when it holds a slash, else the first executable "name"
// along PATH (an empty entry stands for the current folder); empty when
// there is none.
std::string FindProgram(const std::string& name);
#endif
