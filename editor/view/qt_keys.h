#pragma once
// Qt's keys and modifiers in the terms of the control's key table
// (editor/keymap.h).

#include <QKeyCombination>
#include <Qt>

#include "editor/keymap.h"

// The keypad flag is dropped: Enter on the keypad is a key of its own, and
// its digits are the digits.
TKeyModifiers KeyModifiersOf(Qt::KeyboardModifiers modifiers);
// Keys the table does not name come as keyNone.
TKey KeyOf(int qtKey);
TKeyChord ChordOf(int qtKey, Qt::KeyboardModifiers modifiers);
TKeyChord ChordOf(QKeyCombination combination);
