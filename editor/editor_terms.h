#pragma once
// What the editor control and those who drive it share: the options, the
// editing commands and the clipboard the control copies to and pastes
// from.

#include <cstdint>
#include <string>
#include <string_view>

enum TEditorOption : std::uint32_t {
  eoAutoIndent = 1u << 0,
  eoDragDropEditing = 1u << 1,
  eoEnhanceEndKey = 1u << 2,
  eoGroupUndo = 1u << 3,
  eoShowScrollHint = 1u << 4,
  eoTabIndent = 1u << 5,
  eoDropFiles = 1u << 11,
};
using TEditorOptions = std::uint32_t;
// The options the window turns on; every other one stays off.
inline constexpr TEditorOptions kDefaultEditorOptions =
    eoAutoIndent | eoDragDropEditing | eoEnhanceEndKey | eoGroupUndo |
    eoShowScrollHint | eoTabIndent;

// Editing commands. Caret movements have a selecting twin (ecSel...) that
// extends the selection from its anchor.
enum TEditorCommand {
  ecNone,
  ecLeft, ecRight, ecUp, ecDown,
  ecWordLeft, ecWordRight,
  ecLineStart, ecLineEnd,
  ecPageUp, ecPageDown,
  ecEditorTop, ecEditorBottom,
  ecSelLeft, ecSelRight, ecSelUp, ecSelDown,
  ecSelWordLeft, ecSelWordRight,
  ecSelLineStart, ecSelLineEnd,
  ecSelPageUp, ecSelPageDown,
  ecSelEditorTop, ecSelEditorBottom,
  ecChar,           // types the byte given with the command
  ecDeleteChar,     // Delete
  ecDeleteLastChar, // Backspace
  ecDeleteWord,     // Ctrl+Delete: to the end of the word
  ecDeleteLastWord, // Ctrl+Backspace: to the start of the word
  ecLineBreak,      // Enter, with auto indent
  ecTab,            // Tab: a TAB byte, or indent the selected lines
  ecShiftTab,       // Shift+Tab: unindent the selected lines
  ecToggleMode,     // Insert: insert / overwrite
  ecUndo, ecRedo,
  ecCopy, ecCut, ecPaste,
  ecSelectAll,
};

// Where copy, cut and paste put and take text (Windows-1250 bytes, lines
// joined by CR LF). The view installs one backed by the system clipboard;
// the default keeps the text in memory.
class TClipboard {
 public:
  virtual ~TClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::string GetText() const = 0;
  virtual void SetText(std::string_view text) = 0;
};
