#include <string>
#include <vector>

#include "tools/highlight_tool.h"
#include "tools/utf8_arguments.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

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
