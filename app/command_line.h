#pragma once
// The program's command line: a file to open, or a request for the usage
// or the version instead of the window.

#include <QString>
#include <QStringList>

struct TCommandLine {
  bool Help = false;
  bool Version = false;
  // The file to open (empty for none) and the further ones, which are not.
  QString File;
  QStringList Ignored;
  // A recovery copy that another window of the program handed over to
  // this one (kRestoreCopyOption FILE); empty for none.
  QString RestoreCopy;
};

// The program's own option for a window started to restore one copy.
extern const char* const kRestoreCopyOption;

// arguments: the program first, then its arguments. "--" ends the options,
// so that a file named "--help" can still be opened.
TCommandLine ParseCommandLine(const QStringList& arguments);

extern const char* const kUsage;
extern const char* const kVersionLine;

// Writes text to standard output (error: standard error). A Windows GUI
// program has no console of its own: the one it was started from, if any,
// is taken for it.
void PrintForTheUser(const QString& text, bool error = false);
