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
// (TWindowParts, ShowDocument, FindBar, ShowErrorBox), so that a Polish name
// always means one of the window's own. A widget's object name is the name
// of the member that holds it: Edytor, StatusBar1, RecoveryNote.

#include <QFileDialog>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/dialog_settings.h"
#include "app/document_session.h"
#include "app/elided_label.h"
#include "app/translations.h"
#include "app/window_dialogs.h"
#include "editor/editor.h"
#include "editor/line_marks.h"
#include "verdict/verdict.h"
#include "app/assembler_runs.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class TEditorView;
class TFindBar;
class TLiveCheck;
class TNaming;
class TRuleHighlighter;
class TVerdictPanel;
class TBoardDebugger;
struct TAssemblerOutcome;
struct TAsmResult;
struct TListingResult;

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
  // After the Options menu's own items: the built-in assembler (Ctrl+F9)
  // and the switch of the check while typing.
  QAction* Asemblujprogramem1 = nullptr;
  QAction* Sprawdzajskladnie1 = nullptr;
  // The assembler's verdict: the next and previous record, after the
  // Options menu's own items (and in the context menu below a separator),
  // and the panel in the find bar's place.
  QAction* Nastepnyblad1 = nullptr;
  QAction* Poprzedniblad1 = nullptr;
  QAction* N6 = nullptr;
  TVerdictPanel* VerdictPanel = nullptr;
  // The Run menu, after Informacje: the program on the simulated board,
  // and its debugger on the source lines.
  QMenu* Uruchom1 = nullptr;
  QAction* Uruchomkontynuuj1 = nullptr;
  QAction* Przerwij1 = nullptr;
  QAction* Zatrzymaj1 = nullptr;
  QAction* N7 = nullptr;
  QAction* Krok1 = nullptr;
  QAction* Kroknad1 = nullptr;
  QAction* Wyjdzzprocedury1 = nullptr;
  QAction* Uruchomdokursora1 = nullptr;
  QAction* N8 = nullptr;
  QAction* Pulapka1 = nullptr;
  QAction* N9 = nullptr;
  QMenu* Predkosc1 = nullptr;
  QAction* Czasrzeczywisty1 = nullptr;
  QAction* Jaknajszybciej1 = nullptr;
};

// The document's lines as one number, to know a text again (FNV-1a over
// the lines and their breaks).
std::uint64_t TextFingerprint(const TDocument& document);

class TOkno : public QMainWindow, public TWindowParts {
  Q_OBJECT

 public:
  // arguments: the program first, then the file to open, if any (or
  // kRestoreCopyOption and a recovery copy). dialogs null: the real ones.
  explicit TOkno(const QStringList& arguments, std::unique_ptr<TWindowDialogs> dialogs = nullptr,
                 QWidget* parent = nullptr);
  ~TOkno() override;

  // Document state, as the session last reported it: the file (empty when
  // none), the name the caption shows, the program title.
  QString SciezkaPliku;
  QString NazwaPliku;
  QString TytulProgramu;

  // The document's file, its watch and its recovery copy.
  TDocumentSession& Session() { return *session_; }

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
  // focus back or the system reports a change.
  void CheckFileNow();
  // Takes the recovery copy now instead of a few seconds after the last
  // change, and waits until it is written (or removed when there are no
  // unsaved changes).
  void WriteRecoveryCopyNow();
  // The status bar's notes about the file and the recovery copy, and the
  // encoding panel.
  QLabel* FileNote() const { return fileNote_; }
  QLabel* RecoveryNote() const { return recoveryNote_; }
  QLabel* EncodingPanel() const { return encodingPanel_; }
  // The check while typing, and what the status bar says of the marks on
  // the caret's line.
  TLiveCheck& LiveCheck() { return *liveCheck_; }
  QLabel* MarkNote() const { return markNote_; }
  // What the assembler is doing or said last: "Asembler pracuje...", the
  // verdict's summary, or why its listing could not be read.
  QLabel* AssemblerNote() const { return assemblerNote_; }
  // The menu "Nawigacja" and what it knows of the program's names.
  TNaming& Naming() { return *naming_; }
  // Whether an assembler still runs on the file (an absolute path).
  bool AssemblerRunning(const QString& path) const;
  // The simulated board and its debugger; what the status bar says of it.
  TBoardDebugger& BoardDebugger() { return *boardDebugger_; }
  QLabel* BoardNote() const { return boardNote_; }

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
  void Asemblujprogramem1Click();
  void Sprawdzajskladnie1Click();
  void Nastepnyblad1Click();
  void Poprzedniblad1Click();
  void Oprogramie1Click();
  void Uruchomkontynuuj1Click();
  void Przerwij1Click();
  void Zatrzymaj1Click();
  void Krok1Click();
  void Kroknad1Click();
  void Wyjdzzprocedury1Click();
  void Uruchomdokursora1Click();
  void Pulapka1Click();
  void Predkosc1Click();

  // The session's document in the caption and the panels: the one place
  // where the document state and the caption change.
  void ShowDocument();
  void OdswiezTytul();
  void ZmienLinieNaDuze();
  // The caret's column and line in the first two panels.
  void ShowCaret();

  // The unsaved-changes prompt; true when the command may go on.
  bool AskToSave();
  // Save and Save As; false when nothing was written because a dialog was
  // cancelled. A failed write throws EFCreateError.
  bool SaveDocument();
  bool SaveDocumentAs();
  // What both assemble commands do first: the question, the capitals and
  // the save (then the guard again, for the name a first save chose);
  // false when the command stops there.
  bool PrepareToAssemble();
  // The guard: the document's file has an assembler that still runs. Says
  // so and gives true.
  bool AssemblerBusyWarned();
  // Ctrl+F9's whole way: the checks of the name, the question, the
  // capitals, the save, the run beside the file and its verdict. The
  // result when the assembler ran; none when the command stopped before.
  std::optional<TAsmResult> AssembleOwn();
  // The built-in assembler's result for the file source, shown as a
  // verdict.
  void ShowOwnVerdict(const TAsmResult& result, const QString& source);
  // The assembler's end: its messages or why wine could not run it.
  // Nothing shows for a program that printed nothing when its listing was
  // read (the real assembler's way: its verdict is the listing).
  void ShowAssemblerOutcome(const TAssemblerOutcome& outcome, bool listingRead);
  // One look at a run: its listing read and shown as the verdict once
  // ready, its end reported.
  void AssemblerPolled(const TAssemblerRuns::TRunInfo& run, const TAssemblerWatch& watch,
                       TAssemblerWatch::TNews news);
  // The records of a listing that was read, as panel, marks and summary,
  // for the document's file source; hexPath names the run's X.hex, stamp
  // the point in the text's history of the text assembled.
  void ShowVerdict(const TListingResult& listing, const QString& source, const QString& hexPath, TMarkStamp stamp);
  // Either assembler's verdict as panel, marks and summary.
  void ShowVerdict(TVerdict verdict, const QString& source, TMarkStamp stamp);
  // Whether DSM51ASS's verdict is of the text as it is now: this file's,
  // not edited since the run started.
  bool VerdictStandsNow() const;
  // While it stands, what the check while typing alone calls an error is
  // not shown as one, and how the two differ is written to the log, once
  // a verdict.
  void AgreeWithTheVerdict();
  // The panel's rows name the lines their marks are on now.
  void RefreshRecordRows();
  // Forgets the verdict: marks, panel, summary.
  void ClearVerdict();
  void SetAssemblerNote(const QString& text);
  // The panel in the find bar's place: one of the two at a time.
  void ShowVerdictPanel();
  void CloseVerdictPanel();
  // The record in the panel's row: the caret to the line its mark is on
  // now (the line the listing named when the mark has gone).
  void GoToRecord(int row);
  // F8 and Shift+F8: the next or previous line with a record (the check's
  // marks when there is no verdict).
  void GoToNextRecord(bool forward);
  // The line a record's mark is on now, after the edits since the verdict.
  int RecordLineNow(int row) const;
  void BuildVerdictPanel();
  // F8 and Shift+F8 are enabled while the text holds marks of a verdict or
  // of the check while typing.
  void EnableRecordItems();

  void BuildEditor();
  void BuildStatusBar();
  // The document's session, whose reports the window shows.
  void BuildSession();
  void BuildMenu();
  QFileDialog* BuildFileDialog(const char* name, QFileDialog::AcceptMode mode);
  void BuildContextMenu();
  // Puts the find bar under the editor.
  void BuildFindBar();
  // The check while typing and its status-bar notes, after the menu.
  void BuildLiveCheck();
  // The board's debugger, its menu's checkable speed and its status note.
  void BuildBoardDebugger();
  // Before a command of the Run menu that needs a program on the board:
  // the text assembled with Ctrl+F9's way and loaded when none is loaded
  // or the text changed since (fresh: it was loaded now); false when
  // there is none to go on with.
  bool EnsureProgramLoaded(bool& fresh);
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

  // The folder the file dialogs start in.
  void SetDialogFolder(QFileDialog& dialog, bool offerName);

  std::unique_ptr<TWindowDialogs> dialogs_;
  QStringList arguments_;
  QLabel* panels_[3] = {};
  // The outside assembler's runs.
  TAssemblerRuns* runs_ = nullptr;
  // The last verdict (its records in the assembler's order, at the lines
  // it named; a record's mark has its place there as its tag), the file it
  // is about and the point in the text's history of the text assembled.
  TVerdict verdict_;
  QString verdictSource_;
  TMarkStamp verdictStamp_ = 0;
  // The text DSM51ASS last gave a verdict on, known again by its
  // fingerprint, and its file.
  struct TAssembledText {
    QString source;
    std::uint64_t fingerprint = 0;
  };
  std::optional<TAssembledText> dsmText_;
  bool disagreementsLogged_ = false;
  // Edits make the panel's rows name their marks' lines anew, once a burst.
  std::unique_ptr<TDocumentListener> rowsFollow_;
  QTimer* rowsTimer_ = nullptr;
  TElidedLabel* assemblerNote_ = nullptr;
  // Menu-bar keys: Alt went down with nothing else since; the open menu
  // came from a mouse click on the bar.
  bool altAlone_ = false;
  bool menuByMouse_ = false;
  TElidedLabel* fileNote_ = nullptr;
  TElidedLabel* recoveryNote_ = nullptr;
  QLabel* encodingPanel_ = nullptr;
  TElidedLabel* markNote_ = nullptr;
  std::unique_ptr<TLiveCheck> liveCheck_;
  TBoardDebugger* boardDebugger_ = nullptr;
  QLabel* boardNote_ = nullptr;
  // A child of the window, deleted first when the window goes.
  TNaming* naming_ = nullptr;
  std::unique_ptr<TDocumentSession> session_;
  // What the file dialogs write into Qt's settings, taken back when they go.
  std::unique_ptr<TDialogSettingsKeeper> dialogSettings_;
};
