#pragma once
// Reading and writing a document's file as bytes. Every decision about the
// file system lives here: how a file is read, and whether a save replaces
// the file by a complete new one or writes it in place.
//
// Paths are UTF-8 on every system (converted for the wide file functions on
// Windows). Errors carry the exact texts the window shows.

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

// Reads the whole file. Throws EFOpenError (a folder is reported as one).
std::string ReadFileBytes(const std::string& path);
// Reads the file a piece at a time, handing each piece to sink (a piece is
// valid during the call only), so that no copy of the whole file is held.
// Throws EFOpenError, possibly after some pieces were handed over.
void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& sink);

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

// The path made absolute and tidied, as error messages show it (UTF-8,
// with the system's separators).
std::string FullPathText(const std::string& path);
