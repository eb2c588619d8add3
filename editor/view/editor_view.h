#pragma once
// The editor control's widget: paints the lines the TEditor holds through
// its highlighter (each line planned by line_painter.h, drawn by
// line_renderer.h), with the gutter and the right edge, and turns keyboard
// (through editor/keymap.h), mouse (through editor/mouse_gestures.h),
// wheel, drag-and-drop and clipboard events into calls on it.

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QKeyCombination>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "editor/line_marks.h"
#include "editor/keymap.h"
#include "editor/search.h"

class QDrag;

class TEditorView : public QAbstractScrollArea, public TMarkPlace {
  Q_OBJECT

 public:
  explicit TEditorView(QWidget* parent = nullptr);
  ~TEditorView() override;

  // The control's logic; the widget holds no text of its own.
  TEditor& Editor();
  const TEditor& Editor() const;

  // Text font (fixed pitch) and gutter font, as set; EditorFont is the
  // one drawn, at the zoom.
  void SetEditorFont(const QFont& font);
  QFont EditorFont() const;
  void SetGutterFont(const QFont& font);
  // Text and gutter drawn larger or smaller than set (Ctrl with +, -, 0
  // or the wheel), in steps; not kept: every view starts at 100 %.
  void Zoom(TZoom zoom);
  int ZoomPercent() const;

  // The thin line after the given character column.
  void SetRightEdge(int column);
  int RightEdge() const;
  void SetRightEdgeColor(const QColor& color);
  QColor RightEdgeColor() const;

  // Gutter: line numbers zero-padded to this many digits, and widened to
  // the digits of the line count beyond them; offsets in pixels; the border
  // line's colour.
  void SetGutterDigits(int digits);
  void SetGutterOffsets(int left, int right);
  void SetGutterBorderColor(const QColor& color);
  int GutterWidth() const;
  // The number the gutter shows for a line (1-based).
  QString LineNumberText(int line) const;

  // The hint shown beside the vertical scroll bar while its box is dragged
  // ("Top Line: %d"); empty when none is shown.
  QString ScrollHintText() const;
  // Where the vertical scroll bar's box is, in the bar's coordinates.
  QRect ScrollBoxRect() const;

  // The window's shortcuts (their first chords): pressed in the widget, they
  // go to the window even where the widget has a key of its own for them.
  void SetWindowShortcuts(const QList<QKeyCombination>& chords);

  // Byte ranges of a line (0-based index) shown marked, asked for each
  // line as it is painted; empty: nothing is marked. Repaint after a
  // change of what it gives.
  using TLineMarker = std::function<void(int index, std::vector<TLineMatch>& out)>;
  void SetLineMarker(TLineMarker marker);

  // Marks on lines (editor/line_marks.h): they follow the text until their
  // kinds are set again. Setting replaces every mark of the kinds given.
  void SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks) override;
  // Marks found in the text as it was at a stamp taken then (a check over
  // a copy of the lines, the assembler's run on the saved file), moved
  // through the edits since; false when a new text came in between (the
  // kinds' marks are cleared then). See TLineMarks::Stamp.
  TMarkStamp MarkStamp() const override;
  bool SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since) override;
  void ClearMarks(TMarkKinds kinds) override;
  const TLineMarks& Marks() const;
  // The CurrentLine mark is drawn as the line a program stopped at with a
  // fault (red) rather than the one it has reached (amber); Breakpoint
  // marks frame their row's number.
  void SetCurrentLineFault(bool fault);
  bool CurrentLineFault() const;
  // Puts the caret on a line (1-based) where its first mark begins (the
  // line's start without one) and scrolls the line to the middle of the
  // screen when it is not shown.
  void ShowMarkedLine(int line);
  // The same for the next (previous) line with a mark of the kinds after
  // the caret's, going on from the other end; false when there is none.
  bool GoToMark(bool forward, TMarkKinds kinds = kProblemMarks);
  // What a mark says, from whoever set it (the marks hold no words); an
  // empty text: nothing. Without it, marks say nothing.
  using TMarkWords = std::function<QString(const TLineMark& mark)>;
  void SetMarkWords(TMarkWords words);
  // The words of a line's marks, joined by separator, each text once;
  // empty for a line without marks that say something.
  QString MarkMessages(int line, const QString& separator) const;
  // The caret line's, joined by "; " (for the status bar).
  QString CaretMarkMessage() const;
  // What the tooltip says for a point of the viewport: the messages of
  // the marks of the line there, over the text or the gutter.
  QString MarkToolTipAt(QPoint pixel) const;

  // Where a selection is offered to other programs and where a middle
  // click takes text from: the system's primary selection where it has one
  // (X11), none elsewhere. Not owned; null: none.
  void SetPrimarySelection(TClipboard* primary);

  // Pixel geometry in viewport coordinates, for tests and mouse handling.
  QPoint PixelForCoord(TBufferCoord pos) const;  // top-left of the cell
  TBufferCoord CoordForPixel(QPoint pixel) const;
  int LineHeight() const;
  int CharWidth() const;
  // Left edge of the text area in viewport pixels (gutter plus margin).
  int TextLeft() const;

 signals:
  // The control's status change, with the flags that changed.
  void StatusChanged(TStatusChanges changes);
  // A key released while the widget has the focus, after its action; a key
  // held down reports one release, at the end.
  void KeyReleased(int key, Qt::KeyboardModifiers modifiers);
  // Text that came in (paste, drop, middle click) held characters that
  // Windows-1250 cannot hold; they went in as "?". Sent once per insertion,
  // after it, from the event loop.
  void CharactersReplaced();
  // The user asked for the context menu (right button or menu key).
  void ContextMenuRequested(const QPoint& globalPos);
  // CaretMarkMessage changed: the caret went to another line, or the
  // marks changed under it.
  void CaretMarkChanged(const QString& message);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // Tab belongs to the text, never to focus navigation.
  bool focusNextPrevChild(bool next) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // Runs a drag of the selection and returns what the target did with it.
  // The platform's drag loop by default; platforms without one (offscreen)
  // can supply theirs.
  virtual Qt::DropAction ExecDrag(QDrag* drag);
  // A typed character the code page cannot hold is refused with the
  // system's beep.
  virtual void Beep();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
