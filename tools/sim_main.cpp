#include <string>
#include <vector>

#include "tools/sim_tool.h"
#include "tools/utf8_arguments.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  const std::vector<std::string> args = Utf8Arguments();
  // The tool writes UTF-8 (the LCD's frame, Polish words); a console shows
  // it right only in that code page, which is given back afterwards.
  // Redirected output stays UTF-8 bytes.
  const UINT oldCodePage = GetConsoleOutputCP();
  DWORD mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  if (console) SetConsoleOutputCP(CP_UTF8);
  const int status = RunSimTool(args, TSimStreams{});
  if (console) SetConsoleOutputCP(oldCodePage);
  return status;
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunSimTool(args, TSimStreams{});
#endif
}
