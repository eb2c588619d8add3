#include "editor/search.h"

#include <gtest/gtest.h>

#include <chrono>

#include "editor/document.h"
#include "editor/editor.h"
#include "editor_test_util.h"
#include "text/codepage1250.h"

namespace {

std::string W(const char* utf8) { return Cp1250FromUtf8(utf8); }

void Fill(TDocument& doc, const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  doc.LoadFromBytes(text);
}

struct TCase {
  const char* name;
  std::vector<std::string> lines;
  std::string pattern;
  bool matchCase;
  bool wholeWord;
  bool backward;
  TBufferCoord from;
  // Expected hit: line and first char (1-based), 0 for none; wrapped.
  int line;
  int ch;
  bool wrapped;
};

TEST(SearchTest, TableOfCases) {
  const std::string longLine = std::string(5 * 1024 * 1024, 'x') + "NEEDLE";
  const std::string zero = std::string("AB\0CD", 5);
  const TCase cases[] = {
      {"polish small finds capitals", {W("MOV A,#0 ; ZAŻÓŁĆ GĘŚLĄ JAŹŃ")}, W("gęślą"), false, false, false, {1, 1}, 1, 19, false},
      {"polish capitals find small", {W("; zażółć gęślą jaźń")}, W("ŻÓŁĆ"), false, false, false, {1, 1}, 1, 5, false},
      {"case counts when asked", {W("; zażółć gęślą")}, W("ŻÓŁĆ"), true, false, false, {1, 1}, 0, 0, false},
      {"case counts, exact bytes", {"mov A", "MOV A"}, "MOV", true, false, false, {1, 1}, 2, 1, false},
      {"ascii folds", {"\tmov\ta,#1"}, "MOV", false, false, false, {1, 1}, 1, 2, false},
      {"whole word at line start", {"LOOPX: NOP", "LOOP: NOP"}, "LOOP", false, true, false, {1, 1}, 2, 1, false},
      {"whole word at line end", {"DJNZ R0,LOOPA", "DJNZ R0,LOOP"}, "LOOP", false, true, false, {1, 1}, 2, 9, false},
      {"whole word not inside", {"XLOOP"}, "LOOP", false, true, false, {1, 1}, 0, 0, false},
      {"whole word after digit-free sign", {"A+LOOP-1"}, "LOOP", false, true, false, {1, 1}, 1, 3, false},
      {"match at document end", {"NOP", "NOP", "SJMP $"}, "$", false, false, false, {1, 1}, 3, 6, false},
      {"match at document start", {"END", "NOP"}, "END", false, false, false, {1, 2}, 1, 1, true},
      {"from caret, not before", {"NOP NOP"}, "NOP", false, false, false, {2, 1}, 1, 5, false},
      {"wraps to the same line", {"NOP NOP"}, "NOP", false, false, false, {6, 1}, 1, 1, true},
      {"backward before caret", {"NOP NOP NOP"}, "NOP", false, false, true, {9, 1}, 1, 5, false},
      {"backward wraps to end", {"NOP", "MOV", "NOP"}, "NOP", false, false, true, {1, 1}, 3, 1, true},
      {"backward over lines", {"NOP", "MOV", "NOP MOV"}, "NOP", false, false, true, {4, 3}, 3, 1, false},
      {"backward whole word", {"LOOP XLOOP"}, "LOOP", false, true, true, {11, 1}, 1, 1, false},
      {"empty document", {}, "NOP", false, false, false, {1, 1}, 0, 0, false},
      {"empty pattern finds nothing", {"NOP"}, "", false, false, false, {1, 1}, 0, 0, false},
      {"zero byte in a line", {zero}, "CD", false, false, false, {1, 1}, 1, 4, false},
      {"zero byte is matched itself", {zero}, std::string("B\0C", 3), false, false, false, {1, 1}, 1, 2, false},
      {"5 MB line, at its end", {"x", longLine}, "needle", false, false, false, {1, 1}, 2, 5 * 1024 * 1024 + 1, false},
      {"5 MB line, backward", {longLine, "x"}, "needle", false, false, true, {1, 2}, 1, 5 * 1024 * 1024 + 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDocument doc;
    Fill(doc, c.lines);
    TPlainMatcher matcher(c.pattern, c.matchCase);
    TSearchOptions options;
    options.WholeWord = c.wholeWord;
    const TSearchResult r = c.backward ? FindBackward(doc, matcher, options, c.from)
                                       : FindForward(doc, matcher, options, c.from);
    if (c.line == 0) {
      EXPECT_FALSE(r.Hit.has_value());
      continue;
    }
    ASSERT_TRUE(r.Hit.has_value());
    EXPECT_EQ(r.Hit->From, (TBufferCoord{c.ch, c.line}));
    EXPECT_EQ(r.Hit->To, (TBufferCoord{c.ch + static_cast<int>(c.pattern.size()), c.line}));
    EXPECT_EQ(r.Wrapped, c.wrapped);
  }
}

TEST(SearchTest, SearchingAgainFromTheHitsEndVisitsEveryMatchOnce) {
  TDocument doc;
  Fill(doc, {"R0 R0", "", "MOV R0,R0", "R0"});
  TPlainMatcher matcher("r0", false);
  std::vector<TBufferCoord> seen;
  TBufferCoord at{1, 1};
  for (int i = 0; i < 6; ++i) {
    const TSearchResult r = FindForward(doc, matcher, {}, at);
    ASSERT_TRUE(r.Hit);
    seen.push_back(r.Hit->From);
    at = r.Hit->To;
  }
  const std::vector<TBufferCoord> expected = {{1, 1}, {4, 1}, {5, 3}, {8, 3}, {1, 4}, {1, 1}};
  EXPECT_EQ(seen, expected);
}

TEST(SearchTest, WholeWordsUseTheDocumentsWordCharacters) {
  // Without a highlighter bytes 128-255 are word characters: ą joined to
  // the word makes no whole word.
  TDocument doc;
  Fill(doc, {W("ąNOP NOP")});
  TPlainMatcher matcher("NOP", false);
  TSearchOptions whole;
  whole.WholeWord = true;
  const TSearchResult r = FindForward(doc, matcher, whole, {1, 1});
  ASSERT_TRUE(r.Hit);
  EXPECT_EQ(r.Hit->From, (TBufferCoord{6, 1}));
}

// ------------------------------------------------------------- replace ---

int ReplaceAllIn(TEditor& ed, const TLineMatcher& matcher, std::string_view with, TBufferCoord from,
                 TBufferCoord to, bool wholeWord = false) {
  TSearchOptions options;
  options.WholeWord = wholeWord;
  int count = 0;
  ed.EditAsOneStep([&](TDocument& doc) { count = ReplaceAll(doc, matcher, options, with, from, to).Count; });
  return count;
}

TEST(SearchTest, ReplaceAllIsOneUndoStepBackToTheSavedBytes) {
  TEditor ed;
  const std::string saved = "\tMOV\tR0,#1\r\n\tmov\tr0,R0\r\nR0R0\r\n";
  ed.LoadFromBytes(saved);
  ed.SetModified(false);
  Type(ed, "X");  // a step before the save point ...
  ed.Undo();
  ASSERT_FALSE(ed.Modified());
  TPlainMatcher matcher("r0", false);
  EXPECT_EQ(ReplaceAllIn(ed, matcher, "R7", {1, 1}, ed.Document().End()), 5);
  EXPECT_EQ(ed.SaveToBytes(), "\tMOV\tR7,#1\r\n\tmov\tR7,R7\r\nR7R7\r\n");
  EXPECT_TRUE(ed.Modified());
  ed.Undo();
  EXPECT_EQ(ed.SaveToBytes(), saved);
  EXPECT_FALSE(ed.Modified());
  EXPECT_FALSE(ed.CanUndo());  // ... was taken back: nothing else to undo
  ed.Redo();
  EXPECT_EQ(ed.SaveToBytes(), "\tMOV\tR7,#1\r\n\tmov\tR7,R7\r\nR7R7\r\n");
  EXPECT_TRUE(ed.Modified());
}

TEST(SearchTest, ReplaceAllThatChangesNothingLeavesTheFlagAndHistory) {
  TEditor ed;
  ed.LoadFromBytes("MOV A,R0\r\n");
  ed.SetModified(false);
  TPlainMatcher matcher("mov", false);
  EXPECT_EQ(ReplaceAllIn(ed, matcher, "MOV", {1, 1}, ed.Document().End()), 0);
  TPlainMatcher none("XYZ", false);
  EXPECT_EQ(ReplaceAllIn(ed, none, "Q", {1, 1}, ed.Document().End()), 0);
  EXPECT_FALSE(ed.Modified());
  EXPECT_FALSE(ed.CanUndo());
}

TEST(SearchTest, ReplaceAllInASelectionStaysInsideIt) {
  TEditor ed;
  ed.LoadFromBytes("A A\r\nA A\r\nA A");
  TPlainMatcher matcher("A", true);
  // From the second A of line 1 to just after the first A of line 3.
  TDocument& doc = ed.Document();
  TReplaceResult r;
  ed.EditAsOneStep([&](TDocument& d) { r = ReplaceAll(d, matcher, {}, "BB", {3, 1}, {2, 3}); });
  EXPECT_EQ(r.Count, 4);
  EXPECT_EQ(r.End, (TBufferCoord{3, 3}));
  EXPECT_EQ(doc.GetText(), "A BB\r\nBB BB\r\nBB A");
}

TEST(SearchTest, ReplaceAllWholeWordsOnly) {
  TEditor ed;
  ed.LoadFromBytes("R0 R01 XR0 R0");
  TPlainMatcher matcher("R0", true);
  EXPECT_EQ(ReplaceAllIn(ed, matcher, "R1", {1, 1}, ed.Document().End(), true), 2);
  EXPECT_EQ(ed.GetText(), "R1 R01 XR0 R1");
}

TEST(SearchTest, ASlowMatcherStopsAtTheTimeLimit) {
  // A matcher that takes a millisecond a line, on lines without a match.
  struct TSlow final : TLineMatcher {
    std::optional<TLineMatch> Find(std::string_view, std::size_t) const override {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (std::chrono::steady_clock::now() < until) {
      }
      return std::nullopt;
    }
    std::string Replacement(std::string_view, const TLineMatch&, std::string_view) const override { return {}; }
  } slow;
  TDocument doc;
  doc.LoadFromBytes(std::string(5000, '\n'));
  TSearchOptions options;
  options.TimeLimit = std::chrono::milliseconds(100);
  const auto start = std::chrono::steady_clock::now();
  const TSearchResult r = FindForward(doc, slow, options, {1, 1});
  EXPECT_TRUE(r.TimedOut);
  EXPECT_FALSE(r.Hit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
