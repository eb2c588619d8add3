// The control's key table, the rule for typed text, and the decision
// between the window's shortcuts and the control's keys.
#include "editor/keymap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TKeyModifiers kNone = 0;
constexpr TKeyModifiers kCtrlShift = kmCtrl | kmShift;

}  // namespace

TEST(KeymapTest, ChordsRunTheirCommands) {
  struct Case {
    TKey key;
    TKeyModifiers modifiers;
    TKeyCommand expected;
  };
  const Case cases[] = {
      // Caret keys and their selecting twins.
      {keyLeft, kNone, ecLeft},
      {keyLeft, kmShift, ecSelLeft},
      {keyRight, kmCtrl, ecWordRight},
      {keyRight, kCtrlShift, ecSelWordRight},
      {keyHome, kmCtrl, ecEditorTop},
      {keyEnd, kCtrlShift, ecSelEditorBottom},
      {keyPageDown, kmCtrl, ecPageDown},
      {keyPageUp, kCtrlShift, ecSelPageUp},
      // Ctrl+Up and Ctrl+Down scroll; with Shift as well they select.
      {keyUp, kmCtrl, TKeyCommand::Scroll(-1)},
      {keyDown, kmCtrl, TKeyCommand::Scroll(1)},
      {keyUp, kCtrlShift, ecSelUp},
      {keyDown, kmShift, ecSelDown},
      // Editing keys, the word keys and the old clipboard keys.
      {keyInsert, kNone, ecToggleMode},
      {keyInsert, kmShift, ecPaste},
      {keyInsert, kmCtrl, ecCopy},
      {keyInsert, kCtrlShift, ecNone},
      {keyDelete, kNone, ecDeleteChar},
      {keyDelete, kmShift, ecCut},
      {keyDelete, kmCtrl, ecDeleteWord},
      {keyDelete, kCtrlShift, ecNone},
      {keyBackspace, kmShift, ecDeleteLastChar},
      {keyBackspace, kmCtrl, ecDeleteLastWord},
      {keyReturn, kmShift, ecLineBreak},
      {keyEnter, kNone, ecLineBreak},
      {keyReturn, kmCtrl, ecNone},
      {keyTab, kmShift, ecTab},
      {keyBacktab, kmShift, ecShiftTab},
      {keyTab, kmCtrl, ecNone},
      {KeyOfChar('z'), kmCtrl, ecUndo},
      {KeyOfChar('Z'), kCtrlShift, ecRedo},
      {KeyOfChar('a'), kmCtrl, ecSelectAll},
      {KeyOfChar('a'), kCtrlShift, ecNone},
      {KeyOfChar('v'), kmCtrl, ecPaste},
      // Ctrl+Y redoes as Shift+Ctrl+Z does.
      {KeyOfChar('y'), kmCtrl, ecRedo},
      {KeyOfChar('y'), kCtrlShift, ecNone},
      {KeyOfChar('y'), kNone, ecNone},
      // The drawn size: Ctrl with plus (Shift+= on many layouts, or the
      // keypad's), =, minus and 0.
      {KeyOfChar('+'), kmCtrl, TKeyCommand::Zoom(TZoom::In)},
      {KeyOfChar('+'), kCtrlShift, TKeyCommand::Zoom(TZoom::In)},
      {KeyOfChar('='), kmCtrl, TKeyCommand::Zoom(TZoom::In)},
      {KeyOfChar('='), kCtrlShift, TKeyCommand::Zoom(TZoom::In)},
      {KeyOfChar('-'), kmCtrl, TKeyCommand::Zoom(TZoom::Out)},
      {KeyOfChar('0'), kmCtrl, TKeyCommand::Zoom(TZoom::Reset)},
      {KeyOfChar('+'), kNone, ecNone},
      {KeyOfChar('-'), kmShift, ecNone},
      {KeyOfChar('0'), kmAlt, ecNone},
      // Letters without Ctrl type text; Alt and Meta run nothing.
      {KeyOfChar('z'), kNone, ecNone},
      {KeyOfChar('z'), kmShift, ecNone},
      {KeyOfChar('n'), kmCtrl, ecNone},
      {keyLeft, kmAlt, ecNone},
      {keyDelete, kmMeta, ecNone},
      {KeyOfChar('z'), kmCtrl | kmAlt, ecNone},
      {keyF1, kNone, ecNone},
      {keyNone, kNone, ecNone},
  };
  for (const Case& c : cases) {
    const TKeyCommand got = KeyCommand({c.key, c.modifiers});
    EXPECT_EQ(got, c.expected) << "key " << std::hex << c.key << " modifiers " << c.modifiers << ": command "
                               << std::dec << got.command << " scroll " << got.scrollLines << " zoom "
                               << static_cast<int>(got.zoom);
  }
}

TEST(KeymapTest, WhatTypesText) {
  EXPECT_TRUE(TypesText(kNone));
  EXPECT_TRUE(TypesText(kmShift));
  EXPECT_TRUE(TypesText(kmCtrl | kmAlt));  // AltGr
  EXPECT_TRUE(TypesText(kmCtrl | kmAlt | kmShift));
  EXPECT_FALSE(TypesText(kmCtrl));
  EXPECT_FALSE(TypesText(kmAlt | kmShift));
  EXPECT_FALSE(TypesText(kmMeta));
  EXPECT_FALSE(TypesText(kmCtrl | kmAlt | kmMeta));

  for (char32_t cp : {U'\x1F', U'\x7F', U'\x80', U'\x9F', U'\r', U'\t'}) EXPECT_FALSE(IsTypedCharacter(cp)) << int(cp);
  for (char32_t cp : {U' ', U'~', U'\xA0', U'ż', U'中'}) EXPECT_TRUE(IsTypedCharacter(cp)) << int(cp);
}

TEST(KeymapTest, TheWheelScrollsLinesColumnsWithShiftAndZoomsWithCtrl) {
  EXPECT_EQ(WheelAction(kNone), TWheelAction::ScrollLines);
  EXPECT_EQ(WheelAction(kmAlt), TWheelAction::ScrollLines);
  EXPECT_EQ(WheelAction(kmShift), TWheelAction::ScrollColumns);
  EXPECT_EQ(WheelAction(kmCtrl), TWheelAction::Zoom);
  EXPECT_EQ(WheelAction(kCtrlShift), TWheelAction::Zoom);
}

TEST(KeymapTest, WindowShortcutsWinThenPlainKeysBelongToTheControl) {
  const std::vector<TKeyChord> shortcuts = {
      {KeyOfChar('n'), kmCtrl},
      {FunctionKey(9), kNone},
      {keyDelete, kNone},  // a plain key the control has a command for
  };
  struct Case {
    TKeyChord chord;
    TKeyOwner owner;
  };
  const Case cases[] = {
      {{KeyOfChar('n'), kmCtrl}, TKeyOwner::Window},
      {{FunctionKey(9), kNone}, TKeyOwner::Window},
      {{keyDelete, kNone}, TKeyOwner::Window},
      // Modifiers must match exactly.
      {{KeyOfChar('n'), kCtrlShift}, TKeyOwner::Neither},
      {{FunctionKey(9), kmShift}, TKeyOwner::Neither},
      {{keyDelete, kmShift}, TKeyOwner::Control},
      // Not listed: where shortcuts live, the control does not claim it
      // (Ctrl+Z still reaches the control's table when nothing takes it).
      {{KeyOfChar('z'), kmCtrl}, TKeyOwner::Neither},
      {{KeyOfChar('q'), kmAlt}, TKeyOwner::Neither},
      {{KeyOfChar('q'), kmMeta}, TKeyOwner::Neither},
      {{keyF1, kNone}, TKeyOwner::Neither},
      {{keyEscape, kNone}, TKeyOwner::Neither},
      // Text and caret keys are the control's.
      {{KeyOfChar('n'), kNone}, TKeyOwner::Control},
      {{KeyOfChar('n'), kmShift}, TKeyOwner::Control},
      {{keyTab, kNone}, TKeyOwner::Control},
      {{keyInsert, kmShift}, TKeyOwner::Control},
      {{keyNone, kNone}, TKeyOwner::Control},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOwner(c.chord, shortcuts), c.owner)
        << "key " << std::hex << c.chord.key << " modifiers " << c.chord.modifiers;
  }
  // An unnamed key matches no shortcut, not even an unnamed one.
  const std::vector<TKeyChord> unnamed = {{keyNone, kNone}};
  EXPECT_EQ(KeyOwner({keyNone, kNone}, unnamed), TKeyOwner::Control);
  // Without shortcuts, F9 is left for whoever wants it and Delete is the control's.
  EXPECT_EQ(KeyOwner({FunctionKey(9), kNone}, {}), TKeyOwner::Neither);
  EXPECT_EQ(KeyOwner({keyDelete, kNone}, {}), TKeyOwner::Control);
}
