#pragma once
// The document's file: which file the editor's text belongs to (path and
// the name the caption shows), what became of that file on disk since it
// was read or written, the recovery copy of unsaved changes, and the
// encoding the file was read in. The window only shows what the session
// holds; every question the session asks goes through the dialog seam, so
// the whole of it runs without a window.

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "app/native_path.h"
#include "platform/file_guard.h"

class QFileSystemWatcher;
class QTimer;
class QWidget;
class TDocumentListener;
class TEditor;
class TRecoveryStore;
class TRecoveryWriter;
class TWindowDialogs;
struct TRecoveryCopy;

class TDocumentSession : public QObject {
  Q_OBJECT

 public:
  // The name of a document without a file, and the name the caption
  // shows for a path.
  static QString UntitledName();
  static QString NameOf(const QString& path);

  // questionParent: the window the questions belong to (may be null).
  TDocumentSession(TEditor& editor, TWindowDialogs& dialogs, QWidget* questionParent);
  ~TDocumentSession() override;

  // The document's file (empty when it has none) and its name.
  const QString& Path() const { return path_; }
  const QString& Name() const { return name_; }
  // The folder the last file was read from or written to (empty before).
  const QString& LastFolder() const { return lastFolder_; }
  // What became of the file that the user has not been asked about or
  // has not dealt with yet (changed while the window was not active,
  // deleted); empty when nothing.
  const QString& FileNote() const { return fileNote_; }

  // --- commands; each ends with one Changed ---------------------------------
  // An empty document without a file, in Windows-1250.
  void New();
  // Reads the file (throws EFOpenError); the path and name change only
  // once it was read, so a file that cannot be read leaves the document as
  // it was. A file that looks binary is opened only when the user wants it
  // (false when not). Then warns when the file's characters cannot be
  // shown, and offers a recovery copy left for that file.
  bool Open(const QString& path);
  // Reads the document's file again; the caret stays on its line.
  void Reload();
  // Writes the text to the document's file. False when it has none or the
  // user does not want another program's change replaced; a failed write
  // throws EFCreateError and leaves the flag set.
  bool Save();
  // The document's file from here on, also when writing it fails; then
  // Save.
  bool SaveAs(const QString& path);
  // Takes a leftover recovery copy as the document: its text, line breaks,
  // encoding and file, modified. False when it could not be claimed.
  bool Restore(const TRecoveryCopy& copy);

  // Looks at the file now: another program's change is asked about
  // (reload or keep) while the question's window is active, and noted
  // until then; a file gone makes the document modified.
  void CheckFile();

  // --- the recovery copy -----------------------------------------------------
  // Opens the store and starts writing copies a few seconds after each
  // change; RecoveryFailed when the store cannot be opened.
  void StartRecovery();
  // Copies left by programs that no longer run, for the document's file
  // (or for any document when anyPath): each offered, restored or deleted.
  // The first one taken becomes the document; each further one taken
  // goes to another window of the program.
  void OfferRecoveryCopies(bool anyPath);
  // Takes the leftover copy whose file this is, without a question (the
  // window was started for it); false when it is gone.
  bool RestoreCopyFile(const QString& copyFile);
  // Takes the copy now and waits until it is written (or removed when
  // there are no unsaved changes).
  void WriteRecoveryCopyNow();

 signals:
  // The path, the name, the encoding or the modified flag was set by one
  // of the commands above.
  void Changed();
  // A recovery copy could not be written (once per session).
  void RecoveryFailed(const QString& reason);
  // A look at the file that the system's report of a change started
  // failed; the message is the error's.
  void Failed(const QString& message);

 private:
  // Reads path into the editor and remembers the file as read. With ask,
  // a file that looks binary is asked about first, and a No throws
  // TOpenDeclined with the document left as it was.
  void Read(const QString& path, bool ask);
  // A document read from a binary file: the first save asks first.
  bool MaySaveBinary();
  // After the text became the file's (read, reloaded, written, or a new
  // document): not modified, no recovery copy, the file watched.
  void Loaded(const QString& path);
  // The document's file and name; the file watched; Changed.
  void Adopt(const QString& path);
  // Before writing over the document's file: false when another program
  // changed it and the user does not want it replaced.
  bool MayWriteOver();
  void WatchFile();
  void WriteRecoveryCopy();
  void RemoveRecoveryCopy();
  void ReportRecoveryError(const QString& reason);

  TEditor& editor_;
  TWindowDialogs& dialogs_;
  QWidget* questionParent_;
  QString path_;
  QString name_;
  QString lastFolder_;
  QString fileNote_;
  // The file as read, written or restored: what a save may replace
  // without a question.
  TFileGuard fileGuard_;
  // Another program's version of the file that the user chose not to
  // read: not asked about again, but a save over it still asks.
  TFileGuard declined_;
  QFileSystemWatcher* watcher_ = nullptr;
  bool checking_ = false;
  // Read from a file that looks binary, and not yet saved with the user's
  // consent.
  bool binary_ = false;
  std::unique_ptr<TRecoveryStore> recovery_;
  std::unique_ptr<TRecoveryWriter> recoveryWriter_;
  std::unique_ptr<TDocumentListener> recoveryListener_;
  QTimer* recoveryTimer_ = nullptr;
  bool recoveryErrorReported_ = false;
};
