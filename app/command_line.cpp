#include "app/command_line.h"

#include <cstdio>

#include "velmora_version.h"

#ifdef _WIN32
#include <windows.h>
#endif

const char* const kUsage =
    "Usage: velmora [FILE]\n"
    "\n"
    "Edits 8051 assembly source. FILE is opened at start-up; without it the\n"
    "editor starts with a small program skeleton. Only one file is opened.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             what follows is a file name, even when it starts with -\n";

const char* const kRestoreCopyOption = "--restore-copy";

const char* const kVersionLine = "velmora " VELMORA_VERSION "\n";

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine line;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (options && argument == QLatin1String("--")) {
      options = false;
    } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      line.Help = true;
    } else if (options && argument == QLatin1String("--version")) {
      line.Version = true;
    } else if (options && argument == QLatin1String(kRestoreCopyOption) && i + 1 < arguments.size()) {
      line.RestoreCopy = arguments.at(++i);
    } else if (line.File.isEmpty()) {
      line.File = argument;
    } else {
      line.Ignored.append(argument);
    }
  }
  return line;
}

void PrintForTheUser(const QString& text, bool error) {
#ifdef _WIN32
  static const bool attached = [] {
    // Output sent to a pipe or a file is already where it should go.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return false;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return true;
  }();
  (void)attached;
#endif
  const QByteArray bytes = text.toLocal8Bit();
  std::FILE* stream = error ? stderr : stdout;
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}
