// The stand-in assembler as the window meets the real one: started in the
// source's folder with the bare name as its one argument, it prints
// nothing and leaves X.lst and X.hex beside the source, which the reader
// takes back. On this system it runs under wine; on Windows directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dsm51ass/listing_reader.h"
#include "verdict/verdict_text.h"
#include "tests/dsm51ass/dsm51_cases.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct TRun {
  int status = -1;
  std::string printed;  // its standard output
};

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The argument quoted, as a name with a blank must reach the program.
TRun RunStandIn(const fs::path& folder, const std::string& argument, const fs::path& output) {
  SetEnvironmentVariableW(L"DSM51_STANDIN_EXIT_MS", L"0");
  std::wstring line = L"\"" + fs::path(VELMORA_DSM51_STANDIN).wstring() + L"\" \"" + Wide(argument) + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  TRun run;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.wstring().c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  run.printed = ReadAll(output);
  return run;
}
#else
// wine, with the argument as one argv element; its own messages (stderr)
// are not the program's output.
TRun RunStandIn(const fs::path& folder, const std::string& argument, const fs::path& output) {
  TRun run;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(null, 2);
    setenv("WINEPREFIX", VELMORA_TEST_WINEPREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    setenv("DSM51_STANDIN_EXIT_MS", "0", 1);
    unsetenv("DISPLAY");
    execlp("wine", "wine", VELMORA_DSM51_STANDIN, argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.printed = ReadAll(output);
  return run;
}
#endif

class StandInTest : public testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    if (system("command -v wine >/dev/null 2>&1") != 0) GTEST_SKIP() << "wine is not installed";
#endif
    root_ = fs::temp_directory_path() / ("velmora-standin-" + std::to_string(std::random_device{}()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    folder_ = root_ / fs::path(u8"mój katalog");
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Runs the stand-in on name (UTF-8) in the folder.
  TRun Assemble(const std::string& name) { return RunStandIn(folder_, name, root_ / "printed.txt"); }
  fs::path File(const std::string& utf8) const {
    return folder_ / fs::path(std::u8string(utf8.begin(), utf8.end()));
  }

  fs::path root_;
  fs::path folder_;
};

TEST_F(StandInTest, PlantedMessagesComeBackThroughTheListing) {
  const std::vector<std::string> source = {
      "; pr\xF3" "ba",                      // "próba" in Windows-1250
      "START:\tMOV\tA,#1\t;=7401",
      "\tMOVX\tB,@R7\t;!10",
      "\tMOV\tA,NIC\t;!26 ?2",
      "\tDB\t1,2,3,4\t;=01020304 !13",
      "\tEND",
      "\tNOP\t;!2",
  };
  std::string bytes;
  for (const std::string& line : source) bytes += line + "\r\n";
  WriteAll(File("mój program.ASM"), bytes);

  const TRun run = Assemble("mój program.ASM");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.printed, "");
  // The extension replaced in small letters, the name kept.
  ASSERT_TRUE(fs::exists(File("mój program.lst")));
  ASSERT_TRUE(fs::exists(File("mój program.hex")));
  EXPECT_EQ(fs::file_size(File("mój program.hex")), 0u) << "an error leaves the HEX empty";

  const TListingResult read = ReadListingFile(File("mój program.lst"));
  ASSERT_TRUE(read.ok()) << read.problem;
  std::vector<std::string> shown;
  for (const TListingRecord& r : read.records) shown.push_back(RecordLine(r));
  EXPECT_EQ(shown, (std::vector<std::string>{"Wiersz 3: BŁĄD 10: ZŁY OPERAND 1", "Wiersz 4: BŁĄD 26: NIEZNANY SYMBOL",
                                             "Wiersz 4: OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU",
                                             "Wiersz 5: BŁĄD 13: LICZBA ZBYT DUŻA"}));
  EXPECT_EQ(read.sourceLines, 6) << "listing ends with END";
  EXPECT_EQ(VerdictSummary(read.errors, read.warnings), "3 błędy, 1 ostrzeżenie");
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.records[0].listingLine, "     3                  " + source[2]);
  EXPECT_EQ(read.records[3].listingLine, "     5  0002: 01 02 03  " + source[4]);
  EXPECT_NE(ReadAll(File("mój program.lst")).find("\r\n        0005: 04 \r\n"), std::string::npos)
      << "the fourth byte on a line of its own, as the real program writes it";
}

TEST_F(StandInTest, ACleanSourceGivesIntelHex) {
  std::string bytes = "\tORG\t0\r\n\tLJMP\tSTART\t;=020100\r\n";
  for (int i = 0; i < 3; ++i) bytes += "\tDB\t0,0,0,0,0,0\t;=000000000000\r\n";
  bytes += "START:\tSJMP\tSTART\t;=80FE\r\n";
  WriteAll(File("czysty.asm"), bytes);
  const TRun run = Assemble("czysty.asm");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.printed, "");
  const TListingResult read = ReadListingFile(File("czysty.lst"));
  ASSERT_TRUE(read.ok()) << read.problem;
  EXPECT_TRUE(read.records.empty());
  EXPECT_EQ(read.sourceLines, 6);
  const std::string hex = ReadAll(File("czysty.hex"));
  EXPECT_EQ(IntelHexDataBytes(hex), 23u) << hex;
  EXPECT_TRUE(hex.ends_with("\r\n:00000001FF\r\n")) << hex;
  EXPECT_EQ(NoErrorsSummary("czysty.hex", *IntelHexDataBytes(hex)), "Bez błędów: czysty.hex, 23 bajty");
}

TEST_F(StandInTest, WritesNothingForANameItRefusesOrCannotOpen) {
  WriteAll(File("PROG.HEX"), ":00000001FF\r\n");
  WriteAll(File("PROG.LST"), "     1                  \tNOP\r\n");
  for (const char* name : {"PROG.HEX", "PROG.LST", "brak.asm"}) {
    SCOPED_TRACE(name);
    const TRun run = Assemble(name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.printed, "");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PROG.HEX", "PROG.LST"}));
  EXPECT_EQ(ReadAll(File("PROG.HEX")), ":00000001FF\r\n");
}

// A listing's lines with the address and code columns blanked and the
// messages and the lines of further code bytes left out: its layout.
std::vector<std::string> Layout(const std::string& listing) {
  std::vector<std::string> layout;
  for (std::string line : CrLfLines(listing)) {
    if (line.starts_with("*****") || line.starts_with("        ")) continue;
    if (line.size() >= 24) line.replace(8, 16, 16, ' ');
    layout.push_back(line);
  }
  return layout;
}

// The real program's sources: every line listed where and as it lists it
// (macro expansions, the end after END), without the messages it finds.
TEST_F(StandInTest, ListsTheRealSourcesLineForLine) {
  for (const char* name : {"macro1", "jump1", "if1", "sample", "err2000"}) {
    SCOPED_TRACE(name);
    WriteAll(File("PROG.ASM"), ReadCaseFile(name, "PROG.ASM"));
    ASSERT_EQ(Assemble("PROG.ASM").status, 0);
    const std::string listing = ReadAll(File("PROG.lst"));
    EXPECT_EQ(Layout(listing), Layout(ReadCaseFile(name, "PROG.lst")));
    EXPECT_TRUE(ReadListing(listing).ok()) << ReadListing(listing).problem;
  }
}

// As the real program reads it: a long line in pieces of 160 characters,
// each listed and numbered as a line, a word planted in the piece it is in.
TEST_F(StandInTest, ALongLineIsListedInPiecesOf160) {
  const std::string first = "\tNOP\t; " + std::string(153, 'X');  // 160
  const std::string rest = std::string(40, 'X') + " ;!31";
  WriteAll(File("dlugi.asm"), first + rest + "\r\n\tEND\r\n");
  ASSERT_EQ(Assemble("dlugi.asm").status, 0);
  const std::string listing = ReadAll(File("dlugi.lst"));
  const std::vector<std::string> lines = CrLfLines(listing);
  ASSERT_EQ(lines.size(), 4u) << listing;
  EXPECT_EQ(lines[0], "     1                  " + first);
  EXPECT_EQ(lines[1], "     2                  " + rest);
  EXPECT_TRUE(lines[2].starts_with("***** B\xA3\xA5" "D 31 :")) << lines[2];
  EXPECT_EQ(lines[3], "     3                  \tEND");
}

TEST_F(StandInTest, MessagesInAMacroComeAfterItsExpansionLines) {
  const std::string source =
      "PAUZA\tMACRO\r\n"
      "\tNOP\t;=00\r\n"
      "\tMOV\tA,NIC\t;!26 =7400\r\n"
      "\tENDM\r\n"
      "START:\tPAUZA\r\n"
      "\tNOP\t;=00\r\n"
      "\tPAUZA\r\n";
  WriteAll(File("makro.asm"), source);
  ASSERT_EQ(Assemble("makro.asm").status, 0);
  const std::string listing = ReadAll(File("makro.lst"));
  const std::string message = "***** B\xA3\xA5" "D 26 : NIEZNANY SYMBOL *****\r\n";
  EXPECT_NE(listing.find("     5                  START:\tPAUZA\r\n"
                         ">    1  0000: 00        \tNOP\t;=00\r\n"
                         ">    2  0001: 74 00     \tMOV\tA,NIC\t;!26 =7400\r\n" +
                         message +
                         ">    3                  \tENDM\r\n"),
            std::string::npos)
      << listing;
  const TListingResult read = ReadListing(listing);
  ASSERT_TRUE(read.ok()) << read.problem;
  ASSERT_EQ(read.records.size(), 2u) << "planted where the macro is used, not where it is defined";
  EXPECT_EQ(read.records[0].line, 5);
  EXPECT_EQ(read.records[1].line, 7);
  EXPECT_EQ(read.records[1].listingLine, ">    2  0005: 74 00     \tMOV\tA,NIC\t;!26 =7400");
}

}  // namespace
