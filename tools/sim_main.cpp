#include <string>
#include <vector>

#include "tools/sim_tool.h"
#include "tools/utf8_arguments.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  // What it prints reaches a console as characters (console_out.h),
  // whatever the console's code page.
  return RunSimTool(Utf8Arguments(), TSimStreams{});
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunSimTool(args, TSimStreams{});
#endif
}
