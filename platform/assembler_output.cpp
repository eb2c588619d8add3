#include "platform/assembler_output.h"

#include "text/console_decoder.h"

namespace {

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool IsWineNoise(std::string_view line) {
  line = WithoutCr(line);
  const bool channel = line.size() > 5 && line[4] == ':' &&
                       line.substr(0, 4).find_first_not_of("0123456789abcdef") == std::string_view::npos &&
                       (line.substr(5).rfind("err:", 0) == 0 || line.substr(5).rfind("warn:", 0) == 0 ||
                        line.substr(5).rfind("fixme:", 0) == 0 || line.substr(5).rfind("trace:", 0) == 0);
  // What wine says while it sets up a new prefix, before the program runs
  // (its own rundll32 is missing where the 32-bit part is).
  const bool setup = line.rfind("wine: created the configuration directory ", 0) == 0 ||
                     line.rfind("wine: configuration in ", 0) == 0 ||
                     (line.rfind("wine: failed to open ", 0) == 0 &&
                      line.find("\\rundll32.exe\"") != std::string_view::npos);
  return channel || setup || line == "it looks like wine32 is missing, you should install it." ||
         line == "multiarch needs to be enabled first.  as root, please" ||
         line == "execute \"dpkg --add-architecture i386 && apt-get update &&" || line == "apt-get install wine32:i386\"";
}

std::string WithoutWineNoise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachOutputLine(text, [&](std::string_view line, std::string_view lineBreak) {
    if (IsWineNoise(line)) return;
    out.append(line);
    out.append(lineBreak);
  });
  return out;
}

#ifndef _WIN32

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/assembler.h"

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

// Runs command in the current folder with its standard output and error
// into one pipe, each piece passed to onOutput; returns its exit status,
// or sets failure when it could not be started.
template <typename F>
int RunCommand(const std::vector<std::string>& command, std::string& failure, F&& onOutput) {
  std::vector<std::string> copy = command;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  int report[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    failure = std::strerror(errno);
    return 126;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    failure = std::strerror(errno);
    return 126;
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execv(argv[0], argv.data());
    const int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(report[1]);
  int err = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) failure = command[0] + ": " + std::strerror(err);

  // Until the program ends, not until the pipe's end: wine's server, which
  // it may start, holds the pipe open long after.
  char buf[4096];
  int status = 0;
  bool open = true;
  for (;;) {
    if (open) {
      pollfd p{out[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, 200);
      if (ready > 0) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
          onOutput(std::string_view(buf, static_cast<std::size_t>(n)), false);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        open = false;
      } else if (ready == 0) {
        onOutput(std::string_view(), true);
      }
    }
    const pid_t r = ::waitpid(pid, &status, open ? WNOHANG : 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
  }
  // Whatever is still in the pipe, without waiting for helpers that hold it.
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    onOutput(std::string_view(buf, static_cast<std::size_t>(n)), false);
  }
  ::close(out[0]);
  if (!failure.empty()) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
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
  WriteAll(1, "\033]0;" + title + "\007");

  std::string raw;
  std::string failure;
  int status;
  if (::chdir(folder.c_str()) != 0) {
    failure = "Nie można przejść do katalogu \"" + folder + "\": " + std::strerror(errno);
    status = 126;
  } else {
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
    status = RunCommand(command, failure, [&](std::string_view piece, bool idle) {
      // A line the program has not finished shows once it has been quiet
      // for a moment (a prompt, a progress mark).
      if (idle) {
        show(decoder.Flush(), true);
        return;
      }
      raw.append(piece);
      show(decoder.Feed(piece), false);
    });
    show(decoder.Flush(), true);
  }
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
