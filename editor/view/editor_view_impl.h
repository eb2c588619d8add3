#pragma once
// The inside of TEditorView, shared by the files it is written in
// (editor_view.cpp: set-up, geometry, painting, keys; editor_view_fonts.cpp:
// fonts and zoom; editor_view_mouse.cpp: mouse, wheel, drag and drop;
// editor_view_marks.cpp: marks and their tooltips). Private to the widget.

#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "editor/idle_passes.h"
#include "editor/mouse_gestures.h"
#include "editor/view/editor_view.h"
#include "editor/view/line_painter.h"
#include "editor/view/line_renderer.h"
#include "editor/view/system_clipboard.h"

class QMimeData;
class QMouseEvent;
class QPainter;

// Blank pixels between the gutter's border and the first character cell.
inline constexpr int kTextMargin = 2;

struct TEditorView::Impl {
  explicit Impl(TEditorView* view) : q(view) {}

  TEditorView* q;
  // Declared before the editor so that they outlive the editor's pointer.
  TSystemClipboard clipboard{QClipboard::Clipboard};
  TSystemClipboard systemSelection{QClipboard::Selection};
  TEditor editor;
  // Declared after the editor: they listen to its document until they go.
  TLineMarks lineMarks{editor.Document()};
  QString caretMarkMessage;
  TEditorView::TMarkWords markWords;
  // The mouse's gestures, decided by the control; the primary selection is
  // theirs.
  TMouseGestures mouse{editor};
  // Mouse events' times, in milliseconds since the view was made.
  QElapsedTimer mouseClock;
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
  // The line a program has reached shows that it stopped on a fault.
  bool currentLineFault = false;

  // Scroll bars are set from the editor; while doing so, the scroll area's
  // own callback must not write back.
  bool syncing = false;
  // The longest line, for the horizontal scroll range; its full passes run
  // on scanTimer.
  TScrollWidth scrollWidth{editor};
  QTimer scanTimer;
  // The highlighter's states of the lines below those painted are scanned
  // in slices while the program is idle, so that scrolling down or editing
  // far below does not wait for them.
  QTimer colourTimer;

  QString hintText;
  bool sliderDragging = false;

  std::optional<TBufferCoord> dropCaret;

  QTimer blinkTimer;
  bool caretShown = true;
  int wheelRemainder = 0;
  int hwheelRemainder = 0;

  int TextLeft() const { return q->GutterWidth() + kTextMargin; }
  int CharWidth() const { return renderer.CharWidth(); }
  int LineHeight() const { return renderer.LineHeight(); }

  // --- fonts and zoom (editor_view_fonts.cpp) ---
  static int PixelsOf(const QFont& font) { return QFontInfo(font).pixelSize(); }
  static QFont AtPixels(const QFont& font, int pixels);
  int TextPixels() const { return zoomPixels > 0 ? zoomPixels : PixelsOf(baseFont); }
  void ApplyZoom();
  void Zoom(TZoom zoom);
  void UpdateMetrics();

  // --- the control's reports and the scroll bars (editor_view.cpp) ---
  void UpdateWindowSize();
  void Changed(const TEditorChange& change);
  void ScrollWidthSettled(bool settled);
  void FitGutter();
  void NoteChange();
  void SyncScrollBars();
  void RestartBlink();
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
  bool TypeText(const QString& text);
  void ReportReplaced();

  // --- painting (editor_view.cpp) ---
  void PaintRightEdge(QPainter& p) const;
  void PaintCarets(QPainter& p) const;
  void PaintGutter(QPainter& p, int rows) const;
  void ShowHint(int topLine);
  void HideHint();

  // --- mouse, drag and drop (editor_view_mouse.cpp) ---
  TMouseEvent MouseEventOf(const QMouseEvent* event, int clicks);
  // What the widget does after a gesture: the blink, the primary
  // selection's offer, the drag.
  void Replied(const TMouseReply& reply);
  bool AcceptsMime(const QMimeData* data) const;
  bool IsOwnDrag(const QMimeData* data) const;
  void StartDrag();

  // --- marks (editor_view_marks.cpp) ---
  void TellCaretMark();
};
