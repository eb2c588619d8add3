#include "editor/document.h"

#include <algorithm>

#include "text/line_breaks.h"

namespace {

// Where text inserted at from ends.
TBufferCoord EndOf(TBufferCoord from, std::string_view text) {
  const auto lastBreak = text.rfind('\n');
  if (lastBreak == std::string_view::npos) return {from.Char + static_cast<int>(text.size()), from.Line};
  const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return {static_cast<int>(text.size() - lastBreak), from.Line + breaks};
}

}  // namespace

TDocument::TDocument() = default;

TDocument::~TDocument() {
  if (highlighter_) highlighter_->RemoveChangeListener(listenerHandle_);
}

// ------------------------------------------------------------- the lines ---

std::string_view TDocument::Line(int index) const {
  if (index < 0 || index >= LineCount()) return {};
  return lines_.Text(index);
}

TBufferCoord TDocument::Clamp(TBufferCoord p) const {
  if (LineCount() == 0) return {1, 1};
  p.Line = std::clamp(p.Line, 1, LineCount());
  p.Char = std::clamp(p.Char, 1, static_cast<int>(Line(p.Line - 1).size()) + 1);
  return p;
}

TBufferCoord TDocument::End() const {
  if (LineCount() == 0) return {1, 1};
  return {static_cast<int>(Line(LineCount() - 1).size()) + 1, LineCount()};
}

std::string TDocument::GetRange(TBufferCoord from, TBufferCoord to) const {
  if (LineCount() == 0 || !(from < to)) return {};
  if (from.Line == to.Line) return std::string(Line(from.Line - 1).substr(from.Char - 1, to.Char - from.Char));
  return lines_.JoinedRange(from.Line - 1, static_cast<std::size_t>(from.Char - 1), to.Line - 1,
                            static_cast<std::size_t>(to.Char - 1));
}

// ----------------------------------------------------------- the gateway ---

void TDocument::Changing(int first, int last) {
  for (TDocumentListener* l : listeners_) l->TextChanging(first, last);
}

void TDocument::Changed(const TTextChange& change) {
  for (TDocumentListener* l : listeners_) l->TextChanged(change);
}

void TDocument::ReplaceWhole(std::string_view text, TTextForm form) {
  TEditorLines lines;
  if (form == TTextForm::File) lines.AssignFileBytes(text);
  else lines.AssignText(text);
  lines.SetLineBreak(form == TTextForm::File ? lines.LineBreak() : lines_.LineBreak());
  ReplaceWhole(lines);
}

void TDocument::ReplaceWhole(TEditorLines& lines) {
  const int before = LineCount();
  if (before > 0) Changing(0, before - 1);
  lines_.Swap(lines);
  lines.Clear();
  ForgetColouring();
  TTextChange change;
  change.Kind = TTextChange::WholeText;
  change.LastLineBefore = before - 1;
  change.LastLineAfter = LineCount() - 1;
  change.StatesChangedThrough = change.LastLineAfter;
  Changed(change);
}

TBufferCoord TDocument::ApplyEdit(TBufferCoord from, TBufferCoord to, std::string_view text, TTextForm form) {
  if (form != TTextForm::Inner) {
    ReplaceWhole(text, form);
    return End();
  }
  TTextChange change = BeginEdit(from, to);
  const bool withinLine = from.Line == to.Line && text.find('\n') == std::string_view::npos;
  const TBufferCoord end = withinLine ? ReplaceWithinLine(from, to, text) : ReplaceAcrossLines(from, to, text);
  change.LastLineAfter = end.Line - 1;
  change.LastCharAfter = end.Char;
  // The lines with end states move with the edit (BeginEdit scanned
  // through its last line); the rescan stops where they end.
  if (coloured_ > change.LastLineBefore) coloured_ += change.LinesAdded();
  if (withinLine && RescanEditedLine(from, to, end, change)) return end;
  change.StatesChangedThrough = std::max(change.LastLineAfter, Rescan(from.Line - 1, change.LastLineAfter));
  Changed(change);
  return end;
}

// Clamps and orders from and to (an empty document gets its first line
// with the edit) and tells the listeners what is about to change.
TTextChange TDocument::BeginEdit(TBufferCoord& from, TBufferCoord& to) {
  TTextChange change;
  if (LineCount() == 0) {
    from = to = {1, 1};
    change.FirstLine = 0;
    change.LastLineBefore = -1;
    lines_.Insert(0, "");
    return change;
  }
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  // The rescan compares with the end states of the replaced lines.
  ColourThrough(to.Line - 1);
  change.FirstLine = from.Line - 1;
  change.FirstChar = from.Char;
  change.LastLineBefore = to.Line - 1;
  change.LastCharBefore = to.Char;
  Changing(change.FirstLine, change.LastLineBefore);
  return change;
}

// Within one line: only the changed bytes are touched, so that a very long
// line costs no copy of itself. Returns where the new text ends.
TBufferCoord TDocument::ReplaceWithinLine(TBufferCoord from, TBufferCoord to, std::string_view text) {
  const int n = from.Line - 1;
  if (highlighter_) {
    const auto at = static_cast<std::size_t>(from.Char - 1);
    marks_.EditWithin(n, at, lines_.Text(n).substr(at, static_cast<std::size_t>(to.Char - from.Char)), text,
                      highlighter_->TokenLookahead());
  }
  lines_.ReplaceInLine(n, from.Char - 1, to.Char - from.Char, text);
  return {from.Char + static_cast<int>(text.size()), from.Line};
}

// After an edit within a long line with remembered token ends: rescans
// the line from the last token end before the change, the lines after it
// only if its end state changed, and reports the change. False when the
// line has to be rescanned as a whole.
bool TDocument::RescanEditedLine(TBufferCoord from, TBufferCoord to, TBufferCoord end, TTextChange& change) {
  const int n = from.Line - 1;
  const RangeState before = lines_.Range(n);
  if (!RescanWithinLine(n, from.Char - 1, to.Char - 1, end.Char - 1)) return false;
  int through = n;
  lastRescan_ = 0;
  if (lines_.Range(n) != before && n + 1 < LineCount()) through = std::max(n, Rescan(n + 1, n + 1));
  ++lastRescan_;
  change.StatesChangedThrough = through;
  Changed(change);
  return true;
}

// Lines come and go: lines from.Line to to.Line become the pieces of text
// between its breaks, the first starting with what stood before from, the
// last ending with what stood after to. Returns where the new text ends.
TBufferCoord TDocument::ReplaceAcrossLines(TBufferCoord from, TBufferCoord to, std::string_view text) {
  const int n = from.Line - 1;
  const int m = to.Line - 1;
  // The remembered token ends no longer name a line.
  marks_.Forget();
  const std::string suffix(lines_.Text(m).substr(to.Char - 1));
  // The last replaced line's end state is what the line after the change
  // started in; the rescan compares against it.
  const RangeState endState = lines_.Range(m);
  if (m > n) lines_.Delete(n + 1, m - n);
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (true) {
    const auto br = text.find('\n', pos);
    if (br == std::string_view::npos) {
      pieces.push_back(text.substr(pos));
      break;
    }
    pieces.push_back(text.substr(pos, br - pos));
    pos = br + 1;
  }
  const int k = static_cast<int>(pieces.size());
  const int lastSize = static_cast<int>(pieces.back().size());
  if (k == 1) {
    lines_.ReplaceInLine(n, from.Char - 1, lines_.Text(n).size() - (from.Char - 1), std::string(pieces[0]) + suffix);
    lines_.SetRange(n, endState);
    return {from.Char + lastSize, from.Line};
  }
  // The first piece ends line n; the others follow it as new lines, the
  // last one carrying what stood after the replaced range.
  const std::string last = std::string(pieces.back()) + suffix;
  lines_.ReplaceInLine(n, from.Char - 1, lines_.Text(n).size() - (from.Char - 1), pieces[0]);
  lines_.SetRange(n, kRangeNotScanned);
  pieces.back() = last;
  lines_.InsertLines(n + 1, std::span<const std::string_view>(pieces).subspan(1));
  lines_.SetRange(n + k - 1, endState);
  return {lastSize + 1, from.Line + k - 1};
}

// --------------------------------------------------------- recorded edits ---

void TDocument::BeginStep(TChangeKind kind, TSelectionState before) {
  TUndoItem item;
  item.Kind = kind;
  item.Before = before;
  recording_ = std::move(item);
}

TBufferCoord TDocument::Edit(TBufferCoord from, TBufferCoord to, std::string_view text) {
  return EditOwning(from, to, std::string(text));
}

TBufferCoord TDocument::EditOwning(TBufferCoord from, TBufferCoord to, std::string&& text) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  TUndoChange change;
  change.From = from;
  change.Removed = GetRange(from, to);
  if (change.Removed.empty() && text.empty()) return from;
  change.CreatedLine = LineCount() == 0;
  const TBufferCoord end = ApplyEdit(from, to, text);
  change.Inserted = std::move(text);
  if (recording_) recording_->Changes.push_back(std::move(change));
  return end;
}

void TDocument::EndStep(TSelectionState after, bool grouping) {
  if (!recording_) return;
  TUndoItem item = std::move(*recording_);
  recording_.reset();
  if (item.Changes.empty()) return;
  item.After = after;
  undo_.Push(std::move(item), grouping);
  modified_ = true;
}

std::optional<TSelectionState> TDocument::Undo(bool grouping) {
  std::optional<TSelectionState> selection;
  while (undo_.CanUndo()) {
    TUndoItem& item = undo_.TopUndo();
    for (auto it = item.Changes.rbegin(); it != item.Changes.rend(); ++it) {
      const TBufferCoord from = Clamp(it->From);
      const TBufferCoord to = std::max(from, Clamp(EndOf(from, it->Inserted)));
      // Take out what is there now, which may differ from what was put in
      // if the line was changed directly since.
      std::string actual = GetRange(from, to);
      ApplyEdit(from, to, it->Removed);
      it->Inserted = std::move(actual);
      // The edit made the first line of a document without lines; without
      // it the document has none again.
      if (it->CreatedLine && LineCount() == 1 && Line(0).empty()) ApplyEdit({}, {}, "", TTextForm::Text);
    }
    selection = TSelectionState{Clamp(item.Before.Anchor), Clamp(item.Before.Caret)};
    const bool chained = item.Chained;
    undo_.MoveUndoToRedo();
    if (!(grouping && chained)) break;
  }
  modified_ = !undo_.AtSavePoint();
  return selection;
}

std::optional<TSelectionState> TDocument::Redo(bool grouping) {
  std::optional<TSelectionState> selection;
  while (undo_.CanRedo()) {
    TUndoItem& item = undo_.TopRedo();
    for (auto& change : item.Changes) {
      const TBufferCoord from = Clamp(change.From);
      const TBufferCoord to = std::max(from, Clamp(EndOf(from, change.Removed)));
      std::string actual = LineCount() == 0 ? std::string() : GetRange(from, to);
      change.CreatedLine = LineCount() == 0;
      ApplyEdit(from, to, change.Inserted);
      change.Removed = std::move(actual);
    }
    selection = TSelectionState{Clamp(item.After.Anchor), Clamp(item.After.Caret)};
    undo_.MoveRedoToUndo();
    if (!(grouping && undo_.CanRedo() && undo_.TopRedo().Chained)) break;
  }
  modified_ = !undo_.AtSavePoint();
  return selection;
}

void TDocument::SetMaxUndo(int steps) {
  undo_.SetMaxUndo(steps);
  // Dropping steps may lose the way back to the save point.
  if (!modified_) modified_ = !undo_.AtSavePoint();
}

void TDocument::SetModified(bool value) {
  if (value) undo_.ForgetSavePoint();
  else undo_.MarkSavePoint();
  modified_ = value;
}

// --------------------------------------------------------- direct changes ---

bool TDocument::Clear() {
  // A document without lines may still hold redo steps (typing into it and
  // undoing that): they belong to the text that goes, and must not be
  // replayed over the next one.
  undo_.Clear();
  if (LineCount() == 0) return false;
  ApplyEdit({}, {}, "", TTextForm::Text);
  return true;
}

void TDocument::SetText(std::string_view text) {
  undo_.Clear();
  ApplyEdit({}, {}, text, TTextForm::Text);
}

void TDocument::LoadFromBytes(std::string_view bytes) {
  undo_.Clear();
  encoding_ = {};
  ApplyEdit({}, {}, bytes, TTextForm::File);
}

void TDocument::LoadFile(const TFilePieces& read) {
  // Read in pieces straight into line blocks (no copy of the whole file),
  // into a list of their own: a file that fails halfway leaves the
  // document as it was.
  TEditorLines loaded;
  TUtf8Detector detector;
  loaded.AssignFilePieces([&](const std::function<void(std::string_view)>& sink) {
    read([&](std::string_view piece) {
      detector.Feed(piece);
      sink(piece);
    });
  });
  const TFileEncoding encoding = detector.Finish();
  switch (HowLinesAreHeld(encoding)) {
    case THeldLines::AsRead: break;
    case THeldLines::FirstLineCut:
      if (loaded.Count() > 0) loaded.Set(0, HeldLine(encoding, loaded.Text(0), true));
      break;
    case THeldLines::Converted: {
      TEditorLines converted;
      converted.AssignFilePieces([&](const std::function<void(std::string_view)>& sink) {
        for (int i = 0; i < loaded.Count(); ++i) {
          if (i > 0) sink("\n");
          sink(HeldLine(encoding, loaded.Text(i), i == 0));
        }
      });
      converted.SetLineBreak(loaded.LineBreak());
      loaded.Swap(converted);
      break;
    }
  }
  undo_.Clear();
  encoding_ = encoding;
  ReplaceWhole(loaded);
}

std::string TDocument::SaveToBytes() const { return FileBytes(encoding_, lines_.FileBytes()); }

void TDocument::SetLine(int index, std::string_view text) {
  const std::string inner = LinesJoinedByLF(text);
  if (LineCount() == 0) {
    ApplyEdit({1, 1}, {1, 1}, inner);
    return;
  }
  index = std::clamp(index, 0, LineCount() - 1);
  ApplyEdit({1, index + 1}, {static_cast<int>(Line(index).size()) + 1, index + 1}, inner);
}

// -------------------------------------------------------------- listeners ---

void TDocument::AddListener(TDocumentListener* listener) { listeners_.push_back(listener); }

void TDocument::RemoveListener(TDocumentListener* listener) { std::erase(listeners_, listener); }
