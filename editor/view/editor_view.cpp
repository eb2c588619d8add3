#include "editor/view/editor_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "editor/keymap.h"
#include "editor/view/editor_font.h"
#include "editor/view/editor_view_impl.h"
#include "editor/view/qt_keys.h"
#include "editor/view/qt_text.h"
#include "text/codepage1250.h"

// --- the control's reports, the scroll bars, typing -------------------------

void TEditorView::Impl::UpdateWindowSize() {
  const QRect r = q->viewport()->rect();
  const int lines = std::max(1, r.height() / LineHeight());
  const int chars = std::max(1, (r.width() - TextLeft()) / CharWidth());
  editor.SetWindowSize(lines, chars);
}

// The gutter grows with the line count's digits (and shrinks back).
void TEditorView::Impl::FitGutter() {
  const int digits = GutterDigits(editor, gutterDigits);
  if (digits == shownDigits) return;
  shownDigits = digits;
  UpdateWindowSize();
}

// The control's one report of a call: the lines' widths kept, the
// window told of the status, and the scroll bars and the screen brought
// up to date, once.
void TEditorView::Impl::Changed(const TEditorChange& change) {
  ScrollWidthSettled(scrollWidth.LinesChanged(change.Lines));
  if (mouse.OffersSelectionAfter(change)) primaryTimer.start();
  if (change.Status != 0) emit q->StatusChanged(change.Status);
  // Typing within a line moves no mark to another line.
  const bool linesMoved = std::any_of(change.Lines.begin(), change.Lines.end(), [](const TLineChange& line) {
    const TTextChange& c = line.Change;
    return c.Kind != TTextChange::Edit || c.LastLineBefore != c.FirstLine || c.LastLineAfter != c.FirstLine;
  });
  if ((change.Status & scCaretY) || linesMoved) TellCaretMark();
  NoteChange();
  SyncScrollBars();
  q->viewport()->update();
  if (ColourWhileIdle(editor, change)) colourTimer.start();
}

// The longest line measured as far as it could be at once: the rest of a
// full pass runs while the program is idle.
void TEditorView::Impl::ScrollWidthSettled(bool settled) {
  if (scrollWidth.PassPending() != scanTimer.isActive()) {
    if (scrollWidth.PassPending()) scanTimer.start();
    else scanTimer.stop();
  }
  if (settled) SyncScrollBars();
}

// The gutter's width and the tab width, after every change.
void TEditorView::Impl::NoteChange() {
  FitGutter();
  ScrollWidthSettled(scrollWidth.NoteTabWidth());
}

void TEditorView::Impl::SyncScrollBars() {
  syncing = true;
  QScrollBar* v = q->verticalScrollBar();
  QScrollBar* h = q->horizontalScrollBar();
  const int linesInWindow = editor.LinesInWindow();
  const int charsInWindow = editor.CharsInWindow();
  v->setRange(0, std::max(0, editor.LineCount() - linesInWindow));
  v->setPageStep(std::max(1, linesInWindow));
  v->setSingleStep(1);
  if (!v->isSliderDown()) v->setValue(editor.TopLine() - 1);
  h->setRange(0, scrollWidth.ScrollRange(charsInWindow));
  h->setPageStep(std::max(1, charsInWindow));
  h->setSingleStep(1);
  if (!h->isSliderDown()) h->setValue(editor.LeftChar() - 1);
  syncing = false;
}

void TEditorView::Impl::RestartBlink() {
  // A caret hidden by the blink shows again at once.
  if (!caretShown) q->viewport()->update();
  caretShown = true;
  // A flash time of zero means a caret that does not blink.
  if (q->hasFocus() && QApplication::cursorFlashTime() > 0) blinkTimer.start();
}

// Returns whether the text was taken: control characters are not. A
// character the code page cannot hold is refused with a beep.
bool TEditorView::Impl::TypeText(const QString& text) {
  bool taken = false;
  std::string typed;
  for (char32_t cp : text.toUcs4()) {
    if (!IsTypedCharacter(cp)) continue;
    taken = true;
    if (!Cp1250Holds(cp)) {
      q->Beep();
      continue;
    }
    typed += Cp1250FromUnicode(cp);
  }
  if (!typed.empty()) {
    Act([&] {
      for (char ch : typed) editor.ExecuteCommand(ecChar, ch);
    });
  }
  return taken;
}

// Tells the window, once the current event is done, that text came in
// with "?" for characters the code page cannot hold.
void TEditorView::Impl::ReportReplaced() {
  QMetaObject::invokeMethod(q, [view = QPointer<TEditorView>(q)] {
    if (view) emit view->CharactersReplaced();
  }, Qt::QueuedConnection);
}

// --- painting's parts and the scroll hint ------------------------------------

// The right edge over the text, as a guide line.
void TEditorView::Impl::PaintRightEdge(QPainter& p) const {
  const int width = q->viewport()->width();
  const int edgeX = TextLeft() + (rightEdge - (editor.LeftChar() - 1)) * CharWidth();
  if (rightEdge > 0 && edgeX >= TextLeft() && edgeX < width) {
    p.setPen(rightEdgeColor);
    p.drawLine(edgeX, 0, edgeX, q->viewport()->height());
  }
}

// The caret (a bar, or in overwrite mode a block that inverts the cell)
// while the widget has the focus, and where a drag would drop.
void TEditorView::Impl::PaintCarets(QPainter& p) const {
  const std::vector<TCaretMark> marks =
      PlanCarets(editor, q->hasFocus() && caretShown, dropCaret ? &*dropCaret : nullptr);
  renderer.DrawCarets(p, marks, TextLeft(), q->palette().color(QPalette::Text));
}

// Line numbers of the rows shown, on the button face, and the border.
void TEditorView::Impl::PaintGutter(QPainter& p, int rows) const {
  TLineRenderer::TGutterLook look{gutterFont,
                                  q->palette().color(QPalette::Button),
                                  q->palette().color(QPalette::WindowText),
                                  gutterBorder,
                                  q->GutterWidth(),
                                  gutterLeft,
                                  gutterRight};
  if (currentLineFault) look.arrow = look.breakpointFrame;
  renderer.DrawGutter(p, PlanGutter(editor, rows, gutterDigits, &lineMarks), look, q->viewport()->height());
}

void TEditorView::Impl::ShowHint(int topLine) {
  hintText = QStringLiteral("Top Line: %1").arg(topLine);
  QScrollBar* bar = q->verticalScrollBar();
  const QRect handle = q->ScrollBoxRect();
  const QFontMetrics fm(QToolTip::font());
  const QPoint at = bar->mapToGlobal(QPoint(-fm.horizontalAdvance(hintText) - 16, handle.center().y()));
  QToolTip::showText(at, hintText, bar);
}

void TEditorView::Impl::HideHint() {
  hintText.clear();
  QToolTip::hideText();
}

// --- the widget ---------------------------------------------------------------

TEditorView::TEditorView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
  // 10 and 8 points at 96 pixels per inch.
  d_->baseFont = d_->font = ChooseEditorFont(13);
  d_->baseGutterFont = d_->gutterFont = ChooseEditorFont(11);
  d_->UpdateMetrics();

  setFocusPolicy(Qt::WheelFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  d_->editor.SetClipboard(&d_->clipboard);
  d_->clipboard.onReplaced = [this] { d_->ReportReplaced(); };
  d_->systemSelection.onReplaced = [this] { d_->ReportReplaced(); };
  if (QGuiApplication::clipboard()->supportsSelection()) d_->mouse.SetPrimarySelection(&d_->systemSelection);
  d_->mouseClock.start();
  d_->primaryTimer.setSingleShot(true);
  d_->primaryTimer.setInterval(0);
  connect(&d_->primaryTimer, &QTimer::timeout, this, [this] { d_->mouse.OfferSelection(); });
  d_->editor.OnChange = [this](const TEditorChange& change) { d_->Changed(change); };

  d_->scanTimer.setInterval(0);
  connect(&d_->scanTimer, &QTimer::timeout, this, [this] {
    if (d_->scrollWidth.ContinuePass()) return;
    d_->scanTimer.stop();
    d_->SyncScrollBars();
  });
  d_->colourTimer.setInterval(0);
  connect(&d_->colourTimer, &QTimer::timeout, this, [this] {
    if (!d_->editor.ContinueColouring(kIdleSliceLines)) d_->colourTimer.stop();
  });

  d_->blinkTimer.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
  connect(&d_->blinkTimer, &QTimer::timeout, this, [this] {
    d_->caretShown = !d_->caretShown;
    viewport()->update();
  });

  QScrollBar* v = verticalScrollBar();
  connect(v, &QScrollBar::sliderPressed, this, [this, v] {
    d_->sliderDragging = true;
    if (d_->editor.Options() & eoShowScrollHint) d_->ShowHint(v->sliderPosition() + 1);
  });
  connect(v, &QScrollBar::sliderMoved, this, [this](int position) {
    if (d_->sliderDragging && (d_->editor.Options() & eoShowScrollHint)) d_->ShowHint(position + 1);
  });
  connect(v, &QScrollBar::sliderReleased, this, [this] {
    d_->sliderDragging = false;
    d_->HideHint();
  });

  d_->UpdateWindowSize();
  d_->NoteChange();
  d_->SyncScrollBars();
}

TEditorView::~TEditorView() {
  // The editor may report while it is torn down; nobody listens any more.
  d_->editor.OnChange = nullptr;
  d_->editor.SetClipboard(nullptr);
}

void TEditorView::SetLineMarker(TLineMarker marker) {
  d_->marker = std::move(marker);
  viewport()->update();
}

void TEditorView::SetPrimarySelection(TClipboard* primary) { d_->mouse.SetPrimarySelection(primary); }

void TEditorView::Beep() { QApplication::beep(); }

TEditor& TEditorView::Editor() { return d_->editor; }
const TEditor& TEditorView::Editor() const { return d_->editor; }

void TEditorView::SetRightEdge(int column) {
  d_->rightEdge = column;
  viewport()->update();
}
int TEditorView::RightEdge() const { return d_->rightEdge; }

void TEditorView::SetRightEdgeColor(const QColor& color) {
  d_->rightEdgeColor = color;
  viewport()->update();
}
QColor TEditorView::RightEdgeColor() const { return d_->rightEdgeColor; }

void TEditorView::SetGutterDigits(int digits) {
  d_->gutterDigits = std::max(1, digits);
  d_->shownDigits = 0;
  d_->FitGutter();
  d_->UpdateWindowSize();
  viewport()->update();
}

void TEditorView::SetGutterOffsets(int left, int right) {
  d_->gutterLeft = std::max(0, left);
  d_->gutterRight = std::max(0, right);
  d_->UpdateWindowSize();
  viewport()->update();
}

void TEditorView::SetGutterBorderColor(const QColor& color) {
  d_->gutterBorder = color;
  viewport()->update();
}

int TEditorView::GutterWidth() const {
  // The border line takes the gutter's last pixel column.
  return d_->gutterLeft + d_->shownDigits * d_->gutterCharWidth + d_->gutterRight + 1;
}

QString TEditorView::LineNumberText(int line) const {
  return QString::number(line).rightJustified(d_->shownDigits, QLatin1Char('0'));
}

QString TEditorView::ScrollHintText() const { return d_->hintText; }

QRect TEditorView::ScrollBoxRect() const {
  const QScrollBar* bar = verticalScrollBar();
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.pageStep = bar->pageStep();
  opt.singleStep = bar->singleStep();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
}

int TEditorView::TextLeft() const { return d_->TextLeft(); }
int TEditorView::LineHeight() const { return d_->LineHeight(); }
int TEditorView::CharWidth() const { return d_->CharWidth(); }

QPoint TEditorView::PixelForCoord(TBufferCoord pos) const {
  const TCaretMark mark = CaretMarkAt(d_->editor, pos, TCaretMark::Bar);
  return QPoint(d_->TextLeft() + mark.column * CharWidth(), mark.row * LineHeight());
}

TBufferCoord TEditorView::CoordForPixel(QPoint pixel) const {
  const TEditor& ed = d_->editor;
  const int cw = CharWidth();
  const int lh = LineHeight();
  // Floor division: pixels above or left of the text area give positions
  // before the first visible cell, which drags use to scroll.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  int line = ed.TopLine() + floorDiv(pixel.y(), lh);
  line = std::clamp(line, 1, std::max(1, ed.LineCount()));
  const int column = std::max(1, ed.LeftChar() + floorDiv(pixel.x() - d_->TextLeft() + cw / 2, cw));
  if (line > ed.LineCount()) return {1, line};
  // A click inside a TAB goes to whichever side of it is closer; never
  // beyond the line's end, where the caret cannot stand.
  return {ed.ColumnToChar(line, column, TColumnRounding::Nearest), line};
}

// --- painting ---------------------------------------------------------------

void TEditorView::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(viewport());
  const TEditor& ed = d_->editor;
  const QRect area = viewport()->rect();
  const int gw = GutterWidth();
  const int textLeft = d_->TextLeft();
  const QColor editorBack = palette().color(QPalette::Base);
  TLineColors colors{ToTColor(editorBack), ToTColor(palette().color(QPalette::Text)),
                     ToTColor(palette().color(QPalette::Highlight)),
                     ToTColor(palette().color(QPalette::HighlightedText))};
  // A fault's line: a pale red, as the program's stop is an error's.
  if (d_->currentLineFault) colors.currentTint = 0x00C8C8FF;
  const int firstColumn = ed.LeftChar() - 1;  // 0-based column at textLeft
  const int lastColumn = firstColumn + (area.width() - textLeft) / CharWidth() + 2;
  const int rows = std::min(area.height() / LineHeight() + 1, ed.LineCount() - (ed.TopLine() - 1));

  p.fillRect(QRect(gw, 0, area.width() - gw, area.height()), editorBack);
  p.setClipRect(QRect(gw, 0, area.width() - gw, area.height()));
  for (int row = 0; row < rows; ++row) {
    d_->marks.clear();
    if (d_->marker) d_->marker(ed.TopLine() - 1 + row, d_->marks);
    PlanLine(ed, ed.TopLine() - 1 + row, firstColumn, lastColumn, colors, d_->plan, d_->marks,
             d_->lineMarks.MarksOf(ed.TopLine() + row));
    d_->renderer.Draw(p, d_->plan, textLeft, firstColumn, row * LineHeight(), ToQColor(colors.wave));
  }
  d_->PaintRightEdge(p);
  d_->PaintCarets(p);
  p.setClipping(false);
  d_->PaintGutter(p, rows);
}

void TEditorView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  d_->UpdateWindowSize();
  d_->SyncScrollBars();
}

void TEditorView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (d_->syncing) return;
  d_->syncing = true;
  d_->editor.SetTopLine(verticalScrollBar()->value() + 1);
  d_->editor.SetLeftChar(horizontalScrollBar()->value() + 1);
  d_->syncing = false;
  viewport()->update();
}

// --- keyboard ---------------------------------------------------------------

bool TEditorView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // Claiming the key keeps shortcuts from acting on it; the key press
      // follows.
      auto* ke = static_cast<QKeyEvent*>(event);
      if (KeyOwner(ChordOf(ke->key(), ke->modifiers()), d_->windowShortcuts) == TKeyOwner::Control) {
        event->accept();
        return true;
      }
      return QAbstractScrollArea::event(event);
    }
    case QEvent::KeyPress: {
      // Tab goes into the text instead of moving the focus.
      auto* ke = static_cast<QKeyEvent*>(event);
      if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
        keyPressEvent(ke);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QAbstractScrollArea::event(event);
}

bool TEditorView::focusNextPrevChild(bool /*next*/) { return false; }

void TEditorView::SetWindowShortcuts(const QList<QKeyCombination>& chords) {
  d_->windowShortcuts.clear();
  for (const QKeyCombination& chord : chords) d_->windowShortcuts.push_back(ChordOf(chord));
}

void TEditorView::keyPressEvent(QKeyEvent* event) {
  const TKeyChord chord = ChordOf(event->key(), event->modifiers());
  const TKeyCommand command = KeyCommand(chord);
  if (command.scrollLines != 0) {
    d_->Act([&] { d_->editor.ScrollLines(command.scrollLines); });
    event->accept();
    return;
  }
  if (command.zoom != TZoom::None) {
    d_->Zoom(command.zoom);
    event->accept();
    return;
  }
  if (command.command != ecNone) {
    d_->Execute(command.command);
    event->accept();
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && TypesText(chord.modifiers) && d_->TypeText(text)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TEditorView::keyReleaseEvent(QKeyEvent* event) {
  // A key held down sends pairs of auto-repeated press and release; only the
  // final release counts.
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  event->accept();
  emit KeyReleased(event->key(), event->modifiers());
}

void TEditorView::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) d_->TypeText(event->commitString());
  event->accept();
}

QVariant TEditorView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
      const QPoint at = PixelForCoord(d_->editor.CaretXY());
      return QRect(viewport()->mapTo(this, at), QSize(2, LineHeight()));
    }
    case Qt::ImFont: return d_->font;
    case Qt::ImEnabled: return true;
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TEditorView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  d_->RestartBlink();
  viewport()->update();
}

void TEditorView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  d_->blinkTimer.stop();
  viewport()->update();
}

