#include "app/main_prog.h"
#include "app/naming_window.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/board_debugger.h"
#include "app/elided_label.h"
#include "app/find_bar.h"
#include "app/live_check.h"
#include "text/file_codec.h"
#include "app/menu_pictures.h"
#include "app/system_look.h"
#include "editor/view/editor_font.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "dsm51ass/assembler.h"
#include "text/codepage1250.h"
#include "resources/builtin_resources.h"
#include "velmora_version.h"

// Resources compiled into a static library are registered by hand; the
// macro must stand outside any namespace.
static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora_icons); }

namespace {

const char* const kProgramTitle = "Velmora v" VELMORA_VERSION;
const char* const kPromptText = "Plik został zmodyfikowany. Czy chcesz zapisać zmiany?";
const char* const kCharactersReplaced =
    "Niektórych znaków nie można zapisać w kodowaniu Windows-1250; zastąpiono je znakiem „?”.";

// The editor's text at start-up: a jump over the vector table to the
// program start.
const char* const kInitialText = "\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:";

const int kWindowWidth = 648;
const int kWindowHeight = 480;
const int kRightEdge = 24;

// The editor control and the platform layer word their errors in UTF-8
// (file names included).
QString ErrorText(const char* text) { return QString::fromUtf8(text); }

// A caret panel as wide as its text, and never narrower than seven digits
// (a million-line file), so that it does not change width at every step.
void FitPanel(QLabel* panel) {
  const QFontMetrics metrics = panel->fontMetrics();
  const int text = std::max(metrics.horizontalAdvance(QStringLiteral("X:0000000")),
                            metrics.horizontalAdvance(panel->text()));
  panel->setFixedWidth(std::max(50, text + 2 * panel->frameWidth() + 4));
}

}  // namespace

// -------------------------------------------------------------- window ---

TOkno::TOkno(const QStringList& arguments, std::unique_ptr<TWindowDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TWindowDialogs>()),
      arguments_(arguments) {
  InitVelmoraResources();
  setObjectName("Okno");
  // The system's user-interface font and tooltip colours (system_look.h).
  UseSystemLook();
  setFont(SystemUiFont());
  // The window's own picture goes to the window system at every size it
  // has when the window is made (on X11 all of them are decoded then):
  // up to 64 pixels, as window lists and title bars show it; the large
  // ones are the desktop file's and the program file's.
  setWindowIcon(LoadPicture(QStringLiteral("velmora"), 64));

  // In TWindowParts's order: editor, status bar, menu (its pictures
  // come from the image list), highlighter, dialogs.
  for (int i = 0; i < static_cast<int>(TPicture::Count); ++i) {
    ImageList1.append(LoadPicture(QString::fromLatin1(PictureName(static_cast<TPicture>(i)))));
  }
  BuildEditor();
  BuildFindBar();
  BuildVerdictPanel();
  BuildStatusBar();
  BuildSession();
  BuildMenu();
  BuildContextMenu();
  BuildLiveCheck();
  BuildBoardDebugger();
  naming_ = new TNaming(*this);
  Kolorowanie = std::make_unique<TRuleHighlighter>();
  Edytor->Editor().SetHighlighter(Kolorowanie.get());

  BuildMenuKeys();
  PlaceFirstTime();

  FormCreate();
}

TOkno::~TOkno() {
  // The board's debugger listens to the editor's document, which would
  // go before it otherwise.
  delete boardDebugger_;
  boardDebugger_ = nullptr;
  // It listens to the editor's document: it goes while that is there.
  delete naming_;
  naming_ = nullptr;
  // The marks' words are read from members that go before the editor.
  if (Edytor) Edytor->SetMarkWords({});
  // Its worker goes before anything it reads.
  liveCheck_.reset();
  // The recovery copy goes with a normal end, while the editor is there.
  session_.reset();
  // The dialogs go now rather than with the other children, so that what
  // they write on their way out can be taken back.
  delete OknoOtworz;
  delete OknoZapisz;
  OknoOtworz = OknoZapisz = nullptr;
  if (dialogSettings_) dialogSettings_->Restore();
  // The editor widget outlives our members (Qt deletes children later), so
  // it must let go of the highlighter before that goes.
  if (Edytor) Edytor->Editor().SetHighlighter(nullptr);
}

void TOkno::BuildEditor() {
  Edytor = new TEditorView(this);
  Edytor->setObjectName("Edytor");
  setCentralWidget(Edytor);

  Edytor->SetEditorFont(ChooseEditorFont(13));
  Edytor->SetGutterFont(ChooseEditorFont(11));

  Edytor->SetRightEdge(kRightEdge);
  Edytor->SetRightEdgeColor(QColor(192, 220, 192));
  Edytor->SetGutterDigits(3);
  Edytor->SetGutterOffsets(2, 2);
  Edytor->SetGutterBorderColor(Qt::black);

  TEditor& editor = Edytor->Editor();
  editor.SetOptions(kDefaultEditorOptions);
  editor.SetText(kInitialText);

  connect(Edytor, &TEditorView::StatusChanged, this,
          [this](TStatusChanges changes) { Guarded([&] { EdytorStatusChange(changes); }); });
  connect(Edytor, &TEditorView::CharactersReplaced, this,
          [this] { dialogs_->ShowWarning(this, "Uwaga", kCharactersReplaced); });
  connect(Edytor, &TEditorView::KeyReleased, this,
          [this](int key, Qt::KeyboardModifiers modifiers) {
            Guarded([&] { EdytorKeyUp(key, modifiers); });
          });
  Edytor->setFocus();
}

void TOkno::BuildStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(true);
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(StatusBar1);
    panels_[i]->setObjectName(QString("Panel%1").arg(i + 1));
  }
  // Two sunken caret panels, sized to what they show; the title panel,
  // without bevel, takes the rest.
  for (int i = 0; i < 2; ++i) {
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FitPanel(panels_[i]);
    StatusBar1->addWidget(panels_[i]);
  }
  panels_[2]->setFrameStyle(QFrame::NoFrame);
  StatusBar1->addWidget(panels_[2], 1);
  // Beyond the three panels, on the right: what became of the file, a note
  // when the recovery copy cannot be written, and the document's encoding.
  assemblerNote_ = new TElidedLabel(StatusBar1);
  assemblerNote_->setObjectName("AssemblerNote");
  assemblerNote_->hide();
  StatusBar1->addPermanentWidget(assemblerNote_);
  fileNote_ = new TElidedLabel(StatusBar1);
  fileNote_->setObjectName("FileNote");
  fileNote_->hide();
  StatusBar1->addPermanentWidget(fileNote_);
  recoveryNote_ = new TElidedLabel(StatusBar1);
  recoveryNote_->setObjectName("RecoveryNote");
  recoveryNote_->hide();
  StatusBar1->addPermanentWidget(recoveryNote_);
  encodingPanel_ = new QLabel(StatusBar1);
  encodingPanel_->setObjectName("EncodingPanel");
  encodingPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusBar1->addPermanentWidget(encodingPanel_);
}

void TOkno::BuildSession() {
  session_ = std::make_unique<TDocumentSession>(Edytor->Editor(), *dialogs_, this);
  connect(session_.get(), &TDocumentSession::Changed, this, [this] { ShowDocument(); });
  connect(session_.get(), &TDocumentSession::Failed, this, [this](const QString& message) { ShowErrorBox(message); });
  connect(session_.get(), &TDocumentSession::RecoveryFailed, this, [this](const QString& note) {
    recoveryNote_->setText(note);
    recoveryNote_->show();
  });
}

void TOkno::BuildFindBar() {
  // The bar sits under the text and above the status bar: the text's area
  // shrinks while it is shown, nothing is covered.
  auto* area = new QWidget(this);
  area->setObjectName("EditorArea");
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  takeCentralWidget();
  layout->addWidget(Edytor, 1);
  FindBar = new TFindBar(Edytor, area);
  layout->addWidget(FindBar);
  FindBar->hide();
  setCentralWidget(area);
  Edytor->setFocus();
}

QFileDialog& TOkno::OpenDialog() {
  if (!OknoOtworz) OknoOtworz = BuildFileDialog("OknoOtworz", QFileDialog::AcceptOpen);
  return *OknoOtworz;
}

QFileDialog& TOkno::SaveDialog() {
  // Choosing an existing file asks before it is replaced (the dialog's own
  // question; No returns to the dialog).
  if (!OknoZapisz) OknoZapisz = BuildFileDialog("OknoZapisz", QFileDialog::AcceptSave);
  return *OknoZapisz;
}

QFileDialog* TOkno::BuildFileDialog(const char* name, QFileDialog::AcceptMode mode) {
  // Shown without their patterns, so the choices read exactly "Pliki ASM
  // (*.asm)" and "Wszystkie pliki"; the first names its pattern twice
  // because the shown text keeps everything before the last one.
  const QStringList filters = {"Pliki ASM (*.asm) (*.asm)", "Wszystkie pliki (*)"};
  if (!dialogSettings_) dialogSettings_ = std::make_unique<TDialogSettingsKeeper>();
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(name);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix("asm");
  // Qt's own dialog can be accepted with Enter while the name field's
  // completion list is open; the list then outlives the dialog and, as a
  // popup, takes every key from the window until Escape. It goes with the
  // dialog.
  connect(dialog, &QDialog::finished, dialog, [dialog] {
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
      if (QCompleter* completer = field->completer(); completer && completer->popup()) completer->popup()->hide();
    }
  });
  return dialog;
}

void TOkno::PlaceFirstTime() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    resize(kWindowWidth, kWindowHeight);
    return;
  }
  // The window manager's frame is not known before the window shows; room
  // is left for a usual one, so that the frame too stays on the screen.
  const QMargins frame(8, 32, 8, 8);
  const QRect room = screen->availableGeometry().marginsRemoved(frame);
  const QSize size = QSize(kWindowWidth, kWindowHeight).boundedTo(room.size());
  resize(size);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

// ---------------------------------------------------------- start-up ---

void TOkno::FormCreate() {
  Edytor->SetRightEdgeColor(QColor(229, 229, 229));
  TytulProgramu = kProgramTitle;
  // The caret's place from the start, as after reading a file.
  ShowCaret();
  panels_[2]->setText(TytulProgramu);
  ShowDocument();
  session_->StartRecovery();

  bool loaded = false;
  if (arguments_.size() > 2 && arguments_.at(1) == QLatin1String(kRestoreCopyOption)) {
    // Started by another window for one of the copies offered there; the
    // others are that window's to offer.
    Guarded([&] { session_->RestoreCopyFile(arguments_.at(2)); });
    loaded = true;
  } else if (arguments_.size() > 1) {
    // The path is kept as typed (not made absolute), but only once the
    // file was read: a later Save must never write the initial lines over
    // a file that could not be read.
    const QString path = arguments_.at(1);
    Guarded([&] { loaded = session_->Open(path); });
  }
  // Without a file, unsaved work of any document left by a program that
  // ended is offered.
  if (!loaded) Guarded([this] { session_->OfferRecoveryCopies(true); });

  // The rules come last, so the command-line file is coloured too; they
  // are loaded also when that file could not be read.
  Guarded([this] {
    std::istringstream s{std::string(BuiltinResource("ID_AM8051"))};
    Kolorowanie->LoadFromStream(s);
  });
}

// ------------------------------------------------------------ helpers ---

void TOkno::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorText(e.what()));
  }
}

void TOkno::ShowErrorBox(const QString& message) {
  QString text = message;
  if (!text.isEmpty() && !text.endsWith('.')) text += '.';
  dialogs_->ShowError(this, TytulProgramu, text);
}

void TOkno::ShowDocument() {
  // A verdict is about one file: another document (or none) drops it.
  if (!verdictSource_.isEmpty() && QFileInfo(session_->Path()).absoluteFilePath() != verdictSource_) ClearVerdict();
  SciezkaPliku = session_->Path();
  NazwaPliku = session_->Name();
  fileNote_->setText(session_->FileNote());
  fileNote_->setVisible(!session_->FileNote().isEmpty());
  encodingPanel_->setText(QString::fromLatin1(EncodingName(Edytor->Editor().Document().Encoding())));
  OdswiezTytul();
}

void TOkno::CheckFileNow() { Guarded([this] { session_->CheckFile(); }); }

void TOkno::WriteRecoveryCopyNow() { session_->WriteRecoveryCopyNow(); }

void TOkno::OdswiezTytul() {
  QString caption = TytulProgramu + " - [" + NazwaPliku + "]";
  if (Edytor->Editor().Modified()) caption += " *";
  // "[*]" is Qt's placeholder for the modified mark; doubled it stands
  // for itself (a file may well be named "*").
  caption.replace("[*]", "[*][*]");
  setWindowTitle(caption);
}

bool TOkno::AskToSave() {
  if (!Edytor->Editor().Modified()) return true;
  const auto answer =
      dialogs_->Ask(this, "Uwaga", kPromptText,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  switch (answer) {
    case QMessageBox::Yes:
      // Only go on when the text is safe: a cancelled save dialog or a
      // failed write stops the command like Cancel.
      return SaveDocument();
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

bool TOkno::SaveDocument() {
  if (SciezkaPliku.isEmpty()) return SaveDocumentAs();
  return session_->Save();
}

bool TOkno::SaveDocumentAs() {
  QFileDialog& dialog = SaveDialog();
  SetDialogFolder(dialog, true);
  const std::optional<QString> chosen = dialogs_->ChooseSaveFile(dialog);
  if (!chosen) return false;
  return session_->SaveAs(*chosen);
}

void TOkno::SetDialogFolder(QFileDialog& dialog, bool offerName) {
  if (!SciezkaPliku.isEmpty()) {
    const QFileInfo file(SciezkaPliku);
    dialog.setDirectory(file.absolutePath());
    if (offerName) dialog.selectFile(file.fileName());
    return;
  }
  // Never the program's own folder, where a Windows start leaves the
  // current one: the last folder used, else the user's documents.
  QString folder = session_->LastFolder();
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  dialog.setDirectory(folder);
  if (offerName) dialog.selectFile(session_->Name());
}

// ---------------------------------------------------------- document ---

void TOkno::Nowy1Click() {
  if (!AskToSave()) return;
  session_->New();
}

void TOkno::Otwrz1Click() {
  if (!AskToSave()) return;
  QFileDialog& dialog = OpenDialog();
  SetDialogFolder(dialog, false);
  const std::optional<QString> chosen = dialogs_->ChooseOpenFile(dialog);
  if (!chosen) return;
  // A file that cannot be opened leaves the previous document as it was.
  session_->Open(*chosen);
}

void TOkno::Zapisz1Click() { SaveDocument(); }

void TOkno::Zapiszjako1Click() { SaveDocumentAs(); }

void TOkno::Zamknij1Click() { close(); }

void TOkno::FormCloseQuery(bool& CanClose) { CanClose = AskToSave(); }

void TOkno::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  try {
    FormCloseQuery(canClose);
  } catch (const std::exception& e) {
    canClose = false;
    ShowErrorBox(ErrorText(e.what()));
  }
  if (canClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TOkno::ShowCaret() {
  const TBufferCoord caret = Edytor->Editor().CaretXY();
  panels_[0]->setText(QString::asprintf("X:%2d", caret.Char));
  panels_[1]->setText(QString::asprintf("Y:%2d", caret.Line));
  FitPanel(panels_[0]);
  FitPanel(panels_[1]);
}

void TOkno::EdytorStatusChange(TStatusChanges Changes) {
  if (Changes & (scAll | scCaretX | scCaretY)) ShowCaret();
  // A whole new text is the program's own doing (a file read, a new
  // document): the command that did it shows the document once it is done.
  if (!(Changes & scAll)) OdswiezTytul();
}

// -------------------------------------------------------------- edit ---

void TOkno::Cofnij1Click() { Edytor->Editor().Undo(); }
void TOkno::Powtrz1Click() { Edytor->Editor().Redo(); }
void TOkno::Kopiuj1Click() { Edytor->Editor().CopyToClipboard(); }
void TOkno::Wytnij1Click() { Edytor->Editor().CutToClipboard(); }
void TOkno::Wklej1Click() { Edytor->Editor().PasteFromClipboard(); }
void TOkno::Zaznaczwszystko1Click() { Edytor->Editor().SelectAll(); }

// ------------------------------------------------- find and go to line ---

void TOkno::Znajdz1Click() { FindBar->ShowFind(); }
void TOkno::Znajdznastepny1Click() { FindBar->FindNext(); }
void TOkno::Znajdzpoprzedni1Click() { FindBar->FindPrevious(); }
void TOkno::Zamien1Click() { FindBar->ShowReplace(); }

void TOkno::Przejdzdowiersza1Click() {
  TEditor& editor = Edytor->Editor();
  const std::optional<int> line = dialogs_->AskLine(this, editor.LineCount(), editor.CaretY());
  if (!line || editor.LineCount() == 0) return;
  const int target = std::clamp(*line, 1, editor.LineCount());
  editor.SetCaretXY({1, target});
  editor.SetTopLine(target - editor.LinesInWindow() / 2);
  editor.EnsureCursorPosVisible();
  Edytor->setFocus();
}

// --------------------------------------------------- capital letters ---

void TOkno::EdytorKeyUp(int, Qt::KeyboardModifiers Shift) {
  const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  if (Automatycznie->isChecked() && (Shift & all) != all) ZmienLinieNaDuze();
}

void TOkno::ZmienLinieNaDuze() {
  // Only a to z: letters of the code page beyond ASCII stay as typed.
  Edytor->Editor().UpperCaseCaretLine();
}

void TOkno::Zmienaduelitery1Click() {
  TEditor& editor = Edytor->Editor();
  editor.SetText(WholeTextCapitals(editor.GetText(), editor.Document().Encoding()));
}

// ---------------------------------------------------------- assemble ---

void TOkno::Opcje1Click() {
  const QFileInfo file(SciezkaPliku);
  Kompilujw1->setEnabled(!SciezkaPliku.isEmpty() && file.exists() && file.isFile());
  EnableRecordItems();
}

// ------------------------------------------------------- information ---

void TOkno::Oprogramie1Click() {
  // One line per entry; Qt breaks lines at LF.
  const QStringList lines = {
      "Autorem programu jest zespół Velmora",
      "Prawa autorskie © 2026 zespół Velmora",
      "",
      "Wersja " VELMORA_VERSION,
      // The program has no web site; an address that does not exist would
      // only send the user astray.
      "",
  };
  dialogs_->ShowInfo(this, TytulProgramu, lines.join('\n'));
}


bool TOkno::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    HandleShortcutOverride(static_cast<QKeyEvent*>(event));
  }
  // Back from another program: has it changed the file? Asked after the
  // activation is done, not inside it.
  if (event->type() == QEvent::WindowActivate) {
    QTimer::singleShot(0, this, [this] { CheckFileNow(); });
  }
  return QMainWindow::event(event);
}
