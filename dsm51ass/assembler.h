#pragma once
// Starting the assembler so that the user can read its messages.
//
// Windows: directly (CreateProcessW, the name quoted as one argument), its
// output captured. Elsewhere the program
// runs directly when it is a program of this system and through wine
// otherwise (under a Polish locale when the system has one), either in a
// terminal window (when there is a display and a terminal program) that
// stays open until the user presses Enter, or with its standard output and
// error captured for the caller to show. dsm51ass/assembler_watch.h watches
// a run for its listing.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

#ifndef _WIN32
// Starts program (a full path, UTF-8) in workDir with fileName, the bare
// name of the source, as its only argument: in a terminal window when there
// is one and windowHelper names a program that serves kAssemblerWindowMode
// (ours); else with its output captured. Throws EAssemblerStart when it
// cannot be started (wine missing, no such folder, a terminal that fails
// to start).
std::unique_ptr<TAssemblerRun> StartAssembler(const std::string& program, const std::string& fileName,
                                              const std::string& workDir, const std::string& windowHelper = {});
#endif

// The same start with the output always captured, on every system (no
// terminal window; on Windows no console window).
std::unique_ptr<TAssemblerRun> StartCapturedAssembler(const std::string& program, const std::string& fileName,
                                                      const std::string& workDir);

// The start that dsm51ass/assembler_watch.h watches: captured, but for a
// program of this system, which with windowHelper (POSIX) runs in a
// terminal window as StartAssembler gives it one. A Windows program
// (through wine) shows a window of its own and is captured all the same,
// so that what it prints comes back. The program's file is looked at once.
std::unique_ptr<TAssemblerRun> StartWatchedAssembler(const std::string& program, const std::string& fileName,
                                                     const std::string& workDir, const std::string& windowHelper);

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

// How the assembler is started: the command, what it adds to the
// environment, and whether wine runs it. Throws EAssemblerStart when the
// program is not there, or wine is needed and missing.
struct TAssemblerCommand {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> environment;
  std::string programName;  // the file's own name, for messages
  bool throughWine = false;
  TImageKind image = TImageKind::Other;  // what the program's header says
  bool image32 = false;                  // a 32-bit Windows program
};
TAssemblerCommand AssemblerCommand(const std::string& program, const std::string& fileName);

// What wine's output and exit status say about a start.
enum class TWineFailure {
  None,          // the program ran (whatever its own verdict)
  Missing32Bit,  // a 32-bit program, and wine has no 32-bit part
  BrokenPrefix,  // the prefix lacks its 32-bit system files: made while
                 // wine had no 32-bit part (or damaged, see PrefixDamage)
  NotOwned,      // the prefix belongs to another user; wine refuses it
  NotPrefix,     // the prefix's path is no folder
  CannotRun,     // wine could not load it for another reason
};
TWineFailure ClassifyWineFailure(const std::string& wineOutput, int exitStatus, bool image32);

// The wine prefix a start uses: $WINEPREFIX, else ~/.wine.
std::string WinePrefix();
// Whether wine has finished making the prefix (its registry is written).
bool WinePrefixMade(const std::string& prefix);
// A start through wine in a prefix not yet made is tried this many times
// in all while it ends in failure with the prefix still unmade: wine makes
// the prefix at its first start, and has been seen to give up at once on a
// busy machine.
inline constexpr int kNewPrefixAttempts = 3;
// Whether a start that ended with status should be tried again: it went
// through wine into a prefix that was not made before it, failed, and the
// prefix is still not made.
bool RetryForNewPrefix(bool throughWine, bool prefixWasMade, int status, const std::string& prefix);

// What a prefix lacks of the folders every prefix has (its registry and
// C:\windows\system32), in the prefix's own words ("drive_c/windows/system32");
// nothing when they are there (or the prefix does not exist yet).
std::optional<std::string> PrefixDamage(const std::string& prefix);

// The message, in Polish, when wine's output and exit status say that it
// could not run the program, with wine's reason decoded and what to do
// about the failures that have a known mend; nothing when the program ran.
std::optional<std::string> DescribeWineFailure(const std::string& programName, const std::string& wineOutput,
                                               int exitStatus, bool image32,
                                               const std::string& prefix = WinePrefix());

// The locale under which wine shows the assembler's Windows-1250 texts.
inline constexpr const char* kPolishLocale = "pl_PL.UTF-8";
// The locale that at least keeps Polish file names whole through wine.
inline constexpr const char* kNamesLocale = "C.UTF-8";
// Whether the system has the locale name (this program's own locale stays
// as it is).
bool SystemHasLocale(const std::string& name);
// Whether our environment's locale (LC_ALL, LC_CTYPE, LANG) is a UTF-8 one
// the system has.
bool UserLocaleIsUtf8();
// What wine's environment gets: LC_ALL=pl_PL.UTF-8 when the system has
// that locale; else LC_ALL=C.UTF-8 when the user's locale is no UTF-8 one
// (wine would mangle Polish file names) and the system has C.UTF-8; else
// nothing (the user's locale stays).
std::vector<std::pair<std::string, std::string>> WineEnvironment(bool polishLocale, bool userLocaleUtf8,
                                                                 bool cUtf8Locale);

extern const char* const kPressEnter;

}  // namespace assembler_detail
