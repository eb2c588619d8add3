// System calls that fail as a test asks (Linux): this program's own write,
// flock, fchmod, fsetxattr and fsync stand in front of the C library's and
// pass every call through unless a fault is armed. A fault is aimed at the
// descriptors whose file's path holds a given text, so the test's own
// output and files are never touched.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace system_faults {

// Armed faults; Reset() disarms them all. Each applies to descriptors
// whose path (as /proc/self/fd shows it) contains the text given.
struct TFaults {
  std::string writeNothing;       // write() returns 0
  std::string flockFails;         // flock() fails with flockErrno
  int flockErrno = 0;
  std::string flockAfterUnlink;   // the path is unlinked just before flock()
  std::function<void()> onFlock;  // called (once, disarmed first) at an aimed flock()
  std::string fchmodFails;        // fchmod() fails with EPERM
  std::string fsetxattrFails;     // fsetxattr() fails with EPERM
};
TFaults& Faults();
void Reset();

// The folders fsync() was called on since the last Reset().
std::vector<std::string> SyncedFolders();

}  // namespace system_faults
