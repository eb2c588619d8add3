// The window's menu: the menu bar and its items as one table, the
// editor's context menu, and the keys that reach the menu bar from the
// keyboard (F10, a lone Alt, Escape) and the Options menu's shortcuts.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <optional>
#include <vector>

#include "app/main_prog.h"
#include "app/menu_pictures.h"
#include "app/find_bar.h"
#include "app/verdict_panel.h"
#include "editor/view/editor_view.h"

void TOkno::BuildMenu() {
  // The main menu, in order: each item with its caption, shortcut,
  // picture (none for some) and handler; an item without caption is a
  // separator.
  struct TMenuItemSpec {
    QAction* TWindowParts::*item;
    const char* caption;
    QKeySequence shortcut;
    std::optional<TPicture> picture;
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
       {{&TWindowParts::Nowy1, "&Nowy", QKeySequence(Qt::CTRL | Qt::Key_N), TPicture::NewPage, &TOkno::Nowy1Click},
        {&TWindowParts::Otwrz1, "&Otwórz", QKeySequence(Qt::CTRL | Qt::Key_O), TPicture::OpenFolder, &TOkno::Otwrz1Click},
        {&TWindowParts::Zapisz1, "Zapi&sz", QKeySequence(Qt::CTRL | Qt::Key_S), TPicture::Floppy, &TOkno::Zapisz1Click},
        {&TWindowParts::Zapiszjako1, "Z&apisz jako...", {}, TPicture::TwoFloppies, &TOkno::Zapiszjako1Click},
        {&TWindowParts::N1, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Zamknij1, "Zamknij", QKeySequence(Qt::CTRL | Qt::Key_F4), TPicture::RedCross, &TOkno::Zamknij1Click}}},
      {&TWindowParts::Edycja1,
       "Edycja",
       {{&TWindowParts::Cofnij1, "&Cofnij", QKeySequence(Qt::CTRL | Qt::Key_Z), TPicture::UndoArrow, &TOkno::Cofnij1Click},
        {&TWindowParts::Powtrz1, "&Powtórz", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), TPicture::RedoArrow,
         &TOkno::Powtrz1Click},
        {&TWindowParts::N2, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Kopiuj1, "&Kopiuj", QKeySequence(Qt::CTRL | Qt::Key_C), TPicture::TwoPages, &TOkno::Kopiuj1Click},
        {&TWindowParts::Wytnij1, "&Wytnij", QKeySequence(Qt::CTRL | Qt::Key_X), TPicture::Scissors, &TOkno::Wytnij1Click},
        {&TWindowParts::Wklej1, "Wkl&ej", QKeySequence(Qt::CTRL | Qt::Key_V), TPicture::Clipboard, &TOkno::Wklej1Click},
        {&TWindowParts::N3, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Zaznaczwszystko1, "Z&aznacz wszystko", QKeySequence(Qt::CTRL | Qt::Key_A), TPicture::NewPage,
         &TOkno::Zaznaczwszystko1Click},
        {&TWindowParts::N5, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Znajdz1, "Znajdź...", QKeySequence(Qt::CTRL | Qt::Key_F), std::nullopt, &TOkno::Znajdz1Click},
        {&TWindowParts::Znajdznastepny1, "Znajdź następny", QKeySequence(Qt::Key_F3), std::nullopt, &TOkno::Znajdznastepny1Click},
        {&TWindowParts::Znajdzpoprzedni1, "Znajdź poprzedni", QKeySequence(Qt::SHIFT | Qt::Key_F3), std::nullopt,
         &TOkno::Znajdzpoprzedni1Click},
        {&TWindowParts::Zamien1, "Zamień...", QKeySequence(Qt::CTRL | Qt::Key_H), std::nullopt, &TOkno::Zamien1Click},
        {&TWindowParts::Przejdzdowiersza1, "Przejdź do wiersza...", QKeySequence(Qt::CTRL | Qt::Key_G), std::nullopt,
         &TOkno::Przejdzdowiersza1Click}}},
      {&TWindowParts::Opcje1,
       "Opcje",
       {{&TWindowParts::Zmienaduelitery1, "Zmień całość na DUŻE LITERY", {}, TPicture::RedoArrow, &TOkno::Zmienaduelitery1Click},
        {&TWindowParts::Automatycznie, "Automatycznie zmieniaj wpisany tekst na duże litery", {}, std::nullopt, nullptr},
        {&TWindowParts::N4, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Kompilujw1, "Kompiluj w DSM51ASS.EXE", QKeySequence(Qt::Key_F9), TPicture::Console,
         &TOkno::Kompilujw1Click},
        {&TWindowParts::Asemblujprogramem1, "Asembluj programem Velmora", QKeySequence(Qt::CTRL | Qt::Key_F9),
         std::nullopt, &TOkno::Asemblujprogramem1Click},
        {&TWindowParts::Nastepnyblad1, "Następny błąd", QKeySequence(Qt::Key_F8), std::nullopt,
         &TOkno::Nastepnyblad1Click},
        {&TWindowParts::Poprzedniblad1, "Poprzedni błąd", QKeySequence(Qt::SHIFT | Qt::Key_F8), std::nullopt,
         &TOkno::Poprzedniblad1Click},
        {&TWindowParts::Sprawdzajskladnie1, "Sprawdzaj składnię podczas pisania", {}, std::nullopt,
         &TOkno::Sprawdzajskladnie1Click}}},
      {&TWindowParts::Informacje1,
       "Informacje",
       {{&TWindowParts::Oprogramie1, "O programie", QKeySequence(Qt::Key_F1), TPicture::Question, &TOkno::Oprogramie1Click}}},
      // Added after the menus the window always had, with keys none of
      // their items uses.
      {&TWindowParts::Uruchom1,
       "Uruchom",
       {{&TWindowParts::Uruchomkontynuuj1, "Uruchom / Kontynuuj", QKeySequence(Qt::Key_F5), std::nullopt,
         &TOkno::Uruchomkontynuuj1Click},
        {&TWindowParts::Przerwij1, "Przerwij", QKeySequence(Qt::Key_F6), std::nullopt, &TOkno::Przerwij1Click},
        {&TWindowParts::Zatrzymaj1, "Zatrzymaj (od początku)", QKeySequence(Qt::SHIFT | Qt::Key_F5), std::nullopt,
         &TOkno::Zatrzymaj1Click},
        {&TWindowParts::N7, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Krok1, "Krok", QKeySequence(Qt::Key_F7), std::nullopt, &TOkno::Krok1Click},
        {&TWindowParts::Kroknad1, "Krok nad", QKeySequence(Qt::CTRL | Qt::Key_F7), std::nullopt, &TOkno::Kroknad1Click},
        {&TWindowParts::Wyjdzzprocedury1, "Wyjdź z procedury", QKeySequence(Qt::SHIFT | Qt::Key_F7), std::nullopt,
         &TOkno::Wyjdzzprocedury1Click},
        {&TWindowParts::Uruchomdokursora1, "Uruchom do kursora", QKeySequence(Qt::Key_F4), std::nullopt,
         &TOkno::Uruchomdokursora1Click},
        {&TWindowParts::N8, nullptr, {}, std::nullopt, nullptr},
        {&TWindowParts::Pulapka1, "Pułapka", QKeySequence(Qt::CTRL | Qt::Key_B), std::nullopt, &TOkno::Pulapka1Click},
        {&TWindowParts::N9, nullptr, {}, std::nullopt, nullptr}}},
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
      if (p.picture) item->setIcon(ImageList1.at(static_cast<int>(*p.picture)));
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
  // The board's speed, a choice of two at the Run menu's end.
  Predkosc1 = Uruchom1->addMenu(QStringLiteral("Prędkość"));
  Czasrzeczywisty1 = Predkosc1->addAction(QStringLiteral("Czas rzeczywisty (11,0592 MHz)"));
  Jaknajszybciej1 = Predkosc1->addAction(QStringLiteral("Jak najszybciej"));
  auto* speeds = new QActionGroup(this);
  for (QAction* speed : {Czasrzeczywisty1, Jaknajszybciej1}) {
    speed->setCheckable(true);
    speeds->addAction(speed);
    connect(speed, &QAction::triggered, this, [this] { Guarded([this] { Predkosc1Click(); }); });
  }
  Czasrzeczywisty1->setChecked(true);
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
  // The walk through the assembler's records, below the Edit menu's.
  N6 = ContextMenu->addSeparator();
  ContextMenu->addAction(Nastepnyblad1);
  ContextMenu->addAction(Poprzedniblad1);
  connect(ContextMenu, &QMenu::aboutToShow, this, [this] { EnableRecordItems(); });
  connect(Edytor, &TEditorView::ContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu->popup(at); });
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
  // The find bar and the verdict panel share their place under the text:
  // the one opened last is the one shown.
  if (type == QEvent::Show && watched == FindBar && VerdictPanel && VerdictPanel->isVisible()) {
    VerdictPanel->hide();
  }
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
    // Escape in the text closes the verdict panel, as it does in the panel.
    if (watched == Edytor && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
        VerdictPanel->isVisible() && QApplication::activePopupWidget() == nullptr) {
      CloseVerdictPanel();
      return true;
    }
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
