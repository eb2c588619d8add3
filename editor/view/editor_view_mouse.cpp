// The widget's mouse, wheel, drag and drop: Qt's events turned into the
// control's gestures (editor/mouse_gestures.h), and the drag's objects.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "editor/view/editor_view_impl.h"
#include "editor/view/qt_keys.h"
#include "editor/view/qt_text.h"

namespace {

constexpr int kWheelLinesPerNotch = 3;
// Marks drags that started in a TEditorView, with the address of the view,
// so that a drop can tell a move inside the same control from text coming
// from elsewhere without relying on the platform's drag source.
constexpr char kInternalDragMime[] = "application/x-velmora-editor-drag";

TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::NoButton: return mbNone;
    case Qt::LeftButton: return mbLeft;
    case Qt::MiddleButton: return mbMiddle;
    case Qt::RightButton: return mbRight;
    default: return mbOther;
  }
}

TMouseButtons ButtonsOf(Qt::MouseButtons buttons) {
  TMouseButtons out = mbNone;
  if (buttons & Qt::LeftButton) out |= mbLeft;
  if (buttons & Qt::MiddleButton) out |= mbMiddle;
  if (buttons & Qt::RightButton) out |= mbRight;
  if (buttons & ~(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton)) out |= mbOther;
  return out;
}

}  // namespace

// --- mouse ------------------------------------------------------------------

// The system's settings are read at every event: they may change while
// the program runs.
TMouseEvent TEditorView::Impl::MouseEventOf(const QMouseEvent* event, int clicks) {
  mouse.SetSettings({QApplication::doubleClickInterval(), QApplication::startDragDistance()});
  const QPoint pos = event->position().toPoint();
  TMouseEvent out;
  out.button = ButtonOf(event->button());
  out.held = ButtonsOf(event->buttons());
  out.coord = q->CoordForPixel(pos);
  out.pixel = {pos.x(), pos.y()};
  out.modifiers = KeyModifiersOf(event->modifiers());
  out.clicks = clicks;
  out.timeMs = mouseClock.elapsed();
  return out;
}

void TEditorView::Impl::Replied(const TMouseReply& reply) {
  if (reply.acted) RestartBlink();
  if (reply.offerSelection) primaryTimer.start();
  if (reply.startDrag) StartDrag();
}

void TEditorView::mousePressEvent(QMouseEvent* event) {
  const TMouseReply reply = d_->mouse.ButtonDown(d_->MouseEventOf(event, 1));
  if (!reply.handled) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  d_->Replied(reply);
  event->accept();
}

void TEditorView::mouseMoveEvent(QMouseEvent* event) {
  const TMouseReply reply = d_->mouse.ButtonMove(d_->MouseEventOf(event, 0));
  if (!reply.handled) return;
  d_->Replied(reply);
  event->accept();
}

void TEditorView::mouseReleaseEvent(QMouseEvent* event) {
  d_->Replied(d_->mouse.ButtonUp(d_->MouseEventOf(event, 1)));
  event->accept();
}

void TEditorView::mouseDoubleClickEvent(QMouseEvent* event) {
  const TMouseReply reply = d_->mouse.ButtonDown(d_->MouseEventOf(event, 2));
  if (!reply.handled) return;
  d_->Replied(reply);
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

bool TEditorView::Impl::AcceptsMime(const QMimeData* data) const {
  if (data == nullptr || !data->hasText()) return false;
  const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
  const bool files = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
  return mouse.AcceptsDrop(files);
}

bool TEditorView::Impl::IsOwnDrag(const QMimeData* data) const {
  if (data == nullptr || !data->hasFormat(QLatin1String(kInternalDragMime))) return false;
  const QByteArray id = data->data(QLatin1String(kInternalDragMime));
  return id == QByteArray::number(reinterpret_cast<quintptr>(q));
}

void TEditorView::Impl::StartDrag() {
  auto mime = std::make_unique<QMimeData>();
  mime->setText(BytesToClipboardText(editor.SelText()));
  mime->setData(QLatin1String(kInternalDragMime), QByteArray::number(reinterpret_cast<quintptr>(q)));
  // Qt's drag loop deletes the drag later itself; a loop supplied in its
  // place may not, so it is handed to the event loop here as well (doing
  // both is safe).
  QPointer<QDrag> drag = new QDrag(q);
  drag->setMimeData(mime.release());
  const Qt::DropAction result = q->ExecDrag(drag);
  if (drag) drag->deleteLater();
  Replied(mouse.DragEnded(result == Qt::MoveAction));
  dropCaret.reset();
  q->viewport()->update();
}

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
  const TBufferCoord dest = CoordForPixel(event->position().toPoint());
  if (d_->IsOwnDrag(data)) {
    const bool copy = event->modifiers() & Qt::ControlModifier;
    d_->Replied(d_->mouse.DropOwn(dest, copy));
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  } else {
    bool lost = false;
    const std::string bytes = ClipboardTextToBytes(data->text(), &lost);
    d_->Replied(d_->mouse.DropText(dest, bytes));
    if (lost) d_->ReportReplaced();
    event->setDropAction(Qt::CopyAction);
  }
  event->accept();
  setFocus(Qt::MouseFocusReason);
}
