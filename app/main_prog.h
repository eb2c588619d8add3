#pragma once
// The main window: one document in the editor control, the menu, the status
// bar and the file dialogs, with one handler per command.
//
// Names in app/. The window, its parts, its document state, its handlers
// and its two operations carry the names the window has always had,
// Polish, letter for letter: TOkno, Edytor, Kolorowanie, StatusBar1,
// OknoOtworz, SciezkaPliku, OdswiezTytul, ZmienLinieNaDuze. A menu item is
// named after its caption with a number (Nowy1, and so are the items added
// since: Znajdz1) and its handler is that name followed by "Click"
// (Nowy1Click); an editor event's handler is the editor's name followed by
// the event's (EdytorStatusChange). Every other name is ours and English
// (TWindowParts, SetDocument, FindBar, ShowErrorBox), so that a Polish name
// always means one of the window's own.

#include <QFileDialog>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "editor/editor.h"
#include "platform/file_guard.h"

class QAction;
class QCoreApplication;
class QFileSystemWatcher;
class QTimer;
class TRecoveryStore;
class TRecoveryWriter;
struct TRecoveryCopy;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class TEditorView;
class TFindBar;
class TRuleHighlighter;
struct TAssemblerOutcome;

// Every question, file choice and message the window shows goes through
// here, so that tests can answer them. The base class shows the real Qt
// dialogs.
class TWindowDialogs {
 public:
  virtual ~TWindowDialogs() = default;
  // A question with the warning icon; returns the button chosen (Cancel
  // for Escape or the close box when Cancel is offered).
  virtual QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption,
                                          const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);
  // The dialog keeps its settings and last choice between calls; empty
  // when cancelled.
  virtual std::optional<QString> ChooseOpenFile(QFileDialog& dialog);
  virtual std::optional<QString> ChooseSaveFile(QFileDialog& dialog);
  // A message with the error icon and one OK button.
  virtual void ShowError(QWidget* parent, const QString& caption, const QString& text);
  // A message with the warning icon and one OK button.
  virtual void ShowWarning(QWidget* parent, const QString& caption, const QString& text);
  // A message without icon and one OK button, centred on the screen.
  virtual void ShowInfo(QWidget* parent, const QString& caption, const QString& text);
  // What an outside program wrote (text) and how it ended (status, one
  // line), in a box that fits the screen, with one OK button.
  virtual void ShowOutput(QWidget* parent, const QString& caption, const QString& text, const QString& status);
  // The go-to-line dialog: a line from 1 to lineCount; empty when
  // cancelled.
  virtual std::optional<int> AskLine(QWidget* parent, int lineCount, int current);
};

// The window's components, every one it is built from, in a fixed order,
// each owned by the window.
struct TWindowParts {
  QMenuBar* Menu = nullptr;
  QMenu* Plik1 = nullptr;
  QAction* Nowy1 = nullptr;
  QAction* Otwrz1 = nullptr;
  QAction* Zapisz1 = nullptr;
  QAction* Zapiszjako1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Zamknij1 = nullptr;
  QMenu* Edycja1 = nullptr;
  QMenu* Informacje1 = nullptr;
  QAction* Oprogramie1 = nullptr;
  QAction* Cofnij1 = nullptr;
  QAction* Powtrz1 = nullptr;
  QAction* Kopiuj1 = nullptr;
  QAction* Wytnij1 = nullptr;
  QAction* Wklej1 = nullptr;
  QAction* Zaznaczwszystko1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  TEditorView* Edytor = nullptr;
  std::unique_ptr<TRuleHighlighter> Kolorowanie;
  QFileDialog* OknoOtworz = nullptr;
  QFileDialog* OknoZapisz = nullptr;
  QList<QIcon> ImageList1;
  QMenu* Opcje1 = nullptr;
  QAction* Zmienaduelitery1 = nullptr;
  QAction* Kompilujw1 = nullptr;
  QAction* Automatycznie = nullptr;
  QAction* N4 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  // The editor's context menu: the Edit menu's own items.
  QMenu* ContextMenu = nullptr;
  // Find, replace and go to line, after the Edit menu's own items.
  QAction* N5 = nullptr;
  QAction* Znajdz1 = nullptr;
  QAction* Znajdznastepny1 = nullptr;
  QAction* Znajdzpoprzedni1 = nullptr;
  QAction* Zamien1 = nullptr;
  QAction* Przejdzdowiersza1 = nullptr;
  // The find bar between the text and the status bar.
  TFindBar* FindBar = nullptr;
};

class TOkno : public QMainWindow, public TWindowParts {
  Q_OBJECT

 public:
  // arguments as QCoreApplication::arguments() gives them: the program
  // first, then the file to open, if any. dialogs null: the real ones.
  explicit TOkno(const QStringList& arguments, std::unique_ptr<TWindowDialogs> dialogs = nullptr,
                 QWidget* parent = nullptr);
  ~TOkno() override;

  // Document state: the file (empty when none), the name the caption
  // shows, the program title. They change only through SetDocument.
  QString SciezkaPliku;
  QString NazwaPliku;
  QString TytulProgramu;

  // Status bar panels.
  QLabel* Panel(int index) const { return panels_[index]; }

  TWindowDialogs& Dialogs() { return *dialogs_; }

  // The open and save dialogs (OknoOtworz, OknoZapisz) are built on first
  // use and kept for the window's life, so that each offers the last
  // folder and name again.
  QFileDialog& OpenDialog();
  QFileDialog& SaveDialog();

  // The error box: captioned with the program title, error icon, the
  // message with a full stop added when it has none.
  void ShowErrorBox(const QString& message);

  // Looks at the document's file now, as the window does when it gets the
  // focus back or the system reports a change (see CheckFile).
  void CheckFileNow();
  // Takes the recovery copy now instead of a few seconds after the last
  // change, and waits until it is written (or removed when there are no
  // unsaved changes).
  void WriteRecoveryCopyNow();
  // The status bar's note about the recovery copy and the encoding panel.
  QLabel* RecoveryNote() const { return recoveryNote_; }
  QLabel* EncodingPanel() const { return encodingPanel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Handlers, reached through the menu, the editor's events and the
  // window's own. They may throw; Guarded shows the error box.
  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void EdytorStatusChange(TStatusChanges Changes);
  void EdytorKeyUp(int Key, Qt::KeyboardModifiers Shift);
  void Nowy1Click();
  void Otwrz1Click();
  void Zapisz1Click();
  void Zapiszjako1Click();
  void Zamknij1Click();
  void Cofnij1Click();
  void Powtrz1Click();
  void Kopiuj1Click();
  void Wytnij1Click();
  void Wklej1Click();
  void Zaznaczwszystko1Click();
  void Znajdz1Click();
  void Znajdznastepny1Click();
  void Znajdzpoprzedni1Click();
  void Zamien1Click();
  void Przejdzdowiersza1Click();
  void Opcje1Click();
  void Zmienaduelitery1Click();
  void Kompilujw1Click();
  void Oprogramie1Click();

  // The one place where the document's file, the name the caption shows,
  // the modified flag and the caption change, always together: path empty
  // means no file (the name is then "beznazwy.asm").
  enum class TModifiedFlag { Keep, Clear };
  void SetDocument(const QString& path, TModifiedFlag flag);
  void OdswiezTytul();
  void ZmienLinieNaDuze();

  // The unsaved-changes prompt; true when the command may go on.
  bool AskToSave();
  // Save and Save As; false when nothing was written because a dialog was
  // cancelled. A failed write throws EFCreateError.
  bool SaveDocument();
  bool SaveDocumentAs();
  // The assembler's end: its messages or why wine could not run it.
  void ShowAssemblerOutcome(const TAssemblerOutcome& outcome);

  void BuildEditor();
  void BuildStatusBar();
  void BuildMenu();
  QFileDialog* BuildFileDialog(const char* name, QFileDialog::AcceptMode mode);
  void BuildContextMenu();
  // Puts the find bar under the editor.
  void BuildFindBar();
  // Runs a handler: an error ends the handler and shows the error box.
  void Guarded(const std::function<void()>& handler);
  // A shortcut of the Options menu's items about to act: the menu's handler
  // runs first.
  void HandleShortcutOverride(QKeyEvent* event);
  // The menu bar from the keyboard: F10 or a lone tap of Alt highlights
  // "Plik"; Escape from a menu opened by the mouse gives the keys back.
  void BuildMenuKeys();
  void OpenMenuBarByKeyboard();
  // The first size and place: 648 x 480 where that fits, always whole on
  // the screen's free area.
  void PlaceFirstTime();

  // --- the document's file on disk (document_file.cpp) -------------------
  // Reads the file into the editor (throws EFOpenError); the caption is
  // left to the caller, which sets it once.
  void ReadFile(const QString& path);
  // After a file was read: watched, encoding shown, a "Uwaga" when it holds
  // characters that cannot be shown, and a recovery copy offered.
  void AfterReading();
  // Before writing over the document's file: false when another program
  // changed it and the user does not want it replaced.
  bool MayWriteOver();
  // The file as read or last written changed: ask, reload or keep.
  void CheckFile();
  void WatchFile();
  void ShowEncoding();
  // The folder the file dialogs start in.
  void SetDialogFolder(QFileDialog& dialog, bool offerName);

  // --- the recovery copy ------------------------------------------------------
  void StartRecovery();
  void WriteRecoveryCopy();
  void RemoveRecoveryCopy();
  // A copy left by a program that no longer runs, for the document's file
  // (or for any document when anyPath): offered, restored or deleted.
  void OfferRecoveryCopy(bool anyPath);
  bool RestoreRecoveryCopy(const TRecoveryCopy& copy);
  void ReportRecoveryError(const QString& reason);

  std::unique_ptr<TWindowDialogs> dialogs_;
  QStringList arguments_;
  QLabel* panels_[3] = {};
  // The source files an assembler is running on now (absolute paths).
  std::set<QString> assembling_;
  // Menu-bar keys: Alt went down with nothing else since; the open menu
  // came from a mouse click on the bar.
  bool altAlone_ = false;
  bool menuByMouse_ = false;
  QLabel* recoveryNote_ = nullptr;
  QLabel* encodingPanel_ = nullptr;
  // The file as read, written or last accepted by the user.
  TFileGuard fileGuard_;
  QFileSystemWatcher* watcher_ = nullptr;
  bool checking_ = false;
  // Set while a file is read: the caption is rebuilt once afterwards.
  bool reading_ = false;
  QString lastFolder_;
  std::unique_ptr<TRecoveryStore> recovery_;
  std::unique_ptr<TRecoveryWriter> recoveryWriter_;
  std::unique_ptr<TDocumentListener> recoveryListener_;
  QTimer* recoveryTimer_ = nullptr;
  bool recoveryErrorReported_ = false;
};

// Loads Qt's Polish translation of its own texts (buttons "Tak", "Nie",
// "Anuluj", the file dialogs) whatever the user's locale. Returns false,
// and changes nothing, when the translation file is not installed.
bool InstallPolishTranslation(QCoreApplication& application);

// A path as the editor control and the launcher take it: UTF-8 on
// Windows, the file system's own bytes elsewhere.
std::string PathToNative(const QString& path);
