#pragma once
// The recovery copy: the bytes a save would write, kept in the user's own
// state folder while a document has unsaved changes, so that a crash or a
// power cut loses at most the last few seconds of typing.
//
// Each running program holds a session: a lock file that the system lets
// go of when the process ends however it ends, and at most one copy named
// after the session. A copy whose session lock is free was left by a
// program that no longer runs; only such copies are offered.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/file_codec.h"

// What a copy says about itself besides the bytes.
struct TRecoveryFacts {
  std::string DocumentPath;  // UTF-8, absolute; empty for a new document
  std::int64_t SavedAt = 0;  // seconds since 1970
  int LineBreak = 0;         // TLineBreak as a number
  // Kept in the copy as EncodingCode gives it.
  TFileEncoding Encoding;
};

struct TRecoveryCopy {
  std::string File;  // the copy's own path
  TRecoveryFacts Facts;
};

// $XDG_STATE_HOME/velmora, else ~/.local/state/velmora; on Windows
// %LOCALAPPDATA%\Velmora. Empty when none can be named.
std::string DefaultRecoveryFolder();

class TRecoveryStore {
 public:
  // Creates the folder when needed and takes a session lock there. Throws
  // std::runtime_error when either fails.
  explicit TRecoveryStore(std::string folder);
  ~TRecoveryStore();
  TRecoveryStore(const TRecoveryStore&) = delete;
  TRecoveryStore& operator=(const TRecoveryStore&) = delete;

  const std::string& Folder() const { return folder_; }
  // This session's copy.
  std::string CopyPath() const;

  // Copies of sessions no longer running, newest first.
  std::vector<TRecoveryCopy> Leftovers() const;
  // Takes a leftover copy out of others' reach (renamed into this
  // session's name space) and returns its bytes; nothing when another
  // program took it first or it cannot be read.
  std::optional<std::string> Claim(const TRecoveryCopy& copy);
  // Deletes a leftover or claimed copy.
  void Discard(const TRecoveryCopy& copy);

  // Writes this session's copy whole beside its place and renames it
  // there. Throws std::runtime_error with the reason.
  void Write(const TRecoveryFacts& facts, std::string_view bytes);
  // Removes this session's copy (nothing when there is none).
  void Remove();

 private:
  std::string folder_;
  std::string session_;
  struct TLock;
  std::unique_ptr<TLock> lock_;
  int claims_ = 0;
};

// Writes and removes the session's copy on a thread of its own, so that the
// window only hands over bytes. The latest request wins: a copy not yet
// written is replaced by a newer one or by a removal.
class TRecoveryWriter {
 public:
  // failed runs on the writer's thread, with the reason, each time a
  // write fails.
  TRecoveryWriter(TRecoveryStore& store, std::function<void(const std::string&)> failed);
  // Finishes the request at hand, then removes the copy and stops.
  ~TRecoveryWriter();
  TRecoveryWriter(const TRecoveryWriter&) = delete;
  TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

  void Write(TRecoveryFacts facts, std::string bytes);
  void Remove();
  // Waits until every request so far is done (for tests and the end).
  void Flush();

 private:
  struct TRequest {
    bool remove = false;
    TRecoveryFacts facts;
    std::string bytes;
  };
  void Post(TRequest request);
  void Run();

  TRecoveryStore& store_;
  std::function<void(const std::string&)> failed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<TRequest> next_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};
