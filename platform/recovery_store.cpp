#include "platform/recovery_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "VELMORA-RECOVERY 1\n";
constexpr std::string_view kCopySuffix = ".copy";
constexpr std::string_view kClaimedSuffix = ".claimed";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTempSuffix = ".tmp";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The session a file of the folder belongs to: its name up to the first dot.
std::string SessionOf(const std::string& name) { return name.substr(0, name.find('.')); }

#ifndef _WIN32
std::string SystemReason(int err) { return std::generic_category().message(err); }
#endif

std::string Header(const TRecoveryFacts& facts, std::size_t size) {
  std::ostringstream out;
  out << kMagic << "time " << facts.SavedAt << "\nbreak " << facts.LineBreak << "\nencoding " << EncodingCode(facts.Encoding)
      << "\npath " << facts.DocumentPath.size() << "\n"
      << facts.DocumentPath << "\nsize " << size << "\n";
  return out.str();
}

// Reads "NAME NUMBER\n" at pos.
bool ReadField(const std::string& text, std::size_t& pos, std::string_view name, std::int64_t& value) {
  const std::string prefix = std::string(name) + " ";
  if (text.compare(pos, prefix.size(), prefix) != 0) return false;
  const std::size_t end = text.find('\n', pos);
  if (end == std::string::npos) return false;
  try {
    std::size_t used = 0;
    const std::string digits = text.substr(pos + prefix.size(), end - pos - prefix.size());
    value = std::stoll(digits, &used);
    if (used != digits.size()) return false;
  } catch (const std::exception&) {
    return false;
  }
  pos = end + 1;
  return true;
}

// The facts and the bytes of a copy; nothing when it is not one whole.
std::optional<std::pair<TRecoveryFacts, std::string>> Parse(const std::string& text) {
  if (text.compare(0, kMagic.size(), kMagic) != 0) return std::nullopt;
  std::size_t pos = kMagic.size();
  TRecoveryFacts facts;
  std::int64_t lineBreak = 0, encoding = 0, pathSize = 0, size = 0;
  if (!ReadField(text, pos, "time", facts.SavedAt) || !ReadField(text, pos, "break", lineBreak) ||
      !ReadField(text, pos, "encoding", encoding) || !ReadField(text, pos, "path", pathSize)) {
    return std::nullopt;
  }
  if (pathSize < 0 || pos + static_cast<std::size_t>(pathSize) + 1 > text.size()) return std::nullopt;
  facts.DocumentPath = text.substr(pos, static_cast<std::size_t>(pathSize));
  pos += static_cast<std::size_t>(pathSize);
  if (text[pos] != '\n') return std::nullopt;
  ++pos;
  if (!ReadField(text, pos, "size", size) || size < 0 || text.size() - pos != static_cast<std::size_t>(size)) {
    return std::nullopt;
  }
  facts.LineBreak = static_cast<int>(lineBreak);
  facts.Encoding = EncodingFromCode(static_cast<int>(encoding));
  return std::make_pair(std::move(facts), text.substr(pos));
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  try {
    return ReadFileBytes(Utf8FromPath(path));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

#ifdef _WIN32
std::wstring EnvWide(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}
#endif

}  // namespace

std::string DefaultRecoveryFolder() {
#ifdef _WIN32
  const std::wstring local = EnvWide(L"LOCALAPPDATA");
  if (local.empty()) return {};
  return Utf8FromPath(fs::path(local) / "Velmora");
#else
  const char* state = std::getenv("XDG_STATE_HOME");
  // The XDG rule: a relative value is to be ignored.
  if (state && *state == '/') return (fs::path(state) / "velmora").string();
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return (fs::path(home) / ".local" / "state" / "velmora").string();
#endif
}

// ------------------------------------------------------------- the lock ---

#ifdef _WIN32

struct TRecoveryStore::TLock {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~TLock() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

namespace {

// Held without sharing and deleted when closed: the file exists exactly
// while its process runs.
bool TakeLock(const fs::path& file, HANDLE& handle) {
  handle = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return handle != INVALID_HANDLE_VALUE;
}

bool SessionRuns(const fs::path& lockFile) {
  HANDLE h = CreateFileW(lockFile.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

#else

struct TRecoveryStore::TLock {
  int fd = -1;
  std::string file;
  ~TLock() {
    if (fd >= 0) {
      ::unlink(file.c_str());
      ::close(fd);
    }
  }
};

namespace {

// An advisory lock on an open file: the system lets go of it when the
// process ends. Close-on-exec, so a program we start does not keep it.
bool TakeLock(const fs::path& file, int& fd) {
  fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
    errno = EWOULDBLOCK;
    return false;
  }
  return true;
}

bool SessionRuns(const fs::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace

#endif

// ------------------------------------------------------------ the store ---

TRecoveryStore::TRecoveryStore(std::string folder) : folder_(std::move(folder)), lock_(std::make_unique<TLock>()) {
  if (folder_.empty()) throw std::runtime_error("no folder for recovery copies");
  const fs::path dir = PathFromUtf8(folder_);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error(folder_ + ": " + ec.message());
#ifndef _WIN32
  // The copies hold the user's text: the user's eyes only.
  ::chmod(dir.c_str(), 0700);
#endif
  std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(
                                                   std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 20; ++attempt) {
    session_ = std::string(1, 's');
    session_ += std::to_string(rng() % 1000000000000ull);
    const fs::path lockFile = dir / (session_ + std::string(kLockSuffix));
    if (fs::exists(lockFile, ec)) continue;
#ifdef _WIN32
    if (TakeLock(lockFile, lock_->handle)) break;
    const DWORD err = GetLastError();
    if (attempt == 19) throw std::runtime_error(Utf8FromPath(lockFile) + ": " + std::system_category().message(err));
#else
    lock_->file = lockFile.string();
    if (TakeLock(lockFile, lock_->fd)) break;
    const int err = errno;
    if (attempt == 19 || err != EWOULDBLOCK) throw std::runtime_error(lockFile.string() + ": " + SystemReason(err));
#endif
  }
  // Half-written copies of sessions that ended go, and so do the empty
  // locks that a killed program leaves (its copy, if any, stays and is
  // offered without one). A lock younger than a few seconds may belong to
  // a program that has created it and is about to take it.
  const auto settled = fs::file_time_type::clock::now() - std::chrono::seconds(10);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8FromPath(it->path().filename());
    if (SessionOf(name) == session_) continue;
    std::error_code ignored;
    if (EndsWith(name, kTempSuffix)) {
      if (!SessionRuns(dir / (SessionOf(name) + std::string(kLockSuffix)))) fs::remove(it->path(), ignored);
    } else if (EndsWith(name, kLockSuffix) && fs::file_size(it->path(), ignored) == 0 && !ignored &&
               fs::last_write_time(it->path(), ignored) < settled && !ignored && !SessionRuns(it->path())) {
      fs::remove(it->path(), ignored);
    }
  }
}

TRecoveryStore::~TRecoveryStore() = default;

std::string TRecoveryStore::CopyPath() const {
  return Utf8FromPath(PathFromUtf8(folder_) / PathFromUtf8(session_ + std::string(kCopySuffix)));
}

std::vector<TRecoveryCopy> TRecoveryStore::Leftovers() const {
  const fs::path dir = PathFromUtf8(folder_);
  std::vector<TRecoveryCopy> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8FromPath(it->path().filename());
    if (!EndsWith(name, kCopySuffix) && !EndsWith(name, kClaimedSuffix)) continue;
    const std::string session = SessionOf(name);
    if (session == session_ || SessionRuns(dir / (session + std::string(kLockSuffix)))) continue;
    const std::optional<std::string> text = ReadWhole(it->path());
    if (!text) continue;
    auto parsed = Parse(*text);
    if (!parsed) continue;
    found.push_back({Utf8FromPath(it->path()), std::move(parsed->first)});
  }
  std::sort(found.begin(), found.end(),
            [](const TRecoveryCopy& a, const TRecoveryCopy& b) { return a.Facts.SavedAt > b.Facts.SavedAt; });
  return found;
}

std::optional<std::string> TRecoveryStore::Claim(const TRecoveryCopy& copy) {
  const fs::path mine = PathFromUtf8(folder_) /
                        PathFromUtf8(session_ + "." + std::to_string(++claims_) + std::string(kClaimedSuffix));
  std::error_code ec;
  // Only one program can rename it: the other finds it gone.
  fs::rename(PathFromUtf8(copy.File), mine, ec);
  if (ec) return std::nullopt;
  const std::optional<std::string> text = ReadWhole(mine);
  fs::remove(mine, ec);
  if (!text) return std::nullopt;
  auto parsed = Parse(*text);
  if (!parsed) return std::nullopt;
  return std::move(parsed->second);
}

void TRecoveryStore::Discard(const TRecoveryCopy& copy) {
  std::error_code ec;
  fs::remove(PathFromUtf8(copy.File), ec);
}

void TRecoveryStore::Write(const TRecoveryFacts& facts, std::string_view bytes) {
  const std::string header = Header(facts, bytes.size());
  const fs::path target = PathFromUtf8(CopyPath());
  const fs::path temp = PathFromUtf8(CopyPath() + std::string(kTempSuffix));
#ifdef _WIN32
  {
    // On the disk before it takes the old copy's place: a power cut
    // leaves the old copy or the new one.
    const HANDLE file = CreateFileW(temp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error(std::system_category().message(GetLastError()));
    bool ok = true;
    for (std::string_view part : {std::string_view(header), bytes}) {
      while (ok && !part.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(part.size(), 1u << 30));
        ok = WriteFile(file, part.data(), chunk, &written, nullptr) != 0;
        // Nothing written and no error: trying again would loop for ever.
        if (ok && written == 0) {
          SetLastError(ERROR_WRITE_FAULT);
          ok = false;
        }
        if (ok) part.remove_prefix(written);
      }
    }
    if (ok) ok = FlushFileBuffers(file) != 0;
    DWORD err = ok ? 0 : GetLastError();
    if (!CloseHandle(file) && ok) {
      ok = false;
      err = GetLastError();
    }
    if (!ok) {
      DeleteFileW(temp.wstring().c_str());
      throw std::runtime_error(std::system_category().message(err ? err : ERROR_WRITE_FAULT));
    }
  }
  if (!MoveFileExW(temp.wstring().c_str(), target.wstring().c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    DeleteFileW(temp.wstring().c_str());
    throw std::runtime_error(std::system_category().message(err));
  }
#else
  {
    // The user's own eyes only, and on the disk before it takes the old
    // copy's place: a power cut leaves the old copy or the new one.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(SystemReason(errno));
    bool ok = true;
    for (std::string_view part : {std::string_view(header), bytes}) {
      while (ok && !part.empty()) {
        const ssize_t n = ::write(fd, part.data(), part.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ok = false;
        } else if (n == 0) {
          // Nothing written and no error: trying again would loop for ever.
          errno = EIO;
          ok = false;
        } else {
          part.remove_prefix(static_cast<std::size_t>(n));
        }
      }
    }
    if (ok) ok = ::fsync(fd) == 0;
    const int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok) {
      ::unlink(temp.c_str());
      throw std::runtime_error(SystemReason(err ? err : EIO));
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw std::runtime_error(ec.message());
  }
  // The rename itself on the disk too.
  SyncFolderOf(Utf8FromPath(target));
#endif
}

void TRecoveryStore::Remove() {
  std::error_code ec;
  fs::remove(PathFromUtf8(CopyPath()), ec);
}

// ----------------------------------------------------------- the writer ---

TRecoveryWriter::TRecoveryWriter(TRecoveryStore& store, std::function<void(const std::string&)> failed)
    : store_(store), failed_(std::move(failed)), thread_([this] { Run(); }) {}

TRecoveryWriter::~TRecoveryWriter() {
  Remove();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TRecoveryWriter::Write(TRecoveryFacts facts, std::string bytes) {
  Post({false, std::move(facts), std::move(bytes)});
}

void TRecoveryWriter::Remove() { Post({true, {}, {}}); }

void TRecoveryWriter::Post(TRequest request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = std::move(request);
  }
  wake_.notify_one();
}

void TRecoveryWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !next_ && !busy_; });
}

void TRecoveryWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return next_ || stop_; });
    if (!next_) break;  // stopping with nothing left to do
    TRequest request = std::move(*next_);
    next_.reset();
    busy_ = true;
    lock.unlock();
    // The old bytes go as soon as they are written or replaced.
    if (request.remove) {
      store_.Remove();
    } else {
      try {
        store_.Write(request.facts, request.bytes);
      } catch (const std::exception& e) {
        if (failed_) failed_(e.what());
      }
    }
    request = {};
    lock.lock();
    busy_ = false;
    done_.notify_all();
  }
}
