#include "editor/view/editor_view.h"

#include "editor/view/editor_font.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "editor/keymap.h"
#include "text/tabs.h"
#include "editor/view/line_painter.h"
#include "editor/view/line_renderer.h"
#include "editor/view/qt_keys.h"
#include "editor/view/qt_text.h"
#include "text/codepage1250.h"

namespace {

// Blank pixels between the gutter's border and the first character cell.
constexpr int kTextMargin = 2;
constexpr int kWheelLinesPerNotch = 3;
// How far the text can be drawn smaller or larger than set.
constexpr int kZoomSmallestPercent = 50;
constexpr int kZoomLargestPercent = 400;
// Marks drags that started in a TEditorView, with the address of the view,
// so that a drop can tell a move inside the same control from text coming
// from elsewhere without relying on the platform's drag source.
constexpr char kInternalDragMime[] = "application/x-velmora-editor-drag";

// Text handed to the system as the editor's bytes and converted only when
// a program asks for it: copying or selecting a large text costs little
// until then.
class TLazyTextMime final : public QMimeData {
 public:
  explicit TLazyTextMime(std::string bytes) : bytes_(std::move(bytes)) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == QLatin1String("text/plain"); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != QLatin1String("text/plain")) return {};
    if (!converted_) {
      text_ = BytesToClipboardText(bytes_);
      converted_ = true;
    }
    if (type.id() == QMetaType::QByteArray) return text_.toUtf8();
    return text_;
  }

 private:
  std::string bytes_;
  mutable QString text_;
  mutable bool converted_ = false;
};

// The system clipboard, or its primary selection, as the editor sees it:
// Windows-1250 bytes with CR LF line breaks.
class TSystemClipboard final : public TClipboard {
 public:
  explicit TSystemClipboard(QClipboard::Mode mode) : mode_(mode) {}
  bool HasText() const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode_);
    return data != nullptr && data->hasText() && !data->text().isEmpty();
  }
  std::string GetText() const override {
    bool lost = false;
    std::string bytes = ClipboardTextToBytes(QGuiApplication::clipboard()->text(mode_), &lost);
    if (lost && onReplaced) onReplaced();
    return bytes;
  }
  void SetText(std::string_view text) override {
    QGuiApplication::clipboard()->setMimeData(new TLazyTextMime(std::string(text)), mode_);
  }
  std::function<void()> onReplaced;

 private:
  QClipboard::Mode mode_;
};

}  // namespace

struct TEditorView::Impl {
  explicit Impl(TEditorView* view) : q(view) {}

  TEditorView* q;
  // Declared before the editor so that they outlive the editor's pointer.
  TSystemClipboard clipboard{QClipboard::Clipboard};
  TSystemClipboard systemSelection{QClipboard::Selection};
  TClipboard* primary = nullptr;
  TEditor editor;
  // Declared after the editor: they listen to its document until they go.
  TLineMarks lineMarks{editor.Document()};
  QString caretMarkMessage;
  // The selection is offered as the primary selection once it settles:
  // after the command, or when the mouse button that drags it is released.
  QTimer primaryTimer;

  // The fonts as set, and as drawn at the zoom step.
  QFont baseFont;
  QFont baseGutterFont;
  int zoomPixels = 0;  // the text's pixel size as drawn; 0: as set
  int zoomRemainder = 0;  // wheel turned by less than a notch
  QFont font;
  QFont gutterFont;
  int gutterCharWidth = 6;
  TLineRenderer renderer;
  TLinePlan plan;  // reused from line to line
  TEditorView::TLineMarker marker;
  std::vector<TLineMatch> marks;  // the painted line's, reused
  // The window's shortcuts: they win over the control's keys.
  std::vector<TKeyChord> windowShortcuts;

  int rightEdge = 24;
  QColor rightEdgeColor{192, 192, 192};
  int gutterDigits = 3;
  int shownDigits = 3;  // gutterDigits, or more for a longer line count
  int gutterLeft = 2;
  int gutterRight = 2;
  QColor gutterBorder{Qt::black};

  // Scroll bars are set from the editor; while doing so, the scroll area's
  // own callback must not write back.
  bool syncing = false;
  // Longest line in display columns, for the horizontal scroll range, kept
  // from the document's change facts: the lines a change touched are
  // measured; a full pass is needed only when a line as wide as the
  // longest went or changed (it may have been the only one), when the text
  // was replaced as a whole, or the tab width changed. On a long document
  // that pass runs in slices while the program is idle and keeps the old,
  // larger range meanwhile (only empty space to scroll into).
  int maxLineWidth = 0;
  bool widestMayShrink = false;
  int knownTabWidth = 0;
  int scanNext = -1;  // next line of the full pass; -1 when none runs
  int scanWidest = 0;
  QTimer scanTimer;
  static constexpr int kScanSlice = 65536;
  // The highlighter's states of the lines below those painted are scanned
  // in slices while the program is idle, so that scrolling down or editing
  // far below does not wait for them.
  QTimer colourTimer;
  static constexpr int kColourSlice = 65536;

  QString hintText;
  bool sliderDragging = false;

  enum class Mouse { None, Selecting, PendingDrag, WordSelected };
  Mouse mouse = Mouse::None;
  QPoint pressPos;
  // The last double click, so that a third click at the same place selects
  // the line.
  QElapsedTimer doubleClickTime;
  QPoint doubleClickPos;
  bool droppedOnSelf = false;
  std::optional<TBufferCoord> dropCaret;

  QTimer blinkTimer;
  bool caretShown = true;
  int wheelRemainder = 0;
  int hwheelRemainder = 0;

  int TextLeft() const { return q->GutterWidth() + kTextMargin; }

  int CharWidth() const { return renderer.CharWidth(); }
  int LineHeight() const { return renderer.LineHeight(); }

  static int PixelsOf(const QFont& font) { return QFontInfo(font).pixelSize(); }
  static QFont AtPixels(const QFont& font, int pixels) {
    QFont out = font;
    out.setPixelSize(std::max(1, pixels));
    return out;
  }
  int TextPixels() const { return zoomPixels > 0 ? zoomPixels : PixelsOf(baseFont); }

  // The text, the gutter (in proportion) and the right edge (it stands
  // after a character column) all follow the drawn size; the top line
  // stays.
  void ApplyZoom() {
    const int base = PixelsOf(baseFont);
    if (zoomPixels <= 0 || zoomPixels == base) {
      zoomPixels = 0;
      font = baseFont;
      gutterFont = baseGutterFont;
    } else {
      font = AtPixels(baseFont, zoomPixels);
      gutterFont = AtPixels(baseGutterFont, (PixelsOf(baseGutterFont) * zoomPixels + base / 2) / std::max(1, base));
    }
    UpdateMetrics();
    UpdateWindowSize();
    SyncScrollBars();
    q->viewport()->update();
  }

  // One step is the next pixel size at which the characters are wider or
  // narrower: a size whose cells come out as wide as before would look
  // like a key that did nothing.
  void Zoom(TZoom zoom) {
    const int base = std::max(1, PixelsOf(baseFont));
    const int smallest = std::max(4, base * kZoomSmallestPercent / 100);
    const int largest = base * kZoomLargestPercent / 100;
    const int now = TextPixels();
    int pixels = now;
    if (zoom == TZoom::Reset) {
      pixels = base;
    } else if (zoom == TZoom::In || zoom == TZoom::Out) {
      const int step = zoom == TZoom::In ? 1 : -1;
      const int width = QFontMetrics(AtPixels(baseFont, now)).horizontalAdvance(QLatin1Char('0'));
      for (int p = now + step; p >= smallest && p <= largest; p += step) {
        if (QFontMetrics(AtPixels(baseFont, p)).horizontalAdvance(QLatin1Char('0')) != width) {
          pixels = p;
          break;
        }
      }
    }
    if (pixels == now) return;
    zoomPixels = pixels;
    ApplyZoom();
  }

  void UpdateMetrics() {
    renderer.SetFont(font);
    gutterCharWidth = QFontMetrics(gutterFont).horizontalAdvance(QLatin1Char('0'));
  }

  void UpdateWindowSize() {
    const QRect r = q->viewport()->rect();
    const int lines = std::max(1, r.height() / LineHeight());
    const int chars = std::max(1, (r.width() - TextLeft()) / CharWidth());
    editor.SetWindowSize(lines, chars);
  }

  void StartFullScan(bool reset) {
    if (reset) maxLineWidth = 0;
    widestMayShrink = false;
    scanNext = 0;
    scanWidest = 0;
    if (editor.LineCount() <= kScanSlice) {
      ContinueScan();
    } else {
      scanTimer.start();
    }
  }

  void ContinueScan() {
    const int n = editor.LineCount();
    const int end = std::min(n, scanNext + kScanSlice);
    scanWidest = std::max(scanWidest, editor.WidestLine(scanNext, end - 1));
    scanNext = end;
    if (scanNext < n) return;
    scanNext = -1;
    scanTimer.stop();
    maxLineWidth = scanWidest;
    SyncScrollBars();
  }

  // One change of the lines, with the widths the control measured: whether
  // a line as wide as the longest went or changed (it may have been the
  // only one that wide), and what the changed lines are now.
  void LinesChanged(const TLineChange& line) {
    const TTextChange& change = line.Change;
    switch (change.Kind) {
      case TTextChange::Highlighting: return;
      case TTextChange::WholeText: StartFullScan(true); return;
      case TTextChange::Edit: break;
    }
    const int widestBefore = maxLineWidth;
    if (!widestMayShrink && scanNext < 0 && maxLineWidth > 0)
      widestMayShrink = line.WidestBefore < 0 || line.WidestBefore >= maxLineWidth;
    const int widest = line.WidestAfter;
    maxLineWidth = std::max(maxLineWidth, widest);
    if (scanNext >= 0) scanWidest = std::max(scanWidest, widest);
    // Every line changed: they are all measured now.
    if (change.FirstLine == 0 && change.LastLineAfter == editor.LineCount() - 1) {
      maxLineWidth = widest;
      widestMayShrink = false;
      scanNext = -1;
      scanTimer.stop();
      return;
    }
    // The longest line lost width only when one as long changed and no
    // changed line is as long now. A pass under way has measured some of
    // the changed lines as they were; it starts again.
    if (widestMayShrink && widest >= widestBefore) widestMayShrink = false;
    if (widestMayShrink || scanNext >= 0) StartFullScan(false);
  }

  // The gutter grows with the line count's digits (and shrinks back).
  void FitGutter() {
    const int digits = GutterDigits(editor, gutterDigits);
    if (digits == shownDigits) return;
    shownDigits = digits;
    UpdateWindowSize();
  }

  // The control's one report of a call: the lines' widths kept, the
  // window told of the status, and the scroll bars and the screen brought
  // up to date, once.
  void Changed(const TEditorChange& change) {
    for (const TLineChange& line : change.Lines) LinesChanged(line);
    if ((change.Status & scSelection) && primary) primaryTimer.start();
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
    // Idle slices only while lines wait for their states (a new text, new
    // rules): not after every key.
    if (!change.Lines.empty() && editor.Document().ColouringPending()) colourTimer.start();
  }

  void TellCaretMark() {
    if (caretMarkMessage.isEmpty() && !lineMarks.Any()) return;
    QString message = q->CaretMarkMessage();
    if (message == caretMarkMessage) return;
    caretMarkMessage = std::move(message);
    emit q->CaretMarkChanged(caretMarkMessage);
  }

  // The gutter's width and the tab width, after every change.
  void NoteChange() {
    FitGutter();
    if (editor.TabWidth() != knownTabWidth) {
      knownTabWidth = editor.TabWidth();
      StartFullScan(true);
    }
  }

  void SyncScrollBars() {
    syncing = true;
    QScrollBar* v = q->verticalScrollBar();
    QScrollBar* h = q->horizontalScrollBar();
    const int linesInWindow = editor.LinesInWindow();
    const int charsInWindow = editor.CharsInWindow();
    v->setRange(0, std::max(0, editor.LineCount() - linesInWindow));
    v->setPageStep(std::max(1, linesInWindow));
    v->setSingleStep(1);
    if (!v->isSliderDown()) v->setValue(editor.TopLine() - 1);
    // One column more than the longest line: the caret stands after it.
    h->setRange(0, std::max(0, maxLineWidth + 1 - charsInWindow));
    h->setPageStep(std::max(1, charsInWindow));
    h->setSingleStep(1);
    if (!h->isSliderDown()) h->setValue(editor.LeftChar() - 1);
    syncing = false;
  }

  void RestartBlink() {
    // A caret hidden by the blink shows again at once.
    if (!caretShown) q->viewport()->update();
    caretShown = true;
    // A flash time of zero means a caret that does not blink.
    if (q->hasFocus() && QApplication::cursorFlashTime() > 0) blinkTimer.start();
  }

  // A user's action: the control runs its steps as one call, keeps the
  // caret in view and reports once (Changed); the caret stops blinking
  // for a while.
  void Act(const std::function<void()>& steps) {
    editor.UserAction(steps);
    RestartBlink();
  }

  void Execute(TEditorCommand command, char ch = 0) {
    Act([&] { editor.ExecuteCommand(command, ch); });
  }

  // Ctrl+Up and Ctrl+Down scroll the text; the caret moves only as far as
  // it must to stay on the screen.
  void ScrollByLines(int delta) {
    Act([&] {
      editor.SetTopLine(editor.TopLine() + delta);  // kept within the text by the control
      const TBufferCoord caret = editor.CaretXY();
      const int lastVisible = editor.TopLine() + std::max(1, editor.LinesInWindow()) - 1;
      const int line = std::clamp(caret.Line, editor.TopLine(), lastVisible);
      if (line != caret.Line) editor.MoveCaretTo({caret.Char, line}, false);
    });
  }

  // Returns whether the text was taken: control characters are not. A
  // character the code page cannot hold is refused with a beep.
  bool TypeText(const QString& text) {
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
  void ReportReplaced() {
    QMetaObject::invokeMethod(q, [view = QPointer<TEditorView>(q)] {
      if (view) emit view->CharactersReplaced();
    }, Qt::QueuedConnection);
  }

  void ExportSelection() {
    if (primary && editor.SelAvail()) primary->SetText(editor.SelText());
  }

  // The right edge over the text, as a guide line.
  void PaintRightEdge(QPainter& p) const {
    const int width = q->viewport()->width();
    const int edgeX = TextLeft() + (rightEdge - (editor.LeftChar() - 1)) * CharWidth();
    if (rightEdge > 0 && edgeX >= TextLeft() && edgeX < width) {
      p.setPen(rightEdgeColor);
      p.drawLine(edgeX, 0, edgeX, q->viewport()->height());
    }
  }

  // The caret (a bar, or in overwrite mode a block that inverts the cell)
  // while the widget has the focus, and where a drag would drop.
  void PaintCarets(QPainter& p) const {
    const std::vector<TCaretMark> marks =
        PlanCarets(editor, q->hasFocus() && caretShown, dropCaret ? &*dropCaret : nullptr);
    renderer.DrawCarets(p, marks, TextLeft(), q->palette().color(QPalette::Text));
  }

  // Line numbers of the rows shown, on the button face, and the border.
  void PaintGutter(QPainter& p, int rows) const {
    const TLineRenderer::TGutterLook look{gutterFont,
                                          q->palette().color(QPalette::Button),
                                          q->palette().color(QPalette::WindowText),
                                          gutterBorder,
                                          q->GutterWidth(),
                                          gutterLeft,
                                          gutterRight};
    renderer.DrawGutter(p, PlanGutter(editor, rows, gutterDigits, &lineMarks), look, q->viewport()->height());
  }

  void ShowHint(int topLine) {
    hintText = QStringLiteral("Top Line: %1").arg(topLine);
    QScrollBar* bar = q->verticalScrollBar();
    const QRect handle = q->ScrollBoxRect();
    const QFontMetrics fm(QToolTip::font());
    const QPoint at = bar->mapToGlobal(QPoint(-fm.horizontalAdvance(hintText) - 16, handle.center().y()));
    QToolTip::showText(at, hintText, bar);
  }

  void HideHint() {
    hintText.clear();
    QToolTip::hideText();
  }

  bool AcceptsMime(const QMimeData* data) const {
    if (data == nullptr || !data->hasText()) return false;
    if (!(editor.Options() & eoDropFiles) && data->hasUrls()) {
      for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return false;
    }
    return true;
  }

  bool IsOwnDrag(const QMimeData* data) const {
    if (data == nullptr || !data->hasFormat(QLatin1String(kInternalDragMime))) return false;
    const QByteArray id = data->data(QLatin1String(kInternalDragMime));
    return id == QByteArray::number(reinterpret_cast<quintptr>(q));
  }

  void StartDrag() {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(BytesToClipboardText(editor.SelText()));
    mime->setData(QLatin1String(kInternalDragMime), QByteArray::number(reinterpret_cast<quintptr>(q)));
    // Qt's drag loop deletes the drag later itself; a loop supplied in its
    // place may not, so it is handed to the event loop here as well (doing
    // both is safe).
    QPointer<QDrag> drag = new QDrag(q);
    drag->setMimeData(mime.release());
    droppedOnSelf = false;
    const Qt::DropAction result = q->ExecDrag(drag);
    if (drag) drag->deleteLater();
    // A move out to another program: the text went there, take it away here.
    if (!droppedOnSelf && result == Qt::MoveAction && editor.SelAvail()) Act([&] { editor.SetSelText(""); });
    dropCaret.reset();
    q->viewport()->update();
  }
};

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
  if (QGuiApplication::clipboard()->supportsSelection()) d_->primary = &d_->systemSelection;
  d_->primaryTimer.setSingleShot(true);
  d_->primaryTimer.setInterval(0);
  connect(&d_->primaryTimer, &QTimer::timeout, this, [this] {
    // A selection still being dragged is offered when the button is let go.
    if (d_->mouse == Impl::Mouse::Selecting) return;
    d_->ExportSelection();
  });
  d_->editor.OnChange = [this](const TEditorChange& change) { d_->Changed(change); };

  d_->scanTimer.setInterval(0);
  connect(&d_->scanTimer, &QTimer::timeout, this, [this] { d_->ContinueScan(); });
  d_->colourTimer.setInterval(0);
  connect(&d_->colourTimer, &QTimer::timeout, this, [this] {
    if (!d_->editor.ContinueColouring(Impl::kColourSlice)) d_->colourTimer.stop();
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

void TEditorView::SetPrimarySelection(TClipboard* primary) { d_->primary = primary; }

// --- marks ------------------------------------------------------------------

void TEditorView::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks) {
  d_->lineMarks.SetMarks(kinds, std::move(marks));
  d_->TellCaretMark();
  viewport()->update();
}

TMarkStamp TEditorView::MarkStamp() const { return d_->lineMarks.Stamp(); }

bool TEditorView::SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since) {
  const bool taken = d_->lineMarks.SetMarks(kinds, std::move(marks), since);
  d_->TellCaretMark();
  viewport()->update();
  return taken;
}

void TEditorView::ClearMarks(TMarkKinds kinds) { SetMarks(kinds, {}); }

const TLineMarks& TEditorView::Marks() const { return d_->lineMarks; }

void TEditorView::ShowMarkedLine(int line) {
  TEditor& ed = d_->editor;
  if (ed.LineCount() == 0) return;
  line = std::clamp(line, 1, ed.LineCount());
  const std::span<const TLineMark> marks = d_->lineMarks.MarksOf(line);
  const int ch = !marks.empty() && marks.front().Range ? static_cast<int>(marks.front().Range->Start) + 1 : 1;
  // Asked before the caret moves: moving it scrolls the line in at an edge.
  const bool shown = line >= ed.TopLine() && line < ed.TopLine() + ed.LinesInWindow();
  d_->Act([&] {
    ed.MoveCaretTo({ch, line}, false);
    if (!shown) ed.SetTopLine(line - ed.LinesInWindow() / 2);
  });
}

bool TEditorView::GoToMark(bool forward, TMarkKinds kinds) {
  const std::optional<int> line = d_->lineMarks.NextMarkedLine(d_->editor.CaretY(), forward, kinds);
  if (!line) return false;
  ShowMarkedLine(*line);
  return true;
}

QString TEditorView::MarkMessages(int line, const QString& separator) const {
  QStringList messages;
  for (const TLineMark& m : d_->lineMarks.MarksOf(line)) messages << QString::fromStdString(MarkMessage(m));
  return messages.join(separator);
}

QString TEditorView::CaretMarkMessage() const { return MarkMessages(d_->editor.CaretY(), QStringLiteral("; ")); }

QString TEditorView::MarkToolTipAt(QPoint pixel) const {
  if (pixel.y() < 0 || !viewport()->rect().contains(pixel)) return {};
  const int line = d_->editor.TopLine() + pixel.y() / LineHeight();
  if (line > d_->editor.LineCount()) return {};
  return MarkMessages(line, QStringLiteral("\n"));
}

bool TEditorView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = MarkToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TEditorView::Beep() { QApplication::beep(); }

TEditor& TEditorView::Editor() { return d_->editor; }
const TEditor& TEditorView::Editor() const { return d_->editor; }

void TEditorView::SetEditorFont(const QFont& font) {
  // A zoomed view stays zoomed as much.
  if (d_->zoomPixels > 0) {
    const int before = std::max(1, QFontInfo(d_->baseFont).pixelSize());
    d_->zoomPixels = (d_->zoomPixels * QFontInfo(font).pixelSize() + before / 2) / before;
  }
  d_->baseFont = font;
  d_->ApplyZoom();
}

QFont TEditorView::EditorFont() const { return d_->font; }

void TEditorView::SetGutterFont(const QFont& font) {
  d_->baseGutterFont = font;
  d_->ApplyZoom();
}

void TEditorView::Zoom(TZoom zoom) { d_->Zoom(zoom); }

int TEditorView::ZoomPercent() const {
  const int base = std::max(1, QFontInfo(d_->baseFont).pixelSize());
  return (d_->TextPixels() * 100 + base / 2) / base;
}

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
  const TLineColors colors{ToTColor(editorBack), ToTColor(palette().color(QPalette::Text)),
                           ToTColor(palette().color(QPalette::Highlight)),
                           ToTColor(palette().color(QPalette::HighlightedText))};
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
    d_->ScrollByLines(command.scrollLines);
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

// --- mouse ------------------------------------------------------------------

void TEditorView::mousePressEvent(QMouseEvent* event) {
  TEditor& ed = d_->editor;
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::MiddleButton && d_->primary) {
    // The primary selection goes in where the middle button was pressed,
    // as one undo step.
    if (d_->primary->HasText()) {
      const std::string text = d_->primary->GetText();
      d_->Act([&] {
        ed.MoveCaretTo(CoordForPixel(pos), false);
        ed.SetSelText(text);
      });
    }
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const TBufferCoord coord = CoordForPixel(pos);
  d_->pressPos = pos;
  if (d_->doubleClickTime.isValid() && d_->doubleClickTime.elapsed() < QApplication::doubleClickInterval() &&
      (pos - d_->doubleClickPos).manhattanLength() < QApplication::startDragDistance()) {
    // The third click: the whole line.
    d_->doubleClickTime.invalidate();
    d_->Act([&] { ed.SelectLine(coord.Line); });
    d_->mouse = Impl::Mouse::WordSelected;
    event->accept();
    return;
  }
  d_->Act([&] {
    if (event->modifiers() & Qt::ShiftModifier) {
      ed.MoveCaretTo(coord, true);
      d_->mouse = Impl::Mouse::Selecting;
    } else if ((ed.Options() & eoDragDropEditing) && ed.SelAvail() && ed.BlockBegin() <= coord &&
               coord < ed.BlockEnd()) {
      // Maybe the start of a drag; a release without moving places the caret.
      d_->mouse = Impl::Mouse::PendingDrag;
    } else {
      ed.MoveCaretTo(coord, false);
      d_->mouse = Impl::Mouse::Selecting;
    }
  });
  event->accept();
}

void TEditorView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint pos = event->position().toPoint();
  switch (d_->mouse) {
    case Impl::Mouse::Selecting:
      d_->Act([&] { d_->editor.MoveCaretTo(CoordForPixel(pos), true); });
      break;
    case Impl::Mouse::PendingDrag:
      if ((pos - d_->pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        d_->mouse = Impl::Mouse::None;
        d_->StartDrag();
      }
      break;
    default:
      break;
  }
  event->accept();
}

void TEditorView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && d_->mouse == Impl::Mouse::PendingDrag) {
    d_->Act([&] { d_->editor.MoveCaretTo(CoordForPixel(event->position().toPoint()), false); });
  }
  // A selection dragged out is offered now that it has settled.
  const bool dragged = event->button() == Qt::LeftButton && d_->mouse == Impl::Mouse::Selecting;
  d_->mouse = Impl::Mouse::None;
  if (dragged && d_->primary) d_->primaryTimer.start();
  event->accept();
}

void TEditorView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  d_->Act([&] { d_->editor.SelectWordAt(CoordForPixel(event->position().toPoint())); });
  // The drag that may follow must not turn the word back into a caret.
  d_->mouse = Impl::Mouse::WordSelected;
  d_->doubleClickTime.start();
  d_->doubleClickPos = event->position().toPoint();
  event->accept();
}

void TEditorView::contextMenuEvent(QContextMenuEvent* event) {
  // The caret stays where it is: the menu's commands act on the selection.
  emit ContextMenuRequested(event->globalPos());
  event->accept();
}

void TEditorView::wheelEvent(QWheelEvent* event) {
  QPoint delta = event->angleDelta();
  switch (WheelAction(KeyModifiersOf(event->modifiers()))) {
    case TWheelAction::Zoom: {
      // Away from the user: larger.
      d_->zoomRemainder += delta.y() != 0 ? delta.y() : delta.x();
      const int notches = d_->zoomRemainder / 120;
      d_->zoomRemainder -= notches * 120;
      for (int i = 0; i < std::abs(notches); ++i) d_->Zoom(notches > 0 ? TZoom::In : TZoom::Out);
      event->accept();
      return;
    }
    case TWheelAction::ScrollColumns:
      // Where the system has not turned it sideways already.
      if (delta.x() == 0) delta = QPoint(delta.y(), 0);
      break;
    case TWheelAction::ScrollLines:
      break;
  }
  d_->wheelRemainder += delta.y();
  d_->hwheelRemainder += delta.x();
  const int notches = d_->wheelRemainder / 120;
  const int hnotches = d_->hwheelRemainder / 120;
  d_->wheelRemainder -= notches * 120;
  d_->hwheelRemainder -= hnotches * 120;
  if (notches != 0) {
    d_->editor.SetTopLine(d_->editor.TopLine() - notches * kWheelLinesPerNotch);  // kept within the text
  }
  if (hnotches != 0) {
    d_->editor.SetLeftChar(std::max(1, d_->editor.LeftChar() - hnotches * kWheelLinesPerNotch));
  }
  event->accept();
}

// --- drag and drop ------------------------------------------------------------

Qt::DropAction TEditorView::ExecDrag(QDrag* drag) {
  return drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TEditorView::dragEnterEvent(QDragEnterEvent* event) {
  if (!d_->AcceptsMime(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TEditorView::dragMoveEvent(QDragMoveEvent* event) {
  if (!d_->AcceptsMime(event->mimeData())) {
    event->ignore();
    return;
  }
  const bool own = d_->IsOwnDrag(event->mimeData());
  if (own) {
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
  } else {
    event->acceptProposedAction();
  }
  d_->dropCaret = CoordForPixel(event->position().toPoint());
  viewport()->update();
}

void TEditorView::dragLeaveEvent(QDragLeaveEvent* event) {
  d_->dropCaret.reset();
  viewport()->update();
  event->accept();
}

void TEditorView::dropEvent(QDropEvent* event) {
  d_->dropCaret.reset();
  const QMimeData* data = event->mimeData();
  if (!d_->AcceptsMime(data)) {
    event->ignore();
    return;
  }
  TEditor& ed = d_->editor;
  const TBufferCoord dest = CoordForPixel(event->position().toPoint());
  if (d_->IsOwnDrag(data)) {
    const bool copy = event->modifiers() & Qt::ControlModifier;
    d_->droppedOnSelf = true;
    d_->Act([&] { ed.MoveSelectionTo(dest, copy); });
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  } else {
    bool lost = false;
    const std::string bytes = ClipboardTextToBytes(data->text(), &lost);
    d_->Act([&] {
      ed.MoveCaretTo(dest, false);
      ed.SetSelText(bytes);
    });
    if (lost) d_->ReportReplaced();
    event->setDropAction(Qt::CopyAction);
  }
  event->accept();
  setFocus(Qt::MouseFocusReason);
}
