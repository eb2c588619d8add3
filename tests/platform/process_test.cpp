#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "script_folder.h"
#endif

namespace fs = std::filesystem;

namespace {

// The C runtime's (and CommandLineToArgvW's) reading of a command line's
// arguments after the program's name: 2n backslashes before a quote are n
// and the quote opens or closes, 2n+1 are n and a literal quote, and
// backslashes elsewhere are literal; a doubled quote inside quotes is a
// literal quote.
std::vector<std::string> SplitLikeTheCRuntime(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

TEST(WindowsQuoting, EachArgumentComesBackAsItWasGiven) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  const Case cases[] = {
      {"PROG.ASM", "PROG.ASM"},
      {"mój program.asm", "\"mój program.asm\""},
      {"zażółć_gęślą.asm", "zażółć_gęślą.asm"},
      {"", "\"\""},
      {"a\tb", "\"a\tb\""},
      // Backslashes are literal unless a quote follows them.
      {"C:\\moje\\a.asm", "C:\\moje\\a.asm"},
      {"C:\\moje pliki\\", "\"C:\\moje pliki\\\\\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\\\\serwer\\udział z blankiem\\p.asm", "\"\\\\serwer\\udział z blankiem\\p.asm\""},
      {"\"", "\"\\\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(QuoteWindowsArgument(c.argument), c.quoted);
    EXPECT_EQ(SplitLikeTheCRuntime("prog " + QuoteWindowsArgument(c.argument)),
              (std::vector<std::string>{"prog", c.argument}));
  }

  // Random lists over the characters that matter come back whole.
  std::mt19937 random(20270101);
  const std::string alphabet[] = {"a", " ", "\t", "\\", "\"", "ł", "."};
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> args(1 + random() % 4);
    for (std::string& a : args) {
      for (int n = static_cast<int>(random() % 8); n > 0; --n) a += alphabet[random() % std::size(alphabet)];
    }
    std::vector<std::string> expected = args;
    args.insert(args.begin(), "prog");
    expected.insert(expected.begin(), "prog");
    ASSERT_EQ(SplitLikeTheCRuntime(WindowsCommandLine(args)), expected) << WindowsCommandLine(args);
  }
}

#ifdef _WIN32

// Started by the test below as a program that lives a moment.
TEST(ProcessLinger, DISABLED_StaysAMoment) { Sleep(3000); }

// A program whose output is captured inherits its two handles and none of
// our other inheritable ones (here the write end of a pipe).
TEST(WindowsProcess, AProgramGetsOnlyTheHandlesMeantForIt) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::u8string path = fs::path(self).u8string();
  auto process = TProcess::Start({std::string(path.begin(), path.end()),
                                  "--gtest_filter=ProcessLinger.DISABLED_StaysAMoment", "--gtest_also_run_disabled_tests"},
                                 {{}, TProcessOutput::Captured, {}});
  CloseHandle(writeEnd);
  // With no other holder of the write end, the pipe is broken at once.
  DWORD available = 0;
  const BOOL open = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr);
  const DWORD error = GetLastError();
  EXPECT_FALSE(open) << "the program holds our pipe";
  if (!open) {
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  }
  process->Wait();
  CloseHandle(readEnd);
}

#else

class ProcessTest : public TScriptFolderTest {
 protected:
  ProcessTest() : TScriptFolderTest("velmora-process", {"VELMORA_TEST_VAR", "VELMORA_TEST_KEPT"}) {}

  // Runs script with output captured until it ends; its exit status.
  static int RunToEnd(TProcess& process, std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      process.ReadOutput(output);
      if (const auto status = process.Poll()) {
        process.ReadOutput(output);
        return *status;
      }
      process.WaitForOutput(20);
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
};

TEST_F(ProcessTest, ExitStatusesAsTheShellReportsThem) {
  struct Case {
    const char* body;
    int status;
  };
  const Case cases[] = {{"exit 0\n", 0}, {"exit 3\n", 3}, {"exit 255\n", 255}, {"kill -TERM $$\n", 128 + 15},
                        {"kill -KILL $$\n", 128 + 9}};
  const fs::path program = bin_ / "program";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WriteScript(program, c.body);
    auto process = TProcess::Start({program.string()});
    EXPECT_EQ(process->Wait(), c.status);
    // Asked again, the same answer.
    EXPECT_EQ(process->Poll(), c.status);
  }
}

TEST_F(ProcessTest, ArgumentsFolderEnvironmentAndBothStreamsReachTheProgram) {
  const fs::path work = dir_ / "mój katalog";
  fs::create_directories(work);
  const fs::path program = bin_ / "program";
  // No shell reads the arguments: a blank, a quote and $ stay as they are.
  WriteScript(program,
              "for a in \"$@\"; do echo \"[$a]\"; done; pwd; echo \"$VELMORA_TEST_VAR/$VELMORA_TEST_KEPT\"\n"
              "echo to-error >&2; read line || echo no-input; exit 4\n");
  ::setenv("VELMORA_TEST_VAR", "old", 1);
  ::setenv("VELMORA_TEST_KEPT", "kept", 1);
  auto process = TProcess::Start({program.string(), "mój program.asm", "a'b$HOME\"c"},
                                 {work.string(), TProcessOutput::Captured, {{"VELMORA_TEST_VAR", "nowa wartość"}}});
  std::string output;
  EXPECT_EQ(RunToEnd(*process, output), 4);
  EXPECT_EQ(output, "[mój program.asm]\n[a'b$HOME\"c]\n" + work.string() + "\nnowa wartość/kept\nto-error\nno-input\n");
  // Our own environment is untouched.
  EXPECT_STREQ(std::getenv("VELMORA_TEST_VAR"), "old");
}

TEST_F(ProcessTest, PollNeverWaitsForARunningProgram) {
  const fs::path go = dir_ / "go";
  const fs::path program = bin_ / "program";
  WriteScript(program, "echo started; while [ ! -e '" + go.string() + "' ]; do sleep 0.02; done; echo done\n");
  auto process = TProcess::Start({program.string()}, {{}, TProcessOutput::Captured, {}});
  std::string output;
  for (int i = 0; i < 200 && output.empty(); ++i) {
    process->WaitForOutput(50);
    process->ReadOutput(output);
  }
  EXPECT_EQ(output, "started\n");
  EXPECT_FALSE(process->Poll());
  EXPECT_FALSE(process->WaitForOutput(0));
  std::ofstream{go};
  EXPECT_EQ(RunToEnd(*process, output), 0);
  EXPECT_EQ(output, "started\ndone\n");
}

#ifdef __linux__
TEST_F(ProcessTest, ADetachedProgramLeavesOurSessionAndTheOtherSharesIt) {
  // The program's session id, from the kernel's line about it (the field
  // after the name, which holds no blank here).
  const fs::path program = bin_ / "program";
  WriteScript(program, "read -r line < /proc/$$/stat; set -- $line; echo $6\n");
  const std::string ours = std::to_string(::getsid(0));
  for (const bool detached : {true, false}) {
    auto process = TProcess::Start({program.string()}, {{}, TProcessOutput::Captured, {}, detached});
    std::string output;
    ASSERT_EQ(RunToEnd(*process, output), 0);
    EXPECT_EQ(output == ours + "\n", !detached) << output << " against ours " << ours;
  }
}
#endif

#ifdef __linux__
// A started program holds none of our descriptors beyond its three
// streams (here the write end of a pipe opened without close-on-exec, as a
// library may), and starts with the default signal dispositions and no
// signal blocked, whatever ours are.
TEST_F(ProcessTest, AProgramGetsNoneOfOurDescriptorsAndTheDefaultSignals) {
  int stray[2];
  ASSERT_EQ(::pipe(stray), 0);
  struct sigaction ignore {}, oldPipe {}, oldUsr1 {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &oldPipe);
  ::sigaction(SIGUSR1, &ignore, &oldUsr1);
  sigset_t blocked, oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);

  // The program reads its own status (no shell between: a shell may clear
  // its mask).
  const std::string grep = fs::exists("/bin/grep") ? "/bin/grep" : "/usr/bin/grep";
  auto reader = TProcess::Start({grep, "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, {{}, TProcessOutput::Captured, {}});
  std::string said;
  EXPECT_EQ(RunToEnd(*reader, said), 0);
  EXPECT_EQ(said, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  // With our end closed, the pipe ends at once unless the program holds
  // its write end.
  const fs::path program = bin_ / "program";
  WriteScript(program, "exec sleep 3\n");
  auto sleeper = TProcess::Start({program.string()});
  ::close(stray[1]);
  pollfd p{stray[0], POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 2000), 1) << "the program holds our descriptor";
  ::close(stray[0]);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  ::sigaction(SIGUSR1, &oldUsr1, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
}

// A program still running when its process object goes is reaped once it
// ends, not left a zombie.
TEST_F(ProcessTest, AProgramThatOutlivesItsProcessObjectIsReapedWhenItEnds) {
  const fs::path pidFile = dir_ / "pid";
  const fs::path program = bin_ / "program";
  WriteScript(program, "echo $$ > '" + pidFile.string() + "'; exec sleep 0.3\n");
  TProcess::Start({program.string()});
  std::string pid;
  for (int i = 0; i < 100 && pid.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(pidFile) >> pid;
  }
  ASSERT_FALSE(pid.empty());
  const fs::path proc = fs::path("/proc") / pid;
  for (int i = 0; i < 150 && fs::exists(proc); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::string state;
  if (fs::exists(proc)) {
    std::ifstream stat(proc / "stat");
    std::string line;
    std::getline(stat, line);
    state = line.substr(line.rfind(')') + 2, 1);
  }
  EXPECT_FALSE(fs::exists(proc)) << "the program is still there, state " << state;
}
#endif

TEST_F(ProcessTest, StartFailuresSayWhichStageFailedAndWhy) {
  const fs::path script = bin_ / "not-executable";
  WriteScript(script, "exit 0\n", false);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string folder;
    EProcessStart::TStage stage;
    std::string what;
  };
  const Case cases[] = {
      {"no such program", {(dir_ / "brak").string()}, {}, EProcessStart::TStage::Program,
       "Nie można uruchomić programu \"" + (dir_ / "brak").string() + "\": No such file or directory"},
      {"not executable", {script.string()}, {}, EProcessStart::TStage::Program,
       "Nie można uruchomić programu \"" + script.string() + "\": Permission denied"},
      {"no such folder", {"/bin/sh"}, (dir_ / "brak").string(), EProcessStart::TStage::Folder,
       "Nie można przejść do katalogu \"" + (dir_ / "brak").string() + "\": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TProcess::Start(c.args, {c.folder, TProcessOutput::Captured, {}});
      ADD_FAILURE() << "started";
    } catch (const EProcessStart& e) {
      EXPECT_EQ(e.Stage(), c.stage);
      EXPECT_EQ(std::string(e.what()), c.what);
      EXPECT_NE(c.what.find(e.Detail()), std::string::npos) << e.Detail();
    }
  }
}

#endif

}  // namespace
