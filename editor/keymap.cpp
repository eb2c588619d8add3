#include "editor/keymap.h"

#include <algorithm>

namespace {

// One key with or without Ctrl; the command without Shift and with it.
// Chords with Alt or Meta run nothing.
struct TKeyRow {
  TKey key;
  bool ctrl;
  TKeyCommand plain;
  TKeyCommand shifted;
};

constexpr TKeyRow kKeyTable[] = {
    // Caret movement; Shift extends the selection.
    {keyLeft,      false, ecLeft,           ecSelLeft},
    {keyLeft,      true,  ecWordLeft,       ecSelWordLeft},
    {keyRight,     false, ecRight,          ecSelRight},
    {keyRight,     true,  ecWordRight,      ecSelWordRight},
    {keyUp,        false, ecUp,             ecSelUp},
    {keyUp,        true,  TKeyCommand::Scroll(-1), ecSelUp},
    {keyDown,      false, ecDown,           ecSelDown},
    {keyDown,      true,  TKeyCommand::Scroll(1),  ecSelDown},
    {keyHome,      false, ecLineStart,      ecSelLineStart},
    {keyHome,      true,  ecEditorTop,      ecSelEditorTop},
    {keyEnd,       false, ecLineEnd,        ecSelLineEnd},
    {keyEnd,       true,  ecEditorBottom,   ecSelEditorBottom},
    {keyPageUp,    false, ecPageUp,         ecSelPageUp},
    {keyPageUp,    true,  ecPageUp,         ecSelPageUp},
    {keyPageDown,  false, ecPageDown,       ecSelPageDown},
    {keyPageDown,  true,  ecPageDown,       ecSelPageDown},
    // Editing keys.
    {keyInsert,    false, ecToggleMode,     ecPaste},
    {keyInsert,    true,  ecCopy,           ecNone},
    {keyDelete,    false, ecDeleteChar,     ecCut},
    {keyDelete,    true,  ecDeleteWord,     ecNone},
    {keyBackspace, false, ecDeleteLastChar, ecDeleteLastChar},
    {keyBackspace, true,  ecDeleteLastWord, ecNone},
    {keyReturn,    false, ecLineBreak,      ecLineBreak},
    {keyEnter,     false, ecLineBreak,      ecLineBreak},
    {keyTab,       false, ecTab,            ecTab},
    {keyBacktab,   false, ecShiftTab,       ecShiftTab},
    // The control's own clipboard and undo keys, for when no window
    // shortcut takes them.
    {TKey('Z'),    true,  ecUndo,           ecRedo},
    // Redo as Windows programs have it; no window shortcut uses it.
    {TKey('Y'),    true,  ecRedo,           ecNone},
    {TKey('C'),    true,  ecCopy,           ecNone},
    {TKey('X'),    true,  ecCut,            ecNone},
    {TKey('V'),    true,  ecPaste,          ecNone},
    {TKey('A'),    true,  ecSelectAll,      ecNone},
    // The drawn size. Plus is Shift+= on many layouts, and the keypad's
    // keys are the same keys here.
    {TKey('+'),    true,  TKeyCommand::Zoom(TZoom::In),    TKeyCommand::Zoom(TZoom::In)},
    {TKey('='),    true,  TKeyCommand::Zoom(TZoom::In),    TKeyCommand::Zoom(TZoom::In)},
    {TKey('-'),    true,  TKeyCommand::Zoom(TZoom::Out),   ecNone},
    {TKey('0'),    true,  TKeyCommand::Zoom(TZoom::Reset), ecNone},
};

}  // namespace

TKeyCommand KeyCommand(TKeyChord chord) {
  if (chord.modifiers & (kmAlt | kmMeta)) return {};
  const bool ctrl = chord.modifiers & kmCtrl;
  for (const TKeyRow& row : kKeyTable) {
    // Shift picks the column and takes no part in the match: Ctrl+Shift+Z finds the Ctrl+Z row and
    // gives ecRedo.
    if (row.key == chord.key && row.ctrl == ctrl) return (chord.modifiers & kmShift) ? row.shifted : row.plain;
  }
  return {};
}

bool TypesText(TKeyModifiers modifiers) {
  const bool ctrl = modifiers & kmCtrl;
  const bool alt = modifiers & kmAlt;
  // Equality accepts both or neither. KeyCommand refuses any chord with Alt, so an AltGr character
  // cannot run a Ctrl command as well.
  return ctrl == alt && !(modifiers & kmMeta);
}

bool IsTypedCharacter(char32_t codePoint) {
  // TAB (0x09) and CR (0x0D) fail here; they reach the text through ecTab and ecLineBreak. 0xA0,
  // the no-break space, passes.
  return codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0);
}

TWheelAction WheelAction(TKeyModifiers modifiers) {
  if (modifiers & kmCtrl) return TWheelAction::Zoom;
  if (modifiers & kmShift) return TWheelAction::ScrollColumns;
  return TWheelAction::ScrollLines;
}

TKeyOwner KeyOwner(TKeyChord chord, std::span<const TKeyChord> windowShortcuts) {
  // Modifiers must match exactly, so a listed F3 does not cover Shift+F3. keyNone is left out
  // because every unknown key shares it.
  if (chord.key != keyNone && std::find(windowShortcuts.begin(), windowShortcuts.end(), chord) != windowShortcuts.end())
    return TKeyOwner::Window;
  const bool functionKey = chord.key >= keyF1 && chord.key <= keyF35;
  // Shift alone does not count here: Shift+Left stays with the control, while Ctrl+Left is Neither
  // although the table has a row for it.
  if ((chord.modifiers & (kmCtrl | kmAlt | kmMeta)) || functionKey || chord.key == keyEscape) return TKeyOwner::Neither;
  return TKeyOwner::Control;
}
