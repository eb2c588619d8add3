#include <string>
#include <vector>

#include "tools/highlight_tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  THighlightStreams streams;
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  streams.outIsTerminal = _isatty(_fileno(stdout)) != 0;
#else
  streams.outIsTerminal = isatty(fileno(stdout)) != 0;
#endif
  return RunHighlightTool(args, streams);
}
