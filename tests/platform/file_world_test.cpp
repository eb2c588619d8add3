// The file among other programs: its identity, files that are no files or
// too big, and what an interrupted save left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_io.h"
#include "tests/platform/folder_test.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

class FileWorld : public TFolderTest {
 protected:
  FileWorld() : TFolderTest("velmora-world") {}
};

TEST_F(FileWorld, EveryKindOfChangeGivesAnotherIdentity) {
  const std::string f = Path("a.asm");
  Write(f, "NOP\n");
  std::string read;
  const TFileIdentity first = ReadFileInPieces(f, [&](std::string_view p) { read += p; });
  EXPECT_EQ(read, "NOP\n");
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first, FileIdentityOf(f));

  // Rewritten in place with bytes of the same length: only the time tells.
  Write(f, "RET\n");
  fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(1));
  const TFileIdentity inPlace = FileIdentityOf(f);
  EXPECT_NE(inPlace, first);
  EXPECT_EQ(inPlace.file, first.file);

  // Replaced by another file with the very same time and length.
  const auto time = fs::last_write_time(f);
  Write(Path("b.asm"), "JMP\n");
  fs::last_write_time(Path("b.asm"), time);
  fs::rename(Path("b.asm"), f);
  const TFileIdentity replaced = FileIdentityOf(f);
  EXPECT_NE(replaced, inPlace);
  EXPECT_EQ(replaced.size, inPlace.size);
  EXPECT_EQ(replaced.modifiedNs, inPlace.modifiedNs);

  // Our own save: the identity after it is what the file then has.
  WriteFileBytes(f, "MOV A,#1\n");
  EXPECT_NE(FileIdentityOf(f), replaced);
  EXPECT_EQ(FileIdentityOf(f), FileIdentityOf(f));

  fs::remove(f);
  EXPECT_FALSE(FileIdentityOf(f).exists);
}

#ifndef _WIN32
TEST_F(FileWorld, DevicesFifosAndTooBigFilesAreRefusedBeforeTheFirstByte) {
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = Path("big.asm");
  Write(big, "0123456789");
  struct Case {
    std::string path;
    std::uint64_t limit;
    std::string message;
  };
  for (const Case& c :
       {Case{"/dev/zero", UINT64_MAX,
             "Cannot open file \"/dev/zero\". To nie jest zwykły plik, tylko urządzenie, potok lub gniazdo; "
             "Velmora otwiera tylko pliki"},
        Case{fifo, UINT64_MAX,
             "Cannot open file \"" + fifo +
                 "\". To nie jest zwykły plik, tylko urządzenie, potok lub gniazdo; Velmora otwiera tylko pliki"},
        Case{big, 9, "Cannot open file \"" + big + "\". Plik jest za duży (10 bajtów); Velmora otwiera pliki do 9 bajtów"}}) {
    const auto start = std::chrono::steady_clock::now();
    int pieces = 0;
    try {
      ReadFileInPieces(c.path, [&](std::string_view) { ++pieces; }, c.limit);
      ADD_FAILURE() << c.path << " was read";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(pieces, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

TEST_F(FileWorld, TheLimitFollowsTheIndexTypesAndTheMemory) {
  const std::uint64_t limit = MaxDocumentFileBytes();
  EXPECT_LE(limit, static_cast<std::uint64_t>(INT32_MAX) / kMaxTabColumns);
  EXPECT_LT(limit, 2000000000u);
  EXPECT_GT(limit, 10u * 1000 * 1000);  // a million-line source fits
}

TEST_F(FileWorld, AFileThatGrowsWhileItIsReadIsRefusedWhenItPassesTheLimit) {
  const std::string f = Path("log.asm");
  Write(f, std::string(300000, 'x'));
  std::size_t got = 0;
  EXPECT_THROW(ReadFileInPieces(f,
                                [&](std::string_view p) {
                                  got += p.size();
                                  // Another program appends meanwhile.
                                  std::ofstream(f, std::ios::binary | std::ios::app) << std::string(300000, 'y');
                                },
                                1000000),
               EFOpenError);
  EXPECT_LE(got, 1000000u);
}

TEST_F(FileWorld, LeftoversOfAnInterruptedSaveGoOnlyWhenCertainlyOurs) {
  const std::string f = Path("prog.asm");
  Write(f, "old");
  // A save killed half way (its process gone, its lock with it), a save
  // still running in another process, a file of another program, and an
  // older name of another target.
  const std::string dead = Path(".prog.asm.velmora-123456789.tmp");
  const std::string running = Path(".prog.asm.velmora-42.tmp");
  const std::string foreign = Path(".prog.asm.123.tmp");
  const std::string other = Path(".other.asm.velmora-7.tmp");
  for (const auto& p : {dead, running, foreign, other}) Write(p, std::string(1000, 'z'));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    const int fd = ::open(running.c_str(), O_RDWR);
    ::flock(fd, LOCK_EX);
    char go = 1;
    (void)!::write(pipeFds[1], &go, 1);
    ::pause();
    ::_exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(pipeFds[0], &ready, 1), 1);

  WriteFileBytes(f, "new");
  EXPECT_EQ(Read(f), "new");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(other));

  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
  EXPECT_EQ(RemoveLeftoverSaves(f), 1);
  EXPECT_FALSE(fs::exists(running));
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_F(FileWorld, ASaveKilledHalfWayLeavesAFileTheNextSaveRemoves) {
  const std::string f = Path("big.asm");
  Write(f, "old");
  const std::string bytes(4u << 20, 'x');
  const pid_t child = ::fork();
  if (child == 0) {
    // The system kills it when its file passes 1 MB (SIGXFSZ), half way.
    struct rlimit limit {1u << 20, 1u << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    WriteFileBytes(f, bytes);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  int left = 0;
  for (const auto& e : fs::directory_iterator(dir_)) left += e.path().filename().string().starts_with(".big.asm.velmora-");
  ASSERT_EQ(left, 1);
  ASSERT_EQ(Read(f), "old");
  WriteFileBytes(f, "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(Read(f), "new");
}
#endif

}  // namespace
