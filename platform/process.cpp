#include "platform/process.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

std::string StartMessage(EProcessStart::TStage stage, const std::string& subject, const std::string& reason) {
  switch (stage) {
    case EProcessStart::TStage::Folder: return "Nie można przejść do katalogu \"" + subject + "\": " + reason;
    case EProcessStart::TStage::Program: return "\"" + subject + "\": " + reason;
    case EProcessStart::TStage::System: break;
  }
  return reason;
}

}  // namespace

EProcessStart::EProcessStart(TStage stage, const std::string& subject, const std::string& reason)
    : std::runtime_error(stage == TStage::Program ? "Nie można uruchomić programu " + StartMessage(stage, subject, reason)
                                                  : StartMessage(stage, subject, reason)),
      stage_(stage),
      detail_(StartMessage(stage, subject, reason)) {}

std::string QuoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except before a quote, where each one
    // needs a second and the quote one of its own.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string WindowsCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    line += QuoteWindowsArgument(a);
  }
  return line;
}

#ifdef _WIN32

#include <windows.h>

namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// The system's text for an error code, in the user's language.
std::string SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = Narrow(text, static_cast<int>(n));
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "błąd systemu " + std::to_string(error);
  return reason;
}

// Our environment with the given variables set, as CreateProcessW takes
// it: NAME=VALUE strings, each ended by a zero, and a zero after the last.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::wstring> entries;
  if (wchar_t* ours = GetEnvironmentStringsW()) {
    for (const wchar_t* p = ours; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(ours);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring key = Widen(name) + L"=";
    std::erase_if(entries, [&](const std::wstring& e) {
      return e.size() >= key.size() && CompareStringOrdinal(e.c_str(), static_cast<int>(key.size()), key.c_str(),
                                                            static_cast<int>(key.size()), TRUE) == CSTR_EQUAL;
    });
    entries.push_back(key + Widen(value));
  }
  std::wstring block;
  for (const std::wstring& e : entries) {
    block += e;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

struct TProcess::TImpl {
  HANDLE process = nullptr;
  HANDLE output = nullptr;  // our end of the pipe, or null
  std::optional<int> status;
};

std::unique_ptr<TProcess> TProcess::Start(const std::vector<std::string>& args, const TProcessOptions& options) {
  using TStage = EProcessStart::TStage;
  if (!options.workDir.empty()) {
    const DWORD attributes = GetFileAttributesW(Widen(options.workDir).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw EProcessStart(TStage::Folder, options.workDir, SystemReason(GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw EProcessStart(TStage::Folder, options.workDir, SystemReason(ERROR_DIRECTORY));
    }
  }
  auto impl = std::make_unique<TImpl>();
  STARTUPINFOEXW startupEx{};
  STARTUPINFOW& startup = startupEx.StartupInfo;
  startup.cb = sizeof startup;
  HANDLE childOut = nullptr;
  HANDLE childIn = nullptr;
  const bool captured = options.output == TProcessOutput::Captured;
  if (captured) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&impl->output, &childOut, &inherit, 0)) {
      throw EProcessStart(TStage::System, {}, SystemReason(GetLastError()));
    }
    SetHandleInformation(impl->output, HANDLE_FLAG_INHERIT, 0);
    childIn = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childOut;
  }
  const std::wstring program = Widen(args.at(0));
  std::wstring line = Widen(WindowsCommandLine(args));
  const std::wstring dir = Widen(options.workDir);
  std::wstring environment;
  DWORD flags = 0;
  if (!options.environment.empty()) {
    environment = EnvironmentBlock(options.environment);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  // A console program whose output is ours to show needs no console
  // window; a window program is not affected.
  if (captured) flags |= CREATE_NO_WINDOW;
  // Inheriting handles would hand the program every inheritable handle we
  // have (another thread's pipe among them): only its own two go.
  std::vector<char> attributeSpace;
  HANDLE inherited[2] = {childOut, childIn};
  const SIZE_T inheritedSize = (childIn != INVALID_HANDLE_VALUE ? 2 : 1) * sizeof(HANDLE);
  bool listed = false;
  if (captured) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeSpace.resize(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace.data());
    listed = size > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
             UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, inheritedSize,
                                       nullptr, nullptr);
    if (!listed) {
      const DWORD error = GetLastError();
      if (size > 0) DeleteProcThreadAttributeList(attributes);
      CloseHandle(childOut);
      if (childIn != INVALID_HANDLE_VALUE) CloseHandle(childIn);
      CloseHandle(impl->output);
      throw EProcessStart(TStage::System, {}, SystemReason(error));
    }
    startupEx.lpAttributeList = attributes;
    startup.cb = sizeof startupEx;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info{};
  const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, captured ? TRUE : FALSE, flags,
                                 environment.empty() ? nullptr : environment.data(), dir.empty() ? nullptr : dir.c_str(),
                                 &startup, &info);
  const DWORD error = GetLastError();
  if (listed) DeleteProcThreadAttributeList(startupEx.lpAttributeList);
  if (childOut) CloseHandle(childOut);
  if (childIn && childIn != INVALID_HANDLE_VALUE) CloseHandle(childIn);
  if (!ok) {
    if (impl->output) CloseHandle(impl->output);
    throw EProcessStart(TStage::Program, args[0], SystemReason(error));
  }
  CloseHandle(info.hThread);
  impl->process = info.hProcess;
  return std::unique_ptr<TProcess>(new TProcess(std::move(impl)));
}

TProcess::TProcess(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TProcess::~TProcess() {
  if (impl_->output) CloseHandle(impl_->output);
  if (impl_->process) CloseHandle(impl_->process);
}

bool TProcess::ReadOutput(std::string& into) {
  if (!impl_->output) return false;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(impl_->output, nullptr, 0, nullptr, &available, nullptr)) {
      // The program and everything it started have closed their ends.
      CloseHandle(impl_->output);
      impl_->output = nullptr;
      return false;
    }
    if (available == 0) return true;
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(impl_->output, buf, available < sizeof buf ? available : sizeof buf, &got, nullptr) || got == 0) {
      return true;
    }
    into.append(buf, got);
  }
}

bool TProcess::WaitForOutput(int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    DWORD available = 0;
    if (!impl_->output || !PeekNamedPipe(impl_->output, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return true;
    }
    if (waited >= timeoutMs) return false;
    Sleep(10);
  }
}

std::optional<int> TProcess::Poll() {
  if (!impl_->status && WaitForSingleObject(impl_->process, 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    impl_->status = GetExitCodeProcess(impl_->process, &code) ? static_cast<int>(code) : -1;
  }
  return impl_->status;
}

int TProcess::Wait() {
  WaitForSingleObject(impl_->process, INFINITE);
  return Poll().value_or(-1);
}

#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

int ExitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

namespace {

// Our environment with the given variables set, built before the fork:
// the child may only make async-signal-safe calls.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& change : changes) {
      replaced = replaced || (entry.size() > change.first.size() && entry.substr(0, change.first.size()) == change.first &&
                              entry[change.first.size()] == '=');
    }
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
}

// The highest descriptor the child looks at when the system cannot mark
// them all at once.
int HighestDescriptor() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65535;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1;
}

// In the child: every descriptor above the three streams closes at exec
// (the report pipe stays open until then, to carry exec's error).
void CloseOthersAtExec(int highest) {
#if defined(__linux__) && defined(SYS_close_range)
  constexpr unsigned kCloseRangeCloexec = 1u << 2;
  if (::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) == 0) return;
#endif
  for (int fd = 3; fd <= highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child: the signal dispositions and mask a program expects at its
// start, not ours (an ignored signal stays ignored across exec, and so
// does a blocked one).
void DefaultSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A program still running when its process object goes is waited for on
// a thread of its own, so that it does not stay a zombie once it ends.
void ReapLater(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: it stays until we end.
  }
}

}  // namespace

struct TProcess::TImpl {
  pid_t pid = -1;
  int output = -1;  // our end of the pipe, or -1
  std::optional<int> status;
};

std::unique_ptr<TProcess> TProcess::Start(const std::vector<std::string>& args, const TProcessOptions& options) {
  using TStage = EProcessStart::TStage;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (!options.environment.empty()) {
    environment = EnvironmentWith(options.environment);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  const char* dir = options.workDir.c_str();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw EProcessStart(TStage::System, {}, std::strerror(errno));
  int out[2] = {-1, -1};
  if (options.output == TProcessOutput::Captured && ::pipe2(out, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw EProcessStart(TStage::System, {}, std::strerror(err));
  }
  const int devNull = options.detached ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  const auto closeAll = [&] {
    for (const int fd : {report[0], report[1], out[0], out[1], devNull}) {
      if (fd >= 0) ::close(fd);
    }
  };
  const int highest = HighestDescriptor();
  // No signal handler of ours may run in the child before its
  // dispositions are the defaults: every signal waits until then.
  sigset_t all, ours;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &ours);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
    closeAll();
    throw EProcessStart(TStage::System, {}, std::strerror(err));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. A detached program
    // leaves our session, so that a terminal's signals to us do not reach
    // it.
    DefaultSignals();
    if (options.detached) ::setsid();
    if (devNull >= 0) ::dup2(devNull, 0);
    if (out[1] >= 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
    }
    CloseOthersAtExec(highest);
    int stage = 0;
    if (*dir == '\0' || ::chdir(dir) == 0) {
      stage = 1;
      if (envp.empty()) {
        ::execv(argv[0], argv.data());
      } else {
        ::execve(argv[0], argv.data(), envp.data());
      }
    }
    const int failure[2] = {stage, errno};
    ssize_t ignored = ::write(report[1], failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
  }
  ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  ::close(report[1]);
  if (out[1] >= 0) ::close(out[1]);
  if (devNull >= 0) ::close(devNull);
  int failure[2] = {};
  ssize_t got;
  do {
    got = ::read(report[0], failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (out[0] >= 0) ::close(out[0]);
    if (failure[0] == 0) throw EProcessStart(TStage::Folder, options.workDir, std::strerror(failure[1]));
    throw EProcessStart(TStage::Program, args[0], std::strerror(failure[1]));
  }
  auto impl = std::make_unique<TImpl>();
  impl->pid = pid;
  impl->output = out[0];
  if (impl->output >= 0) ::fcntl(impl->output, F_SETFL, ::fcntl(impl->output, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<TProcess>(new TProcess(std::move(impl)));
}

TProcess::TProcess(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TProcess::~TProcess() {
  if (impl_->output >= 0) ::close(impl_->output);
  // Reaped now if it has ended; otherwise it runs on by itself and is
  // reaped when it ends.
  if (!impl_->status && ::waitpid(impl_->pid, nullptr, WNOHANG) == 0) ReapLater(impl_->pid);
}

bool TProcess::ReadOutput(std::string& into) {
  if (impl_->output < 0) return false;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(impl_->output, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(impl_->output);
    impl_->output = -1;
    return false;
  }
}

bool TProcess::WaitForOutput(int timeoutMs) {
  if (impl_->output < 0) return true;
  pollfd p{impl_->output, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

std::optional<int> TProcess::Poll() {
  if (impl_->status) return impl_->status;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(impl_->pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == impl_->pid) {
    impl_->status = ExitStatusOf(status);
  } else if (r < 0) {
    // Reaped elsewhere (a SIGCHLD handler set to ignore): its status is lost.
    impl_->status = -1;
  }
  return impl_->status;
}

int TProcess::Wait() {
  while (!impl_->status) {
    int status = 0;
    const pid_t r = ::waitpid(impl_->pid, &status, 0);
    if (r == impl_->pid) {
      impl_->status = ExitStatusOf(status);
    } else if (r < 0 && errno != EINTR) {
      impl_->status = -1;
    }
  }
  return *impl_->status;
}

#endif
