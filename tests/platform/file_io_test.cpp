// Reading files, and the choice between replacing a file and writing it in
// place when a save must keep the file what it was.
#include "platform/file_io.h"
#include "tests/platform/folder_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>
#else
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#endif

namespace fs = std::filesystem;

namespace {

class FileIoTest : public TFolderTest {
 protected:
  FileIoTest() : TFolderTest("velmora-fileio") {}

  void SetUp() override {
    TFolderTest::SetUp();
    // Other users run parts of these tests: they must reach the folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
      if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    TFolderTest::TearDown();
  }

  // The names in a folder: a save leaves no temporary file behind.
  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
    return out;
  }
};

TEST_F(FileIoTest, ReadsEveryByteAndNamesTheFullPathOnFailure) {
  const std::string bytes("A\r\nB\0\xFF\n", 7);
  Write(Path("a.asm"), bytes);
  EXPECT_EQ(ReadFileBytes(Path("a.asm")), bytes);
  Write(Path("empty.asm"), "");
  EXPECT_EQ(ReadFileBytes(Path("empty.asm")), "");

  struct Case {
    std::string path, reason;
  };
  fs::create_directory(dir_ / "folder");
  for (const Case& c : {Case{Path("missing.asm"), "No such file or directory"},
                        Case{Path("folder"), "Is a directory"}}) {
    try {
      ReadFileBytes(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + FullPathText(c.path) + "\". " + c.reason);
    }
  }
}

TEST_F(FileIoTest, ANewOrOrdinaryFileIsReplacedWhole) {
  const std::string f = Path("p.asm");
  EXPECT_EQ(WriteFileBytes(f, "first"), TWriteMethod::Replaced);
  EXPECT_EQ(Read(f), "first");
  EXPECT_EQ(WriteFileBytes(f, "second, longer"), TWriteMethod::Replaced);
  EXPECT_EQ(WriteFileBytes(f, "3rd"), TWriteMethod::Replaced);
  EXPECT_EQ(Read(f), "3rd");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"p.asm"}));
}

TEST_F(FileIoTest, AFileWithSeveralNamesIsWrittenInPlace) {
  const std::string f = Path("one.asm");
  Write(f, "old text, longer than the new");
  fs::create_hard_link(f, Path("two.asm"));
  EXPECT_EQ(WriteFileBytes(f, "new"), TWriteMethod::InPlace);
  EXPECT_EQ(Read(f), "new");
  EXPECT_EQ(Read(Path("two.asm")), "new");
#ifndef _WIN32
  // (The C++ library reports one name for every file on Windows.)
  EXPECT_EQ(fs::hard_link_count(f), 2u);
#endif
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"one.asm", "two.asm"}));
}

// Saving through a symbolic link writes the file it points to; the link
// stays a link.
TEST_F(FileIoTest, ALinkIsWrittenThrough) {
  fs::create_directories(dir_ / "real");
  const std::string target = Path("real/prog.asm");
  const std::string link = Path("prog.asm");
  Write(target, "old");
  std::error_code ec;
  fs::create_symlink(fs::path("real") / "prog.asm", link, ec);
  if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
  WriteFileBytes(link, "new text");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(target), "new text");
  EXPECT_EQ(Names(dir_ / "real"), (std::set<std::string>{"prog.asm"}));
}

TEST_F(FileIoTest, FailuresNameTheTargetAndLeaveNothingBehind) {
  const std::string missingFolder = Path("no/such/dir.asm");
  try {
    WriteFileBytes(missingFolder, "x");
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + FullPathText(missingFolder) + "\". No such file or directory");
  }
  fs::create_directory(dir_ / "folder.asm");
  EXPECT_THROW(WriteFileBytes(Path("folder.asm"), "x"), EFCreateError);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"folder.asm"}));
}

#ifndef _WIN32

constexpr uid_t kOther = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// Runs body as the user `uid` in a child process and returns what it
// reported ("" for success). Only root can change to another user.
std::string AsUser(uid_t uid, gid_t gid, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      result = "could not change user";
    } else {
      try {
        result = body();
      } catch (const std::exception& e) {
        result = e.what();
      }
    }
    if (!result.empty()) (void)!::write(fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what + "; "; }

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST_F(FileIoTest, AFolderWithoutWritePermissionStillLetsItsFilesBeSaved) {
  const fs::path folder = dir_ / "ro";
  fs::create_directory(folder);
  const std::string f = (folder / "prog.asm").string();
  Write(f, "old contents");
  ::chmod(f.c_str(), 0644);
  ::chmod(folder.c_str(), 0555);
  const uid_t user = ::geteuid() == 0 ? kOther : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? kOtherGroup : ::getegid();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
    ASSERT_EQ(::chown(f.c_str(), user, group), 0);
  }
  const std::string failure = AsUser(user, group, [&] {
    std::string r;
    r += Expect(WriteFileBytes(f, "new") == TWriteMethod::InPlace, "not written in place");
    r += Expect(WriteFileBytes(f, "newer and longer") == TWriteMethod::InPlace, "second save");
    // A new file cannot be made there, and the message names it.
    try {
      WriteFileBytes((folder / "other.asm").string(), "x");
      r += "created a file in a read-only folder; ";
    } catch (const EFCreateError& e) {
      r += Expect(std::string(e.what()) == "Cannot create file \"" + FullPathText((folder / "other.asm").string()) +
                                               "\". Permission denied",
                  std::string("message: ") + e.what());
    }
    return r;
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Read(f), "newer and longer");
  EXPECT_EQ(StatOf(f).st_mode & 07777, 0644u);
  EXPECT_EQ(Names(folder), (std::set<std::string>{"prog.asm"}));
}

TEST_F(FileIoTest, SavesKeepTheFilesOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  const int kRoot = 0;
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    uid_t saver;  // who saves
    TWriteMethod expected;
  };
  const Case cases[] = {
      // Root saving a user's file: the new file is handed back to the user.
      {"root saves a user's file", 0755, kRoot, kOther, kOtherGroup, 0644, kRoot, TWriteMethod::Replaced},
      // A shared folder with the sticky bit: the file may be written but
      // not replaced by someone else's.
      {"sticky shared folder", 01777, kRoot, kRoot, kRoot, 0666, kOther, TWriteMethod::InPlace},
      // The owner cannot give a new file the old one's group.
      {"group the saver cannot set", 0755, kOther, kOther, kRoot, 0664, kOther, TWriteMethod::InPlace},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / ("case" + std::to_string(n++));
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner == kRoot ? kRoot : kOtherGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string f = (folder / "prog.asm").string();
    Write(f, "old contents");
    ASSERT_EQ(::chown(f.c_str(), c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ(::chmod(f.c_str(), c.fileMode), 0);
    const auto save = [&] {
      return Expect(WriteFileBytes(f, "new") == c.expected, "another way of writing than expected");
    };
    EXPECT_EQ(c.saver == kRoot ? save() : AsUser(c.saver, kOtherGroup, save), "");
    EXPECT_EQ(Read(f), "new");
    const struct stat st = StatOf(f);
    EXPECT_EQ(st.st_uid, c.fileOwner);
    EXPECT_EQ(st.st_gid, c.fileGroup);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"prog.asm"}));
  }
}

TEST_F(FileIoTest, AFailureWhileWritingInPlaceSaysSo) {
  // A device is written in place (replacing it by a plain file would change
  // what it is); this one reports a full disk on every write.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  try {
    WriteFileBytes("/dev/full", "text");
    ADD_FAILURE() << "writing /dev/full succeeded";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"/dev/full\". No space left on device; the file was being written in "
              "place and may now be incomplete");
  }
}

TEST_F(FileIoTest, AFileWithoutWritePermissionIsRefusedUntouched) {
  const std::string f = Path("ro.asm");
  Write(f, "old text");
  ::chmod(f.c_str(), 0444);
  EXPECT_THROW(WriteFileBytes(f, "new"), EFCreateError);
  EXPECT_EQ(Read(f), "old text");
}

#endif

#ifdef _WIN32

// The file's own access list (not the one it inherits) as text.
std::wstring OwnAccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  const std::wstring wide = fs::path(path).wstring();
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"(unreadable)";
  }
  wchar_t* text = nullptr;
  std::wstring out = L"(none)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &text, nullptr)) {
    out = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return out;
}

TEST_F(FileIoTest, AReplacedFileKeepsItsAccessList) {
  const std::string f = Path("p.asm");
  Write(f, "old");
  // Protected from the folder's: the owner and everyone may read, write
  // and delete.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)(A;;FRFWSD;;;WD)",
                                                                   SDDL_REVISION_1, &wanted, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
  std::wstring wide = fs::path(f).wstring();
  const DWORD set = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, dacl, nullptr);
  LocalFree(wanted);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  const std::wstring before = OwnAccessList(f);
  Write(Path("other.asm"), "x");
  const bool kept = before != OwnAccessList(Path("other.asm"));
  fs::remove(Path("other.asm"));
  if (!kept) GTEST_SKIP() << "this system keeps no access lists here";
  EXPECT_EQ(WriteFileBytes(f, "new"), TWriteMethod::Replaced);
  EXPECT_EQ(Read(f), "new");
  EXPECT_EQ(OwnAccessList(f), before);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"p.asm"}));
}

#endif

}  // namespace
