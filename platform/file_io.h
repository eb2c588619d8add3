#pragma once
// Reading and writing a document's file as bytes. Every decision about the
// file system lives here: how a file is read, and whether a save replaces
// the file by a complete new one or writes it in place.
//
// Paths are UTF-8 on every system (converted for the wide file functions on
// Windows). Errors carry the exact texts the window shows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// "Cannot open file "%s". %s": the file's full path and the system's reason.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "Cannot create file "%s". %s": the file's full path and the system's reason.
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A UTF-8 path as the file functions take it, and back.
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

// What tells one version of a file from another: size, modification time
// to the nanosecond and the file's id (device and inode, or volume and file
// index on Windows). A file that another program rewrote in place or
// replaced by a new one, or that is gone, has another identity.
struct TFileIdentity {
  bool exists = false;
  bool regular = false;  // a plain file, not a folder, device or pipe
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const TFileIdentity&) const = default;
};
// The identity of the file a path names now (a link is followed); exists
// is false when there is none.
TFileIdentity FileIdentityOf(const std::string& path);

// The largest file the editor takes. A line's display columns are an int
// and a tab may take kMaxTabColumns of them, so a file below
// INT_MAX / kMaxTabColumns bytes can never overflow a column, however its
// lines fall; and the editor holds the text about four times at a save (the
// lines, the bytes to write, the recovery copy, the file's pages), so the
// machine's memory bounds it too.
inline constexpr std::uint64_t kMaxTabColumns = 8;
std::uint64_t MaxDocumentFileBytes();

// Reads the whole file. Throws EFOpenError (a folder is reported as one).
std::string ReadFileBytes(const std::string& path);
// Reads the file a piece at a time, handing each piece to sink (a piece is
// valid during the call only), so that no copy of the whole file is held.
// Only regular files of at most maxBytes are read: a device, a FIFO, a
// socket or a larger file is refused before the first byte, and a file
// that grows beyond maxBytes while it is read is refused then. Returns the
// identity of the file as it was opened. Throws EFOpenError, possibly after
// some pieces were handed over.
TFileIdentity ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& sink,
                               std::uint64_t maxBytes = UINT64_MAX);

// How a save reached the disk.
enum class TWriteMethod {
  // A complete new file beside the target took its place: a failure at any
  // point leaves the old file as it was.
  Replaced,
  // The existing file was overwritten and cut to length. Chosen when a new
  // file could not take the old one's place without changing what the file
  // is: its folder does not let us create or rename files, it has other
  // names (hard links), it is no regular file, or the new file could not
  // be given the old one's owner and group.
  InPlace,
};

// Writes bytes as the file's whole content. A link is followed: the file it
// points to is written. A file without write permission for its owner is
// refused with "Permission denied". Throws EFCreateError; when writing in
// place failed after the file was touched, the message says so.
TWriteMethod WriteFileBytes(const std::string& path, std::string_view bytes);

// Removes what an interrupted save of this file left beside it: only files
// named as WriteFileBytes names its new files for this target, belonging to
// this user, and that no running save holds open. Returns how many went.
int RemoveLeftoverSaves(const std::string& path);

// Puts the entries of the file's folder on the disk, after a rename into
// it: on some file systems a power cut could otherwise leave neither the
// old file nor the new one under its name. Best effort (not every file
// system can sync a folder); nothing to do on Windows, whose renames here
// are written through.
void SyncFolderOf(const std::string& utf8File);

// The path made absolute and tidied, as error messages show it (UTF-8,
// with the system's separators).
std::string FullPathText(const std::string& path);
