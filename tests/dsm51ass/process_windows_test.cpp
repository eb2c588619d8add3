// Starting programs on Windows: the stand-in assembler started as F9
// starts it, and what it was given.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "dsm51ass/assembler.h"
#include "dsm51ass/assembler_watch.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

fs::path FromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
  return out;
}

class ProcessWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-process-" + std::to_string(std::random_device{}()));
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

TEST(WindowsQuoting, CommandLineToArgvWReadsBackEveryArgument) {
  const std::vector<std::string> args = {
      "C:\\Program Files\\DSM51ASS.EXE", "mój program.asm", "", "a\"b", "a\\\\\"b", "kończy się\\", "\\\\serwer\\ścieżka",
      "tab\there", "zażółć gęślą jaźń"};
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(Wide(WindowsCommandLine(args)).c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(argc), args.size());
  for (int i = 0; i < argc; ++i) EXPECT_EQ(Utf8(argv[i]), args[static_cast<std::size_t>(i)]) << i;
  LocalFree(argv);
}

TEST_F(ProcessWindowsTest, TheAssemblerGetsTheNameWithABlankAsOneArgumentInItsFolder) {
  // A folder name with a blank and letters outside every ANSI code page
  // but Windows-1250.
  const fs::path work = dir_ / FromUtf8("mój katalog źdźbło");
  fs::create_directory(work);
  const fs::path program = work / "DSM51ASS.EXE";
  fs::copy_file(VELMORA_STANDIN_ASSEMBLER, program);

  // The watched start: the name as one argument, its end seen through the
  // process handle, and what a console program prints captured.
  std::ofstream(work / "standin-print.bin", std::ios::binary) << "B\x88\xA5" "d\r\n";
  auto watch = TAssemblerWatch::Start(Utf8(program), "mój program.asm", Utf8(work));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!watch->Poll().ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(watch->Ended());
  EXPECT_EQ(watch->Outcome().exitStatus, 0);
  EXPECT_EQ(watch->Outcome().output, "B\x88\xA5" "d\r\n");
  EXPECT_FALSE(watch->ListingReady());
  EXPECT_EQ(WaitForOutput(work / "standin.txt"),
            Utf8(work) + "\n\"mój program.asm\"\nmój program.asm\nend\n");
}

TEST_F(ProcessWindowsTest, MissingProgramAndFolderAreReported) {
  const fs::path program = dir_ / "DSM51ASS.EXE";
  try {
    StartCapturedAssembler(Utf8(program), "a.asm", Utf8(dir_));
    FAIL() << "no error";
  } catch (const EAssemblerStart& e) {
    EXPECT_NE(std::string(e.what()).find(Utf8(program)), std::string::npos) << e.what();
  }
  try {
    TProcess::Start({VELMORA_STANDIN_ASSEMBLER}, {Utf8(dir_ / "brak"), TProcessOutput::Ours, {}});
    FAIL() << "no error";
  } catch (const EProcessStart& e) {
    EXPECT_EQ(e.Stage(), EProcessStart::TStage::Folder);
  }
}

}  // namespace
