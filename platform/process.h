#pragma once
// The one place that starts a program: an argument list (never a line that
// a shell would read), a working folder, a few environment variables set
// for the program alone, its standard output and error captured into one
// pipe or left as ours, and a look at whether it has ended that never
// waits.
//
// POSIX: fork and exec, with a pipe that carries exec's error back, so that
// a program that cannot start is an exception here and not an exit status
// of 127. The program gets only its three streams of our descriptors, the
// default signal dispositions and no blocked signal. Windows: CreateProcessW with the arguments quoted by the rules the
// C runtime splits a command line with, so that every argument arrives as
// it was given; the process handle is kept for the look at its end.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

enum class TProcessOutput {
  Ours,      // the program writes where we do
  Captured,  // standard output and error into one pipe, read with ReadOutput
};

struct TProcessOptions {
  std::string workDir;  // UTF-8; empty: ours
  TProcessOutput output = TProcessOutput::Ours;
  // Set (name, value) for the program only; the rest of our environment
  // goes with it.
  std::vector<std::pair<std::string, std::string>> environment;
  // POSIX: the program leaves our session and reads nothing (/dev/null),
  // so that it runs on by itself; false: it shares our terminal, input
  // and session, as a program run in a terminal window does.
  bool detached = true;
};

// The program could not be started. what() is a whole Polish sentence;
// Detail() the part after a caller's own "Nie udało się ...: ".
class EProcessStart : public std::runtime_error {
 public:
  enum class TStage {
    System,  // no pipe, no process: the system refused
    Folder,  // the working folder cannot be entered
    Program  // the program itself cannot be run
  };
  EProcessStart(TStage stage, const std::string& subject, const std::string& reason);
  TStage Stage() const { return stage_; }
  const std::string& Detail() const { return detail_; }

 private:
  TStage stage_;
  std::string detail_;
};

class TProcess {
 public:
  // args[0] is the program's full path (UTF-8). Throws EProcessStart.
  static std::unique_ptr<TProcess> Start(const std::vector<std::string>& args, const TProcessOptions& options = {});
  // Closes our ends; a program still running runs on by itself (and is
  // reaped when it ends, on POSIX).
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Appends to into what the program has written so far, without waiting.
  // False once the pipe has closed (or nothing was captured).
  bool ReadOutput(std::string& into);
  // Waits at most timeoutMs for output to read; true when there is some
  // (or the pipe has closed).
  bool WaitForOutput(int timeoutMs);
  // The exit status once the program has ended (its exit code; on POSIX
  // 128 + the signal that ended it), nothing while it runs. Never waits.
  std::optional<int> Poll();
  // Waits for the end; the exit status.
  int Wait();

 private:
  struct TImpl;
  explicit TProcess(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

// One argument quoted as the C runtime (and CommandLineToArgvW) reads it
// back: untouched when it holds no blank, tab, newline or quote and is not
// empty; else in quotes, with the backslashes before a quote, and before
// the closing one, doubled.
std::string QuoteWindowsArgument(const std::string& argument);
// The whole command line of args, each quoted, separated by blanks.
std::string WindowsCommandLine(const std::vector<std::string>& args);

#ifndef _WIN32
// The exit status of a waitpid() status: the exit code, 128 + the signal
// that ended it, or -1.
int ExitStatusOf(int waitStatus);
#endif
