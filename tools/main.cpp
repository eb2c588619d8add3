#include <string>
#include <vector>

#include "tools/highlight_tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The arguments as UTF-8. The narrow argv of a Windows program is in the
// ANSI code page, which cannot hold every file name; the wide command line
// holds them all.
std::vector<std::string> Utf8Arguments() {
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

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  THighlightStreams streams;
#ifdef _WIN32
  const std::vector<std::string> args = Utf8Arguments();
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  streams.outIsTerminal = _isatty(_fileno(stdout)) != 0;
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
  streams.outIsTerminal = isatty(fileno(stdout)) != 0;
#endif
  return RunHighlightTool(args, streams);
}
