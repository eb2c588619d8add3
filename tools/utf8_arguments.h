#pragma once
// The command-line arguments as UTF-8, for the tools' main functions.

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

// The narrow argv of a Windows program is in the ANSI code page, which
// cannot hold every file name; the wide command line holds them all.
inline std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return args;
  for (int i = 1; i < argc; ++i) {
    const int length = static_cast<int>(wcslen(argv[i]));
    std::string arg;
    if (length > 0) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], length, nullptr, 0, nullptr, nullptr);
      arg.resize(static_cast<std::size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, argv[i], length, arg.data(), n, nullptr, nullptr);
    }
    args.push_back(std::move(arg));
  }
  LocalFree(argv);
  return args;
}
#endif
