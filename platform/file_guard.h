#pragma once
// What became of the document's file since it was read, written or last
// looked at by the user: the window asks before it writes over or reloads
// a file that another program changed.

#include <string>

#include "platform/file_io.h"

class TFileGuard {
 public:
  enum class TState {
    Unknown,  // nothing remembered for this path
    Same,
    Changed,  // another program wrote it (or put another file there)
    Gone,     // deleted, moved away, or no regular file any more
  };

  // The file as it is now is the one the document knows.
  void Remember(const std::string& path) { Remember(path, FileIdentityOf(path)); }
  void Remember(const std::string& path, const TFileIdentity& identity) {
    path_ = path;
    identity_ = identity;
    known_ = true;
  }
  void Forget() { known_ = false; }

  TState Look(const std::string& path) const {
    if (!known_ || path != path_) return TState::Unknown;
    const TFileIdentity now = FileIdentityOf(path);
    if (now == identity_) return TState::Same;
    if (!now.exists || !now.regular) return TState::Gone;
    return TState::Changed;
  }

 private:
  std::string path_;
  TFileIdentity identity_;
  bool known_ = false;
};
