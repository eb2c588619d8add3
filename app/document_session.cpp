#include "app/document_session.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "app/command_line.h"
#include "app/window_dialogs.h"
#include "editor/editor.h"
#include "platform/recovery_store.h"
#include "text/binary_look.h"
#include "text/file_codec.h"

namespace {

const char* const kUntitledName = "beznazwy.asm";
const char* const kChangedOutside = "Plik „%1” został zmieniony przez inny program. Wczytać go ponownie?";
const char* const kChangedOutsideLosing =
    "Plik „%1” został zmieniony przez inny program. Wczytać go ponownie?\n\n"
    "Zmiany wprowadzone w programie Velmora zostaną utracone.";
const char* const kChangedBeforeSave =
    "Plik „%1” został zmieniony przez inny program. Zapisać mimo to i zastąpić jego treść?";
const char* const kRecoveryOffer = "Znaleziono niezapisane zmiany pliku „%1” z %2. Przywrócić je?";
const char* const kCannotShow =
    "Plik „%1” zawiera znaki, których nie ma w kodowaniu Windows-1250, więc Velmora nie może ich "
    "pokazać. Plik jest pokazany bajt po bajcie; zamiana na duże litery nie zmienia w nim znaków "
    "spoza ASCII, a zapis zachowuje jego bajty.";
const char* const kLooksBinary = "Plik „%1” wygląda na plik binarny. Otworzyć go mimo to?";
const char* const kSavingBinary =
    "Plik „%1” wygląda na plik binarny. Zapis zamieni w nim wszystkie końce wierszy na jeden rodzaj (%2), "
    "więc plik może przestać działać. Zapisać go mimo to?";
const char* const kNoteChanged = "Plik został zmieniony przez inny program";
const char* const kNoteDeleted = "Plik został usunięty z dysku";
const char* const kRecoveryFailed = "Nie można zapisać kopii zapasowej: %1";

// Long enough that typing goes on undisturbed, short enough that little
// is lost.
constexpr int kRecoveryDelayMs = 3000;

// Restarts the copy's timer at every change of the text; nothing more on
// the typing path.
class TRecoveryListener : public TDocumentListener {
 public:
  explicit TRecoveryListener(QTimer* timer) : timer_(timer) {}
  void TextChanged(const TTextChange&) override { timer_->start(); }

 private:
  QTimer* timer_;
};

// A binary file the user chose not to open.
struct TOpenDeclined : std::runtime_error {
  TOpenDeclined() : std::runtime_error("not opened") {}
};

const char* BreakName(TLineBreak style) {
  switch (style) {
    case TLineBreak::LF:
      return "LF";
    case TLineBreak::CR:
      return "CR";
    default:
      return "CR LF";
  }
}

QString AbsolutePath(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(); }

// Set for as long as it lives, however the scope ends.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

QString TDocumentSession::UntitledName() { return QString::fromLatin1(kUntitledName); }

QString TDocumentSession::NameOf(const QString& path) {
  return path.isEmpty() ? UntitledName() : QFileInfo(path).fileName();
}

TDocumentSession::TDocumentSession(TEditor& editor, TWindowDialogs& dialogs, QWidget* questionParent)
    : editor_(editor), dialogs_(dialogs), questionParent_(questionParent), name_(UntitledName()) {}

TDocumentSession::~TDocumentSession() {
  // The copy goes with a normal end; the writer stops before the session.
  if (recoveryListener_) editor_.Document().RemoveListener(recoveryListener_.get());
  recoveryWriter_.reset();
}

// ------------------------------------------------------------ commands ---

void TDocumentSession::New() {
  // One report for the whole change: the caption is shown once, by Changed.
  editor_.UserAction([this] {
    editor_.ClearLines();
    // A new document is Windows-1250, whatever the last file was.
    editor_.Document().SetEncoding({});
    fileGuard_.Forget();
    binary_ = false;
    Loaded(QString());
  });
  emit Changed();
}

bool TDocumentSession::Open(const QString& path) {
  // One report for the whole change: the caption is shown once, by Changed.
  try {
    editor_.UserAction([&] {
      Read(path, true);
      Loaded(path);
    });
  } catch (const TOpenDeclined&) {
    return false;
  }
  emit Changed();
  if (editor_.Document().Encoding().Raw) {
    dialogs_.ShowWarning(questionParent_, "Uwaga", QString::fromUtf8(kCannotShow).arg(name_));
  }
  OfferRecoveryCopies(false);
  return true;
}

void TDocumentSession::Reload() {
  const int line = editor_.CaretXY().Line;
  editor_.UserAction([&] {
    Read(path_, false);
    Loaded(path_);
    editor_.SetCaretXY({1, std::max(1, std::min(line, editor_.LineCount()))});
  });
  emit Changed();
}

bool TDocumentSession::Save() {
  if (path_.isEmpty()) return false;
  if (!MaySaveBinary()) return false;
  // Another program's text is never replaced without a question.
  if (!MayWriteOver()) return false;
  // Replaced whole, or written in place where that keeps the file what it
  // was; a failure leaves the flag set and the text in the editor.
  const std::string path = PathToNative(path_);
  WriteFileBytes(path, editor_.SaveToBytes());
  fileGuard_.Remember(path);
  lastFolder_ = QFileInfo(path_).absolutePath();
  Loaded(path_);
  emit Changed();
  return true;
}

bool TDocumentSession::SaveAs(const QString& path) {
  Adopt(path);
  emit Changed();
  return Save();
}

bool TDocumentSession::Restore(const TRecoveryCopy& copy) {
  const std::optional<std::string> bytes = recovery_->Claim(copy);
  if (!bytes) return false;
  const TFileEncoding encoding = copy.Facts.Encoding;
  const QString path = QString::fromUtf8(copy.Facts.DocumentPath.c_str());
  editor_.UserAction([&] {
    if (encoding.Kind == TTextEncoding::Utf8) {
      editor_.LoadFile([&](const std::function<void(std::string_view)>& sink) { sink(*bytes); });
      // Plain ASCII reads as Windows-1250; it was UTF-8.
      if (editor_.Document().Encoding().Kind != TTextEncoding::Utf8) {
        TFileEncoding kept = encoding;
        kept.Raw = false;
        editor_.Document().SetEncoding(kept);
      }
    } else {
      editor_.LoadFromBytes(*bytes);
    }
    editor_.Document().SetLineBreak(static_cast<TLineBreak>(copy.Facts.LineBreak));
    editor_.SetModified(true);
  });
  binary_ = false;
  declined_.Forget();
  // The file as it is now is what a save replaces: restoring was the answer.
  if (path.isEmpty()) {
    fileGuard_.Forget();
  } else {
    fileGuard_.Remember(PathToNative(path));
  }
  Adopt(path);
  emit Changed();
  // Ours from now on, written at once.
  if (recoveryTimer_) recoveryTimer_->stop();
  WriteRecoveryCopy();
  return true;
}

// -------------------------------------------------------- the post-load ---

void TDocumentSession::Read(const QString& path, bool ask) {
  TFileIdentity identity;
  bool binary = false;
  editor_.LoadFile([&](const std::function<void(std::string_view)>& sink) {
    TBinaryLook look;
    identity = ReadFileInPieces(
        PathToNative(path),
        [&](std::string_view piece) {
          look.Feed(piece);
          sink(piece);
        },
        MaxDocumentFileBytes());
    binary = look.Binary();
    // Asked while the lines wait beside the document: a No leaves it as it
    // was, as a failed read does.
    if (binary && ask &&
        dialogs_.Ask(questionParent_, "Uwaga", QString::fromUtf8(kLooksBinary).arg(NameOf(path)),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
      throw TOpenDeclined();
    }
  });
  binary_ = binary;
  fileGuard_.Remember(PathToNative(path), identity);
  lastFolder_ = QFileInfo(path).absolutePath();
}

void TDocumentSession::Loaded(const QString& path) {
  declined_.Forget();
  editor_.SetModified(false);
  RemoveRecoveryCopy();
  Adopt(path);
}

void TDocumentSession::Adopt(const QString& path) {
  path_ = path;
  name_ = NameOf(path);
  fileNote_.clear();
  WatchFile();
}

// ----------------------------------------------------- the file on disk ---

bool TDocumentSession::MaySaveBinary() {
  if (!binary_) return true;
  const QString text = QString::fromUtf8(kSavingBinary).arg(name_, QString::fromLatin1(BreakName(editor_.LineBreak())));
  if (dialogs_.Ask(questionParent_, "Uwaga", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes) {
    return false;
  }
  binary_ = false;
  return true;
}

bool TDocumentSession::MayWriteOver() {
  if (path_.isEmpty()) return true;
  // A file that is gone is written again without a question; what is no
  // file (a folder in its place) holds no text to lose, and the write
  // reports it.
  if (fileGuard_.Look(PathToNative(path_)) != TFileGuard::TState::Changed) return true;
  const auto answer = dialogs_.Ask(questionParent_, "Uwaga", QString::fromUtf8(kChangedBeforeSave).arg(name_),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

void TDocumentSession::WatchFile() {
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    // The report comes from the event loop: an error there has no caller
    // to go to, so it is handed on.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
      try {
        CheckFile();
      } catch (const std::exception& e) {
        emit Failed(QString::fromUtf8(e.what()));
      }
    });
  }
  const QStringList watched = watcher_->files();
  if (!watched.isEmpty() && (watched.size() > 1 || watched.first() != path_)) watcher_->removePaths(watched);
  // A file replaced by a new one (or gone) drops out of the watch; it is
  // taken in again whenever the session looks at the file.
  if (!path_.isEmpty() && !watcher_->files().contains(path_) && QFileInfo::exists(path_)) {
    watcher_->addPath(path_);
  }
}

void TDocumentSession::CheckFile() {
  if (checking_ || path_.isEmpty()) return;
  // Not in the middle of another question or dialog: the window looks
  // again when it gets the focus back.
  if (QApplication::activeModalWidget()) return;
  TFlagScope checking(checking_);
  WatchFile();
  const std::string path = PathToNative(path_);
  const TFileGuard::TState state = fileGuard_.Look(path);
  if (state == TFileGuard::TState::Same || state == TFileGuard::TState::Unknown) return;
  if (state == TFileGuard::TState::Changed && declined_.Look(path) == TFileGuard::TState::Same) return;
  if (state == TFileGuard::TState::Gone) {
    // Deleted or moved away (or something else in its place): the text
    // exists only here now.
    fileGuard_.Remember(path);
    editor_.SetModified(true);
    fileNote_ = QString::fromUtf8(kNoteDeleted);
    emit Changed();
    return;
  }
  // A question must not take the keyboard from another program the user
  // is typing into (one Return there would answer it): it waits until the
  // window is active again, which looks at the file once more.
  if (questionParent_ && !questionParent_->isActiveWindow()) {
    fileNote_ = QString::fromUtf8(kNoteChanged);
    emit Changed();
    return;
  }
  // With unsaved changes here, the answer that keeps them is the default.
  const bool losing = editor_.Modified();
  const auto answer = dialogs_.Ask(questionParent_, "Uwaga",
                                   QString::fromUtf8(losing ? kChangedOutsideLosing : kChangedOutside).arg(name_),
                                   QMessageBox::Yes | QMessageBox::No, losing ? QMessageBox::No : QMessageBox::Yes);
  if (answer != QMessageBox::Yes) {
    // The text here is kept and the same change is not asked about again;
    // the file on disk is still another program's, so a save over it asks.
    declined_.Remember(path);
    fileNote_.clear();
    emit Changed();
    return;
  }
  Reload();
}

// ---------------------------------------------------- the recovery copy ---

void TDocumentSession::StartRecovery() {
  recoveryTimer_ = new QTimer(this);
  recoveryTimer_->setSingleShot(true);
  recoveryTimer_->setInterval(kRecoveryDelayMs);
  connect(recoveryTimer_, &QTimer::timeout, this, [this] { WriteRecoveryCopy(); });
  try {
    recovery_ = std::make_unique<TRecoveryStore>(DefaultRecoveryFolder());
  } catch (const std::exception& e) {
    ReportRecoveryError(QString::fromUtf8(e.what()));
    return;
  }
  recoveryWriter_ = std::make_unique<TRecoveryWriter>(*recovery_, [this](const std::string& reason) {
    // From the writer's thread to the session's.
    const QString text = QString::fromUtf8(reason.c_str());
    QMetaObject::invokeMethod(this, [this, text] { ReportRecoveryError(text); }, Qt::QueuedConnection);
  });
  recoveryListener_ = std::make_unique<TRecoveryListener>(recoveryTimer_);
  editor_.Document().AddListener(recoveryListener_.get());
}

void TDocumentSession::WriteRecoveryCopy() {
  if (!recoveryWriter_) return;
  if (!editor_.Modified()) {
    recoveryWriter_->Remove();
    return;
  }
  TRecoveryFacts facts;
  facts.DocumentPath = AbsolutePath(path_).toUtf8().toStdString();
  facts.SavedAt = QDateTime::currentSecsSinceEpoch();
  facts.LineBreak = static_cast<int>(editor_.LineBreak());
  facts.Encoding = editor_.Document().Encoding();
  // The only work on the window's thread: the bytes a save would write.
  recoveryWriter_->Write(std::move(facts), editor_.SaveToBytes());
}

void TDocumentSession::WriteRecoveryCopyNow() {
  if (recoveryTimer_) recoveryTimer_->stop();
  WriteRecoveryCopy();
  if (recoveryWriter_) recoveryWriter_->Flush();
  QCoreApplication::processEvents();
}

void TDocumentSession::RemoveRecoveryCopy() {
  if (recoveryTimer_) recoveryTimer_->stop();
  if (recoveryWriter_) recoveryWriter_->Remove();
}

void TDocumentSession::ReportRecoveryError(const QString& reason) {
  // Once in the session's life: a report per change would stop the typing.
  if (recoveryErrorReported_) return;
  recoveryErrorReported_ = true;
  emit RecoveryFailed(QString::fromUtf8(kRecoveryFailed).arg(reason));
}

void TDocumentSession::OfferRecoveryCopies(bool anyPath) {
  if (!recovery_) return;
  const QString mine = AbsolutePath(path_);
  bool restored = false;
  for (const TRecoveryCopy& copy : recovery_->Leftovers()) {
    const QString path = QString::fromUtf8(copy.Facts.DocumentPath.c_str());
    if (!anyPath && (mine.isEmpty() || path != mine)) continue;
    const QString when = QDateTime::fromSecsSinceEpoch(copy.Facts.SavedAt).toString("dd.MM.yyyy HH:mm:ss");
    const auto answer = dialogs_.Ask(questionParent_, "Uwaga", QString::fromUtf8(kRecoveryOffer).arg(NameOf(path), when),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
      recovery_->Discard(copy);
      continue;
    }
    // One document a window: the first copy taken is this window's, each
    // further one gets a window of its own. A copy that no window took
    // stays, and is offered at the next start.
    if (!restored) {
      restored = Restore(copy);
    } else {
      dialogs_.OpenAnotherWindow({QString::fromLatin1(kRestoreCopyOption), QString::fromUtf8(copy.File.c_str())});
    }
  }
}

bool TDocumentSession::RestoreCopyFile(const QString& copyFile) {
  if (!recovery_) return false;
  for (const TRecoveryCopy& copy : recovery_->Leftovers()) {
    if (QString::fromUtf8(copy.File.c_str()) == copyFile) return Restore(copy);
  }
  return false;
}
