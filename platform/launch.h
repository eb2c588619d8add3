#pragma once
// Finding outside programs on POSIX systems: the pieces the assembler's
// start (dsm51ass/assembler.cpp) looks programs up with. Starting one is
// platform/process.h's.

#include <string>

#ifndef _WIN32
// Whether path names a regular file this user may execute.
bool IsExecutableFile(const std::string& path);
// name itself when it holds a slash, else the first executable "name"
// along PATH (an empty entry stands for the current folder); empty when
// there is none.
std::string FindProgram(const std::string& name);
#endif
