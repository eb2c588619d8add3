#include <string>
#include <vector>

#include "tools/asm_tool.h"
#include "tools/utf8_arguments.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  // What it prints reaches a console as characters (console_out.h),
  // whatever the console's code page.
  return RunAsmTool(Utf8Arguments(), TAsmStreams{});
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunAsmTool(args, TAsmStreams{});
#endif
}
