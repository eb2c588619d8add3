// velmora-gen-corpus LINES [--crlf] [--seed N]: writes generated 8051 source
// to standard output, for whole-process timing of the tools.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/corpus.h"

namespace {

bool ParseCount(const char* text, unsigned long long& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

int Usage() {
  std::fputs("usage: velmora-gen-corpus LINES [--crlf] [--seed N]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long lines = 0;
  unsigned long long seed = 8051;
  bool haveLines = false;
  TCorpusBreak lineBreak = TCorpusBreak::LF;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--crlf") {
      lineBreak = TCorpusBreak::CRLF;
    } else if (arg == "--seed") {
      if (i + 1 >= argc || !ParseCount(argv[++i], seed) || seed > 0xFFFFFFFFULL) return Usage();
    } else if (!haveLines && ParseCount(argv[i], lines)) {
      haveLines = true;
    } else {
      return Usage();
    }
  }
  if (!haveLines) return Usage();

  const std::string text =
      GenerateCorpus(static_cast<std::size_t>(lines), static_cast<std::uint32_t>(seed), lineBreak);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "velmora-gen-corpus: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
