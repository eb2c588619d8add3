#include "editor/mouse_gestures.h"

#include <cstdlib>
#include <string>

namespace {

int Distance(TMousePoint a, TMousePoint b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

}  // namespace

// Every change the mouse makes is a user action: the caret is kept in
// view and the control reports once.
TMouseReply TMouseGestures::Act(const std::function<void()>& steps) {
  editor_.UserAction(steps);
  TMouseReply reply;
  reply.acted = true;
  return reply;
}

TMouseReply TMouseGestures::ButtonDown(const TMouseEvent& event) {
  if (event.clicks >= 2) {
    if (event.button != mbLeft) return {.handled = false};
    TMouseReply reply = Act([&] { editor_.SelectWordAt(event.coord); });
    // The drag that may follow must not turn the word back into a caret.
    state_ = TState::WordSelected;
    doubleClicked_ = true;
    doubleClickTime_ = event.timeMs;
    doubleClickAt_ = event.pixel;
    return reply;
  }
  if (event.button == mbMiddle && primary_ != nullptr) {
    // The primary selection goes in where the middle button was pressed,
    // as one undo step.
    if (!primary_->HasText()) return {};
    const std::string text = primary_->GetText();
    return Act([&] {
      editor_.MoveCaretTo(event.coord, false);
      editor_.SetSelText(text);
    });
  }
  if (event.button != mbLeft) return {.handled = false};
  return PressLeft(event);
}

TMouseReply TMouseGestures::PressLeft(const TMouseEvent& event) {
  pressAt_ = event.pixel;
  if (doubleClicked_ && event.timeMs - doubleClickTime_ < settings_.doubleClickMs &&
      Distance(event.pixel, doubleClickAt_) < settings_.dragDistance) {
    // The third click: the whole line.
    doubleClicked_ = false;
    TMouseReply reply = Act([&] { editor_.SelectLine(event.coord.Line); });
    state_ = TState::WordSelected;
    return reply;
  }
  const TBufferCoord coord = event.coord;
  return Act([&] {
    if (event.modifiers & kmShift) {
      editor_.MoveCaretTo(coord, true);
      state_ = TState::Selecting;
    } else if ((editor_.Options() & eoDragDropEditing) && editor_.SelAvail() && editor_.BlockBegin() <= coord &&
               coord < editor_.BlockEnd()) {
      // Maybe the start of a drag; a release without moving places the caret.
      state_ = TState::PendingDrag;
    } else {
      editor_.MoveCaretTo(coord, false);
      state_ = TState::Selecting;
    }
  });
}

TMouseReply TMouseGestures::ButtonMove(const TMouseEvent& event) {
  if (!(event.held & mbLeft)) return {.handled = false};
  switch (state_) {
    case TState::Selecting:
      return Act([&] { editor_.MoveCaretTo(event.coord, true); });
    case TState::PendingDrag:
      if (Distance(event.pixel, pressAt_) >= settings_.dragDistance) {
        state_ = TState::None;
        droppedOnSelf_ = false;
        return {.startDrag = true};
      }
      return {};
    default:
      return {};
  }
}

TMouseReply TMouseGestures::ButtonUp(const TMouseEvent& event) {
  TMouseReply reply;
  if (event.button == mbLeft && state_ == TState::PendingDrag)
    reply = Act([&] { editor_.MoveCaretTo(event.coord, false); });
  // A selection dragged out is offered now that it has settled.
  const bool dragged = event.button == mbLeft && state_ == TState::Selecting;
  state_ = TState::None;
  reply.offerSelection = dragged && primary_ != nullptr;
  return reply;
}

void TMouseGestures::OfferSelection() {
  if (Selecting()) return;
  if (primary_ != nullptr && editor_.SelAvail()) primary_->SetText(editor_.SelText());
}

bool TMouseGestures::AcceptsDrop(bool carriesFiles) const {
  return !carriesFiles || (editor_.Options() & eoDropFiles) != 0;
}

TMouseReply TMouseGestures::DropOwn(TBufferCoord dest, bool copy) {
  droppedOnSelf_ = true;
  return Act([&] { editor_.MoveSelectionTo(dest, copy); });
}

TMouseReply TMouseGestures::DropText(TBufferCoord dest, std::string_view bytes) {
  return Act([&] {
    editor_.MoveCaretTo(dest, false);
    editor_.SetSelText(bytes);
  });
}

TMouseReply TMouseGestures::DragEnded(bool movedOut) {
  // Dropped here, the text moved already; moved to another program, it
  // went there and is taken away here.
  if (droppedOnSelf_ || !movedOut || !editor_.SelAvail()) return {};
  return Act([&] { editor_.SetSelText(""); });
}
