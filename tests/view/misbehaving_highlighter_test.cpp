// A highlighter that breaks the token protocol must not break the widget:
// the paint event draws what it can and the rest of each line plain,
// exactly as without a highlighter (an error raised there would reach
// Qt's event loop).
#include <QImage>
#include <string>

#include "hlbase/highlighter_base.h"
#include "view_fixture.h"

namespace {

class TMisbehavingHighlighter : public TCustomHighlighter {
 public:
  // Empty: every token is empty. Otherwise the line's first byte comes as
  // a token again and again. Either way the line never ends.
  explicit TMisbehavingHighlighter(bool empty) : empty_(empty) {}

  THighlighterAttributes* DefaultAttribute(int) override { return &plain_; }
  TCharSet WordChars() const override { return TCharSet().set(); }
  bool AtEndOfLine() const override { return false; }
  RangeState CurrentState() const override { return 0; }
  std::string_view TokenText() const override { return empty_ ? line_.substr(0, 0) : line_.substr(0, 1); }
  THighlighterAttributes* TokenAttribute() const override { return &plain_; }
  int TokenStart() const override { return 0; }
  void NextToken() override {}
  void StartLine(std::string_view text, int) override { line_ = text; }
  void RestoreState(RangeState) override {}
  void ResetState() override {}
  bool ContinueLine(std::string_view rest, int, RangeState) override {
    line_ = rest;
    return true;
  }

 private:
  bool empty_;
  std::string_view line_;
  mutable THighlighterAttributes plain_{"plain"};
};

class MisbehavingHighlighterTest : public ViewTest {
 protected:
  QImage Shot() { return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(MisbehavingHighlighterTest, LinesArePaintedPlain) {
  view->clearFocus();  // no caret in the pictures
  // A short line, and one long enough to be painted a piece at a time.
  Editor().SetText("MOV A,#1 ; x\r\n" + std::string(70000, 'q'));
  const QImage plain = Shot();
  for (const bool empty : {true, false}) {
    TMisbehavingHighlighter highlighter(empty);
    Editor().SetHighlighter(&highlighter);
    QImage shot;
    ASSERT_NO_THROW(shot = Shot()) << empty;
    EXPECT_EQ(shot, plain) << empty;
    Editor().SetHighlighter(nullptr);
  }
}

}  // namespace
