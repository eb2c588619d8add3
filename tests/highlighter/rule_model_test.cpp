// The rule tree: defaults of a new range, symbol replacement, case
// conversion and what Clear keeps.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "highlighter/rule_highlighter.h"
#include "test_support.h"
#include "tests/highlighter/scanner_state.h"

TEST(RuleRange, NewRangeDefaults) {
  TRuleRange range("(", ")");
  EXPECT_EQ(range.OpenSymbol->Text, "(");
  EXPECT_EQ(range.CloseSymbol->Text, ")");
  EXPECT_EQ(range.OpenSymbol->TermKind, TermAuto);
  EXPECT_EQ(range.OpenSymbol->Attributes, nullptr);
  EXPECT_EQ(range.DefaultAttri->Name, "Default Packages");
  EXPECT_EQ(range.NumberAttri->Name, "Number");
  EXPECT_EQ(range.DefaultAttri->Background(), clNone);
  EXPECT_EQ(range.NumberAttri->Foreground(), clNone);
  EXPECT_FALSE(range.CloseOnTerm);
  EXPECT_FALSE(range.CloseOnEol);
  EXPECT_FALSE(range.Prepared);
  // Not case-sensitive, and the conversion agrees with the flag.
  EXPECT_FALSE(range.CaseSensitive());
  EXPECT_EQ(range.ConvertText("mov"), "MOV");

  std::string delimiters;
  for (int c = 0; c < 256; ++c) {
    if (range.DelimiterChars[c]) delimiters += static_cast<char>(c);
  }
  EXPECT_EQ(delimiters, "!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~");
}

TEST(RuleRange, AddSymbolReplacesSameTextAndMovesItToTheEnd) {
  TRuleRange range("", "");
  THighlighterAttributes first("first"), second("second");
  range.AddSymbol(std::make_unique<TRuleSymbol>("MOV", &first));
  range.AddSymbol(std::make_unique<TRuleSymbol>("ADD", nullptr));
  range.AddSymbol(std::make_unique<TRuleSymbol>("mov", nullptr));
  range.AddSymbol(std::make_unique<TRuleSymbol>("MOV", &second));

  ASSERT_EQ(range.Symbols.size(), 3u);
  EXPECT_EQ(range.Symbols[0]->Text, "ADD");
  EXPECT_EQ(range.Symbols[1]->Text, "mov");
  EXPECT_EQ(range.Symbols[2]->Text, "MOV");
  EXPECT_EQ(range.FindSymbol("MOV")->Attributes, &second);
  EXPECT_EQ(range.FindSymbol("Mov"), nullptr);
}

TEST(RuleRange, CaseConversionTouchesOnlyAsciiLetters) {
  TRuleRange range("", "");
  const std::string polish = "za\xbf\xf3\xb3\xe6 g\xea\x9c l\xb9_z1";  // Windows-1250 small letters
  range.SetCaseSensitive(false);
  EXPECT_TRUE(!range.CaseSensitive());
  EXPECT_EQ(range.ConvertText(polish), "ZA\xbf\xf3\xb3\xe6 G\xea\x9c L\xb9_Z1");
  EXPECT_EQ(range.ConvertChar('z'), 'Z');
  EXPECT_EQ(range.ConvertChar('\xb9'), '\xb9');
  range.SetCaseSensitive(true);
  EXPECT_TRUE(range.CaseSensitive());
  EXPECT_EQ(range.ConvertText(polish), polish);
}

TEST(RuleSymbolGroup, SplitsWordsAtEveryLineBreakStyle) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"A", {"A"}},
      {"A\n", {"A"}},
      {"A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"A\n\nB", {"A", "", "B"}},
      {" A ", {" A "}},
  };
  for (const auto& c : cases) {
    TRuleSymbolGroup group(c.text, nullptr);
    EXPECT_EQ(group.Words, c.words) << c.text;
    EXPECT_EQ(group.Name, "");
  }
}

TEST(RuleRange, ResetOfAnUnpreparedRangeKeepsItsSymbols) {
  TRuleRange range("", "");
  range.AddSymbol(std::make_unique<TRuleSymbol>("X", nullptr));
  range.Reset();
  EXPECT_EQ(range.Symbols.size(), 1u);
}

TEST(RuleHighlighter, ClearKeepsRootSettingsAndInfo) {
  TRuleHighlighter hl;
  TRuleRange& root = *hl.Root;
  root.OpenSymbol->Text = "<";
  root.OpenSymbol->TermKind = TermAny;
  root.CloseSymbol->Text = ">";
  root.CloseOnEol = true;
  root.SetCaseSensitive(true);
  root.DelimiterChars.reset();
  root.DelimiterChars.set('!');
  root.DefaultAttri->SetForeground(42);
  root.NumberAttri->SetStyle(fsBold);
  hl.Info.General.Name = "kept";
  auto* attri = root.AddAttribute("unknown");
  auto group = std::make_unique<TRuleSymbolGroup>("K", attri);
  root.AddSymbolGroup(std::move(group));
  auto sub = std::make_unique<TRuleRange>("(", ")");
  sub->AddRange(std::make_unique<TRuleRange>("[", "]"));
  root.AddRange(std::move(sub));
  hl.Prepare();
  ASSERT_TRUE(root.Prepared);

  hl.Clear();

  EXPECT_FALSE(root.Prepared);
  EXPECT_EQ(root.RangeCount(), 0);
  EXPECT_EQ(root.SymbolGroupCount(), 0);
  EXPECT_TRUE(root.AttributeList.empty());
  EXPECT_TRUE(root.Symbols.empty());
  EXPECT_EQ(root.Name, "Root");
  EXPECT_EQ(root.OpenSymbol->Text, "<");
  EXPECT_EQ(root.OpenSymbol->TermKind, TermAny);
  EXPECT_EQ(root.CloseSymbol->Text, ">");
  EXPECT_TRUE(root.CloseOnEol);
  EXPECT_TRUE(root.CaseSensitive());
  EXPECT_EQ(root.ConvertChar('a'), 'a');
  EXPECT_TRUE(root.DelimiterChars['!']);
  EXPECT_TRUE(root.DelimiterChars[' ']);  // added by Prepare and kept
  EXPECT_FALSE(root.DelimiterChars['#']);
  EXPECT_EQ(root.DefaultAttri->Foreground(), 42);
  EXPECT_EQ(root.NumberAttri->Style(), fsBold);
  EXPECT_EQ(hl.Info.General.Name, "kept");
}

TEST(RuleHighlighter, ClearWhileInsideASubRangeLeavesTheScannerAtTheRoot) {
  TRuleHighlighter hl;
  hl.Root->AddRange(std::make_unique<TRuleRange>("'", "'"));
  ScanLine(hl, "x 'open");
  ASSERT_NE(TScannerState(hl).CurrentRange, hl.Root.get());
  hl.Clear();
  // The sub-range is freed; continuing without ResetState must not touch it.
  EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get());
  EXPECT_EQ(TokenTexts(ScanLine(hl, "a b")), (std::vector<std::string>{"a", " ", "b"}));
}

// The tokens still to come of a line were cut with the tables of the
// whole rule tree: preparing or clearing any part of it ends the line, and
// the next line scans with the new tables.
TEST(RuleHighlighter, ChangingAnyPartOfTheTablesInTheMiddleOfALineEndsTheLine) {
  const std::pair<const char*, std::function<void(TRuleHighlighter&)>> changes[] = {
      {"the highlighter prepared", [](TRuleHighlighter& hl) { hl.Prepare(); }},
      {"the highlighter cleared", [](TRuleHighlighter& hl) { hl.Clear(); }},
      {"a sub-range prepared", [](TRuleHighlighter& hl) { hl.Root->Ranges[0]->Prepare(hl.Root.get()); }},
      {"a sub-range reset", [](TRuleHighlighter& hl) { hl.Root->Ranges[0]->Reset(); }},
      {"the root reset", [](TRuleHighlighter& hl) { hl.Root->Reset(); }},
  };
  for (const auto& [what, change] : changes) {
    TRuleHighlighter hl;
    hl.Root->AddRange(std::make_unique<TRuleRange>("'", "'"));
    hl.StartLine("k 'q' k", 0);
    hl.NextToken();
    ASSERT_FALSE(hl.AtEndOfLine()) << what;
    change(hl);
    hl.NextToken();
    EXPECT_TRUE(hl.AtEndOfLine()) << what;
    hl.ResetState();
    EXPECT_EQ(TokenTexts(ScanLine(hl, "a b")), (std::vector<std::string>{"a", " ", "b"})) << what;
  }
}
