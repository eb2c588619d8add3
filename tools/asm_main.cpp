#include <string>
#include <vector>

#include "tools/asm_tool.h"
#include "tools/utf8_arguments.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  const std::vector<std::string> args = Utf8Arguments();
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
#endif
  return RunAsmTool(args, TAsmStreams{});
}
