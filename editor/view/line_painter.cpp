#include "editor/view/line_painter.h"

#include <algorithm>
#include <cstring>

#include "text/tabs.h"

namespace {

// Columns [first, last) of the line as shown, TABs as blanks; last is at
// most the line's width. The line's first byte stands at startColumn (at
// or before first). The bytes before column first are passed from TAB to
// TAB, so that a line scrolled far to the right costs little.
void ShownColumns(std::string_view line, int tabWidth, int first, int last, std::string& out, int startColumn = 0) {
  out.clear();
  if (last <= first) return;
  const char* p = line.data();
  const char* const end = p + line.size();
  int col = startColumn;
  while (true) {
    const void* found = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
    const char* tab = found ? static_cast<const char*>(found) : end;
    if (col + (tab - p) > first) {  // column first is a byte before the TAB
      p += first - col;
      col = first;
      break;
    }
    col += static_cast<int>(tab - p);
    p = tab;
    if (tab == end || NextTabStop(col, tabWidth) > first) break;  // at the end, or inside this TAB
    col = NextTabStop(col, tabWidth);
    ++p;
  }
  for (; p < end && col < last; ++p) {
    if (*p == '\t') {
      const int next = std::min(NextTabStop(col, tabWidth), last);
      out.append(static_cast<std::size_t>(next - std::max(col, first)), ' ');
      col = next;
    } else {
      out.push_back(*p);
      ++col;
    }
  }
}

class TPlanner {
 public:
  TPlanner(const TEditor& editor, int index, int firstColumn, int lastColumn, const TLineColors& colors,
           TLinePlan& plan, std::span<const TLineMatch> marks, std::span<const TLineMark> lineMarks)
      : editor_(editor), first_(std::max(0, firstColumn)), last_(lastColumn), colors_(colors), plan_(plan) {
    const std::string_view line = editor.LineBytes(index);
    const int tab = editor.TabWidth();
    // Columns of a long line come from the control, which counts them on
    // from places it remembers; the shown part is cut from the byte at
    // column first_ on.
    long_ = line.size() >= TEditor::kLineWithColumnMarks;
    width_ = long_ ? editor.LineWidth(index) : DisplayWidth(line, tab);
    plan.lineWidth = width_;
    plan.runs.clear();
    plan.waves.clear();
    if (long_ && first_ < std::min(last_, width_)) {
      const int from = editor.ColumnToChar(index + 1, first_ + 1);  // the byte holding column first_
      ShownColumns(line.substr(static_cast<std::size_t>(from - 1)), tab, first_, std::min(last_, width_), shown_,
                   editor.CharToColumn(index + 1, from) - 1);
    } else {
      ShownColumns(line, tab, first_, std::min(last_, width_), shown_);
    }
    FindSelection(index, line, tab);
    for (const TLineMatch& m : marks) {
      if (m.Length == 0 || m.Start >= line.size()) continue;
      const int ch = static_cast<int>(m.Start) + 1;
      marks_.emplace_back(Column(index + 1, line, ch, tab), Column(index + 1, line, ch + static_cast<int>(m.Length), tab));
    }
    lineBack_ = editor.LineBackground(index);
    bool current = false;
    for (const TLineMark& m : lineMarks) {
      switch (m.Kind) {
        case TMarkKind::VerdictError: tint_ = colors.errorTint; break;
        case TMarkKind::VerdictWarning:
          if (tint_ == clNone) tint_ = colors.warningTint;
          break;
        case TMarkKind::LiveError: AddWave(index, line, tab, m.Range); break;
        case TMarkKind::CurrentLine: current = true; break;
        case TMarkKind::Breakpoint: break;  // shown in the gutter only
      }
    }
    if (current) tint_ = colors.currentTint;
    MergeWaves();
  }

  void Run(int index) {
    int painted = 0;
    editor_.PaintTokens(index, first_, last_, [&](const TPaintToken& token) {
      const THighlighterAttributes* a = token.Attr;
      const TColor fore = (a && a->Foreground() != clNone) ? a->Foreground() : colors_.fore;
      AddToken(token.Start, token.Start + token.Length, Back(a ? a->Background() : clNone), fore, a ? a->Style() : 0);
      painted = std::max(painted, token.Start + token.Length);
    });
    AddToken(std::max(painted, width_), last_, Back(clNone), colors_.fore, 0);
  }

 private:
  TColor Back(TColor own) const {
    // The rules paint plain text in the page's own white: the tint shows
    // through that, not through a colour of the rules' own (comments).
    if (tint_ != clNone && (own == clNone || own == colors_.back)) return tint_;
    if (own != clNone) return own;
    return lineBack_ != clNone ? lineBack_ : colors_.back;
  }

  // The wave under a marked byte range, or under the line's text.
  void AddWave(int index, std::string_view line, int tab, const std::optional<TLineMatch>& range) {
    std::size_t from = 0;
    std::size_t to = 0;
    if (range && range->Length > 0 && range->Start < line.size()) {
      from = range->Start;
      to = std::min(line.size(), range->Start + range->Length);
    } else {
      from = line.find_first_not_of(" \t");
      if (from != std::string_view::npos) to = line.find_last_not_of(" \t") + 1;
    }
    int start = 0;
    int end = 1;  // a blank line: its first cell
    if (from != std::string_view::npos && to > from) {
      start = Column(index + 1, line, static_cast<int>(from) + 1, tab);
      end = Column(index + 1, line, static_cast<int>(to) + 1, tab);
    }
    start = std::max(start, first_);
    end = std::min(end, last_);
    if (start < end) plan_.waves.push_back({start, end});
  }

  void MergeWaves() {
    std::vector<TLineWave>& waves = plan_.waves;
    if (waves.size() < 2) return;
    std::sort(waves.begin(), waves.end(), [](const TLineWave& a, const TLineWave& b) { return a.start < b.start; });
    std::size_t out = 0;
    for (std::size_t i = 1; i < waves.size(); ++i) {
      if (waves[i].start <= waves[out].end) waves[out].end = std::max(waves[out].end, waves[i].end);
      else waves[++out] = waves[i];
    }
    waves.resize(out + 1);
  }

  // Columns [selFirst_, selLast_) of this line are selected; the line
  // break counts as one column past the line's end.
  void FindSelection(int index, std::string_view line, int tab) {
    if (!editor_.SelAvail()) return;
    const TBufferCoord b = editor_.BlockBegin();
    const TBufferCoord e = editor_.BlockEnd();
    const int lineNo = index + 1;
    if (lineNo < b.Line || lineNo > e.Line) return;
    selFirst_ = lineNo == b.Line ? Column(lineNo, line, b.Char, tab) : 0;
    selLast_ = lineNo == e.Line ? Column(lineNo, line, e.Char, tab) : width_ + 1;
  }
  // The 0-based column of position ch (1-based) of line lineNo.
  int Column(int lineNo, std::string_view line, int ch, int tab) const {
    return long_ ? editor_.CharToColumn(lineNo, ch) - 1 : ColumnsOf(line, ch - 1, tab);
  }

  // A token in up to three pieces: before, inside and after the selection.
  void AddToken(int start, int end, TColor back, TColor fore, TFontStyles style) {
    if (selLast_ <= start || selFirst_ >= end || selLast_ <= selFirst_) {
      AddMarked(start, end, back, fore, style);
      return;
    }
    AddMarked(start, std::max(start, selFirst_), back, fore, style);
    AddRun(std::max(start, selFirst_), std::min(end, selLast_), colors_.selBack, colors_.selFore, style, true);
    AddMarked(std::min(end, selLast_), end, back, fore, style);
  }

  // An unselected piece, with the marked columns in it on their own
  // background.
  void AddMarked(int start, int end, TColor back, TColor fore, TFontStyles style) {
    for (const auto& [markFirst, markLast] : marks_) {
      if (markLast <= start || markFirst >= end) continue;
      AddRun(start, std::max(start, markFirst), back, fore, style, false);
      start = std::max(start, markFirst);
      const int to = std::min(end, markLast);
      AddRun(start, to, colors_.markBack, fore, style, false);
      start = to;
    }
    AddRun(start, end, back, fore, style, false);
  }

  void AddRun(int from, int to, TColor back, TColor fore, TFontStyles style, bool selected) {
    from = std::max(from, first_);
    to = std::min(to, last_);
    if (to <= from) return;
    TLineRun& run = plan_.runs.emplace_back();
    run.start = from;
    run.end = to;
    if (from < width_) run.text.assign(shown_, static_cast<std::size_t>(from - first_), static_cast<std::size_t>(std::min(to, width_) - from));
    run.back = back;
    run.fore = fore;
    run.style = style;
    run.selected = selected;
  }

  const TEditor& editor_;
  const int first_;
  const int last_;
  const TLineColors& colors_;
  TLinePlan& plan_;
  bool long_ = false;
  int width_ = 0;
  std::string shown_;  // columns [first_, min(last_, width_)) as shown
  TColor lineBack_ = clNone;
  TColor tint_ = clNone;  // a verdict's, over the line
  int selFirst_ = 0;
  int selLast_ = 0;
  std::vector<std::pair<int, int>> marks_;  // marked columns [first, last), left to right
};

}  // namespace

void PlanLine(const TEditor& editor, int index, int firstColumn, int lastColumn, const TLineColors& colors,
              TLinePlan& plan, std::span<const TLineMatch> marks, std::span<const TLineMark> lineMarks) {
  TPlanner planner(editor, index, firstColumn, lastColumn, colors, plan, marks, lineMarks);
  planner.Run(index);
}

TLinePlan PlanLine(const TEditor& editor, int index, int firstColumn, int lastColumn, const TLineColors& colors) {
  TLinePlan plan;
  PlanLine(editor, index, firstColumn, lastColumn, colors, plan);
  return plan;
}

int GutterDigits(const TEditor& editor, int minDigits) {
  int digits = 1;
  for (int n = editor.LineCount(); n >= 10; n /= 10) ++digits;
  return std::max(minDigits, digits);
}

TGutterPlan PlanGutter(const TEditor& editor, int rows, int minDigits, const TLineMarks* marks) {
  TGutterPlan plan;
  plan.digits = GutterDigits(editor, minDigits);
  const int shown = std::max(0, std::min(rows, editor.LineCount() - (editor.TopLine() - 1)));
  plan.numbers.reserve(static_cast<std::size_t>(shown));
  bool anySign = false;
  bool anyDebug = false;
  for (int row = 0; row < shown; ++row) {
    const int line = editor.TopLine() + row;
    std::string number = std::to_string(line);
    if (static_cast<int>(number.size()) < plan.digits)
      number.insert(0, static_cast<std::size_t>(plan.digits) - number.size(), '0');
    plan.numbers.push_back(std::move(number));
    TGutterSign sign = TGutterSign::None;
    TMarkKinds debug = 0;
    if (marks != nullptr) {
      for (const TLineMark& m : marks->MarksOf(line)) {
        if (m.IsError()) sign = TGutterSign::Error;
        else if (m.IsWarning() && sign == TGutterSign::None) sign = TGutterSign::Warning;
        debug |= MarkKindBit(m.Kind) & kDebugMarks;
      }
    }
    plan.signs.push_back(sign);
    plan.debug.push_back(debug);
    anySign = anySign || sign != TGutterSign::None;
    anyDebug = anyDebug || debug != 0;
  }
  if (!anySign) plan.signs.clear();
  if (!anyDebug) plan.debug.clear();
  return plan;
}

TCaretMark CaretMarkAt(const TEditor& editor, TBufferCoord pos, TCaretMark::TShape shape) {
  const int column = (pos.Line >= 1 && pos.Line <= editor.LineCount())
                         ? editor.CharToColumn(pos.Line, pos.Char)
                         : ColumnsOf({}, pos.Char - 1, editor.TabWidth()) + 1;
  return {pos.Line - editor.TopLine(), column - editor.LeftChar(), shape};
}

std::vector<TCaretMark> PlanCarets(const TEditor& editor, bool caretShown, const TBufferCoord* dropAt) {
  std::vector<TCaretMark> marks;
  if (caretShown)
    marks.push_back(CaretMarkAt(editor, editor.CaretXY(), editor.InsertMode() ? TCaretMark::Bar : TCaretMark::Block));
  if (dropAt != nullptr) marks.push_back(CaretMarkAt(editor, *dropAt, TCaretMark::Bar));
  return marks;
}
