#pragma once
// What one line of the editor looks like on the screen, as a plain value:
// runs of display columns, each with its text (TABs expanded to blanks),
// its colours resolved down to the editor's own, its font style, and the
// selection applied. The widget draws a plan with TLineRenderer; tests
// compare plans.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/line_marks.h"
#include "editor/search.h"

// The editor's own colours, for what the highlighter leaves without
// colour, and the selection's.
struct TLineColors {
  TColor back = 0x00FFFFFF;
  TColor fore = 0x00000000;
  TColor selBack = 0x00FF0000;
  TColor selFore = 0x00FFFFFF;
  // Behind marked text (the matches of a search) outside the selection.
  TColor markBack = 0x0080FFFF;
  // Behind a line the assembler found an error or (only) a warning in,
  // where neither the highlighter (with a colour other than back) nor a
  // search gives a background.
  TColor errorTint = 0x00E6E6FF;
  TColor warningTint = 0x00C8F5FF;
  // The wavy line under what the check while typing found wrong.
  TColor wave = 0x000000E0;
  // Behind the line a program on the board has reached, where the
  // highlighter and a search leave the background (over a verdict's tint).
  TColor currentTint = 0x00A5F6FF;
};

struct TLineRun {
  int start = 0;  // 0-based display columns, [start, end)
  int end = 0;
  // The characters shown; empty where the run lies behind the line's end.
  std::string text;
  TColor back = 0;
  TColor fore = 0;
  TFontStyles style = 0;
  bool selected = false;
  bool operator==(const TLineRun&) const = default;
};

// A wavy underline under display columns [start, end).
struct TLineWave {
  int start = 0;
  int end = 0;
  bool operator==(const TLineWave&) const = default;
};

struct TLinePlan {
  // Display columns of the line's text; runs from here on cover the area
  // behind the line's end (a selected line break shows as one cell there).
  int lineWidth = 0;
  // Left to right, within the columns asked for; a gap shows the editor's
  // background.
  std::vector<TLineRun> runs;
  // Left to right, not overlapping, within the columns asked for; drawn in
  // TLineColors::wave.
  std::vector<TLineWave> waves;
  bool operator==(const TLinePlan&) const = default;
};

// Plans line index (0-based) of the editor for display columns
// [firstColumn, lastColumn), reusing plan's storage. Tokens come from the
// editor's highlighter; a colour the token's attributes leave unset falls
// back to the line's background (the highlighter's default attribute in
// the state the line starts in), then to the editor's own. Marked byte
// ranges of the line show on colors.markBack.
//
// The line's marks (line_marks.h): a verdict's error or warning tints the
// background the colours above leave to the line or the editor, over the
// whole row; a live check's error is underlined with a wave, under its
// byte range, or the line's text from its first to its last non-blank
// (the first cell of a blank line) when it has none or the range lies
// behind the line's end. The line a program has reached (CurrentLine)
// tints that background in colors.currentTint instead.
void PlanLine(const TEditor& editor, int index, int firstColumn, int lastColumn, const TLineColors& colors,
              TLinePlan& plan, std::span<const TLineMatch> marks = {}, std::span<const TLineMark> lineMarks = {});
TLinePlan PlanLine(const TEditor& editor, int index, int firstColumn, int lastColumn, const TLineColors& colors);

// A row's sign in the gutter: the line has an error mark of either kind,
// or only warnings.
enum class TGutterSign : std::uint8_t { None, Error, Warning };

// The gutter as a plain value: the number each row shows (zero-padded to
// digits, widened to the line count's digits), for the rows that hold a
// line, top to bottom, each row's sign (empty when no row has one), and
// each row's debugger marks: the Breakpoint and CurrentLine bits of
// kDebugMarks (empty when no row has either).
struct TGutterPlan {
  int digits = 0;
  std::vector<std::string> numbers;
  std::vector<TGutterSign> signs = {};
  std::vector<TMarkKinds> debug = {};
  bool operator==(const TGutterPlan&) const = default;
};

// The gutter for rows rows from the editor's top line on, numbers
// zero-padded to at least minDigits, with the signs of marks when given.
TGutterPlan PlanGutter(const TEditor& editor, int rows, int minDigits, const TLineMarks* marks = nullptr);
// The digits the gutter shows for the editor's line count.
int GutterDigits(const TEditor& editor, int minDigits);

// A caret on the screen: row and display column (0-based, against the
// editor's top line and left column, so possibly outside the screen), and
// its shape.
struct TCaretMark {
  enum TShape {
    Bar,    // inserting: a thin bar before the cell
    Block,  // overwriting: the whole cell, inverted
  };
  int row = 0;
  int column = 0;
  TShape shape = Bar;
  bool operator==(const TCaretMark&) const = default;
};

// The editor's caret when shown (focused and in the blink's visible half),
// and the place a drag would drop at (always a bar), in that order.
std::vector<TCaretMark> PlanCarets(const TEditor& editor, bool caretShown, const TBufferCoord* dropAt);
// The caret mark for a position: its column counted by the control (on
// from places it remembers, in a long line); past the text every position
// is one column.
TCaretMark CaretMarkAt(const TEditor& editor, TBufferCoord pos, TCaretMark::TShape shape);
