#include "dsm51ass/assembler.h"

#include <chrono>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include "dsm51ass/assembler_output.h"
#include "dsm51ass/assembler_window.h"
#include "text/ascii.h"
#include "text/console_decoder.h"
#include "platform/file_io.h"
#include "platform/launch.h"
#include "platform/process.h"

namespace fs = std::filesystem;

std::string FindAssemblerIn(const std::string& folder) {
  constexpr std::string_view kName = kAssemblerName;
  std::error_code ec;
  std::string found;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder), ec)) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    const std::string name = Utf8FromPath(entry.path().filename());
    if (!SameAsciiLetters(name, kName)) continue;
    if (found.empty() || name == kName) found = Utf8FromPath(entry.path());
  }
  return found;
}

namespace assembler_detail {

const char* const kPressEnter = "Naciśnij Enter, aby zamknąć okno.";

namespace {

constexpr const char* kInstallWine32 =
    "sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string ShellQuote(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return text;
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::vector<std::string> TerminalArguments(const TTerminal& terminal, const std::vector<std::string>& command) {
  std::vector<std::string> args{terminal.path};
  switch (terminal.style) {
    case TCommandStyle::DashE: args.push_back("-e"); break;
    case TCommandStyle::DashX: args.push_back("-x"); break;
    case TCommandStyle::DoubleDash: args.push_back("--"); break;
    case TCommandStyle::Bare: break;
    case TCommandStyle::DashEString: {
      // This terminal splits one string itself, by the shell's quoting
      // rules: every word is quoted, so nothing in it is read as syntax.
      std::string line;
      for (const std::string& word : command) {
        if (!line.empty()) line += ' ';
        line += ShellQuote(word);
      }
      args.push_back("-e");
      args.push_back(line);
      return args;
    }
  }
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

TImageKind ImageKindOf(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  unsigned char dos[64] = {};
  in.read(reinterpret_cast<char*>(dos), sizeof dos);
  if (in.gcount() < 2 || dos[0] != 'M' || dos[1] != 'Z') return TImageKind::Other;
  if (in.gcount() < static_cast<std::streamsize>(sizeof dos)) return TImageKind::Windows;
  const std::uint32_t peOffset = dos[0x3C] | (dos[0x3D] << 8) | (dos[0x3E] << 16) | (std::uint32_t{dos[0x3F]} << 24);
  unsigned char pe[6] = {};
  if (!in.seekg(peOffset) || !in.read(reinterpret_cast<char*>(pe), sizeof pe)) return TImageKind::Windows;
  const bool signature = pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
  const unsigned machine = pe[4] | (pe[5] << 8);
  return signature && machine == 0x014C ? TImageKind::Windows32 : TImageKind::Windows;  // IMAGE_FILE_MACHINE_I386
}

TWineFailure ClassifyWineFailure(const std::string& wineOutput, int exitStatus, bool image32) {
  if (exitStatus == 0) return TWineFailure::None;
  // wine's refusals of the prefix itself, before it loads anything.
  if (Contains(wineOutput, "is not owned by you")) return TWineFailure::NotOwned;
  if (Contains(wineOutput, "cannot use directory") || Contains(wineOutput, "Not a directory")) {
    return TWineFailure::NotPrefix;
  }
  // What wine itself writes when it cannot load a program (its start
  // program, in English or translated, the loader, and Debian's wrapper
  // when the 32-bit part is missing), or the shell's statuses for a
  // command that could not be run; an assembler's own failure shows none
  // of it.
  const bool hint32 = Contains(wineOutput, "wine32 is missing");
  const bool badFormat = Contains(wineOutput, "Bad EXE format");
  const bool wow64 = Contains(wineOutput, "load_wow64_ntdll");
  const bool kernel32 = Contains(wineOutput, "could not load kernel32.dll");
  // Without the 32-bit part a 32-bit program cannot run at all, whatever
  // else wine says.
  if (image32 && (hint32 || badFormat || wow64)) return TWineFailure::Missing32Bit;
  // With the 32-bit part there, a prefix made before it came still lacks
  // the 32-bit system files.
  if (kernel32 && !hint32) return TWineFailure::BrokenPrefix;
  if (exitStatus == 126 || exitStatus == 127 || Contains(wineOutput, "ShellExecuteEx") || badFormat || wow64 ||
      kernel32) {
    return TWineFailure::CannotRun;
  }
  return TWineFailure::None;
}

std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

std::optional<std::string> PrefixDamage(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path root = PathFromUtf8(prefix);
  if (!std::filesystem::is_directory(root, error)) return std::nullopt;
  for (const char* part : {"system.reg", "drive_c/windows/system32"}) {
    if (!std::filesystem::exists(root / part, error)) return std::string(part);
  }
  return std::nullopt;
}

bool WinePrefixMade(const std::string& prefix) {
  std::error_code ec;
  return fs::exists(PathFromUtf8(prefix) / "system.reg", ec);
}

bool RetryForNewPrefix(bool throughWine, bool prefixWasMade, int status, const std::string& prefix) {
  return throughWine && !prefixWasMade && status != 0 && !WinePrefixMade(prefix);
}

std::optional<std::string> DescribeWineFailure(const std::string& programName, const std::string& wineOutput,
                                               int exitStatus, bool image32, const std::string& prefix) {
  const TWineFailure kind = ClassifyWineFailure(wineOutput, exitStatus, image32);
  if (kind == TWineFailure::None) return std::nullopt;

  // wine's reason in its own words, decoded as the assembler's output is,
  // without its debugging channels ("0104:err:module:...") and at most
  // the last part of it.
  std::string reason;
  std::string_view text = wineOutput;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (IsWineNoise(line)) continue;
    reason.append(line);
    reason += '\n';
  }
  reason = DecodeConsoleOutput(reason);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  constexpr std::size_t kMaxReason = 1500;
  if (reason.size() > kMaxReason) {
    std::size_t cut = reason.size() - kMaxReason;
    // Not inside a UTF-8 sequence.
    while (cut < reason.size() && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) ++cut;
    reason = "..." + reason.substr(cut);
  }
  if (reason.empty()) reason = "program wine zakończył pracę z kodem " + std::to_string(exitStatus) + ".";

  std::string message = "Nie udało się uruchomić " + programName + ": " + reason;
  switch (kind) {
    case TWineFailure::Missing32Bit:
      message += "\n\n" + programName +
                 " to program 32-bitowy, a w systemie brakuje 32-bitowej części programu wine (pakietu "
                 "wine32). W systemach Debian i Ubuntu zainstaluj ją poleceniem:\n";
      message += kInstallWine32;
      break;
    case TWineFailure::BrokenPrefix:
      // The same mend either way; the words say which it is.
      if (const std::optional<std::string> missing = PrefixDamage(prefix)) {
        message += "\n\nKatalog ustawień programu wine (" + prefix + ") jest uszkodzony: brakuje w nim " +
                   *missing + ".";
      } else {
        message += "\n\nKatalog ustawień programu wine (" + prefix +
                   ") powstał, gdy wine nie miał jeszcze 32-bitowej części (albo stracił jej pliki), i programy "
                   "32-bitowe nie dają się w nim uruchomić.";
      }
      message += " Przenieś go w inne miejsce, np. poleceniem:\nmv " + ShellQuote(prefix) + " " +
                 ShellQuote(prefix + ".stary") + "\nPrzy następnym uruchomieniu wine utworzy nowy katalog ustawień.";
      break;
    case TWineFailure::NotOwned:
      message += "\n\nKatalog ustawień programu wine (" + prefix +
                 ") należy do innego użytkownika, a wine używa tylko katalogu, który należy do ciebie. Przejmij "
                 "ten katalog poleceniem:\nsudo chown -R \"$(id -un)\" " +
                 ShellQuote(prefix) +
                 "\nalbo wskaż własny katalog zmienną WINEPREFIX (np. WINEPREFIX=~/.wine-dsm51), w którym wine "
                 "utworzy nowy katalog ustawień.";
      break;
    case TWineFailure::NotPrefix:
      message += "\n\nŚcieżka " + prefix +
                 ", wskazana jako katalog ustawień programu wine (zmienną WINEPREFIX albo jako ~/.wine), nie jest "
                 "katalogiem. Przenieś lub usuń to, co tam jest, albo wskaż inny katalog zmienną WINEPREFIX; wine "
                 "utworzy w nim nowy katalog ustawień.";
      break;
    case TWineFailure::CannotRun:
      if (image32) {
        // wine without its 32-bit part may say only that the start failed.
        message += "\n\nTo program 32-bitowy: jeśli w systemie brakuje 32-bitowej części programu wine (pakietu "
                   "wine32), zainstaluj ją poleceniem:\n";
        message += kInstallWine32;
      }
      break;
    case TWineFailure::None: break;
  }
  return message;
}

bool SystemHasLocale(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  // Asked without touching this program's own locale.
  const locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(locale);
  return true;
#endif
}

bool UserLocaleIsUtf8() {
#ifdef _WIN32
  return false;
#else
  // The character set that our environment's locale gives, as wine finds
  // it; a locale the system lacks leaves wine in "C".
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
#endif
}

std::vector<std::pair<std::string, std::string>> WineEnvironment(bool polishLocale, bool userLocaleUtf8,
                                                                 bool cUtf8Locale) {
  // The assembler's texts are Windows-1250, which wine takes for the ANSI
  // code page only under a Polish locale. A locale the system lacks would
  // leave wine unable to convert the file names it passes on (the listing
  // of "mój.asm" came back as "mC3j.lst"), so without the Polish one the
  // user's own stays, unless it cannot carry the names either.
  if (polishLocale) return {{"LC_ALL", kPolishLocale}};
  if (!userLocaleUtf8 && cUtf8Locale) return {{"LC_ALL", kNamesLocale}};
  return {};
}

}  // namespace assembler_detail

namespace assembler_detail {

TAssemblerCommand AssemblerCommand(const std::string& program, const std::string& fileName) {
  TAssemblerCommand command;
  command.programName = Utf8FromPath(PathFromUtf8(program).filename());
  std::error_code ec;
  const fs::path full = fs::absolute(PathFromUtf8(program), ec);
  const std::string target = ec ? program : Utf8FromPath(full);
  if (!fs::exists(PathFromUtf8(target), ec)) throw EAssemblerStart("Plik \"" + program + "\" nie istnieje");
#ifdef _WIN32
  command.args = {target, fileName};
#else
  // A Windows program goes to wine even when the file system marks it
  // executable.
  const TImageKind image = ImageKindOf(target);
  command.image = image;
  command.image32 = image == TImageKind::Windows32;
  if (image == TImageKind::Other && IsExecutableFile(target)) {
    command.args = {target, fileName};
    return command;
  }
  const std::string wine = FindProgram("wine");
  if (wine.empty()) {
    throw EAssemblerStart(std::string("Nie udało się uruchomić ") + kAssemblerName +
                          ": to program systemu Windows, a programu wine nie ma w ścieżce PATH.\n"
                          "Zainstaluj wine razem z jego 32-bitową częścią poleceniem:\n"
                          "sudo dpkg --add-architecture i386 && sudo apt-get update && "
                          "sudo apt-get install wine wine32:i386");
  }
  command.args = {wine, target, fileName};
  command.throughWine = true;
  command.environment = WineEnvironment(SystemHasLocale(kPolishLocale), UserLocaleIsUtf8(), SystemHasLocale(kNamesLocale));
#endif
  return command;
}

}  // namespace assembler_detail

namespace {

using namespace assembler_detail;

// Starts args in workDir; the program's own failure to start is said as
// "what: ...", a folder that cannot be entered by itself.
std::unique_ptr<TProcess> Spawn(const std::vector<std::string>& args, const std::string& workDir, TProcessOutput output,
                                const std::string& what,
                                std::vector<std::pair<std::string, std::string>> environment = {}) {
  try {
    return TProcess::Start(args, {workDir, output, std::move(environment)});
  } catch (const EProcessStart& e) {
    if (e.Stage() == EProcessStart::TStage::Folder) throw EAssemblerStart(e.what());
    throw EAssemblerStart(what + ": " + e.Detail());
  }
}

std::string CannotStart() { return std::string("Nie udało się uruchomić ") + kAssemblerName; }

// What both ways of running the assembler share: its name, how it was
// started, and the outcome once it ended.
class TRunBase : public TAssemblerRun {
 public:
  const TAssemblerOutcome& Outcome() const override { return outcome_; }

 protected:
  explicit TRunBase(const TAssemblerCommand& command)
      : programName_(command.programName), throughWine_(command.throughWine), image32_(command.image32) {}
  // The program ended with status; wineText is where wine's own words
  // would be.
  void Conclude(int status, const std::string& wineText) {
    outcome_.exitStatus = status;
    if (throughWine_) outcome_.failure = DescribeWineFailure(programName_, wineText, status, image32_);
    done_ = true;
  }

  std::string programName_;
  bool throughWine_;
  bool image32_;
  bool done_ = false;
  TAssemblerOutcome outcome_;
};

// The assembler's output read through a pipe while it runs.
class TCapturedRun final : public TRunBase {
 public:
  TCapturedRun(std::unique_ptr<TProcess> process, const TAssemblerCommand& command, std::string workDir,
               std::string prefix, bool prefixWasMade)
      : TRunBase(command),
        process_(std::move(process)),
        command_(command),
        workDir_(std::move(workDir)),
        prefix_(std::move(prefix)),
        prefixWasMade_(prefixWasMade) {}

  bool Poll() override {
    if (done_) return true;
    if (!process_) {
      // Waiting a moment before the next attempt.
      if (std::chrono::steady_clock::now() < retryAt_) return false;
      try {
        process_ = Spawn(command_.args, workDir_, TProcessOutput::Captured, CannotStart(), command_.environment);
      } catch (const EAssemblerStart& e) {
        outcome_.exitStatus = -1;
        outcome_.failure = e.what();
        done_ = true;
        return true;
      }
    }
    process_->ReadOutput(outcome_.output);
    const std::optional<int> status = process_->Poll();
    if (!status) return false;
    // The end is the program's exit, not the end of the pipe: a helper it
    // started (wine's server) may hold the pipe open much longer.
    process_->ReadOutput(outcome_.output);
    if (++attempts_ < kNewPrefixAttempts && RetryForNewPrefix(throughWine_, prefixWasMade_, *status, prefix_)) {
      // Wine could not make its new prefix: what it said is dropped with
      // the attempt, and the start is tried again shortly.
      process_.reset();
      outcome_.output.clear();
      retryAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500 * attempts_);
      return false;
    }
    Conclude(*status, outcome_.output);
    // What the user reads is the assembler's; wine's chatter was only
    // needed to tell whether it ran.
    if (throughWine_) outcome_.output = WithoutWineNoise(outcome_.output);
    process_.reset();
    return true;
  }

 private:
  std::unique_ptr<TProcess> process_;
  TAssemblerCommand command_;
  std::string workDir_;
  std::string prefix_;
  bool prefixWasMade_;
  int attempts_ = 0;
  std::chrono::steady_clock::time_point retryAt_;
};

}  // namespace

namespace {

std::unique_ptr<TAssemblerRun> StartCaptured(const TAssemblerCommand& command, const std::string& workDir) {
  const std::string prefix = WinePrefix();
  const bool prefixWasMade = !command.throughWine || WinePrefixMade(prefix);
  auto process = Spawn(command.args, workDir, TProcessOutput::Captured, CannotStart(), command.environment);
  return std::make_unique<TCapturedRun>(std::move(process), command, workDir, prefix, prefixWasMade);
}

#ifndef _WIN32
std::unique_ptr<TAssemblerRun> StartInTerminal(const TAssemblerCommand& command, const std::string& fileName,
                                               const std::string& workDir, const std::string& windowHelper);
#endif

}  // namespace

std::unique_ptr<TAssemblerRun> StartCapturedAssembler(const std::string& program, const std::string& fileName,
                                                      const std::string& workDir) {
  return StartCaptured(AssemblerCommand(program, fileName), workDir);
}

std::unique_ptr<TAssemblerRun> StartWatchedAssembler(const std::string& program, const std::string& fileName,
                                                     const std::string& workDir, const std::string& windowHelper) {
  const TAssemblerCommand command = AssemblerCommand(program, fileName);
#ifndef _WIN32
  if (!windowHelper.empty() && command.image == TImageKind::Other)
    return StartInTerminal(command, fileName, workDir, windowHelper);
#else
  (void)windowHelper;
#endif
  return StartCaptured(command, workDir);
}

#ifndef _WIN32

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace assembler_detail {

namespace {

struct TKnownTerminal {
  const char* name;
  TCommandStyle style;
};

// The common terminals after x-terminal-emulator, in the order tried.
constexpr TKnownTerminal kTerminals[] = {
    {"gnome-terminal", TCommandStyle::DoubleDash}, {"konsole", TCommandStyle::DashE},
    {"xfce4-terminal", TCommandStyle::DashX},      {"mate-terminal", TCommandStyle::DashX},
    {"lxterminal", TCommandStyle::DashEString},    {"qterminal", TCommandStyle::DashEString},
    {"tilix", TCommandStyle::DashEString},         {"terminator", TCommandStyle::DashX},
    {"alacritty", TCommandStyle::DashE},           {"kitty", TCommandStyle::Bare},
    {"foot", TCommandStyle::Bare},                 {"urxvt", TCommandStyle::DashE},
    {"xterm", TCommandStyle::DashE},
};

// How a terminal named by $TERMINAL takes its command: by its name when it
// is one we know, else as xterm does.
TCommandStyle StyleOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  for (const TKnownTerminal& t : kTerminals) {
    if (name == t.name) return t.style;
  }
  return TCommandStyle::DashE;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<TTerminal> FindTerminal() {
  // A terminal window needs a display.
  if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return std::nullopt;
  if (const std::string path = FindProgram(Env("TERMINAL")); !path.empty()) {
    return TTerminal{path, StyleOf(path)};
  }
  if (const std::string path = FindProgram("x-terminal-emulator"); !path.empty()) {
    return TTerminal{path, TCommandStyle::DashE};
  }
  for (const TKnownTerminal& t : kTerminals) {
    if (const std::string path = FindProgram(t.name); !path.empty()) return TTerminal{path, t.style};
  }
  return std::nullopt;
}

}  // namespace assembler_detail

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The assembler in a terminal window; the window's script leaves its exit
// status and standard error in a report folder of ours.
class TTerminalRun final : public TRunBase {
 public:
  TTerminalRun(std::unique_ptr<TProcess> terminal, std::string terminalPath, fs::path report,
               const TAssemblerCommand& command)
      : TRunBase(command),
        terminal_(std::move(terminal)),
        terminalPath_(std::move(terminalPath)),
        report_(std::move(report)) {
    outcome_.inTerminal = true;
  }
  ~TTerminalRun() override {
    std::error_code ec;
    fs::remove_all(report_, ec);
  }

  bool Poll() override {
    if (done_) return true;
    const std::optional<int> terminalStatus = terminal_->Poll();
    std::ifstream statusFile(report_ / "status");
    if (statusFile) {
      int status = -1;
      statusFile >> status;
      const std::string failure = ReadAll(report_ / "failure");
      if (!failure.empty()) {
        // The window's program could not start the assembler (or wine).
        outcome_.exitStatus = status;
        outcome_.failure = "Nie udało się uruchomić " + programName_ + ": " + failure;
      } else {
        Conclude(status, ReadAll(report_ / "errors"));
      }
      Finish();
    } else if (terminalStatus && *terminalStatus != 0) {
      // The terminal gave up before it ran anything (many terminals hand
      // the command to a server and end at once, with success).
      outcome_.exitStatus = -1;
      outcome_.failure = "Nie można otworzyć okna terminala \"" + terminalPath_ + "\" (kod wyjścia " +
                         std::to_string(*terminalStatus) + ").";
      Finish();
    }
    return done_;
  }

 private:
  void Finish() {
    std::error_code ec;
    fs::remove_all(report_, ec);
    done_ = true;
  }

  std::unique_ptr<TProcess> terminal_;
  std::string terminalPath_;
  fs::path report_;
};

}  // namespace

std::unique_ptr<TAssemblerRun> StartAssembler(const std::string& program, const std::string& fileName,
                                              const std::string& workDir, const std::string& windowHelper) {
  return StartInTerminal(AssemblerCommand(program, fileName), fileName, workDir, windowHelper);
}

namespace {

// In a terminal window when there is one, else captured.
std::unique_ptr<TAssemblerRun> StartInTerminal(const TAssemblerCommand& command, const std::string& fileName,
                                               const std::string& workDir, const std::string& windowHelper) {
  const auto terminal = windowHelper.empty() ? std::nullopt : FindTerminal();
  if (!terminal) return StartCaptured(command, workDir);

  std::error_code ec;
  std::string reportTemplate = (fs::temp_directory_path(ec) / "velmora-assemble-XXXXXX").string();
  if (::mkdtemp(reportTemplate.data()) == nullptr) {
    throw EAssemblerStart("Nie można utworzyć katalogu tymczasowego: " + std::string(std::strerror(errno)));
  }
  const fs::path report = reportTemplate;
  // The window's program is ours: it runs the command without a shell,
  // decodes the output and keeps the window open until Enter. wine's
  // locale goes to the terminal, whose programs inherit it.
  std::vector<std::string> inner = {windowHelper, kAssemblerWindowMode, report.string(),
                                    std::string(kAssemblerName) + " \u2014 " + fileName, workDir, "--"};
  inner.insert(inner.end(), command.args.begin(), command.args.end());
  try {
    auto process = Spawn(TerminalArguments(*terminal, inner), workDir, TProcessOutput::Ours,
                         "Nie można otworzyć okna terminala", command.environment);
    return std::make_unique<TTerminalRun>(std::move(process), terminal->path, report, command);
  } catch (...) {
    fs::remove_all(report, ec);
    throw;
  }
}

}  // namespace

#endif
