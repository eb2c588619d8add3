#include "platform/launch.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

void LaunchProgram(const std::string& program, const std::string& arg,
                   const std::string& workDir) {
  const std::wstring file = Widen(program);
  const std::wstring params = Widen(arg);
  const std::wstring dir = Widen(workDir);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(), params.c_str(), dir.c_str(), SW_SHOWNORMAL));
  // The shell reports success with a value above 32.
  if (result <= 32) {
    throw std::runtime_error("Nie można uruchomić programu \"" + program +
                             "\" (kod błędu powłoki " + std::to_string(result) + ")");
  }
}

#else

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

namespace {

// What the grandchild reports through the pipe when it cannot start the
// program; nothing arrives when exec succeeded, because the pipe closes on
// exec.
struct ChildFailure {
  int stage;  // 0: chdir, 1: exec
  int error;
};

void WriteFailure(int fd, int stage) {
  const ChildFailure failure{stage, errno};
  ssize_t ignored = ::write(fd, &failure, sizeof failure);
  (void)ignored;
}

}  // namespace

void LaunchProgram(const std::string& program, const std::string& arg,
                   const std::string& workDir) {
  // The working directory changes before exec, so a relative program path
  // must be resolved against ours first.
  std::error_code ec;
  const std::string fullProgram = std::filesystem::absolute(program, ec).string();
  const std::string& target = ec ? program : fullProgram;

  if (!std::filesystem::exists(target, ec)) {
    throw std::runtime_error("Plik \"" + program + "\" nie istnieje");
  }
  const std::string wine = FindProgram("wine");
  std::vector<std::string> args;
  std::vector<std::string> wineArgs;
  if (!wine.empty()) wineArgs = {wine, target, arg};
  const bool native = IsExecutableFile(target);
  if (native) {
    args = {target, arg};
  } else {
    if (wine.empty()) {
      throw std::runtime_error("Nie można uruchomić programu \"" + program +
                               "\": plik nie jest programem tego systemu, a programu wine nie "
                               "ma w ścieżce PATH");
    }
    args = wineArgs;
  }

  // Everything the children need is prepared here: between fork and exec
  // only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> wineArgv;
  for (auto& a : wineArgs) wineArgv.push_back(a.data());
  wineArgv.push_back(nullptr);
  const char* dir = workDir.c_str();

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("Nie można uruchomić programu: ") + std::strerror(errno));
  }

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error(std::string("Nie można uruchomić programu: ") + std::strerror(err));
  }
  if (child == 0) {
    // A double fork hands the program over to init, so it never becomes
    // our zombie; setsid detaches it from our terminal.
    ::close(fds[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      WriteFailure(fds[1], 1);
      ::_exit(1);
    }
    if (grandchild == 0) {
      if (*dir && ::chdir(dir) != 0) {
        WriteFailure(fds[1], 0);
        ::_exit(127);
      }
      ::execv(argv[0], argv.data());
      // A Windows program on a file system that marks every file
      // executable is not in a format this system runs: hand it to wine.
      if (errno == ENOEXEC && native && wineArgv.size() > 1) {
        ::execv(wineArgv[0], wineArgv.data());
      }
      WriteFailure(fds[1], 1);
      ::_exit(127);
    }
    ::_exit(0);
  }

  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildFailure failure{};
  ssize_t got;
  do {
    got = ::read(fds[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);

  if (got == static_cast<ssize_t>(sizeof failure)) {
    if (failure.stage == 0) {
      throw std::runtime_error("Nie można przejść do katalogu \"" + workDir + "\": " +
                               std::strerror(failure.error));
    }
    throw std::runtime_error("Nie można uruchomić programu \"" + program + "\": " +
                             std::strerror(failure.error));
  }
}

#endif
