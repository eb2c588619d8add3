/*
 * Converts Qt key events and shortcuts to the key table's chords, translating key and modifiers
 * separately. Both ChordOf forms end in the same two functions, so a pressed key and a stored
 * shortcut for it give equal chords.
 */
#include "editor/view/qt_keys.h"

TKeyModifiers KeyModifiersOf(Qt::KeyboardModifiers modifiers) {
  TKeyModifiers out = 0;
  if (modifiers & Qt::ShiftModifier) out |= kmShift;
  if (modifiers & Qt::ControlModifier) out |= kmCtrl;
  if (modifiers & Qt::AltModifier) out |= kmAlt;
  if (modifiers & Qt::MetaModifier) out |= kmMeta;
  return out;
}

TKey KeyOf(int qtKey) {
  // Qt's keys of printable characters are their code points, letters as
  // capitals, as in the table.
  if (qtKey >= 0x20 && qtKey <= 0x10FFFF && !(qtKey >= 0x7F && qtKey < 0xA0)) return static_cast<TKey>(qtKey);
  // Qt's special keys start at 0x01000000, above the last code point, so the test for characters
  // cannot catch them. F1 to F35 are consecutive: Key_F5 gives FunctionKey(5).
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) return FunctionKey(qtKey - Qt::Key_F1 + 1);
  switch (qtKey) {
    case Qt::Key_Backspace: return keyBackspace;
    case Qt::Key_Tab: return keyTab;
    // Qt reports Shift+Tab as this key and leaves the Shift modifier set, so the chord carries
    // kmShift too.
    case Qt::Key_Backtab: return keyBacktab;
    case Qt::Key_Return: return keyReturn;
    case Qt::Key_Enter: return keyEnter;
    case Qt::Key_Insert: return keyInsert;
    case Qt::Key_Delete: return keyDelete;
    case Qt::Key_Escape: return keyEscape;
    case Qt::Key_Home: return keyHome;
    case Qt::Key_End: return keyEnd;
    case Qt::Key_Left: return keyLeft;
    case Qt::Key_Up: return keyUp;
    case Qt::Key_Right: return keyRight;
    case Qt::Key_Down: return keyDown;
    case Qt::Key_PageUp: return keyPageUp;
    case Qt::Key_PageDown: return keyPageDown;
    default: return keyNone;
  }
}

TKeyChord ChordOf(int qtKey, Qt::KeyboardModifiers modifiers) { return {KeyOf(qtKey), KeyModifiersOf(modifiers)}; }

TKeyChord ChordOf(QKeyCombination combination) {
  return ChordOf(static_cast<int>(combination.key()), combination.keyboardModifiers());
}
