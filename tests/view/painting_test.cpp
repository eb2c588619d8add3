// What the widget draws, sampled from a rendering of its viewport: token
// colours and styles from the highlighter, the background rules, the
// selection, the gutter and the right edge.
#include <QImage>
#include <functional>
#include <sstream>

#include "test_highlighter.h"
#include "view_fixture.h"

#ifdef VELMORA_HAVE_RULE_HIGHLIGHTER
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"
#endif

namespace {

bool IsBlue(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() > 200; }
const QColor kGreyGreen(191, 215, 191);

int Count(const QImage& image, QRect rect, const std::function<bool(QColor)>& pred) {
  int n = 0;
  rect = rect.intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (pred(image.pixelColor(x, y))) ++n;
  return n;
}

}  // namespace

class PaintingTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // No caret in the pictures.
    view->clearFocus();
  }

  QImage Shot() { return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The pixels of character cells [first, last] (1-based columns) of a line.
  QRect Cells(int line, int first, int last) {
    const int cw = view->CharWidth();
    const int x = view->TextLeft() + (first - Editor().LeftChar()) * cw;
    return QRect(x, (line - Editor().TopLine()) * view->LineHeight(), (last - first + 1) * cw, view->LineHeight());
  }

  QColor Base() { return view->palette().color(QPalette::Base); }

  TTestHighlighter highlighter;
};

TEST_F(PaintingTest, TokensShowInTheirAttributes) {
  SetLines("mov x ;note 12\nmov! x");
  Editor().SetHighlighter(&highlighter);
  const QImage image = Shot();
  const QColor base = Base();

  const QRect instruction = Cells(1, 1, 3);
  EXPECT_GT(Count(image, instruction, IsBlue), 0);
  const QRect comment = Cells(1, 7, 14);
  // The comment's cells are grey-green where no ink is, and the ink is grey.
  const int area = comment.width() * comment.height();
  EXPECT_GT(Count(image, comment, [](QColor c) { return c == kGreyGreen; }), area / 2);
  EXPECT_GT(Count(image, comment, [](QColor c) {
              return c.red() < 170 && std::abs(c.red() - c.blue()) < 20 && std::abs(c.red() - c.green()) < 40;
            }),
            0);
  EXPECT_EQ(Count(image, comment, IsBlue), 0);
  // Plain text: no colour set, so the font colour on the editor's colour.
  const QRect plain = Cells(2, 1, 3);
  EXPECT_EQ(Count(image, plain, IsBlue), 0);
  // Bold: the same letters carry more ink.
  auto ink = [&](QColor c) { return c != base; };
  EXPECT_GT(Count(image, instruction, ink), Count(image, plain, ink));
}

TEST_F(PaintingTest, BackgroundWithoutColourFallsBackToTheLineThenTheEditor) {
  SetLines("mov x\nplain");
  Editor().SetHighlighter(&highlighter);
  const QRect behindEnd = Cells(2, 10, 20);  // clear of the right edge
  const QRect plainToken = Cells(2, 1, 5);
  auto isBase = [&](QColor c) { return c == Base(); };
  EXPECT_EQ(Count(Shot(), behindEnd, isBase), behindEnd.width() * behindEnd.height());

  // DefaultAttribute(4) now has a background: the area behind the line's
  // end and tokens without a background take it.
  const QColor lineBack(255, 255, 224);
  highlighter.plain.SetBackground(0x00E0FFFF);
  highlighter.Changed();
  const QImage image = Shot();
  auto isLineBack = [&](QColor c) { return c == lineBack; };
  EXPECT_EQ(Count(image, behindEnd, isLineBack), behindEnd.width() * behindEnd.height());
  EXPECT_GT(Count(image, plainToken, isLineBack), plainToken.width() * plainToken.height() / 2);
}

TEST_F(PaintingTest, SelectionIsHighlighted) {
  SetLines("mov abc\nxyz");
  Editor().SetHighlighter(&highlighter);
  Editor().SetSelection({5, 1}, {2, 2});
  const QImage image = Shot();
  const QColor highlight = view->palette().color(QPalette::Highlight);
  auto isHighlight = [&](QColor c) { return c == highlight; };
  const QRect selected = Cells(1, 5, 7);
  EXPECT_GT(Count(image, selected, isHighlight), selected.width() * selected.height() / 2);
  const QRect selectedNext = Cells(2, 1, 1);
  EXPECT_GT(Count(image, selectedNext, isHighlight), selectedNext.width() * selectedNext.height() / 2);
  EXPECT_EQ(Count(image, Cells(1, 1, 4), isHighlight), 0);
  EXPECT_EQ(Count(image, Cells(2, 2, 3), isHighlight), 0);
}

TEST_F(PaintingTest, TextStaysOnTheCellGrid) {
  // The fortieth letter of a run lands where a lone letter in column 40
  // does, although the font's advance is rarely a whole number of pixels.
  SetLines(std::string(40, 'M') + "\n" + std::string(39, ' ') + "M");
  view->SetRightEdge(0);
  Editor().SetHighlighter(&highlighter);
  for (TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
    highlighter.plain.SetStyle(style);
    highlighter.Changed();
    const QImage image = Shot();
    // Horizontal centre of the ink in a cell; -1 for an empty cell.
    auto inkCentre = [&](QRect cell) {
      double sum = 0, weight = 0;
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
          const double ink = 255 - qGray(image.pixel(x, y));
          sum += ink * x;
          weight += ink;
        }
      return weight > 0 ? sum / weight : -1.0;
    };
    const double lone = inkCentre(Cells(2, 40, 40));
    ASSERT_GT(lone, 0);
    EXPECT_NEAR(inkCentre(Cells(1, 40, 40)), lone, 0.75) << "style " << int(style);
  }
}

TEST_F(PaintingTest, GutterShowsZeroPaddedNumbersBesideABlackBorder) {
  SetLines("a\nb\nc");
  const QImage image = Shot();
  const int gw = view->GutterWidth();
  const int lh = view->LineHeight();
  const QColor face = view->palette().color(QPalette::Button);
  // Left offset in the button face, border line black the whole height.
  EXPECT_EQ(image.pixelColor(0, lh / 2), face);
  EXPECT_EQ(image.pixelColor(1, lh / 2), face);
  EXPECT_EQ(Count(image, QRect(gw - 1, 0, 1, image.height()), [](QColor c) { return c == Qt::black; }),
            image.height());
  // "001" and "002" share their first two digits and differ in the third.
  const int digits = (gw - 1 - 2 - 2) / 3;
  // A pixel is left out at each side: neighbouring glyphs may bleed in.
  auto digit = [&](int row, int k) { return image.copy(QRect(2 + k * digits + 1, row * lh, digits - 2, lh)); };
  EXPECT_EQ(digit(0, 0), digit(1, 0));
  EXPECT_EQ(digit(0, 1), digit(1, 1));
  EXPECT_NE(digit(0, 2), digit(1, 2));
  EXPECT_GT(Count(digit(0, 0), digit(0, 0).rect(), [&](QColor c) { return c != face; }), 0);
  // No number below the last line.
  EXPECT_EQ(Count(image, QRect(0, 3 * lh, gw - 1, lh), [&](QColor c) { return c != face; }), 0);
}

TEST_F(PaintingTest, GutterGrowsForLineNumbersBeyond999) {
  auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "x\n";
    return text;
  };
  SetLines(lines(998));  // 999 lines with the empty last one
  const int width = view->GutterWidth();
  EXPECT_EQ(view->LineNumberText(7), "007");
  EXPECT_EQ(view->LineNumberText(999), "999");

  SetLines(lines(1500));
  const int digit = (width - 1 - 2 - 2) / 3;
  EXPECT_EQ(view->GutterWidth(), width + digit);
  EXPECT_EQ(view->LineNumberText(1000), "1000");
  EXPECT_EQ(view->LineNumberText(7), "0007");
  // The text area moved right with the gutter, and the window shows fewer
  // characters.
  EXPECT_EQ(view->TextLeft(), width + digit + 2);
  Editor().SetTopLine(999);
  const QImage image = Shot();
  const int lh = view->LineHeight();
  const QColor face = view->palette().color(QPalette::Button);
  // "0999" and "1000" differ in every digit; each is drawn in full, and the
  // text margin stays clear.
  for (int k = 0; k < 4; ++k) {
    const QRect first(2 + k * digit + 1, 0, digit - 2, lh);
    EXPECT_NE(image.copy(first), image.copy(first.translated(0, lh))) << "digit " << k;
    EXPECT_GT(Count(image, first.translated(0, lh), [&](QColor c) { return c != face; }), 0) << "digit " << k;
  }
  EXPECT_EQ(Count(image, QRect(view->GutterWidth(), 0, 2, image.height()), [&](QColor c) { return c != Base(); }),
            0);

  SetLines(lines(100000));
  EXPECT_EQ(view->LineNumberText(100001), "100001");
  EXPECT_EQ(view->GutterWidth(), width + 3 * digit);
  // Back to a short text, back to three digits.
  SetLines("x");
  EXPECT_EQ(view->GutterWidth(), width);
}

TEST_F(PaintingTest, RightEdgeLineAfterColumn24) {
  SetLines(std::string(100, 'x') + "\nshort");
  view->SetRightEdgeColor(QColor(229, 229, 229));
  ASSERT_EQ(view->RightEdge(), 24);
  auto edgeColumn = [&] { return view->TextLeft() + (24 - (Editor().LeftChar() - 1)) * view->CharWidth(); };
  const int belowText = 3 * view->LineHeight() + 2;
  QImage image = Shot();
  EXPECT_EQ(image.pixelColor(edgeColumn(), belowText), QColor(229, 229, 229));
  EXPECT_EQ(image.pixelColor(edgeColumn() - 1, belowText), Base());
  EXPECT_EQ(image.pixelColor(edgeColumn() + 1, belowText), Base());
  Editor().SetLeftChar(5);
  ASSERT_EQ(Editor().LeftChar(), 5);
  image = Shot();
  EXPECT_EQ(image.pixelColor(edgeColumn(), belowText), QColor(229, 229, 229));
}

#ifdef VELMORA_HAVE_RULE_HIGHLIGHTER
TEST_F(PaintingTest, BuiltInRulesColourInstructionsAndComments) {
  TRuleHighlighter rules;
  std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
  rules.LoadFromStream(in);
  SetLines("\tmov a,#10 ; komentarz\nstart:");
  Editor().SetHighlighter(&rules);
  const QImage image = Shot();
  // The TAB takes the first eight columns.
  EXPECT_GT(Count(image, Cells(1, 9, 11), IsBlue), 0);
  const QRect comment = Cells(1, 19, 30);
  EXPECT_GT(Count(image, comment, [](QColor c) { return c == kGreyGreen; }), comment.width() * comment.height() / 2);
  // The comment ends with its line.
  EXPECT_EQ(Count(image, Cells(2, 1, 6), [](QColor c) { return c == kGreyGreen; }), 0);
  Editor().SetHighlighter(nullptr);
}
#endif
