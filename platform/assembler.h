#pragma once
// Starting the assembler so that the user can read its messages.
//
// Windows: through the shell, which gives the console program a console
// window of its own. Elsewhere the program runs directly when it is a
// program of this system and through wine otherwise, either in a terminal
// window (when there is a display and a terminal program) that stays open
// until the user presses Enter, or with its standard output and error
// captured for the caller to show.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The assembler cannot be started; the message is Polish and, when
// something is missing, says what to install.
class EAssemblerStart : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What became of an assembler that has ended.
struct TAssemblerOutcome {
  bool inTerminal = false;  // its messages were shown in a terminal window
  std::string output;       // captured standard output and error (bytes; through
                            // wine, without wine's own chatter)
  int exitStatus = 0;
  // Set when the program could not be started (wine said so, or the
  // terminal's program could not run it): "Nie udało się uruchomić
  // DSM51ASS.EXE: " and the reason in UTF-8, with what to install when
  // something is missing.
  std::optional<std::string> failure;
};

// A started assembler, watched without blocking.
class TAssemblerRun {
 public:
  virtual ~TAssemblerRun() = default;
  // Takes in what has arrived, without waiting; true once the assembler
  // has ended (and from then on).
  virtual bool Poll() = 0;
  // Meaningful once Poll returned true.
  virtual const TAssemblerOutcome& Outcome() const = 0;
};

// The assembler's file name.
inline constexpr const char* kAssemblerName = "DSM51ASS.EXE";

// The assembler's file in folder (UTF-8 paths): "DSM51ASS.EXE" in any letter
// case, for file systems that tell cases apart; the exact spelling wins
// when several are there. Empty when there is none.
std::string FindAssemblerIn(const std::string& folder);

// Starts program (a full path, UTF-8) in workDir with fileName, the bare
// name of the source, as its only argument. Returns null on Windows, where
// the shell's console shows the messages and nothing is watched. Elsewhere
// a terminal window is used when there is one and windowHelper names a
// program that serves kAssemblerWindowMode (ours); else the output is
// captured. Throws EAssemblerStart when it cannot be started (wine
// missing, no such folder, a terminal that fails to start).
std::unique_ptr<TAssemblerRun> StartAssembler(const std::string& program, const std::string& fileName,
                                              const std::string& workDir, const std::string& windowHelper = {});

// The pieces of the route, for tests.
namespace assembler_detail {

// How a terminal program takes the command to run.
enum class TCommandStyle {
  DashE,         // -e program args... (xterm and the Debian alternative)
  DashX,         // -x program args...
  DoubleDash,    // -- program args...
  Bare,          // program args...
  DashEString,   // -e "one command string", split by the terminal
};

struct TTerminal {
  std::string path;
  TCommandStyle style;
};

#ifndef _WIN32
// The terminal to use: $TERMINAL, x-terminal-emulator, then common
// terminals, the first found on the PATH. None without a display.
std::optional<TTerminal> FindTerminal();
#endif

// The terminal's command line that runs command.
std::vector<std::string> TerminalArguments(const TTerminal& terminal, const std::vector<std::string>& command);

// text as one word for a POSIX shell (and GLib's command-line splitter).
std::string ShellQuote(const std::string& text);

// What a file's header says it is: a Windows (or DOS) program, one built
// for 32-bit x86 among them, or something else.
enum class TImageKind { Other, Windows, Windows32 };
TImageKind ImageKindOf(const std::string& path);

// The message, in Polish, when wine's output and exit status say that it
// could not run the program, with wine's reason decoded; nothing when the
// program ran.
std::optional<std::string> DescribeWineFailure(const std::string& programName, const std::string& wineOutput,
                                               int exitStatus, bool image32);

extern const char* const kPressEnter;

}  // namespace assembler_detail
