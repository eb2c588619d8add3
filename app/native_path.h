#pragma once
// A file's path as the standard library and the system calls below the
// window take it: UTF-8 with backslashes on Windows (the file layer turns
// it into wide characters), the file system's own bytes elsewhere. The one
// conversion for every path the window hands down.

#include <QString>
#include <string>

std::string PathToNative(const QString& path);
