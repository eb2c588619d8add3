#include "app/main_prog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QSvgRenderer>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>

#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "platform/codepage1250.h"
#include "platform/assembler.h"
#include "resources/builtin_resources.h"

// Resources compiled into a static library are registered by hand; the
// macro must stand outside any namespace.
static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora); }

namespace {

const char* const kProgramTitle = "Velmora v0.2";
const char* const kUntitled = "beznazwy.asm";
const char* const kAssembler = "DSM51ASS.EXE";
const char* const kPromptText = "Plik został zmodyfikowany. Czy chcesz zapisać zmiany?";
const char* const kAssembleQuestion = "Uwaga! Plik zostanie nadpisany! Czy chcesz kontynuować?";
const char* const kCharactersReplaced =
    "Niektórych znaków nie można zapisać w kodowaniu Windows-1250; zastąpiono je znakiem „?”.";
const char* const kAssemblerMissing =
    "Plik DSM51ASS.EXE nie istnieje w katalogu z zapisanym plikiem. Kompilacja nie może być "
    "przeprowadzona.";

// The built-in window description's initial text: a jump over the vector
// table to the program start.
const char* const kInitialText = "\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:";

const int kWindowWidth = 648;
const int kWindowHeight = 480;
const int kRightEdge = 24;

// The menu pictures, by their index in the image list.
const char* const kPictures[] = {
    ":/icons/new.svg",   ":/icons/open.svg",  ":/icons/save.svg",     ":/icons/cut.svg",
    ":/icons/copy.svg",  ":/icons/paste.svg", ":/icons/undo.svg",     ":/icons/redo.svg",
    ":/icons/about.svg", ":/icons/assemble.svg", ":/icons/saveas.svg", ":/icons/close.svg",
};

// Drawn here rather than through the icon engine plugin, so the pictures
// show even where that plugin is not installed; 16 px for normal screens
// and 32 px for high-density ones.
QIcon RenderIcon(const QString& path, std::initializer_list<int> sizes) {
  QSvgRenderer renderer(path);
  QIcon icon;
  for (const int size : sizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // At the design size the drawing sits on the pixel grid; smoothing
    // would only blur it.
    painter.setRenderHint(QPainter::Antialiasing, size > 16);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The editor control and the platform layer word their errors in UTF-8
// (file names included).
QString ErrorText(const char* text) { return QString::fromUtf8(text); }

// What the assembler wrote: UTF-8 when it is (wine's own messages, a
// program of this system), else the bytes of a Windows program in
// Windows-1250.
QString OutputText(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError()) text = QString::fromStdString(Cp1250ToUtf8(bytes));
  return text;
}

}  // namespace

bool InstallPolishTranslation(QCoreApplication& application) {
  // The platform's own texts (message-box buttons, file dialogs): beside
  // the program where a Windows deployment puts them, else Qt's own folder.
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList folders = {programDir + "/translations", programDir,
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  auto* translator = new QTranslator(&application);
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_pl"), folder)) {
      QCoreApplication::installTranslator(translator);
      QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
      return true;
    }
  }
  // Without the file the platform's texts stay English; nothing else
  // depends on it.
  delete translator;
  return false;
}

std::string PathToNative(const QString& path) {
#ifdef _WIN32
  // The editor control and the launcher take UTF-8 paths and convert them
  // for the wide file functions themselves.
  return QDir::toNativeSeparators(path).toUtf8().toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

// ------------------------------------------------------------- dialogs ---

QMessageBox::StandardButton TOknoDialogs::Ask(QWidget* parent, const QString& caption,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Warning, caption, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  const int result = box.exec();
  return static_cast<QMessageBox::StandardButton>(result);
}

std::optional<QString> TOknoDialogs::ChooseOpenFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> TOknoDialogs::ChooseSaveFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void TOknoDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TOknoDialogs::ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TOknoDialogs::ShowOutput(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TOknoDialogs::ShowInfo(QWidget*, const QString& caption, const QString& text) {
  // Without a parent the box centres on the screen, not on the window.
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.exec();
}

// -------------------------------------------------------------- window ---

TOkno::TOkno(const QStringList& arguments, std::unique_ptr<TOknoDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TOknoDialogs>()),
      arguments_(arguments) {
  InitVelmoraResources();
  setObjectName("Okno");
  // "MS Sans Serif" of the original is the system's user-interface font.
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setWindowIcon(RenderIcon(":/icons/velmora.svg", {16, 32, 48, 256}));

  // The window description's order: editor, status bar, menu (its pictures
  // come from the image list), highlighter, dialogs.
  // Menu pictures are only ever shown small: rendering them larger would
  // only slow the start.
  for (const char* picture : kPictures) ImageList1.append(RenderIcon(picture, {16, 32}));
  BuildEditor();
  BuildStatusBar();
  BuildMenu();
  BuildContextMenu();
  Kolorowanie = std::make_unique<TRuleHighlighter>();
  Edytor->Editor().SetHighlighter(Kolorowanie.get());
  BuildDialogs();

  resize(kWindowWidth, kWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen->availableGeometry()));
  }

  FormCreate();
}

TOkno::~TOkno() {
  // The editor widget outlives our members (Qt deletes children later), so
  // it must let go of the highlighter before that goes.
  if (Edytor) Edytor->Editor().SetHighlighter(nullptr);
}

void TOkno::BuildEditor() {
  Edytor = new TEditorView(this);
  Edytor->setObjectName("Edytor");
  setCentralWidget(Edytor);

  QFont textFont = QFontDatabase::families().contains("Courier New")
                       ? QFont("Courier New")
                       : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  textFont.setStyleHint(QFont::TypeWriter);
  QFont gutterFont = textFont;
  textFont.setPixelSize(13);
  gutterFont.setPixelSize(11);
  Edytor->SetEditorFont(textFont);
  Edytor->SetGutterFont(gutterFont);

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
  // Two sunken caret panels, wide enough for a seven-digit column or line
  // (a million-line file); the title panel, without bevel, takes the rest.
  for (int i = 0; i < 2; ++i) {
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const int text = panels_[i]->fontMetrics().horizontalAdvance(QStringLiteral("X:0000000"));
    panels_[i]->setFixedWidth(std::max(50, text + 2 * panels_[i]->frameWidth() + 4));
    StatusBar1->addWidget(panels_[i]);
  }
  panels_[2]->setFrameStyle(QFrame::NoFrame);
  StatusBar1->addWidget(panels_[2], 1);
}

QAction* TOkno::AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                        int picture, void (TOkno::*handler)()) {
  auto* item = new QAction(caption, this);
  if (!shortcut.isEmpty()) item->setShortcut(shortcut);
  if (picture >= 0) item->setIcon(ImageList1.at(picture));
  if (handler) {
    connect(item, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  }
  menu->addAction(item);
  // On the window too, so the shortcut works while no menu is open on
  // platforms that keep the menu bar outside the window.
  addAction(item);
  return item;
}

void TOkno::BuildMenu() {
  Menu = menuBar();
  Menu->setObjectName("Menu");
  Menu->setLayoutDirection(Qt::LeftToRight);

  Plik1 = Menu->addMenu("Plik");
  Nowy1 = AddItem(Plik1, "&Nowy", QKeySequence(Qt::CTRL | Qt::Key_N), 0, &TOkno::Nowy1Click);
  Otwrz1 = AddItem(Plik1, "&Otwórz", QKeySequence(Qt::CTRL | Qt::Key_O), 1, &TOkno::Otwrz1Click);
  Zapisz1 = AddItem(Plik1, "Zapi&sz", QKeySequence(Qt::CTRL | Qt::Key_S), 2, &TOkno::Zapisz1Click);
  Zapiszjako1 = AddItem(Plik1, "Z&apisz jako...", {}, 10, &TOkno::Zapiszjako1Click);
  N1 = Plik1->addSeparator();
  Zamknij1 = AddItem(Plik1, "Zamknij", QKeySequence(Qt::CTRL | Qt::Key_F4), 11, &TOkno::Zamknij1Click);

  Edycja1 = Menu->addMenu("Edycja");
  Cofnij1 = AddItem(Edycja1, "&Cofnij", QKeySequence(Qt::CTRL | Qt::Key_Z), 6, &TOkno::Cofnij1Click);
  Powtrz1 = AddItem(Edycja1, "&Powtórz", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), 7,
                    &TOkno::Powtrz1Click);
  N2 = Edycja1->addSeparator();
  Kopiuj1 = AddItem(Edycja1, "&Kopiuj", QKeySequence(Qt::CTRL | Qt::Key_C), 4, &TOkno::Kopiuj1Click);
  Wytnij1 = AddItem(Edycja1, "&Wytnij", QKeySequence(Qt::CTRL | Qt::Key_X), 3, &TOkno::Wytnij1Click);
  Wklej1 = AddItem(Edycja1, "Wkl&ej", QKeySequence(Qt::CTRL | Qt::Key_V), 5, &TOkno::Wklej1Click);
  N3 = Edycja1->addSeparator();
  Zaznaczwszystko1 = AddItem(Edycja1, "Z&aznacz wszystko", QKeySequence(Qt::CTRL | Qt::Key_A), 0,
                             &TOkno::Zaznaczwszystko1Click);

  Opcje1 = Menu->addMenu("Opcje");
  connect(Opcje1, &QMenu::aboutToShow, this, [this] { Guarded([this] { Opcje1Click(); }); });
  Zmienaduelitery1 = AddItem(Opcje1, "Zmień całość na DUŻE LITERY", {}, 7,
                             &TOkno::Zmienaduelitery1Click);
  Automatycznie = AddItem(Opcje1, "Automatycznie zmieniaj wpisany tekst na duże litery", {}, -1,
                          nullptr);
  Automatycznie->setCheckable(true);
  Automatycznie->setChecked(true);
  N4 = Opcje1->addSeparator();
  Kompilujw1 = AddItem(Opcje1, "Kompiluj w DSM51ASS.EXE", QKeySequence(Qt::Key_F9), 9,
                       &TOkno::Kompilujw1Click);

  Informacje1 = Menu->addMenu("Informacje");
  Oprogramie1 = AddItem(Informacje1, "O programie", QKeySequence(Qt::Key_F1), 8,
                        &TOkno::Oprogramie1Click);

  // The menu's shortcuts must reach the menu even where the editor has a
  // key of its own for them.
  QList<QKeyCombination> shortcuts;
  for (const QAction* item : actions()) {
    if (!item->shortcut().isEmpty()) shortcuts.append(item->shortcut()[0]);
  }
  Edytor->SetWindowShortcuts(shortcuts);
}

void TOkno::BuildContextMenu() {
  // The same actions as the Edit menu: captions, pictures, shortcuts,
  // enabled states and handlers are shared.
  MenuKontekstowe = new QMenu(this);
  MenuKontekstowe->setObjectName("MenuKontekstowe");
  MenuKontekstowe->addActions(Edycja1->actions());
  connect(Edytor, &TEditorView::ContextMenuRequested, this,
          [this](const QPoint& at) { MenuKontekstowe->popup(at); });
}

void TOkno::BuildDialogs() {
  // Shown without their patterns, so the choices read exactly "Pliki ASM
  // (*.asm)" and "Wszystkie pliki"; the first names its pattern twice
  // because the shown text keeps everything before the last one.
  const QStringList filters = {"Pliki ASM (*.asm) (*.asm)", "Wszystkie pliki (*)"};
  OknoOtworz = new QFileDialog(this);
  OknoOtworz->setObjectName("OknoOtworz");
  OknoOtworz->setAcceptMode(QFileDialog::AcceptOpen);
  OknoOtworz->setFileMode(QFileDialog::ExistingFile);
  OknoOtworz->setOption(QFileDialog::HideNameFilterDetails, true);
  OknoOtworz->setNameFilters(filters);
  OknoOtworz->setDefaultSuffix("asm");

  OknoZapisz = new QFileDialog(this);
  OknoZapisz->setObjectName("OknoZapisz");
  OknoZapisz->setAcceptMode(QFileDialog::AcceptSave);
  OknoZapisz->setFileMode(QFileDialog::AnyFile);
  OknoZapisz->setOption(QFileDialog::HideNameFilterDetails, true);
  OknoZapisz->setNameFilters(filters);
  OknoZapisz->setDefaultSuffix("asm");
  // Choosing an existing file asks before it is replaced (the dialog's own
  // question; No returns to the dialog).
}

// ---------------------------------------------------------- start-up ---

void TOkno::FormCreate() {
  Edytor->SetRightEdgeColor(QColor(229, 229, 229));
  Edytor->Editor().SetModified(false);
  TytulProgramu = kProgramTitle;
  NazwaPliku = kUntitled;
  panels_[0]->setText("X: 0");
  panels_[1]->setText("Y: 0");
  panels_[2]->setText(TytulProgramu);
  OdswiezTytul();

  if (arguments_.size() > 1) {
    // The path is kept as typed (not made absolute), but only once the
    // file was read: a later Save must never write the initial lines over
    // a file that could not be read.
    const QString path = arguments_.at(1);
    Guarded([&] {
      WczytajPlik(path);
      SciezkaPliku = path;
      NazwaPliku = QFileInfo(path).fileName();
      OdswiezTytul();
    });
  }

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

void TOkno::OdswiezTytul() {
  QString caption = TytulProgramu + " - [" + NazwaPliku + "]";
  if (Edytor->Editor().Modified()) caption += " *";
  // "[*]" is Qt's placeholder for the modified mark; doubled it stands
  // for itself (a file may well be named "*").
  caption.replace("[*]", "[*][*]");
  setWindowTitle(caption);
}

bool TOkno::PytajOZapis() {
  if (!Edytor->Editor().Modified()) return true;
  const auto answer =
      dialogs_->Ask(this, "Uwaga", kPromptText,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  switch (answer) {
    case QMessageBox::Yes:
      // Only go on when the text is safe: a cancelled save dialog or a
      // failed write stops the command like Cancel.
      return Zapisz();
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

bool TOkno::Zapisz() {
  if (SciezkaPliku.isEmpty()) return ZapiszJako();
  ZapiszDoPliku(SciezkaPliku);
  Edytor->Editor().SetModified(false);
  OdswiezTytul();
  return true;
}

bool TOkno::ZapiszJako() {
  const std::optional<QString> chosen = dialogs_->ChooseSaveFile(*OknoZapisz);
  if (!chosen) return false;
  SciezkaPliku = *chosen;
  NazwaPliku = QFileInfo(SciezkaPliku).fileName();
  return Zapisz();
}

void TOkno::ZapiszDoPliku(const QString& path) {
  // The control writes beside the target and renames over it only when
  // everything was written, so a failure leaves the old file as it was.
  Edytor->Editor().SaveToFile(PathToNative(path));
}

void TOkno::WczytajPlik(const QString& path) {
  Edytor->Editor().LoadFromFile(PathToNative(path));
}

// ---------------------------------------------------------- document ---

void TOkno::Nowy1Click() {
  if (!PytajOZapis()) return;
  Edytor->Editor().ClearLines();
  SciezkaPliku.clear();
  NazwaPliku = kUntitled;
  Edytor->Editor().SetModified(false);
  OdswiezTytul();
}

void TOkno::Otwrz1Click() {
  if (!PytajOZapis()) return;
  const std::optional<QString> chosen = dialogs_->ChooseOpenFile(*OknoOtworz);
  if (!chosen) return;
  // Path and name change only once the file was read: a file that cannot
  // be opened leaves the previous document as it was.
  WczytajPlik(*chosen);
  SciezkaPliku = *chosen;
  NazwaPliku = QFileInfo(SciezkaPliku).fileName();
  Edytor->Editor().SetModified(false);
  OdswiezTytul();
}

void TOkno::Zapisz1Click() { Zapisz(); }

void TOkno::Zapiszjako1Click() { ZapiszJako(); }

void TOkno::Zamknij1Click() { close(); }

void TOkno::FormCloseQuery(bool& CanClose) { CanClose = PytajOZapis(); }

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

void TOkno::EdytorStatusChange(TStatusChanges Changes) {
  if (Changes & (scAll | scCaretX | scCaretY)) {
    const TBufferCoord caret = Edytor->Editor().CaretXY();
    panels_[0]->setText(QString::asprintf("X:%2d", caret.Char));
    panels_[1]->setText(QString::asprintf("Y:%2d", caret.Line));
  }
  OdswiezTytul();
}

// -------------------------------------------------------------- edit ---

void TOkno::Cofnij1Click() { Edytor->Editor().Undo(); }
void TOkno::Powtrz1Click() { Edytor->Editor().Redo(); }
void TOkno::Kopiuj1Click() { Edytor->Editor().CopyToClipboard(); }
void TOkno::Wytnij1Click() { Edytor->Editor().CutToClipboard(); }
void TOkno::Wklej1Click() { Edytor->Editor().PasteFromClipboard(); }
void TOkno::Zaznaczwszystko1Click() { Edytor->Editor().SelectAll(); }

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
  editor.SetText(Cp1250UpperCase(editor.GetText()));
}

// ---------------------------------------------------------- assemble ---

void TOkno::Opcje1Click() {
  const QFileInfo file(SciezkaPliku);
  Kompilujw1->setEnabled(!SciezkaPliku.isEmpty() && file.exists() && file.isFile());
}

void TOkno::Kompilujw1Click() {
  if (dialogs_->Ask(this, "Uwaga", kAssembleQuestion, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes) != QMessageBox::Yes) {
    return;
  }
  Zmienaduelitery1Click();
  // Without a saved file there is nothing to hand the assembler.
  if (!Zapisz()) return;

  const QFileInfo source(SciezkaPliku);
  const QString folder = source.absolutePath();
  // Case-sensitive file systems: the assembler may lie there under any
  // letter case; the exact spelling wins when several do.
  QString found;
  const QStringList entries =
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : entries) {
    if (name.compare(kAssembler, Qt::CaseInsensitive) != 0) continue;
    if (found.isEmpty() || name == kAssembler) found = name;
  }
  if (found.isEmpty()) {
    dialogs_->ShowError(this, "Błąd", kAssemblerMissing);
    return;
  }
  std::shared_ptr<TAssemblerRun> run;
  try {
    run = StartAssembler(PathToNative(QDir(folder).filePath(found)), PathToNative(source.fileName()),
                         PathToNative(folder));
  } catch (const std::exception& e) {
    QString reason = ErrorText(e.what());
    if (!reason.endsWith('.')) reason += '.';
    dialogs_->ShowError(this, "Błąd", reason);
    return;
  }
  // Windows: the shell's console window shows the messages.
  if (!run) return;

  // Watched from the event loop, so that the editor stays usable while the
  // assembler runs; the window's end ends the watch, not the assembler.
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, [this, watch, run] {
    if (!run->Poll()) return;
    watch->stop();
    watch->deleteLater();
    PokazWynikKompilacji(run->Outcome());
  });
  watch->start(100);
}

void TOkno::PokazWynikKompilacji(const TAssemblerOutcome& outcome) {
  if (outcome.failure) {
    dialogs_->ShowError(this, "Błąd", OutputText(*outcome.failure));
    return;
  }
  // In a terminal window the user has read the messages already.
  if (outcome.inTerminal) return;
  QString text = OutputText(outcome.output).trimmed();
  if (text.isEmpty()) text = QString("Program %1 zakończył pracę bez komunikatów.").arg(kAssembler);
  if (outcome.exitStatus != 0) text += QString("\n\nKod wyjścia: %1").arg(outcome.exitStatus);
  dialogs_->ShowOutput(this, kAssembler, text);
}

// ------------------------------------------------------- information ---

void TOkno::Oprogramie1Click() {
  // The original separates the lines by CR alone; Qt breaks lines at LF.
  const QStringList lines = {
      "Autorem programu jest zespół Velmora",
      "Prawa autorskie © 2026 zespół Velmora",
      "",
      "Wersja 0.2",
      "https://velmora.example",
  };
  dialogs_->ShowInfo(this, TytulProgramu, lines.join('\n'));
}

// --------------------------------------------------------- shortcuts ---

bool TOkno::HandleShortcutOverride(QKeyEvent* event) {
  // A menu's handler runs before a shortcut of one of its items acts, as it
  // does when the menu opens: the Options handler decides whether the
  // assemble item, and with it F9, is enabled.
  const QKeySequence pressed(event->keyCombination());
  for (const QAction* item : Opcje1->actions()) {
    if (item->shortcut().isEmpty() || item->shortcut() != pressed) continue;
    Guarded([this] { Opcje1Click(); });
    return true;
  }
  return false;
}

bool TOkno::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    HandleShortcutOverride(static_cast<QKeyEvent*>(event));
  }
  return QMainWindow::event(event);
}
