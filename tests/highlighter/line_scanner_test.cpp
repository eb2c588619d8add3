// The scanner: range changes within and across lines, the end-of-line
// step, and the small queries the editor makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"
#include "test_support.h"
#include "tests/highlighter/reference_scan.h"
#include "tests/highlighter/scanner_state.h"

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
    return out + " => " + TScannerState(hl).CurrentRange->Name;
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
  EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get());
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
  EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get());
}

TEST(LineScanner, ReloadingRulesLeavesNoStaleScanState) {
  TRuleHighlighter hl;
  LoadRules(hl, "<Highlighter><Range><Range><OpenSymbol>'</OpenSymbol></Range></Range></Highlighter>");
  ScanLine(hl, "'open");
  ASSERT_NE(TScannerState(hl).CurrentRange, hl.Root.get());
  LoadRules(hl, "<Highlighter><Range><KW><W>K</W></KW></Range></Highlighter>");
  // No ResetState: the next line starts in the only range that survived.
  EXPECT_EQ(TokenTexts(ScanLine(hl, "K x")), (std::vector<std::string>{"K", " ", "x"}));
  EXPECT_EQ(hl.TokenAttribute(), hl.Root->DefaultAttri.get());
}

TEST(LineScanner, TablesReplacedWithinALineLeaveNothingDangling) {
  // The tokens of a line are cut at StartLine with the tables of the rules
  // then in force; replacing the rules or preparing them again ends the
  // line (the tokens left would refer to freed tables otherwise, which the
  // sanitizer build reports).
  TRuleHighlighter hl;
  LoadRules(hl, "<Highlighter><Range><KW><W>K</W></KW><Range><OpenSymbol>'</OpenSymbol></Range></Range></Highlighter>");
  hl.StartLine("k 'x y", 0);
  hl.Prepare();
  hl.NextToken();
  EXPECT_TRUE(hl.AtEndOfLine());

  hl.StartLine("k 'x y", 0);
  LoadRules(hl, "<Highlighter><Range><CaseSensitive>True</CaseSensitive></Range></Highlighter>");
  hl.NextToken();
  EXPECT_TRUE(hl.AtEndOfLine());
  EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get());
}

TEST(LineScanner, ASubRangePreparedAgainOnItsOwnIsScannedWithItsNewEntries) {
  // The tree's tables refer to every range's entries; preparing one range
  // replaces its entries, and the next line is scanned with the new ones
  // (the sanitizer build reports a read of the old ones).
  TRuleHighlighter hl;
  LoadRules(hl, "<Highlighter><Range><Range><OpenSymbol>'</OpenSymbol><CloseSymbol>'</CloseSymbol>"
                "<KW><W>K</W></KW></Range></Range></Highlighter>");
  TRuleRange& root = *hl.Root;
  TRuleRange& string = *root.Ranges[0];
  ScanLine(hl, "'K'");
  string.Prepare(&root);
  const auto tokens = ScanLine(hl, "'K'");
  ASSERT_EQ(TokenTexts(tokens), (std::vector<std::string>{"'", "K", "'"}));
  EXPECT_EQ(tokens[1].attributes, string.FindSymbol("K")->Attributes);
  hl.StartLine("'K'", 0);
  hl.NextToken();
  EXPECT_EQ(TScannerState(hl).TokenSymbol, string.FindSymbol("K"));
  EXPECT_EQ(TScannerState(hl).CurrentRange, &string);
}

TEST(LineScanner, ConvertsLongLinesLikeConvertText) {
  // The scanner folds letter case in its tables, every byte as ConvertText
  // converts it for the range the line starts in.
  TRuleHighlighter hl;
  std::string line;
  for (int c = 1; c < 256; ++c) line += static_cast<char>(c);
  line += "abcxyz{`@[";
  for (const bool sensitive : {false, true}) {
    hl.Root->SetCaseSensitive(sensitive);
    hl.Prepare();
    const TRangeScan::TFold& fold = TRangeScan::Of(*hl.Root).Fold[TRangeScan::FoldOf(*hl.Root)];
    std::string folded;
    for (const char c : line) folded += static_cast<char>(fold.Convert[static_cast<unsigned char>(c)]);
    EXPECT_EQ(folded, hl.Root->ConvertText(line)) << sensitive;
    EXPECT_EQ(folded == line, sensitive);
  }
}

// The scanner cuts tokens with the rule tree's automaton, or for a range
// too large for it by stepping through the same states; this drives the
// scanning steps with the recognisers' matching (the reference) and
// compares every token over random lines of up to 11 bytes and, with
// longLines, every 25th line a few batches long. With ranges given, the
// ranges left without the automaton are counted, and every range must
// have scanned a token.
struct TScannedRanges {
  std::size_t all;
  std::size_t withoutAutomaton;
  bool counted = true;
};
static constexpr TScannedRanges kUncounted{0, 0, false};

static std::size_t CountRangesWithoutAutomaton(const TRuleRange& range) {
  std::size_t count = TRangeScan::Of(range).StartRow != 0 ? 0 : 1;
  for (const auto& sub : range.Ranges) count += CountRangesWithoutAutomaton(*sub);
  return count;
}

static void ExpectScannerAgreesWithMatch(const std::string& rules, const std::string& alphabet,
                                         TScannedRanges ranges, bool longLines = false,
                                         int lines = 2000, std::uint32_t seed = 12345) {
  SCOPED_TRACE(rules);
  TRuleHighlighter hl;
  LoadRules(hl, rules);
  hl.Prepare();
  if (ranges.counted) {
    EXPECT_EQ(CountRangesWithoutAutomaton(*hl.Root), ranges.withoutAutomaton);
  }
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };

  TRuleRange* referenceRange = hl.Root.get();
  std::set<const TRuleRange*> visited;
  hl.ResetState();
  for (int lineIndex = 0; lineIndex < lines; ++lineIndex) {
    std::string line;
    std::size_t length = next() % 12;
    if (longLines && lineIndex % 25 == 0) length = TLineBuffer::kBatch + next() * 3 % (3 * TLineBuffer::kBatch);
    for (; length > 0; --length) line += alphabet[next() % alphabet.size()];
    // Every other long line holds a run of one byte: a token longer than a
    // batch where the byte makes one.
    if (longLines && lineIndex % 50 == 0) {
      line.replace(line.size() / 4, line.size() / 2, line.size() / 2, alphabet[next() % alphabet.size()]);
    }

    // Reference: the scanning steps with the recognisers' matching.
    std::vector<TReferenceToken> expected;
    TRuleRange* const range = ReferenceTokens(line, referenceRange, expected);
    for (const TReferenceToken& t : expected) visited.insert(t.scanning);

    hl.RestoreState(reinterpret_cast<RangeState>(referenceRange));
    const auto tokens = ScanLine(hl, line, lineIndex);
    ASSERT_EQ(tokens.size(), expected.size()) << line;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].start, expected[i].start) << line;
      EXPECT_EQ(tokens[i].start + static_cast<int>(tokens[i].text.size()), expected[i].end) << line;
      EXPECT_EQ(tokens[i].attributes, expected[i].attributes) << line;
    }
    ASSERT_EQ(TScannerState(hl).CurrentRange, range) << line;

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
    // A long line from a sample of its token ends.
    const std::size_t every = std::max<std::size_t>(1, boundaries.size() / 16);
    for (std::size_t b = 0; b < boundaries.size(); b += every) {
      const auto& [at, state] = boundaries[b];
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
      EXPECT_EQ(TScannerState(hl).CurrentRange, range) << line << " from " << at;
    }
    hl.RestoreState(reinterpret_cast<RangeState>(range));
    referenceRange = range;
  }
  if (ranges.counted) {
    EXPECT_EQ(visited.size(), ranges.all);  // every range was scanned
  }
}

// The root's keywords with extraWords, and a comment, a string (with
// stringWords) and a range that closes on a delimiter.
static std::string AgreementRules(const std::string& extraWords, const std::string& stringWords = "") {
  return "<Highlighter><Range><DelimiterChars> ,;'+#</DelimiterChars><CaseSensitive>False</CaseSensitive>"
         "<KW><W>MOV</W><W>MOVC</W><W>A</W><W>AB</W><W>+</W><W>#</W><W>=</W><W>0X</W>" +
         extraWords +
         "</KW>"
         "<Range><OpenSymbol>;</OpenSymbol><CloseOnEol>True</CloseOnEol></Range>"
         "<Range><OpenSymbol>'</OpenSymbol><CloseSymbol>'</CloseSymbol>" +
         (stringWords.empty() ? "" : "<KW>" + stringWords + "</KW>") +
         "</Range>"
         "<Range><OpenSymbol>#</OpenSymbol><CloseOnTerm>True</CloseOnTerm></Range>"
         "</Range></Highlighter>";
}

static const std::string kAgreementAlphabet = "movcMOVCabAB0X19 ,;'+#=\t";

TEST(LineScanner, AgreesWithTheRecognisersMatch) {
  ExpectScannerAgreesWithMatch(AgreementRules(""), kAgreementAlphabet, {4, 0});
}

TEST(LineScanner, AgreesWithTheRecognisersMatchOnLongLines) {
  // Long lines are cut in batches, a walk through a long token crossing
  // from one to the next.
  ExpectScannerAgreesWithMatch(AgreementRules(""), kAgreementAlphabet, {4, 0}, true);
}

TEST(LineScanner, AgreesWithTheRecognisersMatchOnLinesWithAZeroByte) {
  // A 0 byte ends the scan of a line, at its start with an empty token.
  ExpectScannerAgreesWithMatch(AgreementRules(""), kAgreementAlphabet + std::string(1, '\0'), {4, 0});
}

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
      "movMOVaAqQ ,;'#", {4, 0});
}

// Thousands of words over the letters the random lines use: too many
// states for the automaton's table.
static std::string ManyWords() {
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
  return words;
}

TEST(LineScanner, AgreesWithTheRecognisersMatchWhenTheRootIsTooLargeForTheAutomaton) {
  // The root is scanned with the recognisers' steps, its sub-ranges by the
  // automaton, which hands back to the root's steps as they close.
  ExpectScannerAgreesWithMatch(AgreementRules(ManyWords()), kAgreementAlphabet, {4, 1}, true);
}

TEST(LineScanner, AgreesWithTheRecognisersMatchWhenASubRangeIsTooLargeForTheAutomaton) {
  // The automaton hands the string over to the recognisers' steps where it
  // opens, in the middle of a line or of a batch.
  ExpectScannerAgreesWithMatch(AgreementRules("", ManyWords()), kAgreementAlphabet, {4, 1}, true);
}

TEST(LineScanner, AgreesWithTheRecognisersMatchWhenTheTreeIsTooLargeForTheAutomaton) {
  // Past the limit for the whole table the ranges with the most states are
  // left out: here the root, then the string, and at last all of them.
  struct TLimitsGuard {
    TScanLimits saved = TTreeScan::Limits;
    ~TLimitsGuard() { TTreeScan::Limits = saved; }
  } guard;
  for (const auto& [entries, without] : {std::pair<std::size_t, std::size_t>{600, 1}, {300, 2}, {100, 4}}) {
    TTreeScan::Limits.TreeEntries = entries;
    ExpectScannerAgreesWithMatch(AgreementRules("", "<W>MOV</W>"), kAgreementAlphabet, {4, without});
  }
}

// A random rule tree over the letters, digits and signs of randomAlphabet:
// the root and up to two levels of sub-ranges, each with its own
// delimiters, letter case rule and keyword lists (words of one to four
// bytes, so that prefixes meet), opening and closing on random texts, some
// closing at the line end or on a delimiter.
static const std::string kRandomAlphabet = "abAB09;'+=# ,\t";

static std::string RandomRules(std::uint32_t& seed) {
  auto next = [&seed](std::uint32_t n) { return seed = seed * 1103515245u + 12345u, ((seed >> 16) & 0x7fff) % n; };
  const std::string signs = "abAB09;'+=#,";  // no blank or TAB: a word or symbol keeps them
  auto text = [&](std::size_t most) {
    std::string t;
    for (std::size_t n = 1 + next(static_cast<std::uint32_t>(most)); n > 0; --n) t += signs[next(static_cast<std::uint32_t>(signs.size()))];
    return t;
  };
  auto flag = [&](std::uint32_t oneIn) { return next(oneIn) == 0 ? "True" : "False"; };
  std::function<std::string(int)> range = [&](int depth) {
    std::string r = "<Range>";
    if (depth > 0) {
      r += "<OpenSymbol>" + text(2) + "</OpenSymbol>";
      if (next(3) != 0) r += "<CloseSymbol>" + text(2) + "</CloseSymbol>";
      r += std::string("<AnyTerm>") + flag(2) + "</AnyTerm><CloseOnEol>" + flag(3) + "</CloseOnEol><CloseOnTerm>" +
           flag(4) + "</CloseOnTerm>";
    }
    r += std::string("<CaseSensitive>") + flag(2) + "</CaseSensitive>";
    std::string delimiters;
    for (const char c : kRandomAlphabet) {
      if (next(2) == 0) delimiters += c;
    }
    r += "<DelimiterChars>" + delimiters + "</DelimiterChars>";
    for (std::uint32_t lists = next(3); lists > 0; --lists) {
      r += "<KW>";
      for (std::uint32_t words = 1 + next(6); words > 0; --words) r += "<W>" + text(4) + "</W>";
      r += "</KW>";
    }
    if (depth < 2) {
      for (std::uint32_t subs = next(depth == 0 ? 4 : 2); subs > 0; --subs) r += range(depth + 1);
    }
    return r + "</Range>";
  };
  return "<Highlighter>" + range(0) + "</Highlighter>";
}

TEST(LineScanner, AgreesWithTheRecognisersMatchOnRandomRuleSets) {
  // Each rule set once with the automaton for every range it can take,
  // and once with every range stepped through without it.
  struct TLimitsGuard {
    TScanLimits saved = TTreeScan::Limits;
    ~TLimitsGuard() { TTreeScan::Limits = saved; }
  } guard;
  std::uint32_t seed = 2027;
  for (int set = 0; set < 60; ++set) {
    const std::string rules = RandomRules(seed);
    TTreeScan::Limits = guard.saved;
    ExpectScannerAgreesWithMatch(rules, kRandomAlphabet, kUncounted, set % 10 == 0, 300, seed);
    TTreeScan::Limits.TreeEntries = 0;
    ExpectScannerAgreesWithMatch(rules, kRandomAlphabet, kUncounted, false, 300, seed);
    if (HasFatalFailure()) return;
  }
}
