#include "platform/assembler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/assembler_output.h"
#include "text/console_decoder.h"
#include "platform/file_io.h"
#include "platform/launch.h"

namespace fs = std::filesystem;

std::string FindAssemblerIn(const std::string& folder) {
  constexpr std::string_view kName = kAssemblerName;
  const auto sameLetters = [&](std::string_view name) {
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - ('a' - 'A')) : name[i];
      if (c != kName[i]) return false;
    }
    return true;
  };
  std::error_code ec;
  std::string found;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder), ec)) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    const std::string name = Utf8FromPath(entry.path().filename());
    if (!sameLetters(name)) continue;
    if (found.empty() || name == kName) found = Utf8FromPath(entry.path());
  }
  return found;
}

namespace assembler_detail {

const char* const kPressEnter = "Naciśnij Enter, aby zamknąć okno.";

namespace {

constexpr const char* kInstallWine32 =
    "sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string ShellQuote(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return text;
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::vector<std::string> TerminalArguments(const TTerminal& terminal, const std::vector<std::string>& command) {
  std::vector<std::string> args{terminal.path};
  switch (terminal.style) {
    case TCommandStyle::DashE: args.push_back("-e"); break;
    case TCommandStyle::DashX: args.push_back("-x"); break;
    case TCommandStyle::DoubleDash: args.push_back("--"); break;
    case TCommandStyle::Bare: break;
    case TCommandStyle::DashEString: {
      // This terminal splits one string itself, by the shell's quoting
      // rules: every word is quoted, so nothing in it is read as syntax.
      std::string line;
      for (const std::string& word : command) {
        if (!line.empty()) line += ' ';
        line += ShellQuote(word);
      }
      args.push_back("-e");
      args.push_back(line);
      return args;
    }
  }
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

TImageKind ImageKindOf(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  unsigned char dos[64] = {};
  in.read(reinterpret_cast<char*>(dos), sizeof dos);
  if (in.gcount() < 2 || dos[0] != 'M' || dos[1] != 'Z') return TImageKind::Other;
  if (in.gcount() < static_cast<std::streamsize>(sizeof dos)) return TImageKind::Windows;
  const std::uint32_t peOffset = dos[0x3C] | (dos[0x3D] << 8) | (dos[0x3E] << 16) | (std::uint32_t{dos[0x3F]} << 24);
  unsigned char pe[6] = {};
  if (!in.seekg(peOffset) || !in.read(reinterpret_cast<char*>(pe), sizeof pe)) return TImageKind::Windows;
  const bool signature = pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
  const unsigned machine = pe[4] | (pe[5] << 8);
  return signature && machine == 0x014C ? TImageKind::Windows32 : TImageKind::Windows;  // IMAGE_FILE_MACHINE_I386
}

std::optional<std::string> DescribeWineFailure(const std::string& programName, const std::string& wineOutput,
                                               int exitStatus, bool image32) {
  if (exitStatus == 0) return std::nullopt;
  // What wine itself writes when it cannot load a program (its start
  // program, in English or translated, the loader, and Debian's wrapper
  // when the 32-bit part is missing), or the shell's statuses for a
  // command that could not be run; an assembler's own failure shows none
  // of it.
  const bool missing32 = image32 && Contains(wineOutput, "wine32 is missing");
  const bool cannotRun = exitStatus == 126 || exitStatus == 127 || Contains(wineOutput, "ShellExecuteEx") ||
                         Contains(wineOutput, "Bad EXE format") || Contains(wineOutput, "load_wow64_ntdll") ||
                         Contains(wineOutput, "could not load kernel32.dll") || missing32;
  if (!cannotRun) return std::nullopt;

  // wine's reason in its own words, decoded as the assembler's output is,
  // without its debugging channels ("0104:err:module:...") and at most
  // the last part of it.
  std::string reason;
  std::string_view text = wineOutput;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (IsWineNoise(line)) continue;
    reason.append(line);
    reason += '\n';
  }
  reason = DecodeConsoleOutput(reason);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  constexpr std::size_t kMaxReason = 1500;
  if (reason.size() > kMaxReason) {
    std::size_t cut = reason.size() - kMaxReason;
    // Not inside a UTF-8 sequence.
    while (cut < reason.size() && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) ++cut;
    reason = "..." + reason.substr(cut);
  }
  if (reason.empty()) reason = "program wine zakończył pracę z kodem " + std::to_string(exitStatus) + ".";

  std::string message = "Nie udało się uruchomić " + programName + ": " + reason;
  if (image32) {
    // wine without its 32-bit part says only that the start failed.
    message += "\n\nTo program 32-bitowy: jeśli w systemie brakuje 32-bitowej części programu wine (pakietu "
               "wine32), zainstaluj ją poleceniem:\n";
    message += kInstallWine32;
  }
  return message;
}

}  // namespace assembler_detail

#ifdef _WIN32

std::unique_ptr<TAssemblerRun> StartAssembler(const std::string& program, const std::string& fileName,
                                              const std::string& workDir, const std::string&) {
  LaunchProgram(program, fileName, workDir);
  return nullptr;
}

#else

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace assembler_detail {

namespace {

struct TKnownTerminal {
  const char* name;
  TCommandStyle style;
};

// The common terminals after x-terminal-emulator, in the order tried.
constexpr TKnownTerminal kTerminals[] = {
    {"gnome-terminal", TCommandStyle::DoubleDash}, {"konsole", TCommandStyle::DashE},
    {"xfce4-terminal", TCommandStyle::DashX},      {"mate-terminal", TCommandStyle::DashX},
    {"lxterminal", TCommandStyle::DashEString},    {"qterminal", TCommandStyle::DashEString},
    {"tilix", TCommandStyle::DashEString},         {"terminator", TCommandStyle::DashX},
    {"alacritty", TCommandStyle::DashE},           {"kitty", TCommandStyle::Bare},
    {"foot", TCommandStyle::Bare},                 {"urxvt", TCommandStyle::DashE},
    {"xterm", TCommandStyle::DashE},
};

// How a terminal named by $TERMINAL takes its command: by its name when it
// is one we know, else as xterm does.
TCommandStyle StyleOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  for (const TKnownTerminal& t : kTerminals) {
    if (name == t.name) return t.style;
  }
  return TCommandStyle::DashE;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<TTerminal> FindTerminal() {
  // A terminal window needs a display.
  if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return std::nullopt;
  if (const std::string path = FindProgram(Env("TERMINAL")); !path.empty()) {
    return TTerminal{path, StyleOf(path)};
  }
  if (const std::string path = FindProgram("x-terminal-emulator"); !path.empty()) {
    return TTerminal{path, TCommandStyle::DashE};
  }
  for (const TKnownTerminal& t : kTerminals) {
    if (const std::string path = FindProgram(t.name); !path.empty()) return TTerminal{path, t.style};
  }
  return std::nullopt;
}

}  // namespace assembler_detail

namespace {

using namespace assembler_detail;

std::string Reason(int err) { return std::strerror(err); }

// Forks and execs args in workDir (empty: ours); the child's standard input
// is /dev/null and its output goes to outFd (or stays ours when -1). The
// child leaves our session. Throws with what, the program and the reason
// when exec failed.
pid_t Spawn(const std::vector<std::string>& args, const std::string& workDir, int outFd, const std::string& what) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* dir = workDir.c_str();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw EAssemblerStart(what + ": " + Reason(errno));
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    if (devNull >= 0) ::close(devNull);
    throw EAssemblerStart(what + ": " + Reason(err));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::setsid();
    if (devNull >= 0) ::dup2(devNull, 0);
    if (outFd >= 0) {
      ::dup2(outFd, 1);
      ::dup2(outFd, 2);
      // Should the editor go away first, a write to its end of the pipe
      // fails instead of killing the assembler halfway through its files.
      ::signal(SIGPIPE, SIG_IGN);
    }
    int stage = 0;
    if (*dir == '\0' || ::chdir(dir) == 0) {
      stage = 1;
      ::execv(argv[0], argv.data());
    }
    const int failure[2] = {stage, errno};
    ssize_t ignored = ::write(report[1], failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  if (devNull >= 0) ::close(devNull);
  int failure[2] = {};
  ssize_t got;
  do {
    got = ::read(report[0], failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (failure[0] == 0) {
      throw EAssemblerStart("Nie można przejść do katalogu \"" + workDir + "\": " + Reason(failure[1]));
    }
    throw EAssemblerStart(what + ": \"" + args[0] + "\": " + Reason(failure[1]));
  }
  return pid;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// What both ways of running the assembler share: its name, how it was
// started, and the outcome once it ended.
class TRunBase : public TAssemblerRun {
 public:
  const TAssemblerOutcome& Outcome() const override { return outcome_; }

 protected:
  TRunBase(std::string programName, bool throughWine, bool image32)
      : programName_(std::move(programName)), throughWine_(throughWine), image32_(image32) {}
  // The program ended with status; wineText is where wine's own words
  // would be.
  void Conclude(int status, const std::string& wineText) {
    outcome_.exitStatus = status;
    if (throughWine_) outcome_.failure = DescribeWineFailure(programName_, wineText, status, image32_);
    done_ = true;
  }

  std::string programName_;
  bool throughWine_;
  bool image32_;
  bool done_ = false;
  TAssemblerOutcome outcome_;
};

// The assembler's output read through a pipe while it runs.
class TCapturedRun final : public TRunBase {
 public:
  TCapturedRun(pid_t pid, int fd, std::string programName, bool throughWine, bool image32)
      : TRunBase(std::move(programName), throughWine, image32), pid_(pid), fd_(fd) {}
  ~TCapturedRun() override {
    if (fd_ >= 0) ::close(fd_);
    // Reaped now if it has ended; otherwise it runs on by itself.
    if (!done_) ::waitpid(pid_, nullptr, WNOHANG);
  }

  bool Poll() override {
    if (done_) return true;
    Drain();
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // The end is the program's exit, not the end of the pipe: a helper it
    // started (wine's server) may hold the pipe open much longer.
    Drain();
    ::close(fd_);
    fd_ = -1;
    Conclude(r == pid_ ? ExitStatusOf(status) : -1, outcome_.output);
    // What the user reads is the assembler's; wine's chatter was only
    // needed to tell whether it ran.
    if (throughWine_) outcome_.output = WithoutWineNoise(outcome_.output);
    return true;
  }

 private:
  void Drain() {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        outcome_.output.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // nothing more for now (EAGAIN) or the pipe's end
    }
  }

  pid_t pid_;
  int fd_;
};

// The assembler in a terminal window; the window's script leaves its exit
// status and standard error in a report folder of ours.
class TTerminalRun final : public TRunBase {
 public:
  TTerminalRun(pid_t terminal, std::string terminalPath, fs::path report, std::string programName,
               bool throughWine, bool image32)
      : TRunBase(std::move(programName), throughWine, image32),
        terminal_(terminal),
        terminalPath_(std::move(terminalPath)),
        report_(std::move(report)) {
    outcome_.inTerminal = true;
  }
  ~TTerminalRun() override {
    if (!terminalEnded_) ::waitpid(terminal_, nullptr, WNOHANG);
    std::error_code ec;
    fs::remove_all(report_, ec);
  }

  bool Poll() override {
    if (done_) return true;
    if (!terminalEnded_) {
      int status = 0;
      if (::waitpid(terminal_, &status, WNOHANG) == terminal_) {
        terminalEnded_ = true;
        terminalStatus_ = ExitStatusOf(status);
      }
    }
    std::ifstream statusFile(report_ / "status");
    if (statusFile) {
      int status = -1;
      statusFile >> status;
      const std::string failure = ReadAll(report_ / "failure");
      if (!failure.empty()) {
        // The window's program could not start the assembler (or wine).
        outcome_.exitStatus = status;
        outcome_.failure = "Nie udało się uruchomić " + programName_ + ": " + failure;
      } else {
        Conclude(status, ReadAll(report_ / "errors"));
      }
      Finish();
    } else if (terminalEnded_ && terminalStatus_ != 0) {
      // The terminal gave up before it ran anything (many terminals hand
      // the command to a server and end at once, with success).
      outcome_.exitStatus = -1;
      outcome_.failure = "Nie można otworzyć okna terminala \"" + terminalPath_ + "\" (kod wyjścia " +
                         std::to_string(terminalStatus_) + ").";
      Finish();
    }
    return done_;
  }

 private:
  void Finish() {
    std::error_code ec;
    fs::remove_all(report_, ec);
    done_ = true;
  }

  pid_t terminal_;
  std::string terminalPath_;
  fs::path report_;
  bool terminalEnded_ = false;
  int terminalStatus_ = 0;
};

}  // namespace

std::unique_ptr<TAssemblerRun> StartAssembler(const std::string& program, const std::string& fileName,
                                              const std::string& workDir, const std::string& windowHelper) {
  std::error_code ec;
  const std::string full = fs::absolute(program, ec).string();
  const std::string& target = ec ? program : full;
  const std::string programName = fs::path(program).filename().string();
  const std::string cannotStart = std::string("Nie udało się uruchomić ") + kAssemblerName;
  if (!fs::exists(target, ec)) throw EAssemblerStart("Plik \"" + program + "\" nie istnieje");

  // A Windows program goes to wine even when the file system marks it
  // executable.
  const TImageKind image = ImageKindOf(target);
  const bool native = image == TImageKind::Other && IsExecutableFile(target);
  std::vector<std::string> command;
  if (native) {
    command = {target, fileName};
  } else {
    const std::string wine = FindProgram("wine");
    if (wine.empty()) {
      throw EAssemblerStart(cannotStart +
                            ": to program systemu Windows, a programu wine nie ma w ścieżce PATH.\n"
                            "Zainstaluj wine razem z jego 32-bitową częścią poleceniem:\n"
                            "sudo dpkg --add-architecture i386 && sudo apt-get update && "
                            "sudo apt-get install wine wine32:i386");
    }
    command = {wine, target, fileName};
  }
  const bool image32 = image == TImageKind::Windows32;

  const auto terminal = windowHelper.empty() ? std::nullopt : FindTerminal();
  if (terminal) {
    std::string reportTemplate = (fs::temp_directory_path(ec) / "velmora-assemble-XXXXXX").string();
    if (::mkdtemp(reportTemplate.data()) == nullptr) {
      throw EAssemblerStart("Nie można utworzyć katalogu tymczasowego: " + Reason(errno));
    }
    const fs::path report = reportTemplate;
    // The window's program is ours: it runs the command without a shell,
    // decodes the output and keeps the window open until Enter.
    std::vector<std::string> inner = {windowHelper, kAssemblerWindowMode, report.string(),
                                      std::string(kAssemblerName) + " \u2014 " + fileName, workDir, "--"};
    inner.insert(inner.end(), command.begin(), command.end());
    try {
      const pid_t pid = Spawn(TerminalArguments(*terminal, inner), workDir, -1, "Nie można otworzyć okna terminala");
      return std::make_unique<TTerminalRun>(pid, terminal->path, report, programName, !native, image32);
    } catch (...) {
      fs::remove_all(report, ec);
      throw;
    }
  }

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw EAssemblerStart(cannotStart + ": " + Reason(errno));
  pid_t pid;
  try {
    pid = Spawn(command, workDir, out[1], cannotStart);
  } catch (...) {
    ::close(out[0]);
    ::close(out[1]);
    throw;
  }
  ::close(out[1]);
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<TCapturedRun>(pid, out[0], programName, !native, image32);
}

#endif
