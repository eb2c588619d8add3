// velmora-lsp: the language server for 8051 assembly in DSM51ASS's
// dialect, on standard input and output.

#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/lsp_server.h"
#include "velmora_version.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << "Usage: velmora-lsp [--stdio]\n"
                   "A Language Server Protocol server for 8051 assembly (DSM51ASS dialect)\n"
                   "on standard input and output: diagnostics, hover, go to definition,\n"
                   "references, document symbols, completion and rename.\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "velmora-lsp " << VELMORA_VERSION << "\n";
      return 0;
    }
  }
#ifdef _WIN32
  // The frames count bytes: no CR LF translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  return RunLspTransport(std::cin, std::cout);
}
