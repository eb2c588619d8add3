#include "dsm51ass/assembler_window.h"

#ifndef _WIN32

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unistd.h>

#include "dsm51ass/assembler.h"
#include "dsm51ass/assembler_output.h"
#include "text/console_decoder.h"
#include "platform/process.h"

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool WriteFile(const std::string& path, std::string_view text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The title as a terminal may show it: every control character (C0, DEL
// and C1, which a terminal reads as the start of a sequence of its own)
// and every byte that is no part of well-formed UTF-8 becomes "?".
std::string PrintableTitle(std::string_view title) {
  std::string out;
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    std::uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool good = length > 0 && i + length <= title.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(title[i + k]);
      good = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // The shortest form only, and no surrogate or value beyond Unicode.
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    good = good && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!good) {
      out += '?';
      ++i;
      continue;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      out += '?';
    } else {
      out.append(title.substr(i, length));
    }
    i += length;
  }
  return out;
}

// Runs command in folder with its standard output and error into one pipe,
// each piece passed to onOutput, and onOutput with nothing when it has been
// quiet for a moment; returns its exit status, or sets failure when it
// could not be started.
template <typename F>
int RunCommand(const std::vector<std::string>& command, const std::string& folder, std::string& failure,
               F&& onOutput) {
  std::unique_ptr<TProcess> process;
  try {
    // The program shares the terminal: what it asks, the user answers
    // there.
    process = TProcess::Start(command, {folder, TProcessOutput::Captured, {}, false});
  } catch (const EProcessStart& e) {
    failure = e.Detail();
    return e.Stage() == EProcessStart::TStage::Program ? 127 : 126;
  }
  // Until the program ends, not until the pipe's end: wine's server, which
  // it may start, holds the pipe open long after.
  std::string piece;
  bool open = true;
  for (;;) {
    if (open && !process->WaitForOutput(200)) onOutput(std::string_view(), true);
    piece.clear();
    open = process->ReadOutput(piece) && open;
    if (!piece.empty()) onOutput(std::string_view(piece), false);
    if (!open) break;
    if (process->Poll()) break;
  }
  const int status = process->Wait();
  // Whatever is still in the pipe, without waiting for helpers that hold it.
  piece.clear();
  process->ReadOutput(piece);
  if (!piece.empty()) onOutput(std::string_view(piece), false);
  return status;
}

}  // namespace

int RunAssemblerWindow(const std::vector<std::string>& args) {
  if (args.size() < 5 || args[3] != "--") {
    std::fprintf(stderr, "usage: REPORT TITLE FOLDER -- PROGRAM ARGS...\n");
    return 2;
  }
  const std::string& report = args[0];
  const std::string& title = args[1];
  const std::string& folder = args[2];
  const std::vector<std::string> command(args.begin() + 4, args.end());

  // The window's title, by the escape sequence terminals share.
  WriteAll(1, "\033]0;" + PrintableTitle(title) + "\007");

  // Through wine, wine's own chatter is left out of the window (it stays
  // in the report, where the editor looks for wine's failures).
  const std::string& program = command[0];
  const bool throughWine = program.size() >= 4 && program.compare(program.size() - 4, 4, "wine") == 0;
  TConsoleDecoder decoder;
  std::string lines;
  const auto show = [&](std::string decoded, bool partial) {
    if (!throughWine) {
      WriteAll(1, decoded);
      return;
    }
    lines += decoded;
    const std::size_t end = partial ? lines.size() : lines.rfind('\n') + 1;
    if (end == 0) return;  // no complete line yet (rfind gave npos)
    WriteAll(1, WithoutWineNoise(std::string_view(lines).substr(0, end)));
    lines.erase(0, end);
  };
  std::string raw;
  std::string failure;
  // wine makes a missing prefix at its first start and has been seen to
  // give up at once: such a start is tried again.
  const std::string prefix = assembler_detail::WinePrefix();
  const bool prefixWasMade = !throughWine || assembler_detail::WinePrefixMade(prefix);
  int status = 0;
  for (int attempt = 1;; ++attempt) {
    raw.clear();
    status = RunCommand(command, folder, failure, [&](std::string_view piece, bool idle) {
      // A line the program has not finished shows once it has been quiet
      // for a moment (a prompt, a progress mark).
      if (idle) {
        show(decoder.Flush(), true);
        return;
      }
      raw.append(piece);
      show(decoder.Feed(piece), false);
    });
    if (!failure.empty() || attempt >= assembler_detail::kNewPrefixAttempts ||
        !assembler_detail::RetryForNewPrefix(throughWine, prefixWasMade, status, prefix)) {
      break;
    }
    show(decoder.Flush(), true);
    WriteAll(1, "\nProgram wine nie utworzył katalogu ustawień " + prefix + "; ponowna próba...\n");
    ::usleep(500000 * attempt);
  }
  show(decoder.Flush(), true);
  if (!failure.empty()) WriteAll(1, "Nie udało się uruchomić programu: " + failure + "\n");

  // The status last, under its final name, so the editor never reads half.
  WriteFile(report + "/errors", raw);
  if (!failure.empty()) WriteFile(report + "/failure", failure);
  WriteFile(report + "/status.part", std::to_string(status) + "\n");
  std::rename((report + "/status.part").c_str(), (report + "/status").c_str());

  WriteAll(1, "\nKod wyjścia: " + std::to_string(status) + "\n\n" + assembler_detail::kPressEnter + " ");
  char answer[256];
  while (::read(0, answer, sizeof answer) < 0 && errno == EINTR) {
  }
  return 0;
}

#endif
