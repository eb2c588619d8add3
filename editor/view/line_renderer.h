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
  // firstColumn starting at x = left; its waves in wave.
  void Draw(QPainter& painter, const TLinePlan& plan, int left, int firstColumn, int y,
            const QColor& wave = QColor(224, 0, 0)) const;

  // How the gutter looks: its font and colours, its width in pixels (the
  // border line takes the last pixel column) and the blank pixels left and
  // right of the numbers.
  struct TGutterLook {
    QFont font;
    QColor face;
    QColor text;
    QColor border;
    int width = 0;
    int left = 0;
    int right = 0;
    // A row's sign: a rounded box over the row of the gutter, its number
    // in the sign's text colour.
    QColor errorSign{208, 0, 0};
    QColor errorText{Qt::white};
    QColor warningSign{245, 160, 0};
    QColor warningText{Qt::black};
    // A breakpoint: the row's cell framed and tinted, its number readable
    // through the tint. The line a program has reached: an arrow at the
    // gutter's right edge.
    QColor breakpointFrame{200, 30, 30};
    QColor breakpointTint{230, 40, 40, 90};
    QColor arrow{230, 170, 0};
  };
  // Draws the gutter's plan at the viewport's left edge, height pixels high,
  // a number on each text row.
  void DrawGutter(QPainter& painter, const TGutterPlan& plan, const TGutterLook& look, int height) const;
  // Draws carets on the text's cell grid (display column 0 of the marks at
  // x = left): a bar in color, a block by inverting the cell.
  void DrawCarets(QPainter& painter, const std::vector<TCaretMark>& marks, int left, const QColor& color) const;

 private:
  void DrawWaves(QPainter& painter, const std::vector<TLineWave>& waves, int left, int firstColumn, int y,
                 const QColor& color) const;

  // Makes the style's font ready (once per font); the style.
  int Styled(int style) const;

  int charWidth_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
  QFont font_;
  // The font for each combination of the four styles, and whether its
  // advance matches the grid; a style that does not is drawn one character
  // at a time so that columns stay in place. Made when first drawn.
  mutable std::array<QFont, 16> styledFonts_;
  mutable std::array<bool, 16> styleOnGrid_{};
  mutable std::array<bool, 16> styleReady_{};
};
