#pragma once
// The view's passes over the whole text, decided without any toolkit: the
// longest line, for the horizontal scroll range, and the highlighter's
// states of the lines below those painted. On a long document both run in
// slices while the program is idle; the widget owns the timers and asks
// here what to do.

#include <span>

#include "editor/change_report.h"
#include "editor/editor.h"

// Lines measured or coloured in one idle slice.
inline constexpr int kIdleSliceLines = 65536;

// The longest line in display columns, kept from the control's reports:
// the lines a change touched are measured; a full pass is needed only when
// a line as wide as the longest went or changed (it may have been the only
// one), when the text was replaced as a whole, or the tab width changed. On
// a long document that pass runs in slices and keeps the old, larger width
// meanwhile (only empty space to scroll into).
class TScrollWidth {
 public:
  explicit TScrollWidth(const TEditor& editor) : editor_(editor) {}
  TScrollWidth(const TScrollWidth&) = delete;
  TScrollWidth& operator=(const TScrollWidth&) = delete;

  // The lines of one report. True when a full pass ran to its end within
  // the call (the text was short enough).
  bool LinesChanged(std::span<const TLineChange> lines);
  // After every report and when the view starts: a new tab width measures
  // every line again. True as for LinesChanged.
  bool NoteTabWidth();
  // A full pass waits for idle time: ContinuePass until it returns false.
  bool PassPending() const { return next_ >= 0; }
  // Measures the next slice; false once the pass is done (or none runs).
  bool ContinuePass();

  // The longest line's columns as known.
  int Widest() const { return widest_; }
  // How far the text can scroll across with this many columns shown: one
  // column more than the longest line, where the caret stands after it.
  int ScrollRange(int charsInWindow) const;

 private:
  bool LineChanged(const TLineChange& line);
  bool StartPass(bool reset);

  const TEditor& editor_;
  int widest_ = 0;
  bool widestMayShrink_ = false;
  int knownTabWidth_ = 0;
  int next_ = -1;  // next line of the full pass; -1 when none runs
  int passWidest_ = 0;
};

// Whether the lines still wait for their highlighter states after this
// report, so that idle slices colour them on (a new text, new rules; not
// after every key). Each slice is TEditor::ContinueColouring with
// kIdleSliceLines, until it returns false.
bool ColourWhileIdle(const TEditor& editor, const TEditorChange& change);
