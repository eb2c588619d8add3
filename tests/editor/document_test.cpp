// The document's one gateway: every change comes out as a fact that names
// the lines it touched and how far the highlighting changed below them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/document.h"
#include "tests/editor/fake_highlighter.h"
#include "text/ascii.h"

namespace {

struct TRecorder : TDocumentListener {
  std::vector<std::pair<int, int>> changing;
  std::vector<TTextChange> changed;
  // What the lines about to change held, so that a test can see that the
  // range named before the change is the one that went.
  std::vector<std::string> goneText;
  const TDocument* doc = nullptr;
  void TextChanging(int first, int last) override {
    changing.push_back({first, last});
    for (int i = first; i <= last; ++i) goneText.emplace_back(doc->Line(i));
  }
  void TextChanged(const TTextChange& c) override { changed.push_back(c); }
};

std::string Describe(const TTextChange& c) {
  static const char* kinds[] = {"edit", "whole", "highlighting"};
  return std::string(kinds[c.Kind]) + " " + std::to_string(c.FirstLine) + ".." + std::to_string(c.LastLineBefore) +
         " -> .." + std::to_string(c.LastLineAfter) + " states.." + std::to_string(c.StatesChangedThrough);
}

// The caret line's capitals as the editor makes them: a to z turned into
// capitals, only the stretch from the first small letter to the last
// replaced; false when there was none.
bool UpperCaseLine(TDocument& d, int index) {
  const std::string_view text = d.Line(index);
  const std::size_t first = FindAsciiLower(text);
  if (first == std::string_view::npos) return false;
  std::string upper(text.substr(first, FindLastAsciiLower(text) + 1 - first));
  UpperCaseAscii(upper);
  const int from = static_cast<int>(first) + 1;
  d.ApplyEdit({from, index + 1}, {from + static_cast<int>(upper.size()), index + 1}, upper);
  return true;
}

TEST(DocumentChanges, EveryChangeIsReportedAsAFact) {
  struct Case {
    const char* name;
    std::function<void(TDocument&)> change;
    std::vector<std::string> gone;  // the lines named before the change
    std::string fact;
  };
  const Case cases[] = {
      {"typing in a line", [](TDocument& d) { d.Edit({2, 3}, {2, 3}, "x"); }, {"two"}, "edit 2..2 -> ..2 states..2"},
      {"a break splits a line", [](TDocument& d) { d.Edit({2, 2}, {2, 2}, "\n"); }, {"one"}, "edit 1..1 -> ..2 states..2"},
      {"joining lines", [](TDocument& d) { d.Edit({4, 1}, {1, 3}, ""); }, {"zero", "one", "two"},
       "edit 0..2 -> ..0 states..0"},
      // An opening quote turns the lines below into a string.
      {"a quote changes the states below", [](TDocument& d) { d.Edit({1, 2}, {1, 2}, "\""); }, {"one"},
       "edit 1..1 -> ..1 states..3"},
      {"setting a line with breaks", [](TDocument& d) { d.SetLine(3, "a\r\nb"); }, {"three"},
       "edit 3..3 -> ..4 states..4"},
      {"capitals of a line", [](TDocument& d) { EXPECT_TRUE(UpperCaseLine(d, 0)); }, {"zero"},
       "edit 0..0 -> ..0 states..0"},
      {"the whole text", [](TDocument& d) { d.SetText("a\r\nb\r\n"); }, {"zero", "one", "two", "three"},
       "whole 0..3 -> ..1 states..1"},
      {"loading", [](TDocument& d) { d.LoadFromBytes("a\nb\n"); }, {"zero", "one", "two", "three"},
       "whole 0..3 -> ..2 states..2"},
      {"clearing", [](TDocument& d) { d.Clear(); }, {"zero", "one", "two", "three"}, "whole 0..3 -> ..-1 states..-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeHighlighter hl;
    TDocument doc;
    doc.SetHighlighter(&hl);
    doc.SetText("zero\r\none\r\ntwo\r\nthree");
    doc.LineRange(3);  // every line scanned, as the idle passes leave it
    TRecorder rec;
    rec.doc = &doc;
    doc.AddListener(&rec);
    doc.BeginStep(TChangeKind::Replace, {});
    c.change(doc);
    doc.EndStep({}, false);
    ASSERT_EQ(rec.changed.size(), 1u);
    EXPECT_EQ(Describe(rec.changed[0]), c.fact);
    EXPECT_EQ(rec.goneText, c.gone);
    doc.RemoveListener(&rec);
  }
}

TEST(DocumentChanges, NewRulesChangeOnlyTheStates) {
  TFakeHighlighter hl;
  TDocument doc;
  doc.SetText("a\r\nb");
  TRecorder rec;
  rec.doc = &doc;
  doc.AddListener(&rec);
  doc.SetHighlighter(&hl);
  hl.Notify();
  ASSERT_EQ(rec.changed.size(), 2u);
  for (const TTextChange& c : rec.changed) EXPECT_EQ(Describe(c), "highlighting 0..1 -> ..1 states..1");
  EXPECT_TRUE(rec.changing.empty());
  doc.RemoveListener(&rec);
  doc.SetHighlighter(nullptr);
}

TEST(DocumentChanges, UndoAndRedoGoThroughTheGateway) {
  TDocument doc;
  doc.SetText("abc");
  doc.BeginStep(TChangeKind::Typing, {});
  doc.Edit({4, 1}, {4, 1}, "\nd");
  doc.EndStep({}, false);
  TRecorder rec;
  rec.doc = &doc;
  doc.AddListener(&rec);
  doc.Undo(false);
  doc.Redo(false);
  ASSERT_EQ(rec.changed.size(), 2u);
  EXPECT_EQ(Describe(rec.changed[0]), "edit 0..1 -> ..0 states..0");
  EXPECT_EQ(Describe(rec.changed[1]), "edit 0..0 -> ..1 states..1");
  doc.RemoveListener(&rec);
}

}  // namespace
