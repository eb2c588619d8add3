#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

namespace {
std::uint64_t PhysicalMemoryBytes();
}

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

namespace {

// Throws the save's error with the reason given.
using TFail = std::function<void(const std::string&)>;

std::string FullPath(const fs::path& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec) abs = path;
  return Utf8FromPath(abs.lexically_normal());
}

// The system's reason for an errno value, worded the same on every system.
std::string Reason(int err) {
  if (err == 0) err = EIO;
  return std::generic_category().message(err);
}

[[noreturn]] void FailOpen(const fs::path& path, const std::string& reason) {
  throw EFOpenError("Cannot open file \"" + FullPath(path) + "\". " + reason);
}

[[noreturn]] void FailNotRegular(const fs::path& path) {
  FailOpen(path, "To nie jest zwykły plik, tylko urządzenie, potok lub gniazdo; Velmora otwiera tylko pliki");
}

[[noreturn]] void FailTooBig(const fs::path& path, std::uint64_t size, std::uint64_t maxBytes) {
  FailOpen(path, "Plik jest za duży (" + std::to_string(size) + " bajtów); Velmora otwiera pliki do " +
                     std::to_string(maxBytes) + " bajtów");
}

// Files are read in pieces of this size.
constexpr std::size_t kPieceSize = 1 << 18;

// What is said after the reason when the file was already being overwritten.
constexpr char kInPlaceNote[] =
    "; the file was being written in place and may now be incomplete";

// A new file beside the target is named ".NAME.velmora-DIGITS.tmp": hidden,
// unlikely to exist, and recognisably ours when a save was cut short.
constexpr char kTempMarker[] = ".velmora-";
constexpr char kTempSuffix[] = ".tmp";

std::string TempPrefix(const fs::path& target) {
  std::string prefix(1, '.');
  prefix += Utf8FromPath(target.filename());
  prefix += kTempMarker;
  return prefix;
}

fs::path TempNameBeside(const fs::path& target, std::mt19937& rng) {
  const std::string name = TempPrefix(target) + std::to_string(rng() % 1000000000u) + kTempSuffix;
  const fs::path dir = target.parent_path();
  return dir.empty() ? PathFromUtf8(name) : dir / PathFromUtf8(name);
}

// A name TempNameBeside gives for this target.
bool IsTempNameOf(const fs::path& target, const std::string& name) {
  const std::string prefix = TempPrefix(target);
  const std::size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() <= prefix.size() + suffix || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kTempSuffix) != 0) {
    return false;
  }
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix);
  return digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Entries of the target's folder that an interrupted save of it may have left.
std::vector<fs::path> TempFilesOf(const fs::path& target) {
  std::vector<fs::path> found;
  std::error_code ec;
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsTempNameOf(target, Utf8FromPath(it->path().filename()))) found.push_back(it->path());
  }
  return found;
}

// A link is written through: the file it points to is the one replaced.
fs::path ResolveLink(fs::path target) {
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  return target;
}

}  // namespace

std::string FullPathText(const std::string& path) { return FullPath(PathFromUtf8(path)); }

std::uint64_t MaxDocumentFileBytes() {
  std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX) / kMaxTabColumns;
  const std::uint64_t memory = PhysicalMemoryBytes();
  if (memory > 0) limit = std::min(limit, memory / 4);
  return limit;
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  ReadFileInPieces(path, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

#ifdef _WIN32

#include <windows.h>

namespace {

std::wstring Wide(const fs::path& path) { return path.wstring(); }

// Windows error codes that a user can meet here, worded as on other
// systems; anything else in the system's own words.
std::string Win32Reason(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return Reason(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return Reason(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Reason(EBUSY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Reason(ENOSPC);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return Reason(EINVAL);
    case ERROR_FILENAME_EXCED_RANGE:
      return Reason(ENAMETOOLONG);
    default:
      return std::system_category().message(static_cast<int>(code));
  }
}

class THandle {
 public:
  explicit THandle(HANDLE h) : h_(h) {}
  ~THandle() {
    if (Valid()) CloseHandle(h_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  bool Close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    // Nothing written and no error: trying again would loop for ever.
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// A new file beside the target, created under a name no file has and
// shared with nobody; INVALID_HANDLE_VALUE with the reason in err when
// none could be.
HANDLE CreateTempBeside(const fs::path& target, fs::path& temp, DWORD& err) {
  std::mt19937 rng(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempNameBeside(target, rng);
    const HANDLE h = CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Gives the new file the old one's own access list; false when it cannot
// be read or set. A volume that keeps no access lists (FAT) has none to
// keep.
bool TakeAccessList(const fs::path& old, const fs::path& fresh) {
  DWORD need = 0;
  GetFileSecurityW(Wide(old).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  if (need == 0) {
    const DWORD err = GetLastError();
    return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION;
  }
  std::vector<BYTE> descriptor(need);
  if (!GetFileSecurityW(Wide(old).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), need, &need)) return false;
  if (SetFileSecurityW(Wide(fresh).c_str(), DACL_SECURITY_INFORMATION, descriptor.data())) return true;
  const DWORD err = GetLastError();
  return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION;
}

// Writes the bytes into a new file beside the target and moves it into
// the target's place: true when done. False, with nothing left behind,
// when the target exists and access to the new file or the move is
// denied, or the new file cannot take the old one's access list: the old
// file is then to be written in place. Any other failure
// goes to fail.
bool ReplaceThroughTemp(const fs::path& target, bool exists, std::string_view bytes, const TFail& fail) {
  fs::path temp;
  DWORD err = 0;
  const HANDLE h = CreateTempBeside(target, temp, err);
  if (h == INVALID_HANDLE_VALUE) {
    if (!exists || err != ERROR_ACCESS_DENIED) fail(Win32Reason(err));
    return false;
  }
  THandle file(h);
  const bool written = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  const DWORD writeErr = written ? 0 : GetLastError();
  const bool closed = file.Close();
  if (!written || !closed) {
    DeleteFileW(Wide(temp).c_str());
    fail(Win32Reason(written ? GetLastError() : writeErr));
  }
  // The new file gets the old one's access list before it takes its place,
  // or it is not put there: the old file is written in place instead.
  if (exists && !TakeAccessList(target, temp)) {
    DeleteFileW(Wide(temp).c_str());
    return false;
  }
  // An existing file is replaced by ReplaceFileW, which gives the new file
  // the old one's access list, attributes and streams (a move would give
  // it the folder's); when it fails, both files keep their names.
  const bool moved =
      exists ? ReplaceFileW(Wide(target).c_str(), Wide(temp).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0
             : MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (moved) return true;
  const DWORD moveErr = GetLastError();
  DeleteFileW(Wide(temp).c_str());
  if (!exists || (moveErr != ERROR_ACCESS_DENIED && moveErr != ERROR_UNABLE_TO_REMOVE_REPLACED)) {
    fail(Win32Reason(moveErr));
  }
  return false;
}

TFileIdentity IdentityOf(HANDLE h) {
  TFileIdentity id;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return id;
  id.exists = true;
  id.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileType(h) == FILE_TYPE_DISK;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // 100-nanosecond units.
  id.modifiedNs = static_cast<std::int64_t>(
      ((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
       info.ftLastWriteTime.dwLowDateTime) * 100);
  id.device = info.dwVolumeSerialNumber;
  id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

std::uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace

// The file systems Windows writes here keep their folders in their
// journal: nothing to do.
void SyncFolderOf(const std::string&) {}

TFileIdentity FileIdentityOf(const std::string& utf8Path) {
  THandle file(CreateFileW(Wide(PathFromUtf8(utf8Path)).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return {};
  return IdentityOf(file.Get());
}

int RemoveLeftoverSaves(const std::string& utf8Path) {
  const fs::path target = ResolveLink(PathFromUtf8(utf8Path));
  int removed = 0;
  // A save in progress holds its file open without sharing it, so it
  // cannot be deleted from under it.
  for (const fs::path& temp : TempFilesOf(target)) {
    if (DeleteFileW(Wide(temp).c_str())) ++removed;
  }
  return removed;
}

TFileIdentity ReadFileInPieces(const std::string& utf8Path, const std::function<void(std::string_view)>& sink,
                               std::uint64_t maxBytes) {
  const fs::path path = PathFromUtf8(utf8Path);
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FailOpen(path, Reason(EISDIR));
  }
  // Other programs may read, write and rename the file meanwhile.
  THandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) FailOpen(path, Win32Reason(GetLastError()));
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) FailNotRegular(path);
  const TFileIdentity identity = IdentityOf(file.Get());
  if (identity.size > maxBytes) FailTooBig(path, identity.size, maxBytes);
  std::string buffer(kPieceSize, '\0');
  std::uint64_t total = 0;
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      FailOpen(path, Win32Reason(GetLastError()));
    }
    if (got == 0) break;
    total += got;
    if (total > maxBytes) FailTooBig(path, total, maxBytes);
    sink(std::string_view(buffer.data(), got));
  }
  return identity;
}

TWriteMethod WriteFileBytes(const std::string& utf8Path, std::string_view bytes) {
  const fs::path target = ResolveLink(PathFromUtf8(utf8Path));
  const std::string full = FullPath(target);
  const TFail fail = [&](const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + full + "\". " + reason);
  };

  bool exists = false;
  bool inPlace = false;
  const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    exists = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) fail(Reason(EISDIR));
    if (attributes & FILE_ATTRIBUTE_READONLY) fail(Reason(EACCES));
    // One name of a file with several is written in place: replacing it
    // would part it from the others.
    THandle probe(CreateFileW(Wide(target).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (probe.Valid() && GetFileInformationByHandle(probe.Get(), &info) &&
        info.nNumberOfLinks > 1) {
      inPlace = true;
    }
  } else {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) fail(Win32Reason(err));
  }
  if (!inPlace && ReplaceThroughTemp(target, exists, bytes, fail)) {
    RemoveLeftoverSaves(utf8Path);
    return TWriteMethod::Replaced;
  }

  THandle file(CreateFileW(Wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) fail(Win32Reason(GetLastError()));
  const bool written = WriteAll(file.Get(), bytes) && SetEndOfFile(file.Get()) &&
                       FlushFileBuffers(file.Get());
  const DWORD err = written ? 0 : GetLastError();
  const bool closed = file.Close();
  if (!written || !closed) fail(Win32Reason(written ? GetLastError() : err) + kInPlaceNote);
  RemoveLeftoverSaves(utf8Path);
  return TWriteMethod::InPlace;
}

#else  // POSIX

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace {

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closing can report a write that failed late (full disk on a network
  // file system).
  bool Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Nothing written and no error: trying again would loop for ever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reasons for which the folder refuses a new file or a rename while the
// file itself may still be written.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM || err == EBUSY; }

// A FIFO waits for a reader and a socket cannot be opened: neither can be
// saved to, as neither can be opened.
bool Unwritable(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode); }

[[noreturn]] void FailUnwritable(const TFail& fail) {
  fail("To nie jest zwykły plik, tylko potok lub gniazdo; Velmora zapisuje tylko pliki");
  std::abort();  // fail throws
}

// Writes over the existing file and cuts it to the new length.
void WriteInPlace(const std::string& path, std::string_view bytes, const TFail& fail) {
  // Not blocking: should a FIFO have taken the file's place since it was
  // looked at, opening it would wait for a reader.
  TFd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid()) fail(Reason(errno));
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) fail(Reason(errno));
  if (Unwritable(st)) FailUnwritable(fail);
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  const bool regular = S_ISREG(st.st_mode);
#ifdef __linux__
  // Claim the space first, so that a full disk is found before the first
  // old byte is overwritten.
  if (regular && static_cast<off_t>(bytes.size()) > st.st_size &&
      ::fallocate(file.Get(), 0, 0, static_cast<off_t>(bytes.size())) != 0) {
    const int err = errno;
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) fail(Reason(err));
  }
#endif
  bool ok = WriteAll(file.Get(), bytes);
  if (ok && regular) ok = ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) == 0;
  if (ok && regular) ok = ::fsync(file.Get()) == 0;
  int err = ok ? 0 : errno;
  if (!file.Close() && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) fail(Reason(err) + kInPlaceNote);
}

// Whether the name still names the file open as fd.
bool NamesFile(const fs::path& name, int fd) {
  struct stat byName {}, open {};
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev &&
         byName.st_ino == open.st_ino;
}

// Marks a value that CreateTempBeside gives in err: the new file could not
// be locked, so another program's cleanup could take it for a leftover.
constexpr int kNoLock = -1;

// A new file beside the target, created under a name no file has (with
// the given mode) and locked for as long as it is open, so that
// RemoveLeftoverSaves leaves it alone; -1 with the reason in err when none
// could be (kNoLock when the system takes no locks there).
int CreateTempBeside(const fs::path& target, mode_t mode, fs::path& temp, int& err) {
  std::mt19937 rng(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempNameBeside(target, rng);
    TFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd.Valid()) {
      err = errno;
      if (err != EEXIST) return -1;
      continue;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      err = errno;
      // Another program's cleanup has it, and removes it: another name.
      if (err == EWOULDBLOCK) continue;
      ::unlink(temp.c_str());
      err = kNoLock;
      return -1;
    }
    // Removed by another program's cleanup before the lock was ours.
    if (!NamesFile(temp, fd.Get())) continue;
    return fd.Release();
  }
  err = EEXIST;
  return -1;
}

// The new file gets the old one's owner, group and mode; false when it
// would change hands (only the owner's own files can be given away) or
// its mode cannot be set.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat mine {};
  bool same = ::fstat(fd, &mine) == 0 && mine.st_uid == old.st_uid && mine.st_gid == old.st_gid;
  if (!same) same = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  return same && ::fchmod(fd, old.st_mode & 07777) == 0;
}

#ifdef __linux__
// The names of a file's extended attributes (its access list among them:
// system.posix_acl_access), of the file named path or, when path is null,
// of the open fd; empty when it has none or the file system keeps none.
std::vector<std::string> AttributeNames(const char* path, int fd) {
  std::vector<std::string> names;
  std::string buffer;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const ssize_t size = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return names;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got =
        path ? ::listxattr(path, buffer.data(), buffer.size()) : ::flistxattr(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got <= 0) return names;
    buffer.resize(static_cast<std::size_t>(got));
    break;
  }
  for (std::size_t pos = 0; pos < buffer.size();) {
    const std::size_t end = buffer.find('\0', pos);
    names.push_back(buffer.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return names;
}

std::optional<std::string> AttributeValue(const char* path, int fd, const std::string& name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const ssize_t size = path ? ::getxattr(path, name.c_str(), nullptr, 0) : ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = path ? ::getxattr(path, name.c_str(), value.data(), value.size())
                             : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
  return std::nullopt;
}

// The new file gets exactly the old one's extended attributes: false when
// one of them cannot be read, set or taken away.
bool TakeAttributes(const fs::path& old, int fd) {
  const std::vector<std::string> wanted = AttributeNames(old.c_str(), -1);
  for (const std::string& name : AttributeNames(nullptr, fd)) {
    // One the folder gave it (an inherited access list) that the old lacks.
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0) {
      return false;
    }
  }
  for (const std::string& name : wanted) {
    const std::optional<std::string> value = AttributeValue(old.c_str(), -1, name);
    if (!value) return false;
    // Already the same (a security label the system gave): not set again,
    // which may not be allowed.
    if (AttributeValue(nullptr, fd, name) == value) continue;
    if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}
#else
bool TakeAttributes(const fs::path&, int) { return true; }
#endif

// Writes the bytes into a new file beside the target and renames it into
// the target's place: true when done. False, with nothing left behind,
// when the target exists and the folder refuses the new file or the
// rename, or the new file would not be what the old one was (its owner,
// group, mode, access list or other attributes), or it cannot be kept
// safe from another program's cleanup: the old file is then to be written
// in place. Any other failure goes to fail.
bool ReplaceThroughTemp(const fs::path& target, const struct stat* old, std::string_view bytes, const TFail& fail) {
  const bool exists = old != nullptr;
  fs::path temp;
  int err = 0;
  // A new file gets the usual mode (the umask applies); a replacement
  // gets the old one's once its owner is settled.
  TFd file(CreateTempBeside(target, exists ? S_IRUSR | S_IWUSR : 0666, temp, err));
  if (!file.Valid()) {
    // Without a lock a new file is never left unguarded: a new one in
    // place of none would be, so it is written in place too.
    if (err == kNoLock) return false;
    if (!exists || !FolderRefuses(err)) fail(Reason(err));
    return false;
  }
  if (exists && (!TakeOwnerAndMode(file.Get(), *old) || !TakeAttributes(target, file.Get()))) {
    ::unlink(temp.c_str());
    file.Close();
    return false;
  }
  bool ok = WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
  int writeErr = ok ? 0 : errno;
  if (!ok) {
    ::unlink(temp.c_str());
    file.Close();
    fail(Reason(writeErr));
  }
  // Renamed while still open, so still locked: closed, it could be taken
  // for a leftover before the rename. Its bytes are on the disk already
  // (fsync), so closing it after can no longer lose any.
  const bool renamed = ::rename(temp.c_str(), target.c_str()) == 0;
  const int renameErr = errno;
  if (!renamed) ::unlink(temp.c_str());
  file.Close();
  if (renamed) {
    SyncFolderOf(Utf8FromPath(target));
    return true;
  }
  // A shared folder with the sticky bit lets us create files but not
  // replace one that belongs to someone else.
  if (!exists || !FolderRefuses(renameErr)) fail(Reason(renameErr));
  return false;
}

TFileIdentity IdentityOf(const struct stat& st) {
  TFileIdentity id;
  id.exists = true;
  id.regular = S_ISREG(st.st_mode);
  id.size = static_cast<std::uint64_t>(st.st_size);
#ifdef __APPLE__
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

void SyncFolderOf(const std::string& utf8File) {
  const fs::path file = PathFromUtf8(utf8File);
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

TFileIdentity FileIdentityOf(const std::string& utf8Path) {
  struct stat st {};
  if (::stat(PathFromUtf8(utf8Path).c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

int RemoveLeftoverSaves(const std::string& utf8Path) {
  const fs::path target = ResolveLink(PathFromUtf8(utf8Path));
  int removed = 0;
  for (const fs::path& temp : TempFilesOf(target)) {
    // Never follow a link, and take only our own plain files.
    TFd file(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      continue;
    }
    // A save in progress holds its new file locked; once the lock is
    // ours, the name must still be that file's.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !NamesFile(temp, file.Get())) continue;
    if (::unlink(temp.c_str()) == 0) ++removed;
  }
  return removed;
}

TFileIdentity ReadFileInPieces(const std::string& utf8Path, const std::function<void(std::string_view)>& sink,
                               std::uint64_t maxBytes) {
  const fs::path path = PathFromUtf8(utf8Path);
  // Not blocking: opening a FIFO would wait for a writer.
  TFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid()) FailOpen(path, Reason(errno));
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) FailOpen(path, Reason(errno));
  // Opening a folder succeeds here; reading it is no use.
  if (S_ISDIR(st.st_mode)) FailOpen(path, Reason(EISDIR));
  // A device or a pipe may never end.
  if (!S_ISREG(st.st_mode)) FailNotRegular(path);
  const TFileIdentity identity = IdentityOf(st);
  if (identity.size > maxBytes) FailTooBig(path, identity.size, maxBytes);
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  std::string buffer(kPieceSize, '\0');
  std::uint64_t total = 0;
  while (true) {
    const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOpen(path, Reason(errno));
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // A file that keeps growing is refused, not followed.
    if (total > maxBytes) FailTooBig(path, total, maxBytes);
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return identity;
}

TWriteMethod WriteFileBytes(const std::string& utf8Path, std::string_view bytes) {
  const fs::path target = ResolveLink(PathFromUtf8(utf8Path));
  const std::string targetName = target.string();
  const std::string full = FullPath(target);
  const TFail fail = [&](const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + full + "\". " + reason);
  };

  struct stat st {};
  const bool exists = ::stat(targetName.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) fail(Reason(errno));
  bool inPlace = false;
  if (exists) {
    if (S_ISDIR(st.st_mode)) fail(Reason(EISDIR));
    if (Unwritable(st)) FailUnwritable(fail);
    if (!(st.st_mode & S_IWUSR)) fail(Reason(EACCES));
    // Replacing a device by a plain file, or one name of a file with
    // several, would change what the file is.
    inPlace = !S_ISREG(st.st_mode) || st.st_nlink > 1;
  }
  if (!inPlace && ReplaceThroughTemp(target, exists ? &st : nullptr, bytes, fail)) {
    RemoveLeftoverSaves(utf8Path);
    return TWriteMethod::Replaced;
  }
  if (!exists) {
    // No lock for a new file beside it: the new file is made here, whole.
    TFd created(::open(targetName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!created.Valid()) fail(Reason(errno));
  }
  WriteInPlace(targetName, bytes, fail);
  if (!exists) SyncFolderOf(Utf8FromPath(target));
  RemoveLeftoverSaves(utf8Path);
  return TWriteMethod::InPlace;
}

#endif
