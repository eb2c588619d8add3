#pragma once
// The editor control's keys, without any toolkit: which command a key with
// its modifiers runs, which keys type text, and whether a key belongs to
// the window's shortcuts or to the control. The widget translates its
// toolkit's keys into TKeyChord and asks here.

#include <span>

#include "editor/editor_terms.h"

// A key. The key of a printable character is that character's Unicode
// code point, letters as capitals ('A' for the A key); the other keys the
// control knows have names, beyond the code points. A key none of these
// describe is keyNone: it runs no command and matches no shortcut.
enum TKey : int {
  keyNone = 0,
  keyBackspace = 0x110000,
  keyTab,
  keyBacktab,  // Tab with Shift, where the system reports it as a key of its own
  keyReturn,
  keyEnter,  // on the numeric keypad
  keyInsert,
  keyDelete,
  keyEscape,
  keyHome,
  keyEnd,
  keyLeft,
  keyUp,
  keyRight,
  keyDown,
  keyPageUp,
  keyPageDown,
  keyF1 = 0x110100,  // F1 to F35 follow one another
  keyF35 = keyF1 + 34,
};

// The function key Fn, n from 1 to 35.
constexpr TKey FunctionKey(int n) { return static_cast<TKey>(keyF1 + n - 1); }

// The key of a printable ASCII character; keyNone for a control character.
constexpr TKey KeyOfChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<TKey>(c - 'a' + 'A');
  return c >= 0x20 && c < 0x7F ? static_cast<TKey>(c) : keyNone;
}

enum TKeyModifier : unsigned {
  kmShift = 1u << 0,
  kmCtrl = 1u << 1,
  kmAlt = 1u << 2,
  kmMeta = 1u << 3,
};
using TKeyModifiers = unsigned;

// A key pressed with modifiers held.
struct TKeyChord {
  TKey key = keyNone;
  TKeyModifiers modifiers = 0;
  bool operator==(const TKeyChord&) const = default;
};

// The size the text is drawn at, relative to the size set: larger, smaller
// or back to the size set. Only the view's: the text does not change.
enum class TZoom { None, In, Out, Reset };

// What a key does in the control: an editing command, scrolling the text
// by lines (the caret moves only as far as it must to stay in view), or a
// change of the drawn size.
struct TKeyCommand {
  TEditorCommand command = ecNone;
  int scrollLines = 0;
  TZoom zoom = TZoom::None;

  constexpr TKeyCommand() = default;
  constexpr TKeyCommand(TEditorCommand c) : command(c) {}  // implicit: a command is a key command
  static constexpr TKeyCommand Scroll(int lines) {
    TKeyCommand k;
    k.scrollLines = lines;
    return k;
  }
  static constexpr TKeyCommand Zoom(TZoom z) {
    TKeyCommand k;
    k.zoom = z;
    return k;
  }
  constexpr bool IsNone() const { return command == ecNone && scrollLines == 0 && zoom == TZoom::None; }
  bool operator==(const TKeyCommand&) const = default;
};

// The command the chord runs in the control; none when the table holds no
// entry (a key that may still type text, see TypesText).
TKeyCommand KeyCommand(TKeyChord chord);

// Whether a key pressed with these modifiers types the text it produces:
// neither Ctrl nor Alt, or both together (AltGr on some systems), and no
// Meta.
bool TypesText(TKeyModifiers modifiers);
// Whether a character typed goes into the text: control characters
// (C0, DEL, C1) do not.
bool IsTypedCharacter(char32_t codePoint);

// What turning the mouse wheel does with these modifiers held: the lines
// scroll; with Shift the columns do (a wheel turned sideways always
// scrolls the columns); with Ctrl the text is drawn larger or smaller.
enum class TWheelAction { ScrollLines, ScrollColumns, Zoom };
TWheelAction WheelAction(TKeyModifiers modifiers);

// Who acts on a chord when it is pressed in the control.
enum class TKeyOwner {
  Window,   // one of the window's shortcuts: it wins over the control's keys
  Control,  // the control takes it before any shortcut is looked for
  Neither,  // claimed by neither: shortcuts the window did not list get their
            // chance, and the control's table only when none takes it
};

// Decides between the window's shortcuts and the control's keys. Chords
// with Ctrl, Alt or Meta, function keys and Escape are where shortcuts
// live, so the control does not claim them; every other key is text or
// caret movement and the control's own, unless the window lists it.
TKeyOwner KeyOwner(TKeyChord chord, std::span<const TKeyChord> windowShortcuts);
