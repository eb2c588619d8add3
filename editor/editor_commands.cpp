/*
 * Carries out the editor's commands on the caret, selection, scroll position and document
 * inherited from TEditorState. Execute folds a selecting movement onto its plain twin, runs the
 * matching method and, for whatever may move the caret, scrolls it back into view. An edit runs
 * between BeginStep, which hands the document the selection as it was, and EndStep, which hands it
 * the selection as it is now, so the caret and anchor must be final before EndStep. BreakGroup
 * calls mark where neighbouring steps must not merge into one undo group.
 */
#include "editor/editor_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/caret_moves.h"
#include "text/line_breaks.h"

// Ends the undo group first, so typing before and after a caret move is not undone together.
void TEditorCommands::MoveTo(TBufferCoord pos, bool extend, bool keepWanted) {
  doc.BreakGroup();
  PlaceCaret(pos, extend, keepWanted);
}

void TEditorCommands::Vertical(int delta, bool extend) {
  if (Count() == 0) return;
  const int line = std::clamp(caret.Line + delta, 1, Count());
  // Aims for the remembered display column, not the current one. With wantedColumn 20 and a line
  // of 5 bytes the caret lands at 6, and a longer line after it gets column 20 again, because
  // MoveTo is told to keep wantedColumn.
  const int ch = std::min(ColumnToChar(line, wantedColumn), Len(line) + 1);
  MoveTo({ch, line}, extend, true);
}

void TEditorCommands::Page(int direction, bool extend) {
  // A window size not yet set (0) still moves by one line. View and caret shift by the same step,
  // so the caret keeps its row unless either is clamped.
  const int step = std::max(1, linesInWindow);
  SetTopLine(topLine + direction * step);
  Vertical(direction * step, extend);
}

void TEditorCommands::SetTopLine(int line) {
  // With 100 lines and a window of 30 the top line stops at 71; a text shorter than the window
  // gives 1.
  const int maxTop = std::max(1, Count() - std::max(linesInWindow, 1) + 1);
  topLine = std::clamp(line, 1, maxTop);
}

// Needs an open step, and leaves wantedColumn stale, so callers place the caret afterwards.
void TEditorCommands::DeleteSelection() {
  caret = anchor = Edit(BlockBegin(), BlockEnd(), "");
}

void TEditorCommands::TypeChar(char ch) {
  if (ch == '\r' || ch == '\n') return LineBreak();
  if (SelAvail()) doc.BreakGroup();
  BeginStep(TChangeKind::Typing);
  const std::string s(1, ch);
  TBufferCoord end;
  // A selection is replaced in either mode. Overwriting takes the byte under the caret, but at the
  // line's end it inserts, so the line break is never swallowed.
  if (SelAvail()) end = Edit(BlockBegin(), BlockEnd(), s);
  else if (!insertMode && caret.Char <= Len(caret.Line)) end = Edit(caret, {caret.Char + 1, caret.Line}, s);
  else end = Edit(caret, caret, s);
  PlaceCaret(end, false);
  EndStep();
}

// Delete and Backspace on a selection remove it as an undo step of its
// own, never merged with the deletes around it.
void TEditorCommands::DeleteSelectionAsStep(TChangeKind kind) {
  doc.BreakGroup();
  BeginStep(kind);
  DeleteSelection();
  PlaceCaret(caret, false);
  EndStep();
  doc.BreakGroup();
}

void TEditorCommands::DeleteForward() {
  if (SelAvail()) {
    DeleteSelectionAsStep(TChangeKind::Delete);
    return;
  }
  if (Count() == 0) return;
  TBufferCoord to;
  // Past the last byte the range runs to column 1 of the next line, which covers just the line
  // break and joins the two lines.
  if (caret.Char <= Len(caret.Line)) to = {caret.Char + 1, caret.Line};
  else if (caret.Line < Count()) to = {1, caret.Line + 1};
  else return;
  BeginStep(TChangeKind::Delete);
  Edit(caret, to, "");
  PlaceCaret(caret, false);
  EndStep();
}

void TEditorCommands::DeleteBackward() {
  if (SelAvail()) {
    DeleteSelectionAsStep(TChangeKind::Backspace);
    return;
  }
  TBufferCoord from;
  if (caret.Char > 1) from = {caret.Char - 1, caret.Line};
  else if (caret.Line > 1) from = {Len(caret.Line - 1) + 1, caret.Line - 1};
  else return;
  BeginStep(TChangeKind::Backspace);
  PlaceCaret(Edit(from, caret, ""), false);
  EndStep();
}

// Ctrl+Delete and Ctrl+Backspace: from the caret over the blanks and
// punctuation to the word's far end (to the line's other end joins the
// lines, as Delete and Backspace do). One undo step each.
void TEditorCommands::DeleteWord(bool forward) {
  if (SelAvail()) {
    DeleteSelectionAsStep(forward ? TChangeKind::Delete : TChangeKind::Backspace);
    return;
  }
  if (Count() == 0) return;
  TBufferCoord from = caret, to = caret;
  if (forward) {
    to = WordEndRightOf(doc, caret);
  } else {
    from = WordLeftOf(doc, caret);
  }
  // An empty range, as at the very end of the text, leaves before a step is opened.
  if (!(from < to)) return;
  doc.BreakGroup();
  BeginStep(forward ? TChangeKind::Delete : TChangeKind::Backspace);
  PlaceCaret(Edit(from, to, ""), false);
  EndStep();
  doc.BreakGroup();
}

void TEditorCommands::LineBreak() {
  if (SelAvail()) doc.BreakGroup();
  BeginStep(TChangeKind::LineBreak);
  // The selection goes first, because the indent is worked out from the caret's position after the
  // deletion.
  if (SelAvail()) DeleteSelection();
  std::string text(1, '\n');
  if (options & eoAutoIndent) text += IndentAbove(doc, caret);
  PlaceCaret(Edit(caret, caret, text), false);
  EndStep();
}

// The lines a block command works on: a selection that ends at column 1
// does not take in that line.
std::pair<int, int> TEditorCommands::SelectedLines() const {
  const TBufferCoord b = BlockBegin();
  const TBufferCoord e = BlockEnd();
  int last = e.Line;
  if (e.Char == 1 && e.Line > b.Line) --last;
  return {b.Line, last};
}

void TEditorCommands::Indent() {
  const auto [firstLine, lastLine] = SelectedLines();
  const int first = firstLine;
  const int last = lastLine;
  BeginStep(TChangeKind::Indent);
  for (int l = first; l <= last; ++l) Edit({1, l}, {1, l}, "\t");
  auto shift = [&](TBufferCoord p) {
    // A position at column 1 stays there, so a selection starting at the line's start also takes
    // in the new tab.
    if (p.Line >= first && p.Line <= last && p.Char > 1) ++p.Char;
    return p;
  };
  anchor = shift(anchor);
  caret = shift(caret);
  wantedColumn = CharToColumn(caret.Line, caret.Char);
  EndStep();
}

void TEditorCommands::Unindent() {
  if (Count() == 0) return;
  const auto [firstLine, lastLine] = SelectedLines();
  const int first = firstLine;
  const int last = lastLine;
  // Bytes taken from each line, kept because the anchor and caret are shifted only after all the
  // edits.
  std::vector<int> removed(last - first + 1, 0);
  BeginStep(TChangeKind::Unindent);
  for (int l = first; l <= last; ++l) {
    const std::string_view t = Text(l);
    int n = 0;
    // Removes one tab or up to tabWidth leading spaces: with a width of 4, six spaces leave two,
    // and two leave none.
    if (!t.empty() && t[0] == '\t') n = 1;
    else
      while (n < tabWidth && n < static_cast<int>(t.size()) && t[n] == ' ') ++n;
    if (n > 0) Edit({1, l}, {n + 1, l}, "");
    removed[l - first] = n;
  }
  auto shift = [&](TBufferCoord p) {
    // A caret inside the removed indent stops at column 1: at 2 with 4 bytes gone, it becomes 1
    // and not -2.
    if (p.Line >= first && p.Line <= last) p.Char = std::max(1, p.Char - removed[p.Line - first]);
    return p;
  };
  anchor = shift(anchor);
  caret = shift(caret);
  wantedColumn = CharToColumn(caret.Line, caret.Char);
  EndStep();
}

void TEditorCommands::Tab() {
  // Without the option, or without a selection, the tab is typed like any other character and
  // replaces what is selected.
  if (SelAvail() && (options & eoTabIndent)) {
    doc.BreakGroup();
    Indent();
    doc.BreakGroup();
    return;
  }
  TypeChar('\t');
}

// Expects line breaks as LF, which Paste converts to beforehand. Only one branch of the choice
// below runs, so the text is moved once.
void TEditorCommands::InsertText(std::string inner, TChangeKind kind) {
  doc.BreakGroup();
  BeginStep(kind);
  const TBufferCoord end =
      SelAvail() ? EditOwning(BlockBegin(), BlockEnd(), std::move(inner)) : EditOwning(caret, caret, std::move(inner));
  PlaceCaret(end, false);
  EndStep();
  doc.BreakGroup();
}

void TEditorCommands::Copy() {
  if (SelAvail()) clipboard->SetText(LFToCRLF(GetRange(BlockBegin(), BlockEnd())));
}

void TEditorCommands::Cut() {
  if (!SelAvail()) return;
  // Must come before the deletion, while the selected text still exists.
  Copy();
  doc.BreakGroup();
  BeginStep(TChangeKind::Cut);
  DeleteSelection();
  PlaceCaret(caret, false);
  EndStep();
  doc.BreakGroup();
}

void TEditorCommands::Paste() {
  if (!clipboard->HasText()) return;
  InsertText(BreaksToLF(clipboard->GetText()), TChangeKind::Paste);
}

void TEditorCommands::SelectAll() {
  doc.BreakGroup();
  anchor = {1, 1};
  caret = doc.End();
  wantedColumn = CharToColumn(caret.Line, caret.Char);
}

void TEditorCommands::DoUndo() {
  doc.BreakGroup();
  // When the document returns no selection, the caret and anchor stay put.
  if (const auto selection = doc.Undo((options & eoGroupUndo) != 0)) RestoreSelection(*selection);
}

void TEditorCommands::DoRedo() {
  doc.BreakGroup();
  if (const auto selection = doc.Redo((options & eoGroupUndo) != 0)) RestoreSelection(*selection);
}

// Sets both ends directly, since PlaceCaret could not restore an anchor different from the caret.
void TEditorCommands::RestoreSelection(TSelectionState selection) {
  anchor = selection.Anchor;
  caret = selection.Caret;
  wantedColumn = CharToColumn(caret.Line, caret.Char);
}

void TEditorCommands::EnsureCaretVisible() {
  if (linesInWindow > 0) {
    if (caret.Line < topLine) topLine = caret.Line;
    else if (caret.Line >= topLine + linesInWindow) topLine = caret.Line - linesInWindow + 1;
  }
  if (charsInWindow > 0) {
    // leftChar counts display columns, so the caret's byte position is converted with its tabs
    // expanded.
    const int col = CharToColumn(caret.Line, caret.Char);
    if (col < leftChar) leftChar = col;
    else if (col >= leftChar + charsInWindow) leftChar = col - charsInWindow + 1;
  }
}

void TEditorCommands::ShiftTab() {
  if (!(options & eoTabIndent)) return;
  doc.BreakGroup();
  // Without a selection both bounds are the caret, so just its line is unindented.
  Unindent();
  doc.BreakGroup();
}

void TEditorCommands::Execute(TEditorCommand command, char ch) {
  const auto [plain, sel] = Movement(command);
  switch (plain) {
    case ecNone: return;
    // Toggling the mode and copying return early, as they leave the caret and text alone and
    // should not scroll the view.
    case ecToggleMode: insertMode = !insertMode; return;
    case ecCopy: Copy(); return;
    case ecLeft: MoveTo(LeftOf(doc, caret), sel); break;
    case ecRight: MoveTo(RightOf(doc, caret), sel); break;
    case ecUp: Vertical(-1, sel); break;
    case ecDown: Vertical(1, sel); break;
    case ecWordLeft: MoveTo(WordLeftOf(doc, caret), sel); break;
    case ecWordRight: MoveTo(WordRightOf(doc, caret), sel); break;
    case ecLineStart: MoveTo({1, caret.Line}, sel); break;
    case ecLineEnd: MoveTo(LineEndOf(doc, caret, (options & eoEnhanceEndKey) != 0), sel); break;
    case ecPageUp: Page(-1, sel); break;
    case ecPageDown: Page(1, sel); break;
    case ecEditorTop: MoveTo({1, 1}, sel); break;
    case ecEditorBottom: MoveTo(doc.End(), sel); break;
    case ecChar: TypeChar(ch); break;
    case ecDeleteChar: DeleteForward(); break;
    case ecDeleteLastChar: DeleteBackward(); break;
    case ecDeleteWord: DeleteWord(true); break;
    case ecDeleteLastWord: DeleteWord(false); break;
    case ecLineBreak: LineBreak(); break;
    case ecTab: Tab(); break;
    case ecShiftTab: ShiftTab(); break;
    case ecUndo: DoUndo(); break;
    case ecRedo: DoRedo(); break;
    case ecCut: Cut(); break;
    case ecPaste: Paste(); break;
    case ecSelectAll: SelectAll(); break;
    default: break;  // the selecting twins, folded above
  }
  EnsureCaretVisible();
}
