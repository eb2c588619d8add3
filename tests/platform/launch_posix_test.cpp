#include "platform/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "script_folder.h"

namespace fs = std::filesystem;

namespace {

class LaunchTest : public TScriptFolderTest {
 protected:
  LaunchTest() : TScriptFolderTest("velmora-launch", {"PATH"}) {}
  void SetUp() override {
    TScriptFolderTest::SetUp();
    // Only our own folder on the PATH: no real wine can be found.
    ::setenv("PATH", bin_.c_str(), 1);
  }

  // A script that records its arguments and folder to `out` (the PATH is
  // empty of tools).
  fs::path WriteRecorder(const fs::path& where, const fs::path& out) {
    WriteScript(where, RecorderBody(out, true));
    return where;
  }

  // Waits for the recorder's output, complete with its "end" line.
  static std::string WaitForOutput(const fs::path& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream f(out);
      std::stringstream ss;
      ss << f.rdbuf();
      const std::string text = ss.str();
      if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "(timed out)";
  }

};

TEST_F(LaunchTest, StartsAnExecutableWithOneArgumentInTheFolder) {
  const fs::path work = dir_ / "moj katalog";
  fs::create_directory(work);
  const fs::path out = dir_ / "out.txt";
  const fs::path program = WriteRecorder(work / "dsm51ass.exe", out);

  LaunchProgram(program.string(), "moj program.asm", work.string());

  EXPECT_EQ(WaitForOutput(out), "1\nmoj program.asm\n" + work.string() + "\nend\n");
}

TEST_F(LaunchTest, ProgramThatIsNoExecutableGoesThroughWine) {
  const fs::path out = dir_ / "wine.txt";
  WriteRecorder(bin_ / "wine", out);
  const fs::path work = dir_;
  struct Case {
    const char* name;
    const char* content;
    fs::perms perms;
  };
  // Not marked executable, and marked executable but in no format this
  // system runs (as on file systems that mark every file executable).
  const Case cases[] = {{"plain.exe", "MZ\x90", fs::perms(0644)},
                        {"marked.exe", "MZ\x90", fs::perms(0755)}};
  for (const auto& c : cases) {
    fs::remove(out);
    const fs::path program = work / c.name;
    std::ofstream(program) << c.content;
    fs::permissions(program, c.perms);
    LaunchProgram(program.string(), "a.asm", work.string());
    EXPECT_EQ(WaitForOutput(out), "2\n" + program.string() + "\na.asm\n" + work.string() + "\nend\n")
        << c.name;
  }
}

TEST_F(LaunchTest, FailuresAreReported) {
  const fs::path out = dir_ / "out.txt";
  const fs::path recorder = WriteRecorder(dir_ / "rec", out);
  const fs::path plain = dir_ / "plain.exe";
  std::ofstream(plain) << "MZ\x90";
  const fs::path marked = dir_ / "marked.exe";
  std::ofstream(marked) << "MZ\x90";
  fs::permissions(marked, fs::perms(0755));

  struct Case {
    fs::path program;
    fs::path workDir;
    const char* reasonPart;
  };
  const Case cases[] = {
      {plain, dir_, "wine"},                   // not executable, no wine
      {marked, dir_, "Exec format error"},     // exec refused, no wine
      {dir_ / "missing.exe", dir_, "nie istnieje"},
      {recorder, dir_ / "no-such-dir", "katalogu"},
  };
  for (const auto& c : cases) {
    try {
      LaunchProgram(c.program.string(), "x.asm", c.workDir.string());
      ADD_FAILURE() << "no error for " << c.program;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reasonPart), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
