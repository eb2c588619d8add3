// Marks on lines following the edits of their document, the replacement of
// a kind's marks, and the walk from marked line to marked line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/line_marks.h"

namespace {

// The marks' names, by tag: a mark is named by the tag it was given.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

TLineMark Mark(int line, std::string name, TMarkKind kind = TMarkKind::VerdictError) {
  TLineMark m;
  m.Line = line;
  m.Kind = kind;
  m.Tag = Names().size();
  Names().push_back(std::move(name));
  return m;
}

const std::string& NameOf(const TLineMark& m) { return Names().at(m.Tag); }

TLineMark Ranged(int line, std::string text, std::size_t start, std::size_t length) {
  TLineMark m = Mark(line, std::move(text), TMarkKind::LiveError);
  m.Range = TLineMatch{start, length};
  return m;
}

// Where each mark is, as "text@line".
std::vector<std::string> Where(const TLineMarks& marks) {
  std::vector<std::string> out;
  for (const TLineMark& m : marks.All()) out.push_back(NameOf(m) + "@" + std::to_string(m.Line));
  return out;
}

struct TEditCase {
  const char* name;
  TBufferCoord from, to;
  const char* text;
  std::vector<std::string> expected;
};

// Four lines "L1 aa" .. "L4 dd", marks "2" and "3" on the middle two.
TEST(LineMarksTest, MarksFollowTheirLinesThroughEdits) {
  const std::vector<TEditCase> cases = {
      {"line inserted above", {1, 1}, {1, 1}, "x\n", {"2@3", "3@4"}},
      {"lines inserted below", {1, 4}, {1, 4}, "x\ny\n", {"2@2", "3@3"}},
      {"Enter at the line's start", {1, 2}, {1, 2}, "\n", {"2@3", "3@4"}},
      {"Enter inside the line", {3, 2}, {3, 2}, "\n", {"2@2", "3@4"}},
      {"Enter at the line's end", {6, 2}, {6, 2}, "\n", {"2@2", "3@4"}},
      {"typing in the line", {3, 2}, {3, 2}, "xyz", {"2@2", "3@3"}},
      {"the line's text replaced", {1, 2}, {6, 2}, "new", {"2@2", "3@3"}},
      {"the line's text replaced by lines", {1, 2}, {6, 2}, "p\nq", {"2@2", "3@4"}},
      {"lines pasted inside the line", {3, 2}, {3, 2}, "p\nq\nr", {"2@2", "3@5"}},
      {"lines pasted at the line's start", {1, 2}, {1, 2}, "p\nq\n", {"2@4", "3@5"}},
      {"the marked line deleted", {1, 2}, {1, 3}, "", {"3@2"}},
      {"two lines above deleted", {1, 1}, {1, 3}, "", {"3@1"}},
      {"the last lines deleted from the line before", {6, 2}, {6, 4}, "", {"2@2"}},
      {"Delete at the end joins the next line", {6, 2}, {1, 3}, "", {"2@2", "3@2"}},
      {"Backspace at the start joins the line above", {6, 1}, {1, 2}, "", {"2@1", "3@2"}},
      {"middle to middle joins both", {3, 2}, {3, 3}, "", {"2@2", "3@2"}},
      {"start to middle keeps the second", {1, 2}, {3, 3}, "", {"3@2"}},
      {"middle to end keeps the first", {3, 2}, {6, 3}, "", {"2@2"}},
      {"both texts deleted", {1, 2}, {6, 3}, "", {}},
      {"both texts replaced by lines", {3, 2}, {3, 3}, "x\ny\nz", {"2@2", "3@4"}},
  };
  for (const TEditCase& c : cases) {
    TDocument doc;
    doc.SetText("L1 aa\nL2 bb\nL3 cc\nL4 dd");
    TLineMarks marks(doc);
    marks.SetMarks(kAllMarks, {Mark(2, "2"), Mark(3, "3")});
    doc.ApplyEdit(c.from, c.to, c.text);
    EXPECT_EQ(Where(marks), c.expected) << c.name;
  }
}

TEST(LineMarksTest, EmptyLinesMoveWithTheLinesAroundThem) {
  TDocument doc;
  doc.SetText("a\n\nb\n\nc");
  TLineMarks marks(doc);
  marks.SetMarks(kAllMarks, {Mark(2, "e2"), Mark(4, "e4"), Mark(5, "c")});
  doc.ApplyEdit({1, 2}, {1, 2}, "\n");  // Enter on the empty line
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"e2@3", "e4@5", "c@6"}));
  doc.ApplyEdit({2, 1}, {1, 2}, "");  // Backspace on the empty line 2 ...
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"e2@2", "e4@4", "c@5"}));
  doc.ApplyEdit({1, 4}, {1, 5}, "");  // ... and the marked empty line deleted
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"e2@2", "c@4"}));
  doc.ApplyEdit({1, 1}, {1, 2}, "");  // the line above the marked empty line
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"e2@1", "c@3"}));
}

struct TRangeCase {
  const char* name;
  TBufferCoord from, to;
  const char* text;
  int line;
  std::optional<TLineMatch> range;
};

// "L2 bb cc" with "bb" (bytes 3 and 4) marked.
TEST(LineMarksTest, MarkedBytesMoveWithTheText) {
  const std::vector<TRangeCase> cases = {
      {"typing before", {1, 2}, {1, 2}, "x", 2, TLineMatch{4, 2}},
      {"typing after", {7, 2}, {7, 2}, "x", 2, TLineMatch{3, 2}},
      {"typing at its start", {4, 2}, {4, 2}, "x", 2, TLineMatch{4, 2}},
      {"typing at its end", {6, 2}, {6, 2}, "x", 2, TLineMatch{3, 2}},
      {"typing inside", {5, 2}, {5, 2}, "xy", 2, TLineMatch{3, 4}},
      {"its bytes deleted", {4, 2}, {6, 2}, "", 2, std::nullopt},
      {"deleting into it", {2, 2}, {5, 2}, "", 2, TLineMatch{1, 1}},
      {"Enter at the line's start", {1, 2}, {1, 2}, "\n", 3, TLineMatch{3, 2}},
      {"Enter before it", {2, 2}, {2, 2}, "\n", 2, std::nullopt},
      {"Enter after it", {7, 2}, {7, 2}, "\n", 2, TLineMatch{3, 2}},
      {"joined to the line above", {6, 1}, {1, 2}, "", 1, TLineMatch{8, 2}},
  };
  for (const TRangeCase& c : cases) {
    TDocument doc;
    doc.SetText("L1 aa\nL2 bb cc\nL3");
    TLineMarks marks(doc);
    marks.SetMarks(kLiveMarks, {Ranged(2, "bb", 3, 2)});
    doc.ApplyEdit(c.from, c.to, c.text);
    ASSERT_EQ(marks.All().size(), 1u) << c.name;
    EXPECT_EQ(marks.All()[0].Line, c.line) << c.name;
    EXPECT_EQ(marks.All()[0].Range, c.range) << c.name;
  }
}

TEST(LineMarksTest, ANewTextKeepsTheMarksOfLinesThatReadTheSame) {
  TDocument doc;
  doc.SetText("mov a,b\nmovx b,@r7\nnop\n\xB3");  // ł in Windows-1250
  TLineMarks marks(doc);
  marks.SetMarks(kAllMarks, {Mark(1, "1"), Mark(2, "2"), Mark(3, "3"), Mark(4, "4")});
  // The conversion to capitals, Polish letters too.
  doc.SetText("MOV A,B\nMOVX B,@R7\nNOP\n\xA3");
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"1@1", "2@2", "3@3", "4@4"}));
  // Another program changed line 2 and cut the last.
  doc.LoadFromBytes("MOV A,B\r\nMOVX A,@R1\r\nNOP\r\n");
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"1@1", "3@3"}));
  doc.Clear();
  EXPECT_TRUE(marks.All().empty());
}

TEST(LineMarksTest, SettingAKindReplacesOnlyItsMarks) {
  TDocument doc;
  doc.SetText("a\nb\nc");
  TLineMarks marks(doc);
  marks.SetMarks(kVerdictMarks, {Mark(3, "e3"), Mark(1, "w1", TMarkKind::VerdictWarning), Mark(9, "past the end"),
                                 Mark(2, "live, not a verdict", TMarkKind::LiveError)});
  marks.SetMarks(kLiveMarks, {Mark(2, "l2", TMarkKind::LiveError), Mark(3, "l3", TMarkKind::LiveError)});
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"w1@1", "l2@2", "e3@3", "past the end@3", "l3@3"}));
  marks.SetMarks(kLiveMarks, {});
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"w1@1", "e3@3", "past the end@3"}));
  EXPECT_TRUE(marks.Any(kVerdictMarks));
  EXPECT_FALSE(marks.Any(kLiveMarks));
  ASSERT_EQ(marks.MarksOf(3).size(), 2u);
  EXPECT_EQ(NameOf(marks.MarksOf(3)[1]), "past the end");
  EXPECT_TRUE(marks.MarksOf(2).empty());
  marks.Clear(MarkKindBit(TMarkKind::VerdictWarning));
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"e3@3", "past the end@3"}));

  TDocument empty;
  TLineMarks none(empty);
  none.SetMarks(kAllMarks, {Mark(1, "x")});
  EXPECT_FALSE(none.Any());
}

TEST(LineMarksTest, MarksFoundInAnOlderTextMoveThroughTheEditsSince) {
  TDocument doc;
  doc.SetText("a\nb\nc\nd");
  TLineMarks marks(doc);
  const TMarkStamp checked = marks.Stamp();
  doc.ApplyEdit({1, 1}, {1, 1}, "x\ny\n");  // two lines above
  doc.ApplyEdit({1, 4}, {1, 5}, "");         // "b" deleted
  EXPECT_TRUE(marks.SetMarks(kLiveMarks, {Mark(2, "b", TMarkKind::LiveError), Mark(3, "c", TMarkKind::LiveError)},
                             checked));
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"c@4"}));
  // Set again with a stamp of now: the lines as given.
  EXPECT_TRUE(marks.SetMarks(kLiveMarks, {Mark(1, "x", TMarkKind::LiveError)}, marks.Stamp()));
  EXPECT_EQ(Where(marks), (std::vector<std::string>{"x@1"}));

  // A new text since: they are no use, and the kind's marks go.
  const TMarkStamp beforeReload = marks.Stamp();
  doc.LoadFromBytes("x\r\ny\r\n");
  EXPECT_FALSE(marks.SetMarks(kLiveMarks, {Mark(1, "old", TMarkKind::LiveError)}, beforeReload));
  EXPECT_FALSE(marks.Any());
  // Nor after more edits than are kept.
  const TMarkStamp long_ago = marks.Stamp();
  for (std::size_t i = 0; i <= TLineMarks::kLoggedEdits; ++i) doc.ApplyEdit({1, 1}, {1, 1}, "z");
  EXPECT_FALSE(marks.SetMarks(kLiveMarks, {Mark(1, "old", TMarkKind::LiveError)}, long_ago));
}

// The owner of marks asks where the mark it tagged is now; breakpoints
// move with their lines too, and setting the other kinds leaves them.
TEST(LineMarksTest, ATagsLineIsWhereItsMarkIsNow) {
  TDocument doc;
  doc.SetText("a\nb\nc\nd\ne");
  TLineMarks marks(doc);
  auto tagged = [](int line, TMarkKind kind, TMarkTag tag) {
    TLineMark m;
    m.Line = line;
    m.Kind = kind;
    m.Tag = tag;
    return m;
  };
  marks.SetMarks(kVerdictMarks, {tagged(4, TMarkKind::VerdictError, 0), tagged(2, TMarkKind::VerdictWarning, 1),
                                 tagged(4, TMarkKind::VerdictError, 2)});
  marks.SetMarks(MarkKindBit(TMarkKind::Breakpoint), {tagged(3, TMarkKind::Breakpoint, 0)});
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictError, 0), 4);
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictWarning, 1), 2);
  EXPECT_EQ(marks.LineOf(TMarkKind::Breakpoint, 0), 3);
  // The tag is the kind's: the warning's tag is no error's.
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictError, 1), std::nullopt);

  doc.ApplyEdit({1, 1}, {1, 1}, "x\ny\n");  // two lines above every mark
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictError, 2), 6);
  EXPECT_EQ(marks.LineOf(TMarkKind::Breakpoint, 0), 5);
  doc.ApplyEdit({1, 4}, {1, 5}, "");  // the warning's line goes
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictWarning, 1), std::nullopt);
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictError, 0), 5);
  EXPECT_EQ(marks.LineOf(TMarkKind::Breakpoint, 0), 4);

  // A new verdict and new check marks: the breakpoint stays where it went.
  marks.SetMarks(kVerdictMarks, {tagged(1, TMarkKind::VerdictError, 0)});
  marks.SetMarks(kLiveMarks, {tagged(2, TMarkKind::LiveError, 0)});
  marks.Clear(kProblemMarks);
  EXPECT_EQ(marks.LineOf(TMarkKind::VerdictError, 0), std::nullopt);
  EXPECT_EQ(marks.LineOf(TMarkKind::Breakpoint, 0), 4);
  EXPECT_EQ(marks.NextMarkedLine(1, true, kProblemMarks), std::nullopt);
  EXPECT_EQ(marks.NextMarkedLine(1, true), 4);
}

TEST(LineMarksTest, NextMarkedLineWrapsAroundAndSkipsOtherKinds) {
  TDocument doc;
  doc.SetText("1\n2\n3\n4\n5\n6");
  TLineMarks marks(doc);
  EXPECT_EQ(marks.NextMarkedLine(1, true), std::nullopt);
  marks.SetMarks(kAllMarks, {Mark(2, "a"), Mark(2, "b"), Mark(4, "live", TMarkKind::LiveError), Mark(5, "c")});
  struct {
    int from;
    bool forward;
    TMarkKinds kinds;
    std::optional<int> expected;
  } const cases[] = {
      {1, true, kAllMarks, 2},     {2, true, kAllMarks, 4},     {5, true, kAllMarks, 2},
      {6, true, kAllMarks, 2},     {2, true, kVerdictMarks, 5}, {6, false, kAllMarks, 5},
      {5, false, kAllMarks, 4},    {2, false, kAllMarks, 5},    {1, false, kVerdictMarks, 5},
      {4, true, kLiveMarks, 4},    {4, false, kLiveMarks, 4},   {3, false, kVerdictMarks, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(marks.NextMarkedLine(c.from, c.forward, c.kinds), c.expected)
        << "from " << c.from << (c.forward ? " forward" : " back") << " kinds " << c.kinds;
  }
}

}  // namespace
