#include "app/main_prog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/output_box.h"
#include "app/find_bar.h"
#include "app/goto_line.h"
#include "editor/view/editor_font.h"
#include "text/ascii.h"
#include "editor/view/editor_view.h"
#include "highlighter/rule_highlighter.h"
#include "platform/codepage1250.h"
#include "platform/assembler.h"
#include "platform/assembler_output.h"
#include "platform/recovery_store.h"
#include "resources/builtin_resources.h"

// Resources compiled into a static library are registered by hand; the
// macro must stand outside any namespace.
static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora_icons); }

namespace {

const char* const kProgramTitle = "Velmora v0.2";
const char* const kUntitled = "beznazwy.asm";
const char* const kPromptText = "Plik został zmodyfikowany. Czy chcesz zapisać zmiany?";
const char* const kAssembleQuestion = "Uwaga! Plik zostanie nadpisany! Czy chcesz kontynuować?";
const char* const kCharactersReplaced =
    "Niektórych znaków nie można zapisać w kodowaniu Windows-1250; zastąpiono je znakiem „?”.";
const char* const kAssemblerMissing =
    "Plik DSM51ASS.EXE nie istnieje w katalogu z zapisanym plikiem. Kompilacja nie może być "
    "przeprowadzona.";

// The editor's text at start-up: a jump over the vector table to the
// program start.
const char* const kInitialText = "\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:";

const int kWindowWidth = 648;
const int kWindowHeight = 480;
const int kRightEdge = 24;

// The menu pictures, by their index in the image list.
const char* const kPictures[] = {
    "new",   "open",  "save",     "cut",      "copy",   "paste",
    "undo",  "redo",  "about",    "assemble", "saveas", "close",
};

// The pictures are drawn from their SVG files at build time, at every size
// a screen of any density asks for (":/icons/<name>-<size>.png"), so no SVG
// support is needed at run time. A picture is read only when it is first
// drawn, at the size drawn, so the start costs no decoding: the window
// builds a dozen icons of seven sizes each and most are never shown.
class TPictureEngine final : public QIconEngine {
 public:
  explicit TPictureEngine(const QString& name) : name_(name) {
    const QString prefix = name + QLatin1Char('-');
    for (const QString& file : QDir(kFolder).entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
      bool ok = false;
      const int side = QStringView(file).sliced(prefix.size()).chopped(4).toInt(&ok);
      if (ok) sides_.push_back(side);
    }
    std::sort(sides_.begin(), sides_.end());
  }

  QIconEngine* clone() const override { return new TPictureEngine(*this); }
  bool isNull() override { return sides_.empty(); }
  QString key() const override { return QStringLiteral("TPictureEngine"); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int side : sides_) sizes.append(QSize(side, side));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (sides_.empty()) return {};
    const int side = BestSide(size);
    return QSize(side, side).boundedTo(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    if (sides_.empty() || size.isEmpty()) return {};
    const int side = BestSide(size);
    const QString key = QStringLiteral("velmora-picture:%1:%2:%3:%4:%5")
                            .arg(name_)
                            .arg(side)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(mode == QIcon::Normal ? 0 : QGuiApplication::palette().cacheKey() * 4 + mode);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap.load(QStringLiteral("%1/%2-%3.png").arg(kFolder, name_).arg(side));
    if (side > size.width() || side > size.height()) {
      pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Disabled and selected pictures look as the style draws them.
    if (mode != QIcon::Normal) {
      QStyleOption option;
      option.palette = QGuiApplication::palette();
      const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
      if (!styled.isNull()) pixmap = styled;
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap pixmap = scaledPixmap(rect.size() * scale, mode, state, scale);
    painter->drawPixmap(rect, pixmap);
  }

 private:
  static constexpr QLatin1StringView kFolder{":/icons"};

  // The smallest picture at least as large as asked for, else the largest.
  int BestSide(const QSize& size) const {
    const int wanted = std::max(size.width(), size.height());
    const auto it = std::lower_bound(sides_.begin(), sides_.end(), wanted);
    return it == sides_.end() ? sides_.back() : *it;
  }

  QString name_;
  std::vector<int> sides_;
};

QIcon LoadIcon(const QString& name) { return QIcon(new TPictureEngine(name)); }

// The editor control and the platform layer word their errors in UTF-8
// (file names included).
QString ErrorText(const char* text) { return QString::fromUtf8(text); }

// What the assembler wrote: code page 852, Windows-1250 or UTF-8, line by
// line whichever gives Polish text.
QString OutputText(const std::string& bytes) { return QString::fromStdString(DecodeConsoleOutput(bytes)); }

const char* const kAssemblerBusy = "Asembler jeszcze pracuje.";

// A caret panel as wide as its text, and never narrower than seven digits
// (a million-line file), so that it does not change width at every step.
void FitPanel(QLabel* panel) {
  const QFontMetrics metrics = panel->fontMetrics();
  const int text = std::max(metrics.horizontalAdvance(QStringLiteral("X:0000000")),
                            metrics.horizontalAdvance(panel->text()));
  panel->setFixedWidth(std::max(50, text + 2 * panel->frameWidth() + 4));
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

QMessageBox::StandardButton TWindowDialogs::Ask(QWidget* parent, const QString& caption,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Warning, caption, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  const int result = box.exec();
  return static_cast<QMessageBox::StandardButton>(result);
}

std::optional<QString> TWindowDialogs::ChooseOpenFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> TWindowDialogs::ChooseSaveFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void TWindowDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TWindowDialogs::ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TWindowDialogs::ShowOutput(QWidget* parent, const QString& caption, const QString& text,
                              const QString& status) {
  TOutputBox box(parent, caption, text, status);
  box.exec();
}

std::optional<int> TWindowDialogs::AskLine(QWidget* parent, int lineCount, int current) {
  return AskLineNumber(parent, lineCount, current);
}

void TWindowDialogs::ShowInfo(QWidget*, const QString& caption, const QString& text) {
  // Without a parent the box centres on the screen, not on the window.
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.exec();
}

// -------------------------------------------------------------- window ---

TOkno::TOkno(const QStringList& arguments, std::unique_ptr<TWindowDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TWindowDialogs>()),
      arguments_(arguments) {
  InitVelmoraResources();
  setObjectName("Okno");
  // The system's user-interface font.
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setWindowIcon(LoadIcon(QStringLiteral("velmora")));

  // In TWindowParts's order: editor, status bar, menu (its pictures
  // come from the image list), highlighter, dialogs.
  for (const char* picture : kPictures) ImageList1.append(LoadIcon(QString::fromLatin1(picture)));
  BuildEditor();
  BuildFindBar();
  BuildStatusBar();
  BuildMenu();
  BuildContextMenu();
  Kolorowanie = std::make_unique<TRuleHighlighter>();
  Edytor->Editor().SetHighlighter(Kolorowanie.get());

  BuildMenuKeys();
  PlaceFirstTime();

  FormCreate();
}

TOkno::~TOkno() {
  // The copy goes with a normal end; the writer stops before the window.
  if (recoveryListener_ && Edytor) Edytor->Editor().Document().RemoveListener(recoveryListener_.get());
  recoveryWriter_.reset();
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
  // Beyond the three panels, on the right: a note when the recovery copy
  // cannot be written, and the document's encoding.
  recoveryNote_ = new QLabel(StatusBar1);
  recoveryNote_->setObjectName("NotatkaKopii");
  recoveryNote_->hide();
  StatusBar1->addPermanentWidget(recoveryNote_);
  encodingPanel_ = new QLabel(StatusBar1);
  encodingPanel_->setObjectName("Kodowanie");
  encodingPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusBar1->addPermanentWidget(encodingPanel_);
}

void TOkno::BuildMenu() {
  // The main menu, in order: each item with its caption,
  // shortcut, picture (index into ImageList1, -1 for none) and handler; an
  // item without caption is a separator.
  struct TMenuItemSpec {
    QAction* TWindowParts::*item;
    const char* caption;
    QKeySequence shortcut;
    int picture;
    void (TOkno::*handler)();
  };
  struct TMenuSpec {
    QMenu* TWindowParts::*menu;
    const char* caption;
    std::vector<TMenuItemSpec> items;
  };
  const TMenuSpec menus[] = {
      {&TWindowParts::Plik1,
       "Plik",
       {{&TWindowParts::Nowy1, "&Nowy", QKeySequence(Qt::CTRL | Qt::Key_N), 0, &TOkno::Nowy1Click},
        {&TWindowParts::Otwrz1, "&Otwórz", QKeySequence(Qt::CTRL | Qt::Key_O), 1, &TOkno::Otwrz1Click},
        {&TWindowParts::Zapisz1, "Zapi&sz", QKeySequence(Qt::CTRL | Qt::Key_S), 2, &TOkno::Zapisz1Click},
        {&TWindowParts::Zapiszjako1, "Z&apisz jako...", {}, 10, &TOkno::Zapiszjako1Click},
        {&TWindowParts::N1, nullptr, {}, -1, nullptr},
        {&TWindowParts::Zamknij1, "Zamknij", QKeySequence(Qt::CTRL | Qt::Key_F4), 11, &TOkno::Zamknij1Click}}},
      {&TWindowParts::Edycja1,
       "Edycja",
       {{&TWindowParts::Cofnij1, "&Cofnij", QKeySequence(Qt::CTRL | Qt::Key_Z), 6, &TOkno::Cofnij1Click},
        {&TWindowParts::Powtrz1, "&Powtórz", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), 7,
         &TOkno::Powtrz1Click},
        {&TWindowParts::N2, nullptr, {}, -1, nullptr},
        {&TWindowParts::Kopiuj1, "&Kopiuj", QKeySequence(Qt::CTRL | Qt::Key_C), 4, &TOkno::Kopiuj1Click},
        {&TWindowParts::Wytnij1, "&Wytnij", QKeySequence(Qt::CTRL | Qt::Key_X), 3, &TOkno::Wytnij1Click},
        {&TWindowParts::Wklej1, "Wkl&ej", QKeySequence(Qt::CTRL | Qt::Key_V), 5, &TOkno::Wklej1Click},
        {&TWindowParts::N3, nullptr, {}, -1, nullptr},
        {&TWindowParts::Zaznaczwszystko1, "Z&aznacz wszystko", QKeySequence(Qt::CTRL | Qt::Key_A), 0,
         &TOkno::Zaznaczwszystko1Click},
        {&TWindowParts::N5, nullptr, {}, -1, nullptr},
        {&TWindowParts::Znajdz1, "Znajdź...", QKeySequence(Qt::CTRL | Qt::Key_F), -1, &TOkno::Znajdz1Click},
        {&TWindowParts::Znajdznastepny1, "Znajdź następny", QKeySequence(Qt::Key_F3), -1, &TOkno::Znajdznastepny1Click},
        {&TWindowParts::Znajdzpoprzedni1, "Znajdź poprzedni", QKeySequence(Qt::SHIFT | Qt::Key_F3), -1,
         &TOkno::Znajdzpoprzedni1Click},
        {&TWindowParts::Zamien1, "Zamień...", QKeySequence(Qt::CTRL | Qt::Key_H), -1, &TOkno::Zamien1Click},
        {&TWindowParts::Przejdzdowiersza1, "Przejdź do wiersza...", QKeySequence(Qt::CTRL | Qt::Key_G), -1,
         &TOkno::Przejdzdowiersza1Click}}},
      {&TWindowParts::Opcje1,
       "Opcje",
       {{&TWindowParts::Zmienaduelitery1, "Zmień całość na DUŻE LITERY", {}, 7, &TOkno::Zmienaduelitery1Click},
        {&TWindowParts::Automatycznie, "Automatycznie zmieniaj wpisany tekst na duże litery", {}, -1, nullptr},
        {&TWindowParts::N4, nullptr, {}, -1, nullptr},
        {&TWindowParts::Kompilujw1, "Kompiluj w DSM51ASS.EXE", QKeySequence(Qt::Key_F9), 9,
         &TOkno::Kompilujw1Click}}},
      {&TWindowParts::Informacje1,
       "Informacje",
       {{&TWindowParts::Oprogramie1, "O programie", QKeySequence(Qt::Key_F1), 8, &TOkno::Oprogramie1Click}}},
  };

  Menu = menuBar();
  Menu->setObjectName("Menu");
  Menu->setLayoutDirection(Qt::LeftToRight);
  for (const TMenuSpec& m : menus) {
    QMenu* menu = Menu->addMenu(QString::fromUtf8(m.caption));
    this->*m.menu = menu;
    for (const TMenuItemSpec& p : m.items) {
      if (!p.caption) {
        this->*p.item = menu->addSeparator();
        continue;
      }
      auto* item = new QAction(QString::fromUtf8(p.caption), this);
      if (!p.shortcut.isEmpty()) item->setShortcut(p.shortcut);
      if (p.picture >= 0) item->setIcon(ImageList1.at(p.picture));
      if (const auto handler = p.handler) {
        connect(item, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
      }
      menu->addAction(item);
      // On the window too, so the shortcut works while no menu is open on
      // platforms that keep the menu bar outside the window.
      addAction(item);
      this->*p.item = item;
    }
  }
  connect(Opcje1, &QMenu::aboutToShow, this, [this] { Guarded([this] { Opcje1Click(); }); });
  // Ticked at every start; each click toggles the tick.
  Automatycznie->setCheckable(true);
  Automatycznie->setChecked(true);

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
  ContextMenu = new QMenu(this);
  ContextMenu->setObjectName("ContextMenu");
  ContextMenu->addActions(Edycja1->actions());
  connect(Edytor, &TEditorView::ContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu->popup(at); });
}

void TOkno::BuildFindBar() {
  // The bar sits under the text and above the status bar: the text's area
  // shrinks while it is shown, nothing is covered.
  auto* area = new QWidget(this);
  area->setObjectName("ObszarEdytora");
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
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(name);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix("asm");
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

void TOkno::BuildMenuKeys() {
  // Key and mouse events go to the focus widget first; the application's
  // filter sees them all, and the filter keeps to this window's.
  qApp->installEventFilter(this);
}

void TOkno::OpenMenuBarByKeyboard() {
  menuByMouse_ = false;
  // The first menu opens; the arrow keys, Enter and Escape then work in
  // the menu and the bar as Qt provides.
  Menu->setActiveAction(Plik1->menuAction());
}

bool TOkno::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto type = event->type();
  // A key that a shortcut takes (an access key with Alt) comes only as
  // its override: Alt was held for a chord, not tapped.
  if (type == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) altAlone_ = false;
  if (widget == nullptr || (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
                            type != QEvent::MouseButtonPress)) {
    return QMainWindow::eventFilter(watched, event);
  }
  if (type == QEvent::MouseButtonPress) {
    altAlone_ = false;
    if (widget == Menu) menuByMouse_ = true;
    return QMainWindow::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  auto* menu = qobject_cast<QMenu*>(widget);
  const bool ours = widget->window() == this;
  const bool ourMenu = menu != nullptr && Menu->actions().contains(menu->menuAction());
  if (type == QEvent::KeyPress) {
    // The press of Alt carries the Alt modifier on some systems and not on
    // others; any other modifier held makes it a chord.
    const bool aloneAlt = key->key() == Qt::Key_Alt &&
                          (key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if (!key->isAutoRepeat()) altAlone_ = aloneAlt && ours;
    if (ours && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier &&
        QApplication::activePopupWidget() == nullptr) {
      OpenMenuBarByKeyboard();
      return true;
    }
    // Qt leaves the bar holding the keyboard after a menu's Escape, as it
    // should after a menu opened by keyboard; one opened by the mouse gives
    // the keys straight back to the text. Escape on the bar itself always
    // does (Qt gives them back only to a widget it noted beforehand).
    const bool backToText = key->key() == Qt::Key_Escape && ((ourMenu && menuByMouse_) || widget == Menu);
    if (backToText) {
      menuByMouse_ = false;
      QTimer::singleShot(0, this, [this] {
        if (QApplication::activePopupWidget() == nullptr && (focusWidget() == Menu || focusWidget() == nullptr)) {
          Edytor->setFocus();
        }
      });
    }
  } else if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
    const bool tapped = altAlone_ && ours;
    altAlone_ = false;
    // Where the style gives the bar an Alt navigation of its own and that
    // sees the key (it does not behind the editor here), it only
    // highlights the bar; opening the first menu on top is what Down does.
    if (tapped && QApplication::activePopupWidget() == nullptr) OpenMenuBarByKeyboard();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------- start-up ---

void TOkno::FormCreate() {
  Edytor->SetRightEdgeColor(QColor(229, 229, 229));
  TytulProgramu = kProgramTitle;
  panels_[0]->setText("X: 0");
  panels_[1]->setText("Y: 0");
  panels_[2]->setText(TytulProgramu);
  SetDocument(QString(), TModifiedFlag::Clear);
  ShowEncoding();
  StartRecovery();

  bool loaded = false;
  if (arguments_.size() > 1) {
    // The path is kept as typed (not made absolute), but only once the
    // file was read: a later Save must never write the initial lines over
    // a file that could not be read.
    const QString path = arguments_.at(1);
    Guarded([&] {
      ReadFile(path);
      SetDocument(path, TModifiedFlag::Keep);
      loaded = true;
      AfterReading();
    });
  }
  // Without a file, unsaved work of any document left by a program that
  // ended is offered.
  if (!loaded) Guarded([this] { OfferRecoveryCopy(true); });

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

void TOkno::SetDocument(const QString& path, TModifiedFlag flag) {
  SciezkaPliku = path;
  NazwaPliku = path.isEmpty() ? QString(kUntitled) : QFileInfo(path).fileName();
  if (flag == TModifiedFlag::Clear) Edytor->Editor().SetModified(false);
  OdswiezTytul();
}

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
  // Another program's text is never replaced without a question.
  if (!MayWriteOver()) return false;
  // Replaced whole, or written in place where that keeps the file what it
  // was; a failure leaves the flag set and the text in the editor.
  const std::string path = PathToNative(SciezkaPliku);
  WriteFileBytes(path, Edytor->Editor().SaveToBytes());
  fileGuard_.Remember(path);
  lastFolder_ = QFileInfo(SciezkaPliku).absolutePath();
  SetDocument(SciezkaPliku, TModifiedFlag::Clear);
  RemoveRecoveryCopy();
  WatchFile();
  return true;
}

bool TOkno::SaveDocumentAs() {
  QFileDialog& dialog = SaveDialog();
  SetDialogFolder(dialog, true);
  const std::optional<QString> chosen = dialogs_->ChooseSaveFile(dialog);
  if (!chosen) return false;
  // The chosen name is the document's from here on, also when writing it
  // fails.
  SetDocument(*chosen, TModifiedFlag::Keep);
  return SaveDocument();
}

// ---------------------------------------------------------- document ---

void TOkno::Nowy1Click() {
  if (!AskToSave()) return;
  Edytor->Editor().ClearLines();
  // A new document is Windows-1250, whatever the last file was.
  Edytor->Editor().Document().SetEncoding({});
  SetDocument(QString(), TModifiedFlag::Clear);
  RemoveRecoveryCopy();
  WatchFile();
  ShowEncoding();
}

void TOkno::Otwrz1Click() {
  if (!AskToSave()) return;
  QFileDialog& dialog = OpenDialog();
  SetDialogFolder(dialog, false);
  const std::optional<QString> chosen = dialogs_->ChooseOpenFile(dialog);
  if (!chosen) return;
  // Path and name change only once the file was read: a file that cannot
  // be opened leaves the previous document as it was.
  ReadFile(*chosen);
  SetDocument(*chosen, TModifiedFlag::Clear);
  RemoveRecoveryCopy();
  AfterReading();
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

void TOkno::EdytorStatusChange(TStatusChanges Changes) {
  if (Changes & (scAll | scCaretX | scCaretY)) {
    const TBufferCoord caret = Edytor->Editor().CaretXY();
    panels_[0]->setText(QString::asprintf("X:%2d", caret.Char));
    panels_[1]->setText(QString::asprintf("Y:%2d", caret.Line));
    FitPanel(panels_[0]);
    FitPanel(panels_[1]);
  }
  // While a file is read the name is not yet the new one: the reader sets
  // the caption once it is.
  if (!reading_) OdswiezTytul();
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
  std::string text = editor.GetText();
  // A document held as UTF-8 bytes keeps every byte above 127: only a to z
  // change there.
  if (editor.Document().Encoding().Raw) {
    UpperCaseAscii(text);
  } else {
    text = Cp1250UpperCase(text);
  }
  editor.SetText(text);
}

// ---------------------------------------------------------- assemble ---

void TOkno::Opcje1Click() {
  const QFileInfo file(SciezkaPliku);
  Kompilujw1->setEnabled(!SciezkaPliku.isEmpty() && file.exists() && file.isFile());
}

void TOkno::Kompilujw1Click() {
  // One assembler at a time on a file: a second would write the same
  // listing and object files while the first still does.
  const QString running = QFileInfo(SciezkaPliku).absoluteFilePath();
  if (!SciezkaPliku.isEmpty() && assembling_.count(running) > 0) {
    dialogs_->ShowWarning(this, "Uwaga", kAssemblerBusy);
    return;
  }
  if (dialogs_->Ask(this, "Uwaga", kAssembleQuestion, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes) != QMessageBox::Yes) {
    return;
  }
  Zmienaduelitery1Click();
  // Without a saved file there is nothing to hand the assembler.
  if (!SaveDocument()) return;

  const QFileInfo source(SciezkaPliku);
  const QString folder = source.absolutePath();
  const std::string program = FindAssemblerIn(PathToNative(folder));
  if (program.empty()) {
    dialogs_->ShowError(this, "Błąd", kAssemblerMissing);
    return;
  }
  std::shared_ptr<TAssemblerRun> run;
  try {
    // In a terminal window this program itself, in its helper mode, runs
    // the assembler and decodes what it writes.
    run = StartAssembler(program, PathToNative(source.fileName()), PathToNative(folder),
                         PathToNative(QCoreApplication::applicationFilePath()));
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
  const QString key = source.absoluteFilePath();
  assembling_.insert(key);
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, [this, watch, run, key] {
    if (!run->Poll()) return;
    watch->stop();
    watch->deleteLater();
    assembling_.erase(key);
    ShowAssemblerOutcome(run->Outcome());
  });
  watch->start(100);
}

void TOkno::ShowAssemblerOutcome(const TAssemblerOutcome& outcome) {
  if (outcome.failure) {
    QString reason = QString::fromStdString(*outcome.failure);
    if (!reason.endsWith('.')) reason += '.';
    dialogs_->ShowError(this, "Błąd", reason);
    return;
  }
  // In a terminal window the user has read the messages already.
  if (outcome.inTerminal) return;
  QString text = OutputText(outcome.output);
  while (text.endsWith('\n')) text.chop(1);
  if (text.trimmed().isEmpty()) text = QString("Program %1 zakończył pracę bez komunikatów.").arg(kAssemblerName);
  dialogs_->ShowOutput(this, kAssemblerName, text, QString("Kod wyjścia: %1").arg(outcome.exitStatus));
}

// ------------------------------------------------------- information ---

void TOkno::Oprogramie1Click() {
  // One line per entry; Qt breaks lines at LF.
  const QStringList lines = {
      "Autorem programu jest zespół Velmora",
      "Prawa autorskie © 2026 zespół Velmora",
      "",
      "Wersja 0.2",
      // The program has no web site; an address that does not exist would
      // only send the user astray.
      "",
  };
  dialogs_->ShowInfo(this, TytulProgramu, lines.join('\n'));
}

// --------------------------------------------------------- shortcuts ---

void TOkno::HandleShortcutOverride(QKeyEvent* event) {
  // A menu's handler runs before a shortcut of one of its items acts, as it
  // does when the menu opens: the Options handler decides whether the
  // assemble item, and with it F9, is enabled.
  const QKeySequence pressed(event->keyCombination());
  for (const QAction* item : Opcje1->actions()) {
    if (item->shortcut().isEmpty() || item->shortcut() != pressed) continue;
    Guarded([this] { Opcje1Click(); });
    return;
  }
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
