#include "platform/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path FromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-launch-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The stand-in may still hold its folder for a moment after writing.
    std::error_code ec;
    for (int i = 0; i < 50 && fs::remove_all(dir_, ec) == static_cast<std::uintmax_t>(-1); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  static std::string WaitForOutput(const fs::path& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::ifstream f{out, std::ios::binary}) {
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(timed out)";
  }

  fs::path dir_;
};

TEST_F(LaunchTest, ShellStartsTheProgramInItsFolderWithTheBareName) {
  // A folder name with a blank and letters outside every ANSI code page
  // but Windows-1250; the name goes through the shell unquoted.
  const fs::path work = dir_ / FromUtf8("mój katalog źdźbło");
  fs::create_directory(work);
  const fs::path program = work / "DSM51ASS.EXE";
  fs::copy_file(VELMORA_STANDIN_ASSEMBLER, program);

  LaunchProgram(Utf8(program), "mój program.asm", Utf8(work));

  EXPECT_EQ(WaitForOutput(work / "standin.txt"),
            Utf8(work) + "\nmój program.asm\nmój\nprogram.asm\nend\n");
}

TEST_F(LaunchTest, MissingProgramIsReported) {
  const fs::path program = dir_ / "DSM51ASS.EXE";
  try {
    LaunchProgram(Utf8(program), "a.asm", Utf8(dir_));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(Utf8(program)), std::string::npos) << e.what();
  }
}

}  // namespace
