#include "editor/idle_passes.h"

#include <algorithm>

bool TScrollWidth::StartPass(bool reset) {
  if (reset) widest_ = 0;
  widestMayShrink_ = false;
  next_ = 0;
  passWidest_ = 0;
  if (editor_.LineCount() > kIdleSliceLines) return false;
  ContinuePass();
  return true;
}

bool TScrollWidth::ContinuePass() {
  if (next_ < 0) return false;
  const int n = editor_.LineCount();
  const int end = std::min(n, next_ + kIdleSliceLines);
  passWidest_ = std::max(passWidest_, editor_.WidestLine(next_, end - 1));
  next_ = end;
  if (next_ < n) return true;
  next_ = -1;
  widest_ = passWidest_;
  return false;
}

bool TScrollWidth::LinesChanged(std::span<const TLineChange> lines) {
  bool settled = false;
  for (const TLineChange& line : lines) settled |= LineChanged(line);
  return settled;
}

// One change of the lines, with the widths the control measured: whether
// a line as wide as the longest went or changed, and what the changed
// lines are now.
bool TScrollWidth::LineChanged(const TLineChange& line) {
  const TTextChange& change = line.Change;
  switch (change.Kind) {
    case TTextChange::Highlighting: return false;
    case TTextChange::WholeText: return StartPass(true);
    case TTextChange::Edit: break;
  }
  const int widestBefore = widest_;
  if (!widestMayShrink_ && next_ < 0 && widest_ > 0)
    widestMayShrink_ = line.WidestBefore < 0 || line.WidestBefore >= widest_;
  const int widest = line.WidestAfter;
  widest_ = std::max(widest_, widest);
  if (next_ >= 0) passWidest_ = std::max(passWidest_, widest);
  // Every line changed: they are all measured now.
  if (change.FirstLine == 0 && change.LastLineAfter == editor_.LineCount() - 1) {
    widest_ = widest;
    widestMayShrink_ = false;
    next_ = -1;
    return false;
  }
  // The longest line lost width only when one as long changed and no
  // changed line is as long now. A pass under way has measured some of
  // the changed lines as they were; it starts again.
  if (widestMayShrink_ && widest >= widestBefore) widestMayShrink_ = false;
  if (widestMayShrink_ || next_ >= 0) return StartPass(false);
  return false;
}

bool TScrollWidth::NoteTabWidth() {
  if (editor_.TabWidth() == knownTabWidth_) return false;
  knownTabWidth_ = editor_.TabWidth();
  return StartPass(true);
}

int TScrollWidth::ScrollRange(int charsInWindow) const { return std::max(0, widest_ + 1 - charsInWindow); }

bool ColourWhileIdle(const TEditor& editor, const TEditorChange& change) {
  return !change.Lines.empty() && editor.Document().ColouringPending();
}
