#include "dsm51ass/assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "dsm51ass/assembler_window.h"
#include "platform/launch.h"
#include "platform/process.h"
#include "tests/platform/script_folder.h"
#endif

namespace fs = std::filesystem;
using namespace assembler_detail;

namespace {

constexpr const char* kInstall32 =
    "sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386";

// The start of what Debian's wine wrapper and wine 8 write for a 32-bit
// program when only the 64-bit part is installed.
constexpr const char* kWine64Only =
    "it looks like wine32 is missing, you should install it.\n"
    "multiarch needs to be enabled first.  as root, please\n"
    "execute \"dpkg --add-architecture i386 && apt-get update &&\n"
    "apt-get install wine32:i386\"\n"
    "0104:err:environ:init_peb starting L\"Z:\\\\tmp\\\\H32.EXE\" in experimental wow64 mode\n"
    "0104:err:module:load_wow64_ntdll failed to load L\"\\\\??\\\\C:\\\\windows\\\\syswow64\\\\ntdll.dll\" "
    "error c0000135\n"
    "Application could not be started, or no application associated with the specified file.\n"
    "ShellExecuteEx failed: Internal error.\n";

// A DOS header pointing at offset 0x40, where the PE header names the
// machine (4CH 01H: i386, a program wine runs as a 32-bit one).
std::string PeImage(unsigned char machineLow, unsigned char machineHigh) {
  std::string bytes(0x40, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  bytes += std::string("PE\0\0", 4);
  bytes += static_cast<char>(machineLow);
  bytes += static_cast<char>(machineHigh);
  return bytes;
}

TEST(WineFailure, OnlyWinesOwnReportOfAFailedLoadCounts) {
  struct Case {
    const char* name;
    std::string output;
    int status;
    bool image32;
    bool failure;
    bool advice32;
    std::string reason = {};
  };
  const Case cases[] = {
      {"32-bit program, wine without its 32-bit part", kWine64Only, 1, true, true, true,
       "ShellExecuteEx failed: Internal error."},
      {"the same with WINEDEBUG=-all",
       "Application could not be started, or no application associated with the specified file.\n"
       "ShellExecuteEx failed: Internal error.\n",
       1, true, true, true, "Application could not be started"},
      {"older wine", "wine: Bad EXE format for Z:\\a\\DSM51ASS.EXE.\n", 1, false, true, false,
       "wine: Bad EXE format for Z:\\a\\DSM51ASS.EXE."},
      // A file that is no program, wine speaking Polish in the console's
      // code page 852.
      {"no program, Polish wine",
       "Nie uda\x88o si\xA9 uruchomi\x86 aplikacji.\nShellExecuteEx nie powiod\x88o si\xA9: "
       "Nie znaleziono pliku.\r\n",
       1, false, true, false, "Nie udało się uruchomić aplikacji.\nShellExecuteEx nie powiodło się"},
      // A wine that cannot run at all, as the shell reports it.
      {"wine itself cannot run", "/usr/bin/wine: 2: exec: wine-stable: Exec format error\n", 126, false, true,
       false, "Exec format error"},
      // Debian's wrapper gives its hint on every run; a 64-bit assembler
      // that reports errors in the source has not failed to start.
      {"assembler's own errors", "it looks like wine32 is missing, you should install it.\nBLAD w linii 3\n", 2,
       false, false, false},
      {"success despite the noise", kWine64Only, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reason = DescribeWineFailure("DSM51ASS.EXE", c.output, c.status, c.image32);
    ASSERT_EQ(reason.has_value(), c.failure);
    if (!reason) continue;
    EXPECT_EQ(reason->rfind("Nie udało się uruchomić DSM51ASS.EXE: ", 0), 0u) << *reason;
    EXPECT_EQ(reason->find(kInstall32) != std::string::npos, c.advice32) << *reason;
    // wine's own words are the reason, without its debugging channels.
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    EXPECT_EQ(reason->find(":err:"), std::string::npos) << *reason;
  }
}

TEST(WineFailure, WhatWineSaysIsToldApart) {
  struct Case {
    const char* name;
    std::string output;
    int status;
    bool image32;
    TWineFailure kind;
  };
  const std::string broken = "wine: could not load kernel32.dll, status c0000135\n";
  const Case cases[] = {
      {"wine 8 without its 32-bit part", kWine64Only, 1, true, TWineFailure::Missing32Bit},
      {"older wine without it", "wine: Bad EXE format for Z:\\a\\DSM51ASS.EXE.\n", 1, true,
       TWineFailure::Missing32Bit},
      {"a 64-bit loader asked for a 32-bit one",
       "0104:err:module:load_wow64_ntdll failed to load L\"\\\\??\\\\C:\\\\windows\\\\syswow64\\\\ntdll.dll\" "
       "error c0000135\n",
       1, true, TWineFailure::Missing32Bit},
      {"a prefix made without the 32-bit part", broken, 1, true, TWineFailure::BrokenPrefix},
      {"the same with channels around it", "0024:err:module:foo\n" + broken + "0024:fixme:bar\n", 135, true,
       TWineFailure::BrokenPrefix},
      // Debian's hint: the 32-bit part itself is missing, whatever the prefix.
      {"kernel32 and the hint", "it looks like wine32 is missing, you should install it.\n" + broken, 1, true,
       TWineFailure::Missing32Bit},
      {"not a program at all", "wine: Bad EXE format for Z:\\a\\DSM51ASS.EXE.\n", 1, false,
       TWineFailure::CannotRun},
      {"no such file", "ShellExecuteEx failed: File not found.\n", 1, true, TWineFailure::CannotRun},
      // wine's refusals of the prefix, as wine 8 words them.
      {"a prefix of another user", "wine: '/home/ola/.wine' is not owned by you\n", 1, true,
       TWineFailure::NotOwned},
      {"a prefix that is a file", "wine: cannot use directory /home/ala/.wine : Not a directory\n", 1, true,
       TWineFailure::NotPrefix},
      {"the assembler's own failure", "BLAD w linii 3\n", 2, true, TWineFailure::None},
      {"a run that succeeded", broken, 0, true, TWineFailure::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyWineFailure(c.output, c.status, c.image32), c.kind);
  }
}

TEST(WineFailure, EachKnownFailureSaysWhatToDo) {
  const auto missing = DescribeWineFailure("DSM51ASS.EXE", kWine64Only, 1, true, "/home/ala/.wine");
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("DSM51ASS.EXE to program 32-bitowy"), std::string::npos) << *missing;
  EXPECT_NE(missing->find(kInstall32), std::string::npos) << *missing;

  const auto broken = DescribeWineFailure("DSM51ASS.EXE", "wine: could not load kernel32.dll, status c0000135\n", 1,
                                          true, "/home/ala/moje wine");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->rfind("Nie udało się uruchomić DSM51ASS.EXE: wine: could not load kernel32.dll", 0), 0u)
      << *broken;
  // The prefix in use, and a command that moves it aside as one word.
  EXPECT_NE(broken->find("(/home/ala/moje wine)"), std::string::npos) << *broken;
  EXPECT_NE(broken->find("mv '/home/ala/moje wine' '/home/ala/moje wine.stary'"), std::string::npos) << *broken;
  EXPECT_EQ(broken->find(kInstall32), std::string::npos) << *broken;
}

// The prefix's failures, each told apart by what wine says and what the
// prefix holds on disk, and each with its own mend.
TEST(WineFailure, EachPrefixFailureSaysWhatItIsAndWhatToDo) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("velmora-prefix-test-" + std::to_string(std::random_device()()));
  const auto make = [&](const char* name, bool registry, bool system32) {
    const std::filesystem::path prefix = root / name;
    std::filesystem::create_directories(prefix / "drive_c" / "windows");
    if (registry) std::ofstream(prefix / "system.reg") << "WINE REGISTRY Version 2\n";
    if (system32) std::filesystem::create_directories(prefix / "drive_c" / "windows" / "system32");
    return prefix.string();
  };
  const std::string kernel32 = "wine: could not load kernel32.dll, status c0000135\n";
  struct Case {
    const char* name;
    std::string output;
    std::string prefix;
    std::vector<std::string> said;
  };
  const std::string whole = make("whole", true, true);
  const std::string noSystem32 = make("bez system32", true, false);
  const std::string noRegistry = make("bez rejestru", false, true);
  const Case cases[] = {
      {"made before the 32-bit part", kernel32, whole,
       {"powstał, gdy wine nie miał jeszcze 32-bitowej części", "mv " + ShellQuote(whole) + " "}},
      {"system32 deleted", kernel32, noSystem32,
       {"jest uszkodzony: brakuje w nim drive_c/windows/system32", "mv " + ShellQuote(noSystem32) + " "}},
      {"no registry", kernel32, noRegistry, {"jest uszkodzony: brakuje w nim system.reg"}},
      {"another user's", "wine: '" + whole + "' is not owned by you\n", whole,
       {"należy do innego użytkownika", "WINEPREFIX=", "sudo chown -R \"$(id -un)\" " + ShellQuote(whole)}},
      {"a file", "wine: cannot use directory /tmp/x : Not a directory\n", "/tmp/x", {"nie jest katalogiem"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = DescribeWineFailure("DSM51ASS.EXE", c.output, 1, true, c.prefix);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("Nie udało się uruchomić DSM51ASS.EXE: wine: ", 0), 0u) << *message;
    for (const std::string& part : c.said) EXPECT_NE(message->find(part), std::string::npos) << *message;
    EXPECT_EQ(message->find(kInstall32), std::string::npos) << *message;
  }
  EXPECT_FALSE(PrefixDamage((root / "none yet").string()));
  std::filesystem::remove_all(root);
}

#ifndef _WIN32
TEST(WineLocale, PolishOnlyWhereTheSystemHasItAndNamesAlwaysWhole) {
  using TEnvironment = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    bool polish, userUtf8, cUtf8;
    TEnvironment environment;
  };
  const Case cases[] = {
      {true, true, true, {{"LC_ALL", "pl_PL.UTF-8"}}},
      {true, false, false, {{"LC_ALL", "pl_PL.UTF-8"}}},
      {false, true, true, {}},
      {false, false, true, {{"LC_ALL", "C.UTF-8"}}},
      {false, false, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WineEnvironment(c.polish, c.userUtf8, c.cUtf8), c.environment)
        << c.polish << c.userUtf8 << c.cUtf8;
  }

  const std::string ours = std::setlocale(LC_ALL, nullptr);
  EXPECT_TRUE(SystemHasLocale("C"));
  EXPECT_TRUE(SystemHasLocale("POSIX"));
  EXPECT_FALSE(SystemHasLocale("xx_XX.UTF-8"));
  EXPECT_FALSE(SystemHasLocale("pl_PL.UTF-8/../../etc"));
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  ::setenv("LC_ALL", "C", 1);
  EXPECT_FALSE(UserLocaleIsUtf8());
  if (SystemHasLocale("C.UTF-8")) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_TRUE(UserLocaleIsUtf8());
  }
  ::setenv("LC_ALL", "xx_XX.UTF-8", 1);
  EXPECT_FALSE(UserLocaleIsUtf8()) << "a locale the system lacks";
  if (saved) {
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  // Asking changed nothing of our own.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), ours);
}
#endif

TEST(WineFailure, ImageKindFromTheHeader) {
  const fs::path dir = fs::temp_directory_path() / ("velmora-image-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const auto write = [&](const char* name, std::string bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  EXPECT_EQ(ImageKindOf(write("i386.exe", PeImage(0x4C, 0x01))), TImageKind::Windows32);
  EXPECT_EQ(ImageKindOf(write("amd64.exe", PeImage(0x64, 0x86))), TImageKind::Windows);
  EXPECT_EQ(ImageKindOf(write("dos.exe", "MZ" + std::string(100, '\0'))), TImageKind::Windows);
  EXPECT_EQ(ImageKindOf(write("script", "#!/bin/sh\n")), TImageKind::Other);
  EXPECT_EQ(ImageKindOf((dir / "missing.exe").string()), TImageKind::Other);
  fs::remove_all(dir);
}

#ifndef _WIN32

class AssemblerRouteTest : public TScriptFolderTest {
 protected:
  AssemblerRouteTest()
      : TScriptFolderTest("velmora-route", {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "TERMINAL", "WINEPREFIX"}) {}
  void SetUp() override {
    TScriptFolderTest::SetUp();
    work_ = dir_ / "mój katalog";
    fs::create_directories(work_);
    // Our stand-ins, and of the system's tools only those that the scripts
    // call, so that no terminal of this machine is found; no display
    // unless a test sets one.
    const fs::path tools = dir_ / "tools";
    fs::create_directories(tools);
    for (const char* tool : {"tee", "mv", "cat", "sleep", "mkdir", "touch", "wc"}) {
      for (const char* where : {"/usr/bin/", "/bin/"}) {
        if (fs::exists(std::string(where) + tool)) {
          fs::create_symlink(std::string(where) + tool, tools / tool);
          break;
        }
      }
    }
    path_ = bin_.string() + ":" + tools.string();
    ::setenv("PATH", path_.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("TERMINAL");
  }
  // A native assembler that records its arguments and folder.
  fs::path WriteRecordingAssembler() {
    const fs::path program = work_ / "DSM51ASS.EXE";
    WriteScript(program, RecorderBody(dir_ / "assembler.txt", false));
    return program;
  }
  // A terminal under the given name that records its arguments, checks
  // that the command comes the way that terminal takes it, and runs it.
  void WriteStandInTerminal(const std::string& name) {
    WriteScript(bin_ / name,
                "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > '" +
                    (dir_ / "terminal.txt").string() +
                    "'\n"
                    "case \"${0##*/}\" in\n"
                    "  lxterminal|qterminal|tilix) [ \"$1\" = -e ] && [ $# -eq 2 ] || exit 64; eval \"$2\" ;;\n"
                    "  gnome-terminal) [ \"$1\" = -- ] || exit 64; shift; \"$@\" ;;\n"
                    "  xfce4-terminal|mate-terminal|terminator) [ \"$1\" = -x ] || exit 64; shift; \"$@\" ;;\n"
                    "  kitty|foot) \"$@\" ;;\n"
                    "  *) [ \"$1\" = -e ] || exit 64; shift; \"$@\" ;;\n"
                    "esac\n");
  }

  static std::string Read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // This test program serves the terminal window's helper mode.
  static std::string Helper() { return fs::read_symlink("/proc/self/exe").string(); }
  static bool WaitUntilDone(TAssemblerRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (run.Poll()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path work_;
  std::string path_;
};

TEST_F(AssemblerRouteTest, TerminalIsChosenInOrderAndOnlyWithADisplay) {
  for (const char* name : {"xterm", "konsole", "x-terminal-emulator", "my-term"}) WriteStandInTerminal(name);
  EXPECT_FALSE(FindTerminal()) << "no display";

  ::setenv("DISPLAY", ":5", 1);
  auto found = FindTerminal();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, (bin_ / "x-terminal-emulator").string());

  ::setenv("TERMINAL", "my-term", 1);
  found = FindTerminal();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, (bin_ / "my-term").string());

  // A $TERMINAL that is not there, and no x-terminal-emulator: the first
  // of the common terminals.
  ::setenv("TERMINAL", "missing-term", 1);
  fs::remove(bin_ / "x-terminal-emulator");
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  found = FindTerminal();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, (bin_ / "konsole").string());
}

TEST_F(AssemblerRouteTest, TerminalRunsTheAssemblerInTheFolderWithAHostileNameAsOneArgument) {
  const fs::path program = WriteRecordingAssembler();
  // A blank, a quote, a dollar sign and a semicolon: a shell that read the
  // name as code would split it, expand $d or run "e.asm".
  const std::string name = "a b'c$d;e.asm";
  ::setenv("DISPLAY", ":5", 1);
  for (const char* terminal : {"xterm", "gnome-terminal", "xfce4-terminal", "kitty", "lxterminal"}) {
    SCOPED_TRACE(terminal);
    fs::remove(dir_ / "assembler.txt");
    WriteStandInTerminal(terminal);
    ::setenv("TERMINAL", terminal, 1);

    auto run = StartAssembler(program.string(), name, work_.string(), Helper());
    ASSERT_TRUE(run);
    ASSERT_TRUE(WaitUntilDone(*run)) << Read(dir_ / "terminal.txt");
    EXPECT_TRUE(run->Outcome().inTerminal);
    EXPECT_FALSE(run->Outcome().failure) << *run->Outcome().failure;
    EXPECT_EQ(run->Outcome().exitStatus, 0);
    EXPECT_EQ(Read(dir_ / "assembler.txt"), "1\n" + name + "\n" + work_.string() + "\n");
    // The terminal was handed our helper and the window's title.
    const std::string terminalArgs = Read(dir_ / "terminal.txt");
    EXPECT_NE(terminalArgs.find(kAssemblerWindowMode), std::string::npos) << terminalArgs;
    EXPECT_NE(terminalArgs.find("DSM51ASS.EXE — "), std::string::npos) << terminalArgs;
    fs::remove(bin_ / terminal);
  }
}

TEST_F(AssemblerRouteTest, TerminalShowsTheOutputDecodedWithTitleAndExitCode) {
  // An assembler that writes code page 852 and fails.
  const fs::path program = work_ / "DSM51ASS.EXE";
  WriteScript(program, "printf 'B\\210\\245d sk\\210adni\\r\\n'; echo \"$1\" >&2; exit 3\n");
  // A terminal whose screen is a file; its standard input is empty, as
  // if Enter were pressed at once.
  const fs::path screen = dir_ / "screen.txt";
  WriteScript(bin_ / "xterm", "[ \"$1\" = -e ] || exit 64; shift; \"$@\" > '" + screen.string() + "'\n");
  ::setenv("DISPLAY", ":5", 1);

  auto run = StartAssembler(program.string(), "mój program.asm", work_.string(), Helper());
  ASSERT_TRUE(run);
  ASSERT_TRUE(WaitUntilDone(*run));
  EXPECT_TRUE(run->Outcome().inTerminal);
  EXPECT_EQ(run->Outcome().exitStatus, 3);
  EXPECT_FALSE(run->Outcome().failure);
  EXPECT_EQ(Read(screen), std::string("\033]0;DSM51ASS.EXE — mój program.asm\007") +
                              "Błąd składni\r\nmój program.asm\n\nKod wyjścia: 3\n\n" + kPressEnter + " ");

  // A program the window cannot start: said in the window and to the
  // editor.
  fs::permissions(program, fs::perms(0755));
  std::ofstream(program, std::ios::binary) << "\x7F" "ELF not really";
  run = StartAssembler(program.string(), "a.asm", work_.string(), Helper());
  ASSERT_TRUE(WaitUntilDone(*run));
  ASSERT_TRUE(run->Outcome().failure);
  EXPECT_EQ(run->Outcome().failure->rfind("Nie udało się uruchomić DSM51ASS.EXE: ", 0), 0u) << *run->Outcome().failure;
  EXPECT_NE(Read(screen).find("Kod wyjścia: 127"), std::string::npos) << Read(screen);
}

// The file's name goes into the terminal's title sequence: a control
// character in it (C0, DEL, C1, or a byte that is no UTF-8) would let the
// name write sequences of its own to the terminal, so each becomes "?".
TEST_F(AssemblerRouteTest, TheTerminalTitleCarriesNoControlCharactersOfTheName) {
  const fs::path program = work_ / "DSM51ASS.EXE";
  WriteScript(program, "exit 0\n");
  const fs::path screen = dir_ / "screen.txt";
  WriteScript(bin_ / "xterm", "[ \"$1\" = -e ] || exit 64; shift; \"$@\" > '" + screen.string() + "'\n");
  ::setenv("DISPLAY", ":5", 1);
  struct Case {
    std::string name;
    std::string title;
  };
  const Case cases[] = {
      {"a\033]0;x\007b.asm", "a?]0;x?b.asm"},
      {"line\nbreak\r\t.asm", "line?break??.asm"},
      {"del\x7F c1\xC2\x9B" "31m.asm", "del? c1?31m.asm"},
      {"bad\xFF\xC3.asm", "bad??.asm"},
      {"zażółć gęślą.asm", "zażółć gęślą.asm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto run = StartAssembler(program.string(), c.name, work_.string(), Helper());
    ASSERT_TRUE(run);
    ASSERT_TRUE(WaitUntilDone(*run));
    EXPECT_EQ(Read(screen).substr(0, Read(screen).find('\007') + 1),
              "\033]0;DSM51ASS.EXE \u2014 " + c.title + "\007");
  }
}

// The first run in a wine prefix that does not exist yet makes it; should
// that fail (wine ends at once, the prefix unmade, as wineboot has been
// seen to on a busy machine), the run is tried again instead of failing,
// on both routes. A run that made its prefix is never repeated.
TEST_F(AssemblerRouteTest, AFirstRunWhoseNewWinePrefixCouldNotBeMadeIsTriedAgain) {
  const fs::path program = work_ / "DSM51ASS.EXE";
  std::ofstream(program, std::ios::binary) << PeImage(0x4C, 0x01);
  const fs::path prefix = dir_ / "prefix";
  const fs::path starts = dir_ / "starts";
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  // Its first start leaves a half-made prefix and fails; later ones make
  // the prefix and assemble; one that finds the prefix made fails as an
  // assembler with errors does.
  WriteScript(bin_ / "wine", "echo x >> '" + starts.string() +
                                 "'\n"
                                 "if [ -f \"$WINEPREFIX/system.reg\" ]; then echo 'errors'; exit 2; fi\n"
                                 "mkdir -p \"$WINEPREFIX/drive_c\"\n"
                                 "if [ $(cat '" + starts.string() + "' | wc -l) -eq 1 ]; then\n"
                                 "  echo 'wine: could not start the server'; exit 1\n"
                                 "fi\n"
                                 "touch \"$WINEPREFIX/system.reg\"; echo \"assembled $2\"; exit 0\n");
  WriteStandInTerminal("xterm");
  const auto count = [&] {
    const std::string text = Read(starts);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "captured");
    fs::remove_all(prefix);
    fs::remove(starts);
    if (terminal) ::setenv("DISPLAY", ":5", 1);
    auto run = StartAssembler(program.string(), "a.asm", work_.string(), Helper());
    ASSERT_TRUE(run);
    ASSERT_TRUE(WaitUntilDone(*run));
    EXPECT_EQ(run->Outcome().inTerminal, terminal);
    EXPECT_EQ(run->Outcome().exitStatus, 0);
    EXPECT_FALSE(run->Outcome().failure) << *run->Outcome().failure;
    EXPECT_EQ(count(), 2);
    // The prefix made, a failing run is the assembler's own: not repeated.
    run = StartAssembler(program.string(), "a.asm", work_.string(), Helper());
    ASSERT_TRUE(WaitUntilDone(*run));
    EXPECT_EQ(run->Outcome().exitStatus, 2);
    EXPECT_EQ(count(), 3);
  }
}

TEST_F(AssemblerRouteTest, TerminalRouteReportsWhatWineCouldNotRun) {
  // A 32-bit image (no executable bit: it goes through wine) and a wine
  // that says what wine 8 says without its 32-bit part.
  const fs::path program = work_ / "DSM51ASS.EXE";
  std::ofstream(program, std::ios::binary) << PeImage(0x4C, 0x01);
  WriteScript(bin_ / "wine", std::string("cat >&2 <<'EOF'\n") + kWine64Only + "EOF\nexit 1\n");
  WriteStandInTerminal("xterm");
  ::setenv("DISPLAY", ":5", 1);

  auto run = StartAssembler(program.string(), "a.asm", work_.string(), Helper());
  ASSERT_TRUE(run);
  ASSERT_TRUE(WaitUntilDone(*run));
  EXPECT_EQ(run->Outcome().exitStatus, 1);
  ASSERT_TRUE(run->Outcome().failure);
  EXPECT_NE(run->Outcome().failure->find(kInstall32), std::string::npos) << *run->Outcome().failure;

  // The same through the captured route.
  ::unsetenv("DISPLAY");
  run = StartAssembler(program.string(), "a.asm", work_.string());
  ASSERT_TRUE(WaitUntilDone(*run));
  EXPECT_FALSE(run->Outcome().inTerminal);
  ASSERT_TRUE(run->Outcome().failure);
  EXPECT_NE(run->Outcome().failure->find(kInstall32), std::string::npos) << *run->Outcome().failure;
}

TEST_F(AssemblerRouteTest, WithoutATerminalTheOutputIsCapturedWithoutWaiting) {
  const fs::path program = work_ / "DSM51ASS.EXE";
  const fs::path go = dir_ / "go";
  // It writes to both streams, then waits for the test's signal.
  WriteScript(program, "echo \"out $1\"; echo 'err' >&2\nwhile [ ! -e '" + go.string() +
                           "' ]; do sleep 0.05; done\necho done; exit 3\n");
  auto run = StartAssembler(program.string(), "a.asm", work_.string());
  ASSERT_TRUE(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(run->Poll());
  std::ofstream{go};
  ASSERT_TRUE(WaitUntilDone(*run));
  EXPECT_FALSE(run->Outcome().inTerminal);
  EXPECT_EQ(run->Outcome().output, "out a.asm\nerr\ndone\n");
  EXPECT_EQ(run->Outcome().exitStatus, 3);
  EXPECT_FALSE(run->Outcome().failure);
}

TEST_F(AssemblerRouteTest, StartFailuresAreReported) {
  // A Windows program and no wine on the PATH.
  const fs::path program = work_ / "DSM51ASS.EXE";
  std::ofstream(program, std::ios::binary) << "MZ";
  ::setenv("PATH", bin_.c_str(), 1);
  try {
    StartAssembler(program.string(), "a.asm", work_.string());
    ADD_FAILURE() << "no error without wine";
  } catch (const EAssemblerStart& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("programu wine nie ma w ścieżce PATH"), std::string::npos) << text;
    EXPECT_NE(text.find("sudo apt-get install wine wine32:i386"), std::string::npos) << text;
  }

  // A terminal that ends at once with a failure, before it ran anything.
  ::setenv("PATH", path_.c_str(), 1);
  const fs::path native = WriteRecordingAssembler();
  WriteScript(bin_ / "xterm", "exit 1\n");
  ::setenv("DISPLAY", ":5", 1);
  auto run = StartAssembler(native.string(), "a.asm", work_.string(), Helper());
  ASSERT_TRUE(WaitUntilDone(*run));
  ASSERT_TRUE(run->Outcome().failure);
  EXPECT_NE(run->Outcome().failure->find("Nie można otworzyć okna terminala"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "assembler.txt"));

  EXPECT_THROW(StartAssembler(native.string(), "a.asm", (dir_ / "no such folder").string()), EAssemblerStart);
}

class WineLocaleRouteTest : public TScriptFolderTest {
 protected:
  WineLocaleRouteTest() : TScriptFolderTest("velmora-wine-locale", {"PATH", "LC_ALL", "LOCPATH"}) {}
};

TEST_F(WineLocaleRouteTest, WineRunsUnderThePolishLocaleOnlyWhereTheSystemHasIt) {
  // A 32-bit image and a wine that records the locale it was given.
  const fs::path program = dir_ / "DSM51ASS.EXE";
  std::ofstream(program, std::ios::binary) << PeImage(0x4C, 0x01);
  const fs::path record = dir_ / "wine.txt";
  WriteScript(bin_ / "wine", "echo \"$LC_ALL|$2\" > '" + record.string() + "'\n");
  const std::string path = bin_.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LOCPATH");
  const auto runOnce = [&] {
    fs::remove(record);
    auto run = StartCapturedAssembler(program.string(), "mój program.asm", dir_.string());
    for (int i = 0; i < 1000 && !run->Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    return line;
  };
  const bool systemHasIt = SystemHasLocale("pl_PL.UTF-8");
  EXPECT_EQ(runOnce(), (systemHasIt ? "pl_PL.UTF-8" : "C.UTF-8") + std::string("|mój program.asm"));
  if (systemHasIt) return;
  // A user's locale that cannot carry the file name: wine gets one that
  // can.
  ::setenv("LC_ALL", "C", 1);
  if (SystemHasLocale("C.UTF-8")) {
    EXPECT_EQ(runOnce(), "C.UTF-8|mój program.asm");
  }

  // The locale made here, where the C library looks for it first.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "glibc's newlocale leaks its search path under LOCPATH, which LeakSanitizer reports";
#endif
  const std::string localedef = FindProgram("localedef");
  if (localedef.empty() || !fs::exists("/usr/share/i18n/locales/pl_PL")) {
    GTEST_SKIP() << "no localedef or no pl_PL locale source to make the Polish locale with";
  }
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  auto make = TProcess::Start({localedef, "-i", "pl_PL", "-f", "UTF-8", (locales / "pl_PL.UTF-8").string()},
                              {{}, TProcessOutput::Captured, {}});
  ASSERT_EQ(make->Wait(), 0);
  ::setenv("LOCPATH", locales.c_str(), 1);
  ASSERT_TRUE(SystemHasLocale("pl_PL.UTF-8"));
  EXPECT_EQ(runOnce(), "pl_PL.UTF-8|mój program.asm");
}

#endif

}  // namespace
