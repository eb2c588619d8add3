// Lookup tables: what Prepare builds, which entry wins when texts meet,
// and how the recognisers (the tests' reference) cut tokens.

#include <gtest/gtest.h>

#include <algorithm>

#include "highlighter/recognisers_p.h"
#include "highlighter/rule_highlighter.h"
#include "test_support.h"
#include "tests/highlighter/reference_scan.h"
#include "tests/highlighter/scanner_state.h"

namespace {

// A highlighter whose root gets keyword lists, each with attributes of its
// own, named after the list.
class Rules {
 public:
  explicit Rules(bool caseSensitive = false) { root().SetCaseSensitive(caseSensitive); }

  TRuleRange& root() { return *hl.Root; }

  THighlighterAttributes* Keywords(const std::string& name, const std::string& words, TRuleRange* range = nullptr) {
    TRuleRange& target = range != nullptr ? *range : root();
    THighlighterAttributes* attri = target.AddAttribute(name);
    auto group = std::make_unique<TRuleSymbolGroup>(words, attri);
    group->Name = name;
    target.AddSymbolGroup(std::move(group));
    return attri;
  }

  TRuleRange& SubRange(const std::string& open, const std::string& close, TRuleRange* parent = nullptr) {
    TRuleRange& target = parent != nullptr ? *parent : root();
    target.AddRange(std::make_unique<TRuleRange>(open, close));
    return *target.Ranges.back();
  }

  // "text:label" per token; label "kw" names the attributes of a list by
  // its name, "def" the root's plain text, "num" its numbers.
  std::string Scan(std::string_view line) {
    std::string out;
    for (const auto& t : ScanLine(hl, line)) {
      if (!out.empty()) out += ' ';
      out += "[" + t.text + "]" + Label(t.attributes);
    }
    return out;
  }

  std::string Label(const THighlighterAttributes* a) const {
    if (a == nullptr) return "none";
    if (a == hl.Root->DefaultAttri.get()) return "def";
    if (a == hl.Root->NumberAttri.get()) return "num";
    return a->Name;
  }

  TRuleHighlighter hl;
};

}  // namespace

TEST(Prepare, BuildsTablesDelimitersAndEntries) {
  Rules r;
  r.root().DelimiterChars.set('7');
  r.Keywords("k", "MOV\nmov\nADD\nMOV");
  TRuleRange& sub = r.SubRange("(", ")");
  sub.DelimiterChars.reset();
  r.hl.Prepare();

  TRuleRange& root = r.root();
  EXPECT_TRUE(root.Prepared);
  EXPECT_TRUE(sub.Prepared);
  EXPECT_EQ(root.Parent, &root);
  EXPECT_EQ(sub.Parent, &root);
  for (const int c : {0, 10, 13, 32}) {
    EXPECT_TRUE(root.DelimiterChars[c]) << c;
    EXPECT_TRUE(sub.DelimiterChars[c]) << c;
  }
  EXPECT_EQ(sub.DelimiterChars.count(), 4u);

  std::vector<std::string> texts;
  for (const auto& s : root.Symbols) texts.push_back(s->Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(", "ADD", "MOV", "mov"}));
  EXPECT_EQ(root.FindSymbol("(")->OpenRange, &sub);
  EXPECT_EQ(root.FindSymbol("(")->Attributes, sub.DefaultAttri.get());
  EXPECT_EQ(root.FindSymbol("MOV")->OpenRange, nullptr);
  EXPECT_EQ(root.ClosingSymbol, nullptr);
  ASSERT_NE(sub.ClosingSymbol, nullptr);
  EXPECT_EQ(sub.ClosingSymbol, sub.FindSymbol(")"));

  // Slots: trees for first characters, then delimiter before digit.
  EXPECT_NE(dynamic_cast<TSymbols*>(root.SymbolTable['M']), nullptr);
  EXPECT_EQ(root.SymbolTable['m'], root.DefaultSymbols.get());  // converted to M
  EXPECT_NE(dynamic_cast<TSymbols*>(root.SymbolTable['(']), nullptr);
  EXPECT_EQ(root.SymbolTable[')'], root.DefaultTermSymbols.get());
  EXPECT_EQ(root.SymbolTable[0], root.DefaultTermSymbols.get());
  EXPECT_EQ(root.SymbolTable['7'], root.DefaultTermSymbols.get());
  EXPECT_EQ(root.SymbolTable['5'], root.NumberSymbols.get());
  EXPECT_EQ(root.SymbolTable['_'], root.DefaultSymbols.get());
  EXPECT_EQ(root.SymbolTable[0xB9], root.DefaultSymbols.get());
  EXPECT_EQ(root.NumberSymbols->Symbol->Attributes, root.NumberAttri.get());
  EXPECT_EQ(root.DefaultSymbol->Attributes, root.DefaultAttri.get());
  for (int c = 0; c < 256; ++c) EXPECT_NE(root.SymbolTable[c], nullptr) << c;
}

TEST(Prepare, AgainGivesTheSameTablesAndResetUndoesIt) {
  Rules r;
  r.Keywords("k", "AB\nABCD\n+");
  r.SubRange("'", "'");
  r.hl.Prepare();
  const std::string first = r.Scan("ab abcd+x 'q' 12");
  const auto symbols = r.root().Symbols.size();
  r.hl.Prepare();
  EXPECT_EQ(r.root().Symbols.size(), symbols);
  EXPECT_EQ(r.Scan("ab abcd+x 'q' 12"), first);

  r.root().Reset();
  EXPECT_FALSE(r.root().Prepared);
  EXPECT_FALSE(r.root().Ranges[0]->Prepared);
  EXPECT_TRUE(r.root().Symbols.empty());
  for (int c = 0; c < 256; ++c) EXPECT_EQ(r.root().SymbolTable[c], nullptr);
}

TEST(SymbolMatch, TokensAndTheirAttributes) {
  const struct {
    const char* what;
    bool caseSensitive;
    const char* lists;  // "name=W1,W2;name2=..."
    const char* line;
    const char* tokens;
  } cases[] = {
      {"longest path: full", false, "k=AB,ABCD", "ABCD AB", "[ABCD]k [ ]def [AB]k"},
      {"longest path: no backtracking", false, "k=AB,ABCD", "ABC ABCX", "[ABC]def [ ]def [ABCX]def"},
      {"prefix pair, case folded", false, "k=MOV,MOVC", "movc,MOVE mov", "[movc]k [,]def [MOVE]def [ ]def [mov]k"},
      {"delimiter keyword takes any follower", false, "op=+", "+x", "[+]op [x]def"},
      {"numbers", false, "", "123, 10H 1", "[123]num [,]def [ ]def [10H]def [ ]def [1]num"},
      {"head of a longer keyword alone", false, "k=XY", "X Xz", "[X]def [ ]def [Xz]def"},
      {"keyword starting with a digit hides numbers", false, "k=0X", "0 05 0x 10",
       "[0]def [ ]def [05]def [ ]def [0x]k [ ]def [10]num"},
      {"later list wins on equal text", false, "a=MOV;b=MOV", "MOV", "[MOV]b"},
      {"equal after folding: later in byte order wins", false, "upper=MOV;mixed=Mov", "mov", "[mov]mixed"},
      {"one-char keywords in both cases", false, "upper=A;lower=a", "a A", "[a]upper [ ]def [A]upper"},
      {"one-char keyword shadowed by a longer one", false, "lower=a;k=ADD", "a add", "[a]def [ ]def [add]k"},
      {"case-sensitive range", true, "k=MOV", "mov MOV", "[mov]def [ ]def [MOV]k"},
      {"empty line", false, "k=A", "", "[]def"},
      {"no keywords at all", false, "", "a_1 #x,9", "[a_1]def [ ]def [#]def [x]def [,]def [9]num"},
  };
  for (const auto& c : cases) {
    Rules r(c.caseSensitive);
    std::string_view lists = c.lists;
    while (!lists.empty()) {
      const auto end = std::min(lists.find(';'), lists.size());
      const std::string_view list = lists.substr(0, end);
      const auto eq = list.find('=');
      std::string words(list.substr(eq + 1));
      std::replace(words.begin(), words.end(), ',', '\n');
      r.Keywords(std::string(list.substr(0, eq)), words);
      lists.remove_prefix(std::min(end + 1, lists.size()));
    }
    EXPECT_EQ(r.Scan(c.line), c.tokens) << c.what;
  }
}

TEST(SymbolMatch, DelimiterSetDecidesWhereKeywordsAndNumbersEnd) {
  Rules r;
  r.Keywords("eq", "=");
  r.root().DelimiterChars.reset(static_cast<unsigned char>('='));
  r.root().DelimiterChars.set(static_cast<unsigned char>('.'));
  EXPECT_EQ(r.Scan("=5 = 5"), "[=5]def [ ]def [=]eq [ ]def [5]num");
  EXPECT_EQ(r.Scan("1.5"), "[1]num [.]def [5]num");

  Rules digits;
  digits.root().DelimiterChars.set('7');
  EXPECT_EQ(digits.Scan("7 17"), "[7]def [ ]def [17]num");
}

TEST(SymbolMatch, SubRangeOpenedByAParentKeywordShowsTheKeyword) {
  Rules r;
  THighlighterAttributes* kw = r.Keywords("kw", "BEGIN");
  TRuleRange& block = r.SubRange("BEGIN", "END");
  block.DefaultAttri->SetForeground(1);
  r.hl.Prepare();
  EXPECT_EQ(r.root().FindSymbol("BEGIN")->Attributes, kw);
  EXPECT_EQ(r.Scan("begin x end y"), "[begin]kw [ ]Default Packages [x]Default Packages [ ]Default Packages "
                                     "[end]Default Packages [ ]def [y]def");
}

TEST(SymbolMatch, KeywordEqualToTheOwnCloseSymbolStillClosesTheRange) {
  Rules r;
  TRuleRange& str = r.SubRange("'", "'");
  THighlighterAttributes* quote = r.Keywords("quote", "'", &str);
  r.hl.Prepare();
  ASSERT_NE(str.ClosingSymbol, nullptr);
  EXPECT_EQ(str.ClosingSymbol, str.FindSymbol("'"));
  EXPECT_EQ(str.ClosingSymbol->Attributes, quote);
  EXPECT_EQ(str.Symbols.size(), 1u);
  EXPECT_EQ(r.Scan("'a' b"), "[']Default Packages [a]Default Packages [']quote [ ]def [b]def");
  EXPECT_EQ(TScannerState(r.hl).CurrentRange, r.hl.Root.get());
}

TEST(SymbolMatch, SubRangePreparedOnItsOwnFirstKeepsAValidClosingEntry) {
  Rules r;
  TRuleRange& str = r.SubRange("'", "'");
  str.Prepare(&r.root());
  r.hl.Prepare();
  ASSERT_NE(str.ClosingSymbol, nullptr);
  EXPECT_EQ(str.ClosingSymbol, str.FindSymbol("'"));
  r.Scan("'a' b");
  EXPECT_EQ(TScannerState(r.hl).CurrentRange, r.hl.Root.get());
}

TEST(SymbolMatch, RecognisersCalledDirectly) {
  Rules r;
  r.Keywords("k", "AB\nABCD");
  r.hl.Prepare();
  TRuleRange& root = r.root();
  TRuleSymbol* const number = root.NumberSymbols->Symbol.get();
  TRuleSymbol* const term = root.DefaultTermSymbols->Symbol.get();
  const struct {
    const char* line;
    int start;
    bool matched;
    int end;
    TRuleSymbol* symbol;
  } cases[] = {
      {"ABCD ", 0, true, 4, root.FindSymbol("ABCD")},
      {"x AB", 2, true, 4, root.FindSymbol("AB")},
      {"ABC ", 0, false, 3, nullptr},
      {"ABCX", 0, false, 3, nullptr},
      {"A,", 0, true, 1, root.DefaultSymbol.get()},
      {"12,", 0, true, 2, number},
      {"10H", 0, false, 2, nullptr},
      {", ", 0, true, 1, term},
      {"x", 1, true, 1, term},  // the line end: an empty token
      {"xyz", 0, false, 1, nullptr},
  };
  for (const auto& c : cases) {
    const std::string converted = ConvertedLine(root, c.line);
    std::int32_t pos = c.start;
    TRuleSymbol* symbol = nullptr;
    EXPECT_EQ(ReferenceMatch(root, converted, pos, symbol), c.matched) << c.line;
    EXPECT_EQ(pos, c.end) << c.line;
    EXPECT_EQ(symbol, c.symbol) << c.line;
  }
}
