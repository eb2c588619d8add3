#pragma once
// Draws a line's plan (line_painter.h) on the character grid of the
// editor's font. All layout decisions are in the plan; this only turns its
// runs into rectangles and text.

#include <QColor>
#include <QFont>
#include <array>

#include "editor/view/line_painter.h"

class QPainter;

QColor ToQColor(TColor color);
TColor ToTColor(const QColor& color);

class TLineRenderer {
 public:
  // The text font; every style of it is laid on the same cell grid. Set
  // before the first Draw.
  void SetFont(const QFont& font);
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }

  // Draws the plan on the row whose top is at y, with display column
  // firstColumn starting at x = left.
  void Draw(QPainter& painter, const TLinePlan& plan, int left, int firstColumn, int y) const;

 private:
  int charWidth_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
  // The font for each combination of the four styles, and whether its
  // advance matches the grid; a style that does not is drawn one character
  // at a time so that columns stay in place.
  std::array<QFont, 16> styledFonts_;
  std::array<bool, 16> styleOnGrid_{};
};
