// The window's side of the document's file: reading and writing it through
// the platform layer, noticing what other programs do to it, and the
// recovery copy.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>

#include "app/main_prog.h"
#include "editor/view/editor_view.h"
#include "platform/recovery_store.h"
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

QString AbsolutePath(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(); }

QString NameOf(const QString& path) { return path.isEmpty() ? QString(kUntitledName) : QFileInfo(path).fileName(); }

// Runs while a flag is set, and clears it however it ends.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

// ------------------------------------------------------------- reading ---

void TOkno::ReadFile(const QString& path) {
  TFileIdentity identity;
  {
    TFlagScope loading(reading_);
    Edytor->Editor().LoadFile([&](const std::function<void(std::string_view)>& sink) {
      identity = ReadFileInPieces(PathToNative(path), sink, MaxDocumentFileBytes());
    });
  }
  fileGuard_.Remember(PathToNative(path), identity);
  lastFolder_ = QFileInfo(path).absolutePath();
}

void TOkno::AfterReading() {
  WatchFile();
  ShowEncoding();
  if (Edytor->Editor().Document().Encoding().Raw) {
    dialogs_->ShowWarning(this, "Uwaga", QString::fromUtf8(kCannotShow).arg(NazwaPliku));
  }
  OfferRecoveryCopy(false);
}

void TOkno::ShowEncoding() {
  encodingPanel_->setText(QString::fromLatin1(EncodingName(Edytor->Editor().Document().Encoding())));
}

void TOkno::WatchFile() {
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this] { Guarded([this] { CheckFile(); }); });
  }
  const QStringList watched = watcher_->files();
  if (!watched.isEmpty() && (watched.size() > 1 || watched.first() != SciezkaPliku)) watcher_->removePaths(watched);
  // A file replaced by a new one (or gone) drops out of the watch; it is
  // taken in again whenever the window looks at the file.
  if (!SciezkaPliku.isEmpty() && !watcher_->files().contains(SciezkaPliku) && QFileInfo::exists(SciezkaPliku)) {
    watcher_->addPath(SciezkaPliku);
  }
}

// ------------------------------------------------------------- writing ---

bool TOkno::MayWriteOver() {
  if (SciezkaPliku.isEmpty()) return true;
  // A file that is gone is written again without a question; what is no
  // file (a folder in its place) holds no text to lose, and the write
  // reports it.
  if (fileGuard_.Look(PathToNative(SciezkaPliku)) != TFileGuard::TState::Changed) return true;
  const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(kChangedBeforeSave).arg(NazwaPliku),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

// ------------------------------------------------------ other programs ---

void TOkno::CheckFileNow() { Guarded([this] { CheckFile(); }); }

void TOkno::CheckFile() {
  if (checking_ || reading_ || SciezkaPliku.isEmpty()) return;
  // Not in the middle of another question or dialog: the window looks
  // again when it gets the focus back.
  if (QApplication::activeModalWidget()) return;
  TFlagScope checking(checking_);
  WatchFile();
  const std::string path = PathToNative(SciezkaPliku);
  const TFileGuard::TState state = fileGuard_.Look(path);
  if (state == TFileGuard::TState::Same || state == TFileGuard::TState::Unknown) return;
  TEditor& editor = Edytor->Editor();
  if (state == TFileGuard::TState::Gone) {
    // Deleted or moved away (or something else in its place): the text
    // exists only here now.
    fileGuard_.Remember(path);
    editor.SetModified(true);
    OdswiezTytul();
    return;
  }
  const char* text = editor.Modified() ? kChangedOutsideLosing : kChangedOutside;
  const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(text).arg(NazwaPliku),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes) {
    // Kept as it is; the same change is not asked about again.
    fileGuard_.Remember(path);
    return;
  }
  const int line = editor.CaretXY().Line;
  ReadFile(SciezkaPliku);
  SetDocument(SciezkaPliku, TModifiedFlag::Clear);
  editor.SetCaretXY({1, std::max(1, std::min(line, editor.LineCount()))});
  RemoveRecoveryCopy();
  WatchFile();
  ShowEncoding();
}

// ---------------------------------------------------------- dialogs ---

void TOkno::SetDialogFolder(QFileDialog& dialog, bool offerName) {
  if (!SciezkaPliku.isEmpty()) {
    const QFileInfo file(SciezkaPliku);
    dialog.setDirectory(file.absolutePath());
    if (offerName) dialog.selectFile(file.fileName());
  } else if (!lastFolder_.isEmpty()) {
    dialog.setDirectory(lastFolder_);
  }
}

// ---------------------------------------------------- recovery copy ---

void TOkno::StartRecovery() {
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
    // From the writer's thread to the window's.
    const QString text = QString::fromUtf8(reason.c_str());
    QMetaObject::invokeMethod(this, [this, text] { ReportRecoveryError(text); }, Qt::QueuedConnection);
  });
  recoveryListener_ = std::make_unique<TRecoveryListener>(recoveryTimer_);
  Edytor->Editor().Document().AddListener(recoveryListener_.get());
}

void TOkno::WriteRecoveryCopy() {
  if (!recoveryWriter_) return;
  TEditor& editor = Edytor->Editor();
  if (!editor.Modified()) {
    recoveryWriter_->Remove();
    return;
  }
  TRecoveryFacts facts;
  facts.DocumentPath = AbsolutePath(SciezkaPliku).toUtf8().toStdString();
  facts.SavedAt = QDateTime::currentSecsSinceEpoch();
  facts.LineBreak = static_cast<int>(editor.LineBreak());
  facts.Encoding = editor.Document().Encoding();
  // The only work on the window's thread: the bytes a save would write.
  recoveryWriter_->Write(std::move(facts), editor.SaveToBytes());
}

void TOkno::WriteRecoveryCopyNow() {
  if (recoveryTimer_) recoveryTimer_->stop();
  WriteRecoveryCopy();
  if (recoveryWriter_) recoveryWriter_->Flush();
  QCoreApplication::processEvents();
}

void TOkno::RemoveRecoveryCopy() {
  if (recoveryTimer_) recoveryTimer_->stop();
  if (recoveryWriter_) recoveryWriter_->Remove();
}

void TOkno::ReportRecoveryError(const QString& reason) {
  // Once in the window's life: a box per change would stop the typing.
  if (recoveryErrorReported_) return;
  recoveryErrorReported_ = true;
  recoveryNote_->setText(QString::fromUtf8(kRecoveryFailed).arg(reason));
  recoveryNote_->show();
}

void TOkno::OfferRecoveryCopy(bool anyPath) {
  if (!recovery_) return;
  const QString mine = AbsolutePath(SciezkaPliku);
  for (const TRecoveryCopy& copy : recovery_->Leftovers()) {
    const QString path = QString::fromUtf8(copy.Facts.DocumentPath.c_str());
    if (!anyPath && (mine.isEmpty() || path != mine)) continue;
    const QString when = QDateTime::fromSecsSinceEpoch(copy.Facts.SavedAt).toString("dd.MM.yyyy HH:mm:ss");
    const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(kRecoveryOffer).arg(NameOf(path), when),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
      if (RestoreRecoveryCopy(copy)) return;
      continue;
    }
    recovery_->Discard(copy);
  }
}

bool TOkno::RestoreRecoveryCopy(const TRecoveryCopy& copy) {
  const std::optional<std::string> bytes = recovery_->Claim(copy);
  if (!bytes) return false;
  TEditor& editor = Edytor->Editor();
  const TFileEncoding encoding = copy.Facts.Encoding;
  {
    TFlagScope loading(reading_);
    if (encoding.Kind == TTextEncoding::Utf8) {
      editor.LoadFile([&](const std::function<void(std::string_view)>& sink) { sink(*bytes); });
      // Plain ASCII reads as Windows-1250; it was UTF-8.
      if (editor.Document().Encoding().Kind != TTextEncoding::Utf8) {
        TFileEncoding kept = encoding;
        kept.Raw = false;
        editor.Document().SetEncoding(kept);
      }
    } else {
      editor.LoadFromBytes(*bytes);
    }
    editor.Document().SetLineBreak(static_cast<TLineBreak>(copy.Facts.LineBreak));
  }
  const QString path = QString::fromUtf8(copy.Facts.DocumentPath.c_str());
  // The file as it is now is what a save replaces: restoring was the answer.
  if (path.isEmpty()) {
    fileGuard_.Forget();
  } else {
    fileGuard_.Remember(PathToNative(path));
  }
  SetDocument(path, TModifiedFlag::Keep);
  editor.SetModified(true);
  OdswiezTytul();
  WatchFile();
  ShowEncoding();
  // Ours from now on, written at once.
  if (recoveryTimer_) recoveryTimer_->stop();
  WriteRecoveryCopy();
  return true;
}
