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

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

#endif
