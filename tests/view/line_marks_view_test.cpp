// The marks as painted and told: a verdict's tint in a line's plan, the
// live check's waves, the gutter's signs, the debugger's breakpoints and
// current line, and in the widget the tooltip, the caret line's message,
// the walk to the next mark and the picture after the marks moved with the
// text.
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QToolTip>
#include <gtest/gtest.h>

#include "editor/view/line_painter.h"
#include "editor/view/line_renderer.h"
#ifdef VELMORA_HAVE_RULE_HIGHLIGHTER
#include <sstream>

#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"
#endif
#include "test_highlighter.h"
#include "view_fixture.h"

namespace {

constexpr TLineColors kColors{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

// What the marks say, by tag, as their owner would tell the view.
std::vector<QString>& Words() {
  static std::vector<QString> words;
  return words;
}

TLineMark Mark(int line, TMarkKind kind, const char* words = "") {
  TLineMark m;
  m.Line = line;
  m.Kind = kind;
  m.Tag = Words().size();
  Words().push_back(QString::fromUtf8(words));
  return m;
}

TLineMark Live(int line, std::optional<TLineMatch> range = std::nullopt) {
  TLineMark m = Mark(line, TMarkKind::LiveError);
  m.Range = range;
  return m;
}

TLineRun Piece(int start, int end, std::string text, TColor back, TColor fore = kColors.fore, TFontStyles style = 0) {
  return {start, end, std::move(text), back, fore, style, false};
}

TLinePlan Plan(const TEditor& editor, int index, int first, int last, std::vector<TLineMark> marks,
               std::vector<TLineMatch> found = {}) {
  TLinePlan plan;
  PlanLine(editor, index, first, last, kColors, plan, found, marks);
  return plan;
}

}  // namespace

TEST(LineMarksPlanTest, AVerdictTintsWhatTheHighlighterAndTheSearchLeave) {
  TEditor editor;
  TTestHighlighter highlighter;
  editor.SetHighlighter(&highlighter);
  editor.SetText("mov! x ;c");
  editor.SetSelection({6, 1}, {7, 1});  // "x"
  const std::vector<TLineMatch> found = {{0, 4}};  // "mov!"
  const TLinePlan error = Plan(editor, 0, 0, 12, {Mark(1, TMarkKind::VerdictWarning), Mark(1, TMarkKind::VerdictError)},
                               found);
  const std::vector<TLineRun> expected = {
      Piece(0, 4, "mov!", kColors.markBack),
      Piece(4, 5, " ", kColors.errorTint),
      {5, 6, "x", kColors.selBack, kColors.selFore, 0, true},
      Piece(6, 7, " ", kColors.errorTint),
      Piece(7, 9, ";c", TTestHighlighter::kGreyGreen, TTestHighlighter::kGrey),  // the comment's own background
      Piece(9, 12, "", kColors.errorTint),
  };
  EXPECT_EQ(error.runs, expected);
  EXPECT_TRUE(error.waves.empty());

  const TLinePlan warning = Plan(editor, 0, 9, 12, {Mark(1, TMarkKind::VerdictWarning)});
  EXPECT_EQ(warning.runs, (std::vector<TLineRun>{Piece(9, 12, "", kColors.warningTint)}));
  editor.SetHighlighter(nullptr);
}

#ifdef VELMORA_HAVE_RULE_HIGHLIGHTER
// The built-in rules give plain text the page's white as its own
// background: the tint must show through it, and not through a comment.
TEST(LineMarksPlanTest, AVerdictTintsThePlainTextOfTheBuiltInRules) {
  TRuleHighlighter rules;
  std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
  rules.LoadFromStream(in);
  TEditor editor;
  editor.SetHighlighter(&rules);
  editor.SetText("START: MOVX B,@R7 ;c");
  const TLineColors colors;  // the window's: a white page
  TLinePlan plan;
  const std::vector<TLineMatch> found;
  const std::vector<TLineMark> marks = {Mark(1, TMarkKind::VerdictError)};
  PlanLine(editor, 0, 0, 24, colors, plan, found, marks);
  ASSERT_FALSE(plan.runs.empty());
  for (const TLineRun& run : plan.runs) {
    if (run.start >= 18 && run.start < 20) {  // ";c"
      EXPECT_NE(run.back, colors.errorTint) << "the comment keeps its own colour";
    } else {
      EXPECT_EQ(run.back, colors.errorTint) << "'" << run.text << "' at " << run.start;
    }
  }
  editor.SetHighlighter(nullptr);
}
#endif

TEST(LineMarksPlanTest, LiveErrorsAreWavesUnderTheirBytesOrTheLinesText) {
  struct {
    const char* name;
    const char* line;
    std::vector<TLineMark> marks;
    int first, last;
    std::vector<TLineWave> waves;
  } const cases[] = {
      {"a range after a TAB", "\tMOVX B,@R7", {Live(1, TLineMatch{6, 1})}, 0, 30, {{13, 14}}},
      {"the text without its blanks", "  \tMOV A,B  ", {Live(1)}, 0, 30, {{8, 15}}},
      {"a blank line", " \t ", {Live(1)}, 0, 30, {{0, 1}}},
      {"a range behind the line's end", "NOP", {Live(1, TLineMatch{7, 2})}, 0, 30, {{0, 3}}},
      {"a range reaching past the end", "NOP", {Live(1, TLineMatch{1, 9})}, 0, 30, {{1, 3}}},
      {"overlapping ones merged", "MOV A,B", {Live(1, TLineMatch{0, 3}), Live(1, TLineMatch{2, 3}), Live(1, TLineMatch{6, 1})},
       0, 30, {{0, 5}, {6, 7}}},
      {"the visible columns only", "MOV A,B", {Live(1)}, 2, 5, {{2, 5}}},
      {"scrolled past it", "MOV A,B", {Live(1, TLineMatch{0, 3})}, 4, 9, {}},
  };
  for (const auto& c : cases) {
    TEditor editor;
    editor.SetText(c.line);
    const TLinePlan plan = Plan(editor, 0, c.first, c.last, c.marks);
    EXPECT_EQ(plan.waves, c.waves) << c.name;
    // A live mark leaves the background alone.
    for (const TLineRun& run : plan.runs) EXPECT_EQ(run.back, kColors.back) << c.name;
  }
}

TEST(LineMarksPlanTest, TheGutterSignsErrorsOverWarnings) {
  TEditor editor;
  editor.SetText("1\n2\n3\n4\n5");
  editor.SetWindowSize(2, 80);
  TLineMarks marks(editor.Document());
  EXPECT_TRUE(PlanGutter(editor, 5, 3, &marks).signs.empty());
  marks.SetMarks(kVerdictMarks, {Mark(1, TMarkKind::VerdictWarning), Mark(2, TMarkKind::VerdictWarning),
                                 Mark(2, TMarkKind::VerdictError)});
  marks.SetMarks(kLiveMarks, {Live(4)});
  // A breakpoint is no error.
  marks.SetMarks(MarkKindBit(TMarkKind::Breakpoint), {Mark(3, TMarkKind::Breakpoint), Mark(1, TMarkKind::Breakpoint)});
  using S = TGutterSign;
  EXPECT_EQ(PlanGutter(editor, 5, 3, &marks).signs, (std::vector<S>{S::Warning, S::Error, S::None, S::Error, S::None}));
  editor.SetTopLine(4);
  const TGutterPlan scrolled = PlanGutter(editor, 5, 3, &marks);
  EXPECT_EQ(scrolled.numbers, (std::vector<std::string>{"004", "005"}));
  EXPECT_EQ(scrolled.signs, (std::vector<S>{S::Error, S::None}));
}

// The line a program has reached tints what a verdict would (over the
// verdict's own tint); a breakpoint leaves the text alone. In the gutter
// each row carries its debugger marks, and the plan has none when no
// shown row has one.
TEST(LineMarksPlanTest, TheCurrentLineTintsItsTextAndTheGutterCarriesTheDebuggersMarks) {
  TEditor editor;
  TTestHighlighter highlighter;
  editor.SetHighlighter(&highlighter);
  editor.SetText("mov! x ;c\n2\n3\n4");
  editor.SetWindowSize(2, 80);
  const std::vector<TLineRun> current = {
      Piece(0, 4, "mov!", kColors.currentTint),
      Piece(4, 5, " ", kColors.currentTint),
      Piece(5, 6, "x", kColors.currentTint),
      Piece(6, 7, " ", kColors.currentTint),
      Piece(7, 9, ";c", TTestHighlighter::kGreyGreen, TTestHighlighter::kGrey),
      Piece(9, 12, "", kColors.currentTint),
  };
  for (const auto& marks : {std::vector<TLineMark>{Mark(1, TMarkKind::CurrentLine)},
                            std::vector<TLineMark>{Mark(1, TMarkKind::VerdictError), Mark(1, TMarkKind::CurrentLine),
                                                   Mark(1, TMarkKind::Breakpoint)}})
    EXPECT_EQ(Plan(editor, 0, 0, 12, marks).runs, current);
  const TLinePlan breakpoint = Plan(editor, 0, 0, 12, {Mark(1, TMarkKind::Breakpoint)});
  for (const TLineRun& run : breakpoint.runs) EXPECT_NE(run.back, kColors.currentTint) << run.text;
  editor.SetHighlighter(nullptr);

  TLineMarks marks(editor.Document());
  marks.SetMarks(kVerdictMarks, {Mark(2, TMarkKind::VerdictError)});
  EXPECT_TRUE(PlanGutter(editor, 4, 3, &marks).debug.empty());
  marks.SetMarks(MarkKindBit(TMarkKind::Breakpoint), {Mark(2, TMarkKind::Breakpoint), Mark(4, TMarkKind::Breakpoint)});
  marks.SetMarks(MarkKindBit(TMarkKind::CurrentLine), {Mark(2, TMarkKind::CurrentLine)});
  const TMarkKinds both = kDebugMarks;
  const TMarkKinds bp = MarkKindBit(TMarkKind::Breakpoint);
  const TGutterPlan plan = PlanGutter(editor, 4, 3, &marks);
  EXPECT_EQ(plan.debug, (std::vector<TMarkKinds>{0, both, 0, bp}));
  EXPECT_EQ(plan.signs, (std::vector<TGutterSign>{TGutterSign::None, TGutterSign::Error, TGutterSign::None,
                                                  TGutterSign::None}));
  editor.SetTopLine(3);
  EXPECT_EQ(PlanGutter(editor, 4, 3, &marks).debug, (std::vector<TMarkKinds>{0, bp}));
  marks.SetMarks(MarkKindBit(TMarkKind::Breakpoint), {});
  EXPECT_TRUE(PlanGutter(editor, 4, 3, &marks).debug.empty());
}

class LineMarksViewTest : public ViewTest {
 protected:
  // Six lines, an error on the third and a warning on the fifth.
  void SetUp() override {
    ViewTest::SetUp();
    SetLines("MOV A,B\nNOP\nMOVX B,@R7\nNOP\nX EQU 1\nEND");
    view->SetMarkWords([](const TLineMark& m) { return Words().at(m.Tag); });
    view->SetMarks(kVerdictMarks, {Mark(3, TMarkKind::VerdictError, "BŁĄD 10: ZŁY OPERAND 1"),
                                   Mark(5, TMarkKind::VerdictWarning, "OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU")});
  }
  QPoint RowPixel(int line, int x) { return QPoint(x, (line - Editor().TopLine()) * view->LineHeight() + 2); }
};

TEST_F(LineMarksViewTest, TheToolTipTellsTheMarksOfTheLineUnderTheMouse) {
  const QString error = QString::fromUtf8("BŁĄD 10: ZŁY OPERAND 1");
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(3, view->TextLeft() + 40)), error);
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(3, 2)), error);  // over the gutter
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(2, view->TextLeft() + 40)), QString());
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(9, 40)), QString());  // below the text
  view->SetMarks(kLiveMarks, {Mark(3, TMarkKind::LiveError, "BŁĄD 26: NIEZNANY SYMBOL")});
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(3, 40)), error + "\n" + QString::fromUtf8("BŁĄD 26: NIEZNANY SYMBOL"));
  // Said once when two marks say the same; a mark without words adds none.
  view->SetMarks(kLiveMarks, {Mark(3, TMarkKind::LiveError, "BŁĄD 10: ZŁY OPERAND 1")});
  view->SetMarks(MarkKindBit(TMarkKind::Breakpoint), {Mark(3, TMarkKind::Breakpoint)});
  EXPECT_EQ(view->MarkToolTipAt(RowPixel(3, 40)), error);

  // The event the mouse resting there sends.
  const QPoint at = RowPixel(5, view->TextLeft() + 10);
  QHelpEvent help(QEvent::ToolTip, at, Viewport()->mapToGlobal(at));
  QApplication::sendEvent(Viewport(), &help);
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU"));
  QToolTip::hideText();
}

TEST_F(LineMarksViewTest, TheCaretLinesMessageIsToldWhenItChanges) {
  QSignalSpy told(view.get(), &TEditorView::CaretMarkChanged);
  EXPECT_EQ(view->CaretMarkMessage(), QString());
  Editor().SetCaretXY({1, 3});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.takeFirst().at(0).toString(), QString::fromUtf8("BŁĄD 10: ZŁY OPERAND 1"));
  // Typing on the line, and a line inserted above it, keep the message.
  QTest::keyClicks(view.get(), "X");
  Editor().UserAction([&] {
    Editor().SetCaretXY({1, 1});
    Editor().SetSelText("; nowa\r\n");
    Editor().SetCaretXY({1, 4});
  });
  EXPECT_EQ(told.count(), 0);
  EXPECT_EQ(view->Marks().MarksOf(4).size(), 1u);
  // The verdict replaced: the caret's line has none.
  view->SetMarks(kVerdictMarks, {Mark(1, TMarkKind::VerdictError, "BŁĄD 1: BŁĄD SKŁADNI")});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.takeFirst().at(0).toString(), QString());
  Editor().SetCaretXY({1, 1});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.takeFirst().at(0).toString(), QString::fromUtf8("BŁĄD 1: BŁĄD SKŁADNI"));
}

TEST_F(LineMarksViewTest, AVerdictOfTheSavedTextLandsWhereItsLinesWent) {
  const TMarkStamp saved = view->MarkStamp();
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(view.get(), Qt::Key_Return);  // typed while the assembler ran
  EXPECT_TRUE(view->SetMarks(kVerdictMarks, {Mark(3, TMarkKind::VerdictError, "BŁĄD 10: ZŁY OPERAND 1")}, saved));
  ASSERT_EQ(view->Marks().All().size(), 1u);
  EXPECT_EQ(view->Marks().All()[0].Line, 4);
}

TEST_F(LineMarksViewTest, GoingToTheNextMarkWrapsAndLandsOnItsBytes) {
  Editor().SetCaretXY({1, 4});
  ASSERT_TRUE(view->GoToMark(true));
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 5}));
  ASSERT_TRUE(view->GoToMark(true));
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 3}));
  ASSERT_TRUE(view->GoToMark(false));
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 5}));
  EXPECT_FALSE(view->GoToMark(true, kLiveMarks));
  view->SetMarks(kLiveMarks, {Live(6, TLineMatch{1, 2})});
  ASSERT_TRUE(view->GoToMark(true, kLiveMarks));
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{2, 6}));

  // A line far below comes to the middle of the screen.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "NOP\n";
  SetLines(many);
  view->SetMarks(kVerdictMarks, {Mark(150, TMarkKind::VerdictError)});
  ASSERT_TRUE(view->GoToMark(true));
  EXPECT_EQ(Editor().CaretY(), 150);
  EXPECT_EQ(Editor().TopLine(), 150 - Editor().LinesInWindow() / 2);
}

TEST_F(LineMarksViewTest, ThePictureShowsTheMarksWhereTheirLinesWentTo) {
  view->clearFocus();
  Editor().SetCaretXY({1, 1});
  Editor().SetSelText("; nowa\r\n");  // every mark one line down
  const QImage image = Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TLineColors colors;
  const int lh = view->LineHeight();
  auto behindText = [&](int line) { return image.pixelColor(view->TextLeft() + 30 * view->CharWidth(), (line - 1) * lh + lh / 2); };
  EXPECT_EQ(behindText(4), ToQColor(colors.errorTint));
  EXPECT_EQ(behindText(6), ToQColor(colors.warningTint));
  EXPECT_EQ(behindText(3), view->palette().color(QPalette::Base));
  // The gutter's sign: mostly the sign's red in the row, none in the rows
  // without one.
  auto redInGutter = [&](int line) {
    int n = 0;
    for (int y = (line - 1) * lh; y < line * lh; ++y)
      for (int x = 0; x < view->GutterWidth() - 1; ++x) n += image.pixelColor(x, y) == QColor(208, 0, 0);
    return n;
  };
  EXPECT_GT(redInGutter(4), (view->GutterWidth() - 1) * lh / 3);
  EXPECT_EQ(redInGutter(3), 0);
  EXPECT_EQ(redInGutter(6), 0);
}

// The widget draws the debugger's marks itself: a breakpoint's red frame
// over its gutter cell, the current line's arrow at the gutter's edge (red
// after a fault) and its tint behind the text.
TEST_F(LineMarksViewTest, TheDebuggersMarksArePaintedInTheGutterAndBehindTheText) {
  view->clearFocus();
  view->SetMarks(MarkKindBit(TMarkKind::Breakpoint), {Mark(2, TMarkKind::Breakpoint)});
  view->SetMarks(MarkKindBit(TMarkKind::CurrentLine), {Mark(4, TMarkKind::CurrentLine)});
  const int lh = view->LineHeight();
  const int gutter = view->GutterWidth();
  const auto count = [&](const QImage& image, int line, int fromX, int toX, auto&& is) {
    int n = 0;
    for (int y = (line - 1) * lh; y < line * lh; ++y)
      for (int x = fromX; x < toX; ++x) n += is(image.pixelColor(x, y));
    return n;
  };
  const auto frameRed = [](const QColor& c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
  const auto amber = [](const QColor& c) { return c.red() > 200 && c.green() > 130 && c.green() < 200 && c.blue() < 60; };
  const auto grab = [&] { return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const TLineColors colors;
  const QImage image = grab();
  EXPECT_GT(count(image, 2, 0, gutter - 1, frameRed), lh);  // the frame's outline
  EXPECT_EQ(count(image, 1, 0, gutter - 1, frameRed), 0);
  EXPECT_GT(count(image, 4, gutter - lh / 2, gutter - 1, amber), 3);
  EXPECT_EQ(count(image, 3, 0, gutter, amber), 0);
  const QPoint behind(view->TextLeft() + 30 * view->CharWidth(), 3 * lh + lh / 2);
  EXPECT_EQ(image.pixelColor(behind), ToQColor(colors.currentTint));

  view->SetCurrentLineFault(true);
  const QImage fault = grab();
  EXPECT_EQ(count(fault, 4, gutter - lh / 2, gutter - 1, amber), 0);
  EXPECT_GT(count(fault, 4, gutter - lh / 2, gutter - 1, frameRed), 3);
  EXPECT_NE(fault.pixelColor(behind), ToQColor(colors.currentTint));
  EXPECT_NE(fault.pixelColor(behind), view->palette().color(QPalette::Base));
}
