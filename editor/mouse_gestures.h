#pragma once
// The editor control's mouse, without any toolkit: a press places the
// caret or starts a selection, a drag extends it, a second click selects a
// word and a third the line, a press inside the selection may start a drag
// of it, the middle button pastes the primary selection, and a drop puts
// text in. The widget translates its toolkit's events into these calls and
// does what the reply asks of it (its own drag loop, its timers).

#include <cstdint>
#include <functional>
#include <string_view>

#include "editor/buffer_coord.h"
#include "editor/editor.h"
#include "editor/keymap.h"

enum TMouseButton : unsigned {
  mbNone = 0,
  mbLeft = 1u << 0,
  mbMiddle = 1u << 1,
  mbRight = 1u << 2,
  mbOther = 1u << 3,  // any further button: the control has no use for it
};
using TMouseButtons = unsigned;

// A point of the view in pixels: only how far the mouse went counts.
struct TMousePoint {
  int x = 0;
  int y = 0;
};

// A press, a move or a release as the widget saw it.
struct TMouseEvent {
  TMouseButton button = mbNone;  // the one pressed or released; none for a move
  TMouseButtons held = mbNone;   // those down after the event
  TBufferCoord coord;            // the text position under the mouse
  TMousePoint pixel;
  TKeyModifiers modifiers = 0;
  // 2 for the press the system reports as a double click (its own timing);
  // the third click is told apart here.
  int clicks = 1;
  std::int64_t timeMs = 0;  // from any fixed start
};

// The system's settings the gestures follow.
struct TMouseSettings {
  int doubleClickMs = 400;  // a third click within this after the second selects the line
  int dragDistance = 10;    // pixels (added across and down) before a press becomes a drag
};

// What the widget does after a call, beside what the control did itself.
struct TMouseReply {
  // False: the event is no gesture of the control's; the widget leaves it
  // to its toolkit.
  bool handled = true;
  // A user action ran (the caret stops blinking for a while).
  bool acted = false;
  // The selection is to be dragged: the widget runs its drag and tells
  // DragEnded how it went.
  bool startDrag = false;
  // A selection dragged out has settled: offer it (OfferSelection).
  bool offerSelection = false;
};

class TMouseGestures {
 public:
  explicit TMouseGestures(TEditor& editor) : editor_(editor) {}
  TMouseGestures(const TMouseGestures&) = delete;
  TMouseGestures& operator=(const TMouseGestures&) = delete;

  void SetSettings(const TMouseSettings& settings) { settings_ = settings; }

  // Where a selection is offered to other programs and where the middle
  // button takes text from (X11's primary selection). Not owned; null:
  // none, and the middle button is no gesture.
  void SetPrimarySelection(TClipboard* primary) { primary_ = primary; }
  TClipboard* PrimarySelection() const { return primary_; }

  TMouseReply ButtonDown(const TMouseEvent& event);
  TMouseReply ButtonMove(const TMouseEvent& event);
  TMouseReply ButtonUp(const TMouseEvent& event);

  // While the left button drags a selection out: it is offered only once
  // the button is let go.
  bool Selecting() const { return state_ == TState::Selecting; }
  // Whether the control's report asks for the selection to be offered.
  bool OffersSelectionAfter(const TEditorChange& change) const {
    return primary_ != nullptr && (change.Status & scSelection) != 0;
  }
  // Hands the selection to the primary selection; nothing while it is
  // still being dragged out, or without a selection.
  void OfferSelection();

  // A drag carrying files is taken only with eoDropFiles.
  bool AcceptsDrop(bool carriesFiles) const;
  // The selection dragged from this control dropped on it: moved or, with
  // copy, copied to dest as one step.
  TMouseReply DropOwn(TBufferCoord dest, bool copy);
  // Text from elsewhere (Windows-1250 bytes) dropped at dest, as one step.
  TMouseReply DropText(TBufferCoord dest, std::string_view bytes);
  // The drag asked for by startDrag is over: taken away as a move
  // (movedOut), the text left for another program and goes here.
  TMouseReply DragEnded(bool movedOut);

 private:
  enum class TState { None, Selecting, PendingDrag, WordSelected };

  TMouseReply PressLeft(const TMouseEvent& event);
  TMouseReply Act(const std::function<void()>& steps);

  TEditor& editor_;
  TClipboard* primary_ = nullptr;
  TMouseSettings settings_;
  TState state_ = TState::None;
  TMousePoint pressAt_;
  // The last double click, so that a third click at the same place selects
  // the line; none after the third.
  bool doubleClicked_ = false;
  std::int64_t doubleClickTime_ = 0;
  TMousePoint doubleClickAt_;
  bool droppedOnSelf_ = false;
};
