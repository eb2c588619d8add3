// The recovery copies' folder: written whole, offered only when their
// program ended, claimed by one program only.
#include "platform/recovery_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

class RecoveryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-recovery-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Folder() const { return (dir_ / "velmora").string(); }
  fs::path dir_;
};

TEST_F(RecoveryStore, ACopyOfAProgramThatDiedIsOfferedOnceAndClaimedByOneProgram) {
  TRecoveryFacts facts;
  facts.DocumentPath = "/home/u/prog.asm";
  facts.SavedAt = 1765000000;
  facts.LineBreak = 1;
  facts.Encoding = {TTextEncoding::Utf8, true, false};
  const std::string bytes("NOP\n\0\xFF\r\nline\n", 14);
#ifndef _WIN32
  // Another program writes its copy and is killed.
  const pid_t child = ::fork();
  if (child == 0) {
    TRecoveryStore store(Folder());
    store.Write(facts, bytes);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
#else
  {
    // On Windows the lock goes with the store as with the process.
    TRecoveryStore store(Folder());
    store.Write(facts, bytes);
    fs::copy_file(store.CopyPath(), Folder() + "\\s1.copy");
    store.Remove();
  }
#endif
  TRecoveryStore first(Folder());
  TRecoveryStore second(Folder());
  const std::vector<TRecoveryCopy> left = first.Leftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Facts.DocumentPath, facts.DocumentPath);
  EXPECT_EQ(left[0].Facts.SavedAt, facts.SavedAt);
  EXPECT_EQ(left[0].Facts.LineBreak, 1);
  EXPECT_EQ(left[0].Facts.Encoding, (TFileEncoding{TTextEncoding::Utf8, true, false}));
  ASSERT_EQ(second.Leftovers().size(), 1u);
  EXPECT_EQ(first.Claim(left[0]), bytes);
  EXPECT_FALSE(second.Claim(left[0]).has_value());
  EXPECT_TRUE(second.Leftovers().empty());
  EXPECT_TRUE(first.Leftovers().empty());
}

TEST_F(RecoveryStore, ARunningProgramsCopyIsNotOfferedAndGoesWithIt) {
  auto running = std::make_unique<TRecoveryStore>(Folder());
  running->Write({"", 5, 0, {}}, "typed");
  running->Write({"", 6, 0, {}}, "typed more");
  TRecoveryStore other(Folder());
  EXPECT_TRUE(other.Leftovers().empty());
  EXPECT_TRUE(fs::exists(running->CopyPath()));
  running->Remove();
  EXPECT_FALSE(fs::exists(running->CopyPath()));
  running.reset();
  // Its lock went too.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Folder())) ++files;
  EXPECT_EQ(files, 1);  // the other's lock
}

TEST_F(RecoveryStore, BrokenOrCutCopiesAreNotOffered) {
  fs::create_directories(Folder());
  for (const std::string& text :
       {std::string("VELMORA-RECOVERY 1\ntime 1\nbreak 0\nencoding 0\npath 0\n\nsize 9\nNOP"),
        std::string("something else"), std::string("VELMORA-RECOVERY 1\ntime x\n")}) {
    std::ofstream(fs::path(Folder()) / "s9.copy", std::ios::binary) << text;
    TRecoveryStore store(Folder());
    EXPECT_TRUE(store.Leftovers().empty()) << text;
  }
}

TEST_F(RecoveryStore, TheWriterWritesTheLatestAndRemovesAtTheEnd) {
  TRecoveryStore store(Folder());
  std::vector<std::string> failures;
  {
    TRecoveryWriter writer(store, [&](const std::string& reason) { failures.push_back(reason); });
    for (int i = 0; i < 50; ++i) writer.Write({"/a.asm", i, 0, {}}, std::string(1000 + i, 'x'));
    writer.Flush();
    std::ifstream in(store.CopyPath(), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(text.ends_with("\nsize 1049\n" + std::string(1049, 'x')));
  }
  EXPECT_FALSE(fs::exists(store.CopyPath()));
  EXPECT_TRUE(failures.empty());
}

TEST_F(RecoveryStore, TheFolderFollowsXdgStateHome) {
#ifndef _WIN32
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(DefaultRecoveryFolder(), "/x/state/velmora");
  ::setenv("XDG_STATE_HOME", "relative", 1);
  EXPECT_EQ(DefaultRecoveryFolder(), std::string(std::getenv("HOME")) + "/.local/state/velmora");
  if (old) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");
#endif
}

}  // namespace
