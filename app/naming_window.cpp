#include "app/naming_window.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/find_bar.h"
#include "app/main_prog.h"
#include "app/naming_panel.h"
#include "app/verdict_panel.h"
#include "assembler/asm_syntax_p.h"
#include "editor/view/editor_view.h"
#include "meaning/describe.h"
#include "text/codepage1250.h"

namespace {

QString Utf8(std::string_view bytes) { return QString::fromStdString(Cp1250ToUtf8(bytes)); }

}  // namespace

TNaming::TNaming(TOkno& window) : QObject(&window), window_(window) {
  struct TItem {
    QAction* TNaming::*item;
    const char* caption;
    QKeySequence shortcut;
    void (TNaming::*handler)();
  };
  const TItem items[] = {
      {&TNaming::Przejdzdodefinicji1, "Przejdź do definicji", QKeySequence(Qt::Key_F12), &TNaming::GoToDefinition},
      {&TNaming::Wroc1, "Wróć", QKeySequence(Qt::ALT | Qt::Key_Left), &TNaming::GoBack},
      {&TNaming::Znajdzodwolania1, "Znajdź odwołania", QKeySequence(Qt::SHIFT | Qt::Key_F12), &TNaming::FindReferences},
      {&TNaming::Listanazw1, "Lista nazw...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), &TNaming::ShowOutline},
      {&TNaming::Uzupelnij1, "Uzupełnij", QKeySequence(Qt::CTRL | Qt::Key_Space), &TNaming::Complete},
      {&TNaming::Zmiennazwe1, "Zmień nazwę...", QKeySequence(Qt::Key_F2), &TNaming::Rename},
  };
  // After the window's own menus, which keep their order.
  Nawigacja1 = window_.Menu->addMenu(QStringLiteral("Nawigacja"));
  Nawigacja1->setObjectName("Nawigacja1");
  for (const TItem& it : items) {
    auto* action = new QAction(QString::fromUtf8(it.caption), &window_);
    action->setShortcut(it.shortcut);
    const auto handler = it.handler;
    connect(action, &QAction::triggered, this, [this, handler] {
      try {
        (this->*handler)();
      } catch (const std::exception& e) {
        window_.ShowErrorBox(QString::fromUtf8(e.what()));
      }
    });
    Nawigacja1->addAction(action);
    window_.addAction(action);
    this->*it.item = action;
  }
  // The window's shortcuts, these with them, reach the window from the text.
  QList<QKeyCombination> shortcuts;
  for (const QAction* a : window_.actions())
    if (!a->shortcut().isEmpty()) shortcuts.append(a->shortcut()[0]);
  window_.Edytor->SetWindowShortcuts(shortcuts);

  // The references take the place under the text that the find bar and
  // the verdict panel take turns in.
  references_ = new TReferencesPanel(window_.centralWidget());
  references_->setObjectName("ReferencesPanel");
  static_cast<QVBoxLayout*>(window_.centralWidget()->layout())->addWidget(references_);
  references_->hide();
  connect(references_, &TReferencesPanel::placeActivated, this, [this](int line, int begin, int end) {
    SelectPlace(line, begin, end);
    window_.Edytor->setFocus();
  });
  connect(references_, &TReferencesPanel::closeRequested, this, [this] { CloseReferences(); });
  window_.FindBar->installEventFilter(this);
  window_.VerdictPanel->installEventFilter(this);

  outline_ = new TOutlineBox(&window_);
  connect(outline_, &TOutlineBox::placeChosen, this, [this](int line, int begin, int end) {
    back_.push_back(window_.Edytor->Editor().CaretXY());
    SelectPlace(line, begin, end);
    window_.Edytor->setFocus();
  });

  completion_ = new TCompletionBox(window_.Edytor);
  connect(completion_, &TCompletionBox::accepted, this, [this](const QString& name) {
    TEditor& editor = window_.Edytor->Editor();
    const TBufferCoord caret = editor.CaretXY();
    const std::string bytes = Cp1250FromUtf8(name.toStdString());
    editor.UserAction([&] {
      editor.SetSelection(completionStart_, caret);
      editor.SetSelText(bytes);
    });
    window_.Edytor->setFocus();
  });
  connect(completion_, &TCompletionBox::dismissed, this, [this] { window_.Edytor->setFocus(); });

  window_.Edytor->viewport()->installEventFilter(this);
  window_.Edytor->Editor().Document().AddListener(this);

  // The view has one marker: the find bar's matches while it is open,
  // else the uses of the caret's name.
  window_.Edytor->SetLineMarker([this](int index, std::vector<TLineMatch>& out) {
    window_.FindBar->MarkLine(index, out);
    if (out.empty() && !window_.FindBar->isVisible()) MarkedUses(index, out);
  });
  // After an edit the names are read again once typing pauses; a caret
  // move over the same text marks at once.
  markPause_ = new QTimer(this);
  markPause_->setSingleShot(true);
  markPause_->setInterval(300);
  connect(markPause_, &QTimer::timeout, this, [this] { UpdateMarkedUses(); });
  connect(window_.Edytor, &TEditorView::StatusChanged, this, [this] {
    if (!stale_) UpdateMarkedUses();
  });
}

TNaming::~TNaming() { window_.Edytor->Editor().Document().RemoveListener(this); }

void TNaming::TextChanged(const TTextChange&) {
  stale_ = true;
  // The places moved with the edit: none is marked until the names are
  // read again.
  if (!marked_.empty()) {
    marked_.clear();
    window_.Edytor->viewport()->update();
  }
  if (markPause_ != nullptr) markPause_->start();
}

void TNaming::UpdateMarkedUses() {
  std::vector<meaning::TSpan> uses;
  if (!stale_ || window_.Edytor->Editor().LineCount() <= kMarkUsesUpTo) {
    meaning::TSpan span;
    const std::string name = NameAtCaret(&span);
    if (const meaning::TSymbol* s = name.empty() ? nullptr : Symbols().Find(name)) {
      for (const meaning::TSpan& at : Symbols().Occurrences(*s))
        if (at.end > at.begin) uses.push_back(at);
    }
  }
  if (uses == marked_) return;
  marked_ = std::move(uses);
  window_.Edytor->viewport()->update();
}

void TNaming::MarkedUses(int index, std::vector<TLineMatch>& out) const {
  const int line = index + 1;
  auto it = std::lower_bound(marked_.begin(), marked_.end(), line,
                             [](const meaning::TSpan& s, int l) { return s.line < l; });
  for (; it != marked_.end() && it->line == line; ++it)
    out.push_back({static_cast<std::size_t>(it->begin), static_cast<std::size_t>(it->end - it->begin)});
}

const meaning::TProgramSymbols& TNaming::Symbols() {
  if (stale_) {
    const TEditor& editor = window_.Edytor->Editor();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(editor.LineCount()));
    for (int i = 0; i < editor.LineCount(); ++i) lines.emplace_back(editor.LineBytes(i));
    symbols_ = meaning::TProgramSymbols::Analyse(std::move(lines));
    stale_ = false;
  }
  return symbols_;
}

std::string TNaming::NameAtCaret(meaning::TSpan* span) {
  const TBufferCoord caret = window_.Edytor->Editor().CaretXY();
  return std::string(Symbols().NameAt(caret.Line, caret.Char - 1, span));
}

void TNaming::SelectPlace(int line, int begin, int end) {
  TEditor& editor = window_.Edytor->Editor();
  editor.UserAction([&] { editor.SetSelection({begin + 1, line}, {end + 1, line}); });
}

void TNaming::ShowCard(const QString& card) {
  lastCard_ = card;
  TEditorView* view = window_.Edytor;
  const QPoint at = view->PixelForCoord(view->Editor().CaretXY()) + QPoint(0, view->LineHeight());
  QToolTip::showText(view->viewport()->mapToGlobal(at), card, view->viewport());
}

QString TNaming::LineText(int line) const {
  return Utf8(asm51::Trim(window_.Edytor->Editor().LineBytes(line - 1)));
}

void TNaming::GoToDefinition() {
  meaning::TSpan span;
  const std::string name = NameAtCaret(&span);
  if (name.empty()) {
    window_.statusBar()->showMessage(QStringLiteral("Tu nie ma nazwy"), 4000);
    return;
  }
  if (const meaning::TSymbol* s = Symbols().Find(name)) {
    back_.push_back(window_.Edytor->Editor().CaretXY());
    SelectPlace(s->definition.line, s->definition.begin, s->definition.end);
    return;
  }
  // A built-in name has no place in the program: its card instead.
  const std::string card = meaning::DescribeName(Symbols(), name);
  if (card.empty()) {
    window_.statusBar()->showMessage(QStringLiteral("„%1” nie jest zdefiniowana w tym programie").arg(Utf8(name)), 4000);
    return;
  }
  ShowCard(QString::fromStdString(card));
}

void TNaming::GoBack() {
  if (back_.empty()) return;
  const TBufferCoord to = back_.back();
  back_.pop_back();
  TEditor& editor = window_.Edytor->Editor();
  editor.UserAction([&] { editor.SetCaretXY(to); });
}

void TNaming::FindReferences() {
  meaning::TSpan span;
  const std::string name = NameAtCaret(&span);
  const meaning::TSymbol* s = name.empty() ? nullptr : Symbols().Find(name);
  if (s == nullptr) {
    window_.statusBar()->showMessage(QStringLiteral("Tu nie ma nazwy zdefiniowanej w tym programie"), 4000);
    return;
  }
  std::vector<TNamePlace> places;
  for (const meaning::TSpan& at : Symbols().Occurrences(*s)) places.push_back({at.line, at.begin, at.end, LineText(at.line)});
  const QString summary = QStringLiteral("Odwołania do „%1”: %2").arg(Utf8(s->name)).arg(places.size());
  references_->SetPlaces(summary, std::move(places));
  ShowReferences();
}

void TNaming::ShowReferences() {
  if (window_.FindBar->isVisible()) window_.FindBar->Close();
  window_.VerdictPanel->hide();
  references_->show();
  references_->Rows()->setFocus();
}

void TNaming::CloseReferences() {
  references_->hide();
  window_.Edytor->setFocus();
}

void TNaming::ShowOutline() {
  std::vector<TNamePlace> places;
  for (const meaning::TSymbol& s : Symbols().Symbols()) {
    places.push_back({s.definition.line, s.definition.begin, s.definition.end,
                      QStringLiteral("%1  (%2, wiersz %3)").arg(Utf8(s.name), QString::fromUtf8(meaning::KindWord(s.kind))).arg(s.definition.line)});
  }
  std::sort(places.begin(), places.end(), [](const TNamePlace& a, const TNamePlace& b) { return a.line < b.line; });
  outline_->SetPlaces(std::move(places));
  outline_->open();
  outline_->Filter()->setFocus();
}

void TNaming::Complete() {
  TEditor& editor = window_.Edytor->Editor();
  const TBufferCoord caret = editor.CaretXY();
  const std::string_view line = editor.LineBytes(caret.Line - 1);
  std::size_t start = std::min(static_cast<std::size_t>(std::max(caret.Char - 1, 0)), line.size());
  const std::size_t end = start;
  while (start > 0 && asm51::IsNameChar(line[start - 1])) --start;
  completionStart_ = {static_cast<int>(start) + 1, caret.Line};
  const std::vector<meaning::TCompletionItem> items =
      meaning::CompletionItems(Symbols(), line.substr(start, end - start));
  if (items.empty()) {
    QApplication::beep();
    return;
  }
  QStringList names, details;
  for (const meaning::TCompletionItem& item : items) {
    names << Utf8(item.label);
    details << QString::fromStdString(item.detail);
  }
  completion_->SetItems(names, details);
  TEditorView* view = window_.Edytor;
  const QPoint at = view->PixelForCoord(completionStart_) + QPoint(0, view->LineHeight());
  completion_->move(view->viewport()->mapToGlobal(at));
  completion_->show();
  completion_->Rows()->setFocus();
}

void TNaming::Rename() {
  meaning::TSpan span;
  const std::string name = NameAtCaret(&span);
  const meaning::TSymbol* s = name.empty() ? nullptr : Symbols().Find(name);
  const QString caption = QStringLiteral("Zmień nazwę");
  if (s == nullptr) {
    window_.Dialogs().ShowWarning(&window_, caption, QStringLiteral("Tu nie ma nazwy zdefiniowanej w tym programie."));
    return;
  }
  const std::optional<QString> answer =
      window_.Dialogs().AskName(&window_, caption, QStringLiteral("Nowa nazwa dla „%1”:").arg(Utf8(s->name)), Utf8(s->name));
  if (!answer || *answer == Utf8(s->name)) return;
  const std::string newName = answer->toStdString();
  if (const std::string refusal = meaning::RenameRefusal(Symbols(), *s, newName); !refusal.empty()) {
    window_.Dialogs().ShowWarning(&window_, caption, QString::fromStdString(refusal) + ".");
    return;
  }
  const std::string bytes = Cp1250FromUtf8(newName);
  std::vector<meaning::TSpan> places = Symbols().Occurrences(*s);
  // From the last place back, so that the places before stay where they are.
  window_.Edytor->Editor().EditAsOneStep([&](TDocument& doc) {
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      if (it->begin == it->end) continue;  // defined by a macro's expansion: its name is in the body
      doc.Edit({it->begin + 1, it->line}, {it->end + 1, it->line}, bytes);
    }
  });
}

QString TNaming::CardAt(QPoint pixel) {
  const TBufferCoord at = window_.Edytor->CoordForPixel(pixel);
  const std::string_view name = Symbols().NameAt(at.Line, at.Char - 1);
  return QString::fromStdString(meaning::DescribeName(Symbols(), name));
}

bool TNaming::eventFilter(QObject* watched, QEvent* event) {
  // The find bar or the verdict panel shown: the references make way.
  if (event->type() == QEvent::Show && (watched == window_.FindBar || watched == window_.VerdictPanel)) {
    references_->hide();
  }
  if (watched == window_.Edytor->viewport()) {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      // A line's marks speak first: the view shows them.
      if (!window_.Edytor->MarkToolTipAt(help->pos()).isEmpty()) return false;
      // A long text changed since its names were read is read again for a
      // command, not for a pointer at rest.
      if (stale_ && window_.Edytor->Editor().LineCount() > kMarkUsesUpTo) return false;
      const QString card = CardAt(help->pos());
      if (card.isEmpty()) return false;
      lastCard_ = card;
      QToolTip::showText(help->globalPos(), card, window_.Edytor->viewport());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Ctrl+click: the caret went where the press was; its name's
      // definition next.
      if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
        QTimer::singleShot(0, this, [this] { GoToDefinition(); });
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
