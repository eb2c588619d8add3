// The scanner: range changes within and across lines, the end-of-line
// step, and the small queries the editor makes.

#include <gtest/gtest.h>

#include <set>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"
#include "test_support.h"

namespace {

// Root with a CloseOnEol comment ";" (holding a nested CloseOnEol range
// "!"), a string "'" that stays open across lines, and a CloseOnTerm range
// opened by "$".
struct ScannerRules {
  ScannerRules() {
    TRuleRange& root = *hl.Root;
    comment = AddRange(root, ";", "", "comment");
    comment->CloseOnEol = true;
    nested = AddRange(*comment, "!", "", "nested");
    nested->CloseOnEol = true;
    string = AddRange(root, "'", "'", "string");
    term = AddRange(root, "$", "", "term");
    term->CloseOnTerm = true;
  }

  static TRuleRange* AddRange(TRuleRange& parent, const char* open, const char* close, const char* name) {
    auto range = std::make_unique<TRuleRange>(open, close);
    range->Name = name;
    range->OpenSymbol->TermKind = TermAny;
    parent.AddRange(std::move(range));
    return parent.Ranges.back().get();
  }

  // "text:range-name" per token, the range being the owner of the token's
  // plain-text attributes.
  std::string Scan(std::string_view line) {
    std::string out;
    for (const auto& t : ScanLine(hl, line)) {
      if (!out.empty()) out += ' ';
      out += "[" + t.text + "]" + Owner(t.attributes);
    }
    return out + " => " + hl.CurrentRange->Name;
  }

  std::string Owner(const THighlighterAttributes* a) const {
    for (const TRuleRange* r : {hl.Root.get(), comment, nested, string, term}) {
      if (a == r->DefaultAttri.get()) return r->Name;
      if (a == r->NumberAttri.get()) return r->Name + "#";
    }
    return "?";
  }

  TRuleHighlighter hl;
  TRuleRange* comment;
  TRuleRange* nested;
  TRuleRange* string;
  TRuleRange* term;
};

}  // namespace

TEST(LineScanner, RangeChangesAcrossOneLine) {
  const struct {
    const char* what;
    const char* line;
    const char* result;
  } cases[] = {
      {"comment closes at the end of the line", "a ;b 'c", "[a]Root [ ]Root [;]comment [b]comment [ ]comment [']comment [c]comment => Root"},
      {"nested ranges: only the inner closes", "x;!y", "[x]Root [;]comment [!]nested [y]nested => comment"},
      {"string closes on its close symbol", "'a;b' c", "[']string [a]string [;]string [b]string [']string [ ]Root [c]Root => Root"},
      {"unterminated string stays open", "'ab", "[']string [ab]string => string"},
      {"CloseOnTerm: the delimiter is scanned by the parent", "$ab+c", "[$]term [ab]term [+]Root [c]Root => Root"},
      {"CloseOnTerm closes at the end of the line", "$ab", "[$]term [ab]term => Root"},
      {"empty line", "", "[]Root => Root"},
      {"numbers use the range's number attributes", "12 ;34", "[12]Root# [ ]Root [;]comment [34]comment# => Root"},
  };
  for (const auto& c : cases) {
    ScannerRules r;
    EXPECT_EQ(r.Scan(c.line), c.result) << c.what;
  }
}

TEST(LineScanner, StateCarriesIntoTheNextLine) {
  ScannerRules r;
  EXPECT_EQ(r.Scan("x 'open"), "[x]Root [ ]Root [']string [open]string => string");
  const RangeState state = r.hl.CurrentState();
  EXPECT_NE(state, kRangeNotScanned);
  EXPECT_NE(state, reinterpret_cast<RangeState>(r.hl.Root.get()));

  r.hl.ResetState();
  EXPECT_EQ(r.Scan("q"), "[q]Root => Root");
  r.hl.RestoreState(state);
  EXPECT_EQ(r.Scan(""), "[]string => string");
  EXPECT_EQ(r.Scan("still' ;done"), "[still]string [']string [ ]Root [;]comment [done]comment => Root");
  // Nested CloseOnEol ranges unwind one level per line.
  EXPECT_EQ(r.Scan(";!"), "[;]comment [!]nested => comment");
  EXPECT_EQ(r.Scan("x"), "[x]comment => Root");
}

TEST(LineScanner, EmptyLineInACloseOnTermRangeBelongsToTheParent) {
  ScannerRules r;
  r.hl.Prepare();
  r.hl.RestoreState(reinterpret_cast<RangeState>(r.term));
  EXPECT_EQ(r.Scan(""), "[]Root => Root");
}

TEST(LineScanner, ClosingWinsOverOpeningOnTheSameEntry) {
  TRuleHighlighter hl;
  auto outer = std::make_unique<TRuleRange>("(", ")");
  outer->Name = "outer";
  auto inner = std::make_unique<TRuleRange>(")", "");
  inner->Name = "inner";
  outer->AddRange(std::move(inner));
  hl.Root->AddRange(std::move(outer));
  ScanLine(hl, "(a)b");
  EXPECT_EQ(hl.CurrentRange, hl.Root.get());
}

TEST(LineScanner, CaseConversionIsThatOfTheRangeTheLineStartsIn) {
  TRuleHighlighter hl;
  hl.Root->SetCaseSensitive(true);
  auto upper = std::make_unique<TRuleRange>("<", ">");
  upper->Name = "upper";
  upper->SetCaseSensitive(false);
  THighlighterAttributes* kw = upper->AddAttribute("kw");
  upper->AddSymbolGroup(std::make_unique<TRuleSymbolGroup>("MOV", kw));
  hl.Root->AddRange(std::move(upper));

  // Entered from a case-sensitive line start: bytes are not converted.
  auto tokens = ScanLine(hl, "<mov MOV");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_NE(tokens[1].attributes, kw);
  EXPECT_EQ(tokens[3].attributes, kw);

  // Starting inside it converts the line, and TokenText keeps the case.
  tokens = ScanLine(hl, "mov>");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].attributes, kw);
  EXPECT_EQ(tokens[0].text, "mov");
}

TEST(LineScanner, TokensCoverTheLineWithoutEmptyOnes) {
  ScannerRules r;
  const std::string line = "\tLJMP  'x' ;c\xb9 $a.b 12";
  int expectedStart = 0;
  r.hl.StartLine(line, 7);
  EXPECT_EQ(r.hl.LineNumber, 7);
  while (!r.hl.AtEndOfLine()) {
    EXPECT_EQ(r.hl.TokenStart(), expectedStart);
    EXPECT_FALSE(r.hl.TokenText().empty());
    EXPECT_EQ(r.hl.TokenKind(), 1);
    expectedStart += static_cast<int>(r.hl.TokenText().size());
    r.hl.NextToken();
  }
  EXPECT_EQ(expectedStart, static_cast<int>(line.size()));
}

TEST(LineScanner, EditorQueries) {
  TRuleHighlighter hl;
  EXPECT_EQ(hl.LanguageName(), "RuleLanguage");
  ScanLine(hl, "x");
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(hl.DefaultAttribute(i), hl.Root->DefaultAttri.get()) << i;
  EXPECT_EQ(hl.DefaultAttribute(5), nullptr);
  EXPECT_EQ(hl.DefaultAttribute(-1), nullptr);

  const TCharSet word = hl.WordChars();
  for (int c = 0; c < 32; ++c) EXPECT_FALSE(word[c]) << c;
  for (int c = 127; c < 256; ++c) EXPECT_TRUE(word[c]) << c;
  for (const char c : std::string("azAZ09_")) EXPECT_TRUE(word[static_cast<unsigned char>(c)]) << c;
  for (const char c : std::string(" #@$.")) EXPECT_FALSE(word[static_cast<unsigned char>(c)]) << c;
  EXPECT_EQ(word.count(), 256u - 32u - 31u - 1u);

  hl.SetSampleText("one\r\ntwo\nthree\r\rfive");
  EXPECT_EQ(hl.Info.Sample, (std::vector<std::string>{"one", "two", "three", "", "five"}));
  EXPECT_EQ(hl.SampleText(), "one\r\ntwo\r\nthree\r\n\r\nfive\r\n");

  // A value no range can have falls back to the root.
  hl.RestoreState(kRangeNotScanned);
  EXPECT_EQ(hl.CurrentRange, hl.Root.get());
}

TEST(LineScanner, ReloadingRulesLeavesNoStaleScanState) {
  TRuleHighlighter hl;
  LoadRules(hl, "<Highlighter><Range><Range><OpenSymbol>'</OpenSymbol></Range></Range></Highlighter>");
  ScanLine(hl, "'open");
  ASSERT_NE(hl.CurrentRange, hl.Root.get());
  LoadRules(hl, "<Highlighter><Range><KW><W>K</W></KW></Range></Highlighter>");
  // No ResetState: the next line starts in the only range that survived.
  EXPECT_EQ(TokenTexts(ScanLine(hl, "K x")), (std::vector<std::string>{"K", " ", "x"}));
  EXPECT_EQ(hl.TokenAttribute(), hl.Root->DefaultAttri.get());
}

TEST(LineScanner, TablesReplacedWithinALineLeaveNothingDangling) {
  // The tokens of a line are cut at StartLine with the tables of the rules
  // then in force; replacing the rules or preparing them again ends the
  // line, and the converted line is still made with the conversion the
  // line started with (both read freed memory otherwise, which the
  // sanitizer build reports).
  TRuleHighlighter hl;
  LoadRules(hl, "<Highlighter><Range><KW><W>K</W></KW><Range><OpenSymbol>'</OpenSymbol></Range></Range></Highlighter>");
  hl.StartLine("k 'x y", 0);
  hl.Prepare();
  hl.NextToken();
  EXPECT_TRUE(hl.AtEndOfLine());

  hl.StartLine("k 'x y", 0);
  LoadRules(hl, "<Highlighter><Range><CaseSensitive>True</CaseSensitive></Range></Highlighter>");
  EXPECT_EQ(hl.ConvertedLine, std::string("K 'X Y") + '\0');
  hl.NextToken();
  EXPECT_TRUE(hl.AtEndOfLine());
  EXPECT_EQ(hl.CurrentRange, hl.Root.get());
}

TEST(LineScanner, ConvertsLongLinesLikeConvertText) {
  TRuleHighlighter hl;
  std::string line;
  for (int c = 1; c < 256; ++c) line += static_cast<char>(c);
  line += "abcxyz{`@[";
  hl.StartLine(line, 0);
  EXPECT_EQ(hl.ConvertedLine, hl.Root->ConvertText(line) + '\0');
  hl.Root->SetCaseSensitive(true);
  hl.StartLine(line, 0);
  EXPECT_EQ(hl.ConvertedLine, line + '\0');
}

// The scanner cuts tokens with a per-range automaton, or for a range too
// large for one with the recognisers inline; this drives the same steps
// through each slot's Match and compares every token over random lines.
static void ExpectScannerAgreesWithMatch(const std::string& rules, const std::string& alphabet,
                                         bool expectAutomaton, std::size_t ranges) {
  TRuleHighlighter hl;
  LoadRules(hl, rules);
  hl.Prepare();
  EXPECT_EQ(HasScanAutomaton(*hl.Root), expectAutomaton);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };

  TRuleRange* referenceRange = hl.Root.get();
  std::set<const TRuleRange*> visited;
  hl.ResetState();
  for (int lineIndex = 0; lineIndex < 2000; ++lineIndex) {
    std::string line;
    for (std::uint32_t n = next() % 12; n > 0; --n) line += alphabet[next() % alphabet.size()];

    // Reference: the scanning steps with SymbolTable[b]->Match.
    std::vector<std::pair<int, int>> expected;
    std::vector<THighlighterAttributes*> expectedAttributes;
    std::string converted;
    for (const char c : line) converted += referenceRange->ConvertChar(c);
    converted += '\0';
    TRuleHighlighter& probe = hl;  // Match reads ConvertedLine, ScanPos and CurrentRange
    const std::string savedLine = probe.ConvertedLine;
    probe.ConvertedLine = converted;
    TRuleRange* range = referenceRange;
    int pos = 0;
    while (true) {
      const int start = pos;
      if (range->CloseOnTerm && range->DelimiterChars[static_cast<unsigned char>(converted[pos])]) range = range->Parent;
      probe.CurrentRange = range;
      probe.ScanPos = pos;
      TRuleSymbol* symbol = nullptr;
      const bool matched = range->SymbolTable[static_cast<unsigned char>(converted[pos])]->Match(probe, symbol);
      pos = probe.ScanPos;
      TRuleRange* scanning = range;
      visited.insert(scanning);
      if (matched) {
        if (symbol == scanning->ClosingSymbol) {
          range = scanning->Parent;
        } else if (symbol->OpenRange != nullptr) {
          range = symbol->OpenRange;
        }
      } else {
        symbol = scanning->DefaultSymbol.get();
        while (!scanning->DelimiterChars[static_cast<unsigned char>(converted[pos])]) ++pos;
      }
      expected.emplace_back(start, pos);
      expectedAttributes.push_back(symbol->Attributes);
      if (converted[pos] == 0) break;
    }
    if (range->CloseOnEol || range->CloseOnTerm) range = range->Parent;
    probe.ConvertedLine = savedLine;

    hl.RestoreState(reinterpret_cast<RangeState>(referenceRange));
    const auto tokens = ScanLine(hl, line, lineIndex);
    ASSERT_EQ(tokens.size(), expected.size()) << line;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].start, expected[i].first) << line;
      EXPECT_EQ(tokens[i].start + static_cast<int>(tokens[i].text.size()), expected[i].second) << line;
      EXPECT_EQ(tokens[i].attributes, expectedAttributes[i]) << line;
    }
    ASSERT_EQ(hl.CurrentRange, range) << line;

    // Scanned again from each token's end in the state there, the rest of
    // the line gives the same tokens and the same end state.
    const RangeState lineStart = reinterpret_cast<RangeState>(referenceRange);
    std::vector<std::pair<int, RangeState>> boundaries;
    hl.RestoreState(lineStart);
    hl.StartLine(line, lineIndex);
    while (!hl.AtEndOfLine()) {
      const int end = hl.TokenStart() + static_cast<int>(hl.TokenText().size());
      const RangeState after = hl.CurrentState();
      hl.NextToken();
      if (!hl.AtEndOfLine() && end < static_cast<int>(line.size())) boundaries.emplace_back(end, after);
    }
    for (const auto& [at, state] : boundaries) {
      hl.RestoreState(state);
      ASSERT_TRUE(hl.ContinueLine(std::string_view(line).substr(at), lineIndex, lineStart));
      std::size_t i = 0;
      while (i < tokens.size() && tokens[i].start < at) ++i;
      while (!hl.AtEndOfLine()) {
        ASSERT_LT(i, tokens.size()) << line << " from " << at;
        EXPECT_EQ(hl.TokenStart() + at, tokens[i].start) << line << " from " << at;
        EXPECT_EQ(std::string(hl.TokenText()), tokens[i].text) << line << " from " << at;
        EXPECT_EQ(hl.TokenAttribute(), tokens[i].attributes) << line << " from " << at;
        ++i;
        hl.NextToken();
      }
      EXPECT_EQ(i, tokens.size()) << line << " from " << at;
      EXPECT_EQ(hl.CurrentRange, range) << line << " from " << at;
    }
    hl.RestoreState(reinterpret_cast<RangeState>(range));
    referenceRange = range;
  }
  EXPECT_EQ(visited.size(), ranges);  // every range was scanned
}

static void ExpectScannerAgreesWithMatch(const std::string& extraWords, bool expectAutomaton) {
  ExpectScannerAgreesWithMatch(
      "<Highlighter><Range><DelimiterChars> ,;'+#</DelimiterChars><CaseSensitive>False</CaseSensitive>"
      "<KW><W>MOV</W><W>MOVC</W><W>A</W><W>AB</W><W>+</W><W>#</W><W>=</W><W>0X</W>" +
          extraWords +
          "</KW>"
          "<Range><OpenSymbol>;</OpenSymbol><CloseOnEol>True</CloseOnEol></Range>"
          "<Range><OpenSymbol>'</OpenSymbol><CloseSymbol>'</CloseSymbol></Range>"
          "<Range><OpenSymbol>#</OpenSymbol><CloseOnTerm>True</CloseOnTerm></Range>"
          "</Range></Highlighter>",
      "movcMOVCabAB0X19 ,;'+#=\t", expectAutomaton, 4);
}

TEST(LineScanner, AgreesWithTheRecognisersMatch) { ExpectScannerAgreesWithMatch("", true); }

TEST(LineScanner, AgreesWithTheRecognisersMatchAcrossCaseRulesAndLetterDelimiters) {
  // The scanner folds letter case in its tables by the rule of the range
  // a line starts in; here ranges of both rules nest, and a capital letter
  // is a delimiter (so its small letter is one too in a line converted to
  // capitals). Letters of the sensitive ranges' keywords come in both cases.
  ExpectScannerAgreesWithMatch(
      "<Highlighter><Range><DelimiterChars> ,;'#Q</DelimiterChars><CaseSensitive>False</CaseSensitive>"
      "<KW><W>MOV</W><W>Mov</W><W>A</W><W>AQ</W><W>q</W></KW>"
      "<Range><OpenSymbol>'</OpenSymbol><CloseSymbol>'</CloseSymbol><CaseSensitive>True</CaseSensitive>"
      "<DelimiterChars> ,q</DelimiterChars>"
      "<KW><W>mov</W><W>MOV</W><W>a</W><W>Q</W></KW>"
      "<Range><OpenSymbol>;</OpenSymbol><CloseOnEol>True</CloseOnEol><CaseSensitive>False</CaseSensitive>"
      "<KW><W>MOV</W></KW></Range></Range>"
      "<Range><OpenSymbol>#</OpenSymbol><CloseOnTerm>True</CloseOnTerm><CaseSensitive>True</CaseSensitive>"
      "<KW><W>mov</W><W>Q</W></KW></Range>"
      "</Range></Highlighter>",
      "movMOVaAqQ ,;'#", true, 4);
}

TEST(LineScanner, AgreesWithTheRecognisersMatchWhenTheRangeIsTooLargeForAnAutomaton) {
  // Thousands of words over the letters the random lines use: too many
  // states for the root's table, so the root falls back to the recognisers.
  const std::string letters = "MOVCABX019";
  std::string words;
  std::uint32_t seed = 777;
  for (int i = 0; i < 12000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string word;
    for (std::uint32_t n = 8 + (seed >> 28) % 4, x = seed; n > 0; --n, x = x * 2654435761u + 1u) {
      word += letters[(x >> 20) % letters.size()];
    }
    words += "<W>" + word + "</W>";
  }
  ExpectScannerAgreesWithMatch(words, false);
}
