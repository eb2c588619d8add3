#include "tests/platform/system_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

namespace system_faults {
namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Synced() {
  static std::vector<std::string> s;
  return s;
}

std::string PathOf(int fd) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool Aimed(const std::string& text, int fd) { return !text.empty() && PathOf(fd).find(text) != std::string::npos; }

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

TFaults& Faults() {
  static TFaults faults;
  return faults;
}

void Reset() {
  Faults() = TFaults();
  std::lock_guard<std::mutex> lock(Lock());
  Synced().clear();
}

std::vector<std::string> SyncedFolders() {
  std::lock_guard<std::mutex> lock(Lock());
  return Synced();
}

}  // namespace system_faults

using system_faults::Aimed;
using system_faults::Faults;

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = system_faults::Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (size > 0 && Aimed(Faults().writeNothing, fd)) return 0;
  return next(fd, data, size);
}

extern "C" int flock(int fd, int operation) {
  static const auto next = system_faults::Next<int (*)(int, int)>("flock");
  auto& f = Faults();
  if (Aimed(f.flockAfterUnlink, fd)) {
    f.flockAfterUnlink.clear();
    ::unlink(system_faults::PathOf(fd).c_str());
  }
  if (Aimed(f.flockFails, fd)) {
    if (f.onFlock) {
      const std::function<void()> call = std::move(f.onFlock);
      f.onFlock = nullptr;
      const std::string aim = std::move(f.flockFails);
      f.flockFails.clear();
      call();
      f.flockFails = aim;
    }
    errno = f.flockErrno;
    return -1;
  }
  return next(fd, operation);
}

extern "C" int fchmod(int fd, mode_t mode) {
  static const auto next = system_faults::Next<int (*)(int, mode_t)>("fchmod");
  if (Aimed(Faults().fchmodFails, fd)) {
    errno = EPERM;
    return -1;
  }
  return next(fd, mode);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  static const auto next = system_faults::Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  if (Aimed(Faults().fsetxattrFails, fd)) {
    errno = EPERM;
    return -1;
  }
  return next(fd, name, value, size, flags);
}

extern "C" int fsync(int fd) {
  static const auto next = system_faults::Next<int (*)(int)>("fsync");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::lock_guard<std::mutex> lock(system_faults::Lock());
    system_faults::Synced().push_back(system_faults::PathOf(fd));
  }
  return next(fd);
}
