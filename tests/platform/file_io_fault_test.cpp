// Saves and recovery copies when the system misbehaves (Linux): a FIFO in
// the file's place, a write that writes nothing, a lock that cannot be
// taken, a mode or an attribute that cannot be set; and that the folder
// reaches the disk after the rename.
#include "platform/file_io.h"
#include "platform/recovery_store.h"
#include "tests/platform/folder_test.h"
#include "tests/platform/system_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace sf = system_faults;

namespace {

class FileFaultTest : public TFolderTest {
 protected:
  FileFaultTest() : TFolderTest("velmora-faults") {}
  void TearDown() override {
    sf::Reset();
    TFolderTest::TearDown();
  }

  // Runs call on a thread of its own and waits at most a few seconds for
  // it; a call that hangs fails the test and is then freed by unstick.
  // The call's exception, if any, is rethrown here.
  static void Within(const std::function<void()>& call, const std::function<void()>& unstick) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    std::thread([call, done] {
      try {
        call();
        done->set_value();
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    }).detach();
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not come back";
      unstick();
      result.wait();
    }
    result.get();
  }

  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
    return out;
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  static std::string Attribute(const std::string& path, const char* name) {
    char value[512];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
  }
};

TEST_F(FileFaultTest, SavingOverAFifoIsRefusedAtOnce) {
  const std::string fifo = Path("pipe.asm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int reader = -1;
  try {
    // A reader frees a save stuck in open().
    Within([&] { WriteFileBytes(fifo, "MOV A,#1\r\n"); },
           [&] { reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); });
    ADD_FAILURE() << "the FIFO was written";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("To nie jest zwykły plik"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(fifo), std::string::npos) << e.what();
  }
  if (reader >= 0) ::close(reader);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"pipe.asm"}));
}

TEST_F(FileFaultTest, TheFolderReachesTheDiskAfterTheRename) {
  const std::string file = Path("p.asm");
  WriteFileBytes(file, "new file");
  EXPECT_EQ(sf::SyncedFolders(), std::vector<std::string>{dir_.string()});
  sf::Reset();
  ASSERT_EQ(WriteFileBytes(file, "replaced"), TWriteMethod::Replaced);
  EXPECT_EQ(sf::SyncedFolders(), std::vector<std::string>{dir_.string()});

  sf::Reset();
  TRecoveryStore store(Path("state"));
  store.Write({"/x.asm", 1, 0, {}}, "copy");
  const std::vector<std::string> synced = sf::SyncedFolders();
  EXPECT_NE(std::find(synced.begin(), synced.end(), Path("state")), synced.end());
}

// A write that reports no byte written and no error is a failure, not a
// reason to try again for ever: for a new file, a file written in place and
// a recovery copy.
TEST_F(FileFaultTest, AWriteThatWritesNothingFailsInsteadOfLoopingForEver) {
  const std::string fresh = Path("fresh.asm");
  const std::string linked = Path("linked.asm");
  Write(linked, "old");
  fs::create_hard_link(linked, Path("other-name.asm"));
  const auto unstick = [] { sf::Faults().writeNothing.clear(); };
  for (const std::string& target : {fresh, linked}) {
    SCOPED_TRACE(target);
    sf::Faults().writeNothing = dir_.string();
    EXPECT_THROW(Within([&] { WriteFileBytes(target, "MOV A,#1\r\n"); }, unstick), EFCreateError);
  }
  sf::Reset();
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"linked.asm", "other-name.asm"}));

  TRecoveryStore store(Path("state"));
  sf::Faults().writeNothing = Path("state");
  EXPECT_THROW(Within([&] { store.Write({"/x.asm", 1, 0, {}}, "copy"); }, unstick), std::runtime_error);
  sf::Reset();
  EXPECT_TRUE(store.Leftovers().empty());
}

// Another window removes what interrupted saves left; a save in progress
// holds its new file locked so that it is not taken for one.
TEST_F(FileFaultTest, ASaveWhoseNewFileCannotBeLockedIsNotLostToAnotherWindowsCleanup) {
  const std::string file = Path("p.asm");
  Write(file, "old");
  sf::Faults().flockFails = ".velmora-";
  sf::Faults().flockErrno = ENOLCK;
  // The other window cleans up just when the lock fails.
  sf::Faults().onFlock = [&] { RemoveLeftoverSaves(file); };
  EXPECT_NO_THROW(WriteFileBytes(file, "new"));
  sf::Reset();
  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"p.asm"}));

  // The other window took the new file away between its creation and the
  // lock: the save goes on with another.
  sf::Faults().flockAfterUnlink = ".velmora-";
  EXPECT_EQ(WriteFileBytes(file, "newer"), TWriteMethod::Replaced);
  EXPECT_EQ(Read(file), "newer");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"p.asm"}));
}

TEST_F(FileFaultTest, ANewFileThatCannotTakeTheOldModeIsNotPutInItsPlace) {
  const std::string file = Path("p.asm");
  Write(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  sf::Faults().fchmodFails = ".velmora-";
  EXPECT_EQ(WriteFileBytes(file, "new"), TWriteMethod::InPlace);
  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(ModeOf(file), 0640u);
}

// An access list with a named user: version 2, then (tag, permissions, id)
// for the owner, the user, the mask, the group and the others.
std::string AccessList(uid_t user) {
  std::string acl;
  const auto add32 = [&](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    add32(id);
  };
  add32(2);
  entry(0x01, 6, 0xFFFFFFFF);  // the owner: rw
  entry(0x02, 6, user);        // a named user: rw
  entry(0x04, 4, 0xFFFFFFFF);  // the owning group: r
  entry(0x10, 6, 0xFFFFFFFF);  // the mask: rw
  entry(0x20, 0, 0xFFFFFFFF);  // the others: nothing
  return acl;
}

TEST_F(FileFaultTest, AReplacedFileKeepsItsAccessListAndAttributes) {
  const std::string file = Path("p.asm");
  Write(file, "old");
  const std::string acl = AccessList(12345);
  if (::setxattr(file.c_str(), "user.velmora-test", "kept", 4, 0) != 0 ||
      ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no attributes or access lists: " << std::strerror(errno);
  }
  const std::string aclSet = Attribute(file, "system.posix_acl_access");
  const mode_t mode = ModeOf(file);
  EXPECT_EQ(WriteFileBytes(file, "new"), TWriteMethod::Replaced);
  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(Attribute(file, "user.velmora-test"), "kept");
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclSet);
  EXPECT_EQ(ModeOf(file), mode);

  // An attribute the new file cannot take: the old file is written in
  // place, keeping them all.
  sf::Faults().fsetxattrFails = ".velmora-";
  EXPECT_EQ(WriteFileBytes(file, "newer"), TWriteMethod::InPlace);
  EXPECT_EQ(Read(file), "newer");
  EXPECT_EQ(Attribute(file, "user.velmora-test"), "kept");
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclSet);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"p.asm"}));
}

}  // namespace
