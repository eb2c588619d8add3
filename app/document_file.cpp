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
#include "platform/text_encoding.h"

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
class TKopiaListener : public TDocumentListener {
 public:
  explicit TKopiaListener(QTimer* timer) : timer_(timer) {}
  void TextChanged(const TTextChange&) override { timer_->start(); }

 private:
  QTimer* timer_;
};

int EncodingCode(const TFileEncoding& e) {
  return (e.Kind == TTextEncoding::Utf8 ? 1 : 0) | (e.Bom ? 2 : 0) | (e.Raw ? 4 : 0);
}

TFileEncoding EncodingFromCode(int code) {
  TFileEncoding e;
  e.Kind = (code & 1) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250;
  e.Bom = (code & 2) != 0;
  e.Raw = (code & 4) != 0;
  return e;
}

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

void TOkno::WczytajPlik(const QString& path) {
  TFileIdentity identity;
  {
    TFlagScope loading(wczytuje_);
    Edytor->Editor().LoadFile([&](const std::function<void(std::string_view)>& sink) {
      identity = ReadFileInPieces(PathToNative(path), sink, MaxDocumentFileBytes());
    });
  }
  straznik_.Remember(PathToNative(path), identity);
  ostatniFolder_ = QFileInfo(path).absolutePath();
}

void TOkno::PoWczytaniu() {
  Obserwuj();
  PokazKodowanie();
  if (Edytor->Editor().Document().Encoding().Raw) {
    dialogs_->ShowWarning(this, "Uwaga", QString::fromUtf8(kCannotShow).arg(NazwaPliku));
  }
  ZaproponujKopie(false);
}

void TOkno::PokazKodowanie() {
  encodingPanel_->setText(QString::fromLatin1(EncodingName(Edytor->Editor().Document().Encoding())));
}

void TOkno::Obserwuj() {
  if (!obserwator_) {
    obserwator_ = new QFileSystemWatcher(this);
    connect(obserwator_, &QFileSystemWatcher::fileChanged, this,
            [this] { Guarded([this] { SprawdzPlik(); }); });
  }
  const QStringList watched = obserwator_->files();
  if (!watched.isEmpty() && (watched.size() > 1 || watched.first() != SciezkaPliku)) obserwator_->removePaths(watched);
  // A file replaced by a new one (or gone) drops out of the watch; it is
  // taken in again whenever the window looks at the file.
  if (!SciezkaPliku.isEmpty() && !obserwator_->files().contains(SciezkaPliku) && QFileInfo::exists(SciezkaPliku)) {
    obserwator_->addPath(SciezkaPliku);
  }
}

// ------------------------------------------------------------- writing ---

bool TOkno::ZgodaNaZapis() {
  if (SciezkaPliku.isEmpty()) return true;
  // A file that is gone is written again without a question; what is no
  // file (a folder in its place) holds no text to lose, and the write
  // reports it.
  if (straznik_.Look(PathToNative(SciezkaPliku)) != TFileGuard::TState::Changed) return true;
  const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(kChangedBeforeSave).arg(NazwaPliku),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

// ------------------------------------------------------ other programs ---

void TOkno::CheckFileNow() { Guarded([this] { SprawdzPlik(); }); }

void TOkno::SprawdzPlik() {
  if (sprawdzam_ || wczytuje_ || SciezkaPliku.isEmpty()) return;
  // Not in the middle of another question or dialog: the window looks
  // again when it gets the focus back.
  if (QApplication::activeModalWidget()) return;
  TFlagScope checking(sprawdzam_);
  Obserwuj();
  const std::string path = PathToNative(SciezkaPliku);
  const TFileGuard::TState state = straznik_.Look(path);
  if (state == TFileGuard::TState::Same || state == TFileGuard::TState::Unknown) return;
  TEditor& editor = Edytor->Editor();
  if (state == TFileGuard::TState::Gone) {
    // Deleted or moved away (or something else in its place): the text
    // exists only here now.
    straznik_.Remember(path);
    editor.SetModified(true);
    OdswiezTytul();
    return;
  }
  const char* text = editor.Modified() ? kChangedOutsideLosing : kChangedOutside;
  const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(text).arg(NazwaPliku),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes) {
    // Kept as it is; the same change is not asked about again.
    straznik_.Remember(path);
    return;
  }
  const int line = editor.CaretXY().Line;
  WczytajPlik(SciezkaPliku);
  UstawDokument(SciezkaPliku, TFlaga::Wyczysc);
  editor.SetCaretXY({1, std::max(1, std::min(line, editor.LineCount()))});
  UsunKopie();
  Obserwuj();
  PokazKodowanie();
}

// ---------------------------------------------------------- dialogs ---

void TOkno::UstawFolderDialogu(QFileDialog& dialog, bool offerName) {
  if (!SciezkaPliku.isEmpty()) {
    const QFileInfo file(SciezkaPliku);
    dialog.setDirectory(file.absolutePath());
    if (offerName) dialog.selectFile(file.fileName());
  } else if (!ostatniFolder_.isEmpty()) {
    dialog.setDirectory(ostatniFolder_);
  }
}

// ---------------------------------------------------- recovery copy ---

void TOkno::UruchomKopie() {
  zegarKopii_ = new QTimer(this);
  zegarKopii_->setSingleShot(true);
  zegarKopii_->setInterval(kRecoveryDelayMs);
  connect(zegarKopii_, &QTimer::timeout, this, [this] { ZapiszKopie(); });
  try {
    kopie_ = std::make_unique<TRecoveryStore>(DefaultRecoveryFolder());
  } catch (const std::exception& e) {
    ZglosBladKopii(QString::fromUtf8(e.what()));
    return;
  }
  zapisKopii_ = std::make_unique<TRecoveryWriter>(*kopie_, [this](const std::string& reason) {
    // From the writer's thread to the window's.
    const QString text = QString::fromUtf8(reason.c_str());
    QMetaObject::invokeMethod(this, [this, text] { ZglosBladKopii(text); }, Qt::QueuedConnection);
  });
  sluchaczKopii_ = std::make_unique<TKopiaListener>(zegarKopii_);
  Edytor->Editor().Document().AddListener(sluchaczKopii_.get());
}

void TOkno::ZapiszKopie() {
  if (!zapisKopii_) return;
  TEditor& editor = Edytor->Editor();
  if (!editor.Modified()) {
    zapisKopii_->Remove();
    return;
  }
  TRecoveryFacts facts;
  facts.DocumentPath = AbsolutePath(SciezkaPliku).toUtf8().toStdString();
  facts.SavedAt = QDateTime::currentSecsSinceEpoch();
  facts.LineBreak = static_cast<int>(editor.LineBreak());
  facts.Encoding = EncodingCode(editor.Document().Encoding());
  // The only work on the window's thread: the bytes a save would write.
  zapisKopii_->Write(std::move(facts), editor.SaveToBytes());
}

void TOkno::WriteRecoveryCopyNow() {
  if (zegarKopii_) zegarKopii_->stop();
  ZapiszKopie();
  if (zapisKopii_) zapisKopii_->Flush();
  QCoreApplication::processEvents();
}

void TOkno::UsunKopie() {
  if (zegarKopii_) zegarKopii_->stop();
  if (zapisKopii_) zapisKopii_->Remove();
}

void TOkno::ZglosBladKopii(const QString& reason) {
  // Once in the window's life: a box per change would stop the typing.
  if (bladKopiiZgloszony_) return;
  bladKopiiZgloszony_ = true;
  recoveryNote_->setText(QString::fromUtf8(kRecoveryFailed).arg(reason));
  recoveryNote_->show();
}

void TOkno::ZaproponujKopie(bool anyPath) {
  if (!kopie_) return;
  const QString mine = AbsolutePath(SciezkaPliku);
  for (const TRecoveryCopy& copy : kopie_->Leftovers()) {
    const QString path = QString::fromUtf8(copy.Facts.DocumentPath.c_str());
    if (!anyPath && (mine.isEmpty() || path != mine)) continue;
    const QString when = QDateTime::fromSecsSinceEpoch(copy.Facts.SavedAt).toString("dd.MM.yyyy HH:mm:ss");
    const auto answer = dialogs_->Ask(this, "Uwaga", QString::fromUtf8(kRecoveryOffer).arg(NameOf(path), when),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
      if (PrzywrocKopie(copy)) return;
      continue;
    }
    kopie_->Discard(copy);
  }
}

bool TOkno::PrzywrocKopie(const TRecoveryCopy& copy) {
  const std::optional<std::string> bytes = kopie_->Claim(copy);
  if (!bytes) return false;
  TEditor& editor = Edytor->Editor();
  const TFileEncoding encoding = EncodingFromCode(copy.Facts.Encoding);
  {
    TFlagScope loading(wczytuje_);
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
    straznik_.Forget();
  } else {
    straznik_.Remember(PathToNative(path));
  }
  UstawDokument(path, TFlaga::Zostaw);
  editor.SetModified(true);
  OdswiezTytul();
  Obserwuj();
  PokazKodowanie();
  // Ours from now on, written at once.
  if (zegarKopii_) zegarKopii_->stop();
  ZapiszKopie();
  return true;
}
