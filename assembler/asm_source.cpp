#include <cstring>

#include "assembler/assembler.h"

// A file's bytes as DSM51ASS takes them in: it reads its source as a
// Windows text file, where CR LF is a line end, a lone CR no end, and the
// byte 1AH the end of the file.

std::vector<std::string> Dsm51SourceLines(std::string_view bytes) {
  if (const std::size_t end = bytes.find('\x1a'); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const void* found = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
    const std::size_t stop = found == nullptr ? bytes.size() : static_cast<const char*>(found) - bytes.data();
    std::size_t length = stop - start;
    if (found != nullptr && length > 0 && bytes[stop - 1] == '\r') --length;
    lines.emplace_back(bytes.substr(start, length));
    start = stop + 1;
  }
  return lines;
}
