// Rule text: the reader's tolerance and errors, value syntax, the writer's
// layout and the round trip.

#include <gtest/gtest.h>

#include <climits>

#include "highlighter/rule_highlighter.h"
#include "highlighter/rule_text_values.h"
#include "test_support.h"

namespace {

// Returns the message of a rule text error, or "(loaded)" when there was none. A new highlighter
// for each call keeps a half-read model from reaching the next case, and an exception of another
// type is not caught, so it fails the test.
std::string LoadError(const std::string& text) {
  TRuleHighlighter hl;
  try {
    LoadRules(hl, text);
  } catch (const ERuleTextError& e) {
    return e.what();
  }
  return "(loaded)";
}

}  // namespace

TEST(RuleTextReader, ErrorMessages) {
  // Shared by the cases where no tag comes at all or a known tag other than the opening root tag
  // comes first. An unknown tag in that place, such as ?xml, is reported as unknown instead.
  const std::string header = "Highlighter header tag (\"<Highlighter>\") was not found.";
  const struct {
    const char* what;
    // A std::string and not a char pointer, because the zero-byte case must carry its length: 15
    // bytes up to the line break, the zero byte and 14 bytes of closing tag make 30. The reader
    // stops at the zero and so misses the closing tag.
    std::string text;
    std::string message;
  } cases[] = {
      {"empty text", "", header},
      {"no tag at all", "just words\r\n", header},
      {"other listed tag first", "<Info></Info>", header},
      {"closing root tag first", "</Highlighter>", header},
      {"xml declaration first", "<?xml version=\"1.0\"?>\r\n<Highlighter>", "Tag \"?xml\" is unknown (line 0)"},
      {"unknown tag in a block", "<Highlighter>\r\n<Info>\r\n<Foo>", "Tag \"Foo\" is unknown (line 2)"},
      {"empty-element tag", "<Highlighter>\r\n<Info>\r\n<General>\r\n<Name/>",
       "Tag \"Name/\" is unknown (line 3)"},
      {"no closing root tag", "<Highlighter>\r\n<Info>\r\n</Info>\r\n",
       "Closing tag: /Highlighter was not found. Line 3"},
      {"zero byte ends the text", std::string("<Highlighter>\r\n\0</Highlighter>", 30),
       "Closing tag: /Highlighter was not found. Line 1"},
      {"value element at top level", "<Highlighter>\r\n<Name>x</Name>\r\n</Highlighter>",
       "Closing tag: /Highlighter was not found. Line 1"},
      {"value closed by another tag", "<Highlighter>\r\n<Info><General><Name>x</Email>",
       "Close tag: /Name is not found. Line 1"},
      {"value followed by an opening tag", "<Highlighter>\r\n<Info><General><Name>x<Name>",
       "Close tag: /Name is not found. Line 1"},
      {"carriage return in a value", "<Highlighter>\r\n<Info><General><Name>a\r\nb</Name>",
       "Unexpected end of line. Line 1"},
      {"text ends in a value", "<Highlighter>\r\n<Info><General><Name>abc", "Unexpected end of line. Line 1"},
      {"text ends in a tag name", "<Highlighter>\r\n<Ran", "Unexpected end of line. Line 1"},
      {"carriage return in a tag name", "<Highlighter>\r\n<Ran\rge>", "Unexpected end of line. Line 1"},
      {"carriage return before >", "<Highlighter>\r\n<Range \r\n>", "Unexpected end of line. Line 1"},
      {"text ends before >", "<Highlighter>\r\n<Range Name=\"R\"", "Unexpected end of line. Line 1"},
      {"listed tag not allowed", "<Highlighter>\r\n<Info>\r\n<Range>", "Unexpected tag: Range line 2"},
      {"value tag not allowed in Range", "<Highlighter>\r\n<Range>\r\n<W>x</W>", "Unexpected tag: W line 2"},
      {"foreign closing tag", "<Highlighter>\r\n<Info>\r\n</General>", "Unexpected tag: /General line 2"},
      {"text ends in a block", "<Highlighter>\r\n<Info>\r\n<General>\r\n", "Unexpected end of file. Line 3"},
      {"text ends in a quoted value", "<Highlighter>\r\n<Range Name=\"abc", "Unexpected end of file. Line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.text), c.message) << c.what;
}

TEST(RuleTextReader, DeeplyNestedRangesFailInsteadOfExhaustingTheStack) {
  std::string text = "<Highlighter><Range>";
  for (int i = 0; i < 100000; ++i) text += "<Range>";
  EXPECT_EQ(LoadError(text), "Ranges nested too deeply. Line 0");

  std::string fine = "<Highlighter><Range>";
  for (int i = 0; i < 20; ++i) fine += "<Range>";
  // One closing tag more than the loop above opened, since the outermost Range was opened before
  // it. Twenty levels below the root have to stay within the limit.
  for (int i = 0; i < 21; ++i) fine += "</Range>";
  EXPECT_EQ(LoadError(fine + "</Highlighter>"), "(loaded)");
}

// A failed load is not rolled back: what came before the bad tag stays in the model, and listeners
// hear nothing, so a caller that catches the error holds a partly filled highlighter that is not
// prepared.
TEST(RuleTextReader, FailureKeepsWhatWasReadAndSendsNoNotification) {
  TRuleHighlighter hl;
  int notified = 0;
  hl.AddChangeListener([&](TCustomHighlighter*) { ++notified; });
  EXPECT_THROW(LoadRules(hl, "<Highlighter><Info><General><Name>N</Name></General></Info>"
                             "<Range><KW Name=\"K\"><W>X</W></KW><Range Name=\"S\"><Bad>"),
               ERuleTextError);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(hl.Info.General.Name, "N");
  ASSERT_EQ(hl.Root->SymbolGroupCount(), 1);
  EXPECT_EQ(hl.Root->SymbolGroups[0]->Words, std::vector<std::string>{"X"});
  // S is in the tree although its closing tag never came, so a range is attached to its parent
  // without waiting for its end.
  ASSERT_EQ(hl.Root->RangeCount(), 1);
  EXPECT_EQ(hl.Root->Ranges[0]->Name, "S");
  EXPECT_FALSE(hl.Root->Prepared);

  // A load that succeeds sends exactly one notification, which also shows that the listener was in
  // place during the failure and that the failure did not leave notifications switched off.
  LoadRules(hl, "<Highlighter></Highlighter>");
  EXPECT_EQ(notified, 1);
}

// One text gathers the forms the reader accepts: words before the root tag, blanks after <, tag
// names in mixed case, blocks whose content is skipped even with a < in it, and anything after the
// closing root tag.
TEST(RuleTextReader, TolerantForms) {
  TRuleHighlighter hl;
  LoadRules(hl,
            "leading text <  highlighter>\n"
            "<ImportantInfo>any < text</ImportantInfo>\n"
            "<COPYRIGHT>dropped</copyright>\n"
            "<info><general><name>a&lt;b&gt;c&qt;d&amp;e&Amp;f&quot;g&</name>"
            "<Layout>line\nfeed</Layout></general>"
            "<Sample><S>old</S></Sample><Sample><S>one</S><S>two</S></Sample>"
            "<History><H>h1</H></History><History><H>h2</H></History></info>\n"
            "<range Name=\"The &qt;root&qt;\">"
            "<KW Name=\"first\" Other=\"second\"><W> padded</W><w>X</w></KW>"
            "<KW><Attri><Style>b</Style></Attri></KW>"
            "<KW a=\"x>y\"></KW>"
            "<Def><Back>1</Back><Style>SB</Style></Def><Num><Style>I</Style></Num>"
            "<DelimiterChars>&lt;\t</DelimiterChars>"
            "<AnyTerm>TRUE</AnyTerm><CloseOnEol>true </CloseOnEol>"
            "<Range><OpenSymbol>'</OpenSymbol><AnyTerm>no</AnyTerm></Range>"
            "</range>\n"
            "</HIGHLIGHTER> <Range><Bad> after the end is never read");
  // Only &lt; &gt; &qt; and &amp; are decoded, in small letters. &Amp;, &quot; and a lone & at the
  // end stay as they were written, without an error.
  EXPECT_EQ(hl.Info.General.Name, "a<b>c\"d&e&Amp;f&quot;g&");
  // A bare \n may stand inside a value, whereas a \r there is an error, as ErrorMessages shows.
  EXPECT_EQ(hl.Info.General.Layout, "line\nfeed");
  // A second Sample block replaces the first, so "old" is gone, while a second History block adds
  // to the list.
  EXPECT_EQ(hl.Info.Sample, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(hl.Info.History, (std::vector<std::string>{"h1", "h2"}));

  const TRuleRange& root = *hl.Root;
  EXPECT_EQ(root.Name, "The \"root\"");
  ASSERT_EQ(root.SymbolGroupCount(), 3);
  // The name of an attribute in a tag is not checked and the last value wins: Other="second" beats
  // Name="first", and a="x>y" names the third group. A > inside the quotes does not end the tag.
  EXPECT_EQ(root.SymbolGroups[0]->Name, "second");
  EXPECT_EQ(root.SymbolGroups[0]->Words, (std::vector<std::string>{" padded", "X"}));
  // A group without an Attri element still gets attributes of its own, so the pointer can be
  // followed here; the three groups make three entries in AttributeList.
  EXPECT_EQ(root.SymbolGroups[0]->Attributes->Name, "unknown");
  EXPECT_EQ(root.SymbolGroups[1]->Name, "");
  // Style letters count only as capitals, so the small b sets nothing.
  EXPECT_EQ(root.SymbolGroups[1]->Attributes->Style(), 0);
  EXPECT_EQ(root.SymbolGroups[2]->Name, "x>y");
  EXPECT_EQ(root.AttributeList.size(), 3u);
  EXPECT_EQ(root.DefaultAttri->Background(), 1);
  EXPECT_EQ(root.DefaultAttri->Style(), fsBold | fsStrikeOut);
  EXPECT_EQ(root.NumberAttri->Style(), fsItalic);
  EXPECT_EQ(root.NumberAttri->Background(), clNone);
  // DelimiterChars replaces the default set and does not add to it, hence the comparison of the
  // whole set. The blank is missing too, as the range has not been prepared yet.
  TCharSet expected;
  expected.set('<');
  expected.set('\t');
  EXPECT_EQ(root.DelimiterChars, expected);
  EXPECT_EQ(root.OpenSymbol->TermKind, TermAny);
  EXPECT_FALSE(root.CloseOnEol);  // a blank after the word makes it false
  ASSERT_EQ(root.RangeCount(), 1);
  EXPECT_EQ(root.Ranges[0]->Name, "");
  // An AnyTerm that is given but is not "true" decides the kind as TermDelimited, where a new
  // range starts with TermAuto.
  EXPECT_EQ(root.Ranges[0]->OpenSymbol->TermKind, TermDelimited);
}

// Loading again drops the root's groups and sub-ranges, but the root itself lives on: a setting
// the second text does not mention keeps the value from the first. Someone who needs the defaults
// back has to write them in the text.
TEST(RuleTextReader, SecondLoadReplacesListsAndRangesButKeepsUnmentionedRootSettings) {
  TRuleHighlighter hl;
  int notified = 0;
  hl.AddChangeListener([&](TCustomHighlighter*) { ++notified; });
  LoadRules(hl,
            "<Highlighter><Info><History><H>a</H></History></Info><Range Name=\"First\">"
            "<Def><Fore>7</Fore></Def><DelimiterChars>,</DelimiterChars>"
            "<KW><W>ONE</W></KW><Range><OpenSymbol>(</OpenSymbol></Range></Range></Highlighter>");
  LoadRules(hl,
            "<Highlighter><Info><History><H>b</H></History></Info><Range Name=\"Second\">"
            "<KW><W>TWO</W></KW></Range></Highlighter>");
  EXPECT_EQ(notified, 2);
  const TRuleRange& root = *hl.Root;
  EXPECT_EQ(root.Name, "Second");
  ASSERT_EQ(root.SymbolGroupCount(), 1);
  EXPECT_EQ(root.SymbolGroups[0]->Words, std::vector<std::string>{"TWO"});
  EXPECT_EQ(root.RangeCount(), 0);
  EXPECT_EQ(root.DefaultAttri->Foreground(), 7);
  EXPECT_TRUE(root.DelimiterChars[',']);
  // The ( is a default delimiter, so its absence shows that the set came from the first text and
  // was not reset in between.
  EXPECT_FALSE(root.DelimiterChars['(']);
  // History grows with each load, unlike the groups and ranges.
  EXPECT_EQ(hl.Info.History, (std::vector<std::string>{"a", "b"}));
}

// Malformed text gives 0 and not an error, so a caller cannot tell it from a real 0. Leading
// blanks are skipped but a trailing one spoils the number. The hex prefixes $, 0x and x may follow
// a sign, as in -$10 for -16, and 2147483648, one past INT_MAX, gives 0 and is not clamped.
TEST(RuleTextValues, Integers) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"255", 255}, {"  255", 255}, {"255 ", 0}, {"+7", 7}, {"-12", -12}, {"$FF", 255},
      {"0xFF", 255}, {"0XfF", 255}, {"xff", 255}, {"XFF", 255}, {"-$10", -16}, {"$", 0},
      {"0x", 0}, {"", 0}, {"-", 0}, {"12a", 0}, {"abc", 0}, {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN}, {"2147483648", 0}, {"99999999999999999999", 0}, {"536870911", clNone},
  };
  for (const auto& c : cases) EXPECT_EQ(rule_text::ToInt(c.text), c.value) << '"' << c.text << '"';
}

// Only the word true, in any mix of letter case, is true; blanks are not trimmed, so "true " is
// false.
TEST(RuleTextValues, BooleansStylesAndReleaseTypes) {
  for (const char* yes : {"true", "True", "TRUE", "tRuE"}) EXPECT_TRUE(rule_text::ToBool(yes)) << yes;
  for (const char* no : {"false", " true", "true ", "yes", "1", ""}) EXPECT_FALSE(rule_text::ToBool(no)) << no;

  // Style text is searched for the capitals B, I, U and S in any order, and other characters are
  // ignored: BOLD sets bold alone because O, L and D mean nothing. FromStyle writes a fixed order,
  // so SB is saved as BS.
  const struct {
    const char* text;
    TFontStyles style;
  } styles[] = {
      {"", 0}, {"b", 0}, {"BOLD", fsBold}, {"SB", fsBold | fsStrikeOut}, {"BS", fsBold | fsStrikeOut},
      {"x U y", fsUnderline}, {"SUIB", fsBold | fsItalic | fsUnderline | fsStrikeOut},
  };
  for (const auto& c : styles) EXPECT_EQ(rule_text::ToStyle(c.text), c.style) << c.text;
  EXPECT_EQ(rule_text::FromStyle(fsStrikeOut | fsUnderline | fsItalic | fsBold), "BIUS");
  EXPECT_EQ(rule_text::FromStyle(fsStrikeOut | fsBold), "BS");
  EXPECT_EQ(rule_text::FromStyle(0), "");

  // Release types are matched with their exact letter case, and a text that does not match falls
  // back to rtInternalTest without an error.
  EXPECT_EQ(rule_text::ToReleaseType("Beta"), rtBeta);
  EXPECT_EQ(rule_text::ToReleaseType("Release"), rtRelease);
  EXPECT_EQ(rule_text::ToReleaseType("beta"), rtInternalTest);
  EXPECT_EQ(rule_text::ToReleaseType("Internal Test"), rtInternalTest);
  EXPECT_EQ(rule_text::FromReleaseType(rtInternalTest), "Internal Test");
  EXPECT_EQ(rule_text::FromReleaseType(rtBeta), "Beta");
  EXPECT_EQ(rule_text::FromReleaseType(rtRelease), "Release");
}

// The decimal separator is passed in, and a number written with the other one reads as 0.0:
// 39365,7189038889 is lost under a point. A whole number reads the same under both. Blanks on
// either side are allowed here, unlike the trailing blank in an integer.
TEST(RuleTextValues, DatesUnderCommaAndPointSeparators) {
  const struct {
    const char* text;
    char separator;
    double value;
  } reads[] = {
      {"39365,7189038889", ',', 39365.7189038889}, {"39365,7189038889", '.', 0.0},
      {"39365.5", '.', 39365.5}, {"39365.5", ',', 0.0}, {"39365", ',', 39365.0},
      {"39365", '.', 39365.0}, {" -1,5 ", ',', -1.5}, {"1,5E2", ',', 150.0}, {",5", ',', 0.5},
      {"", ',', 0.0}, {"abc", '.', 0.0}, {"1,2,3", ',', 0.0}, {"1e", '.', 0.0},
  };
  for (const auto& c : reads) {
    EXPECT_DOUBLE_EQ(rule_text::ToDate(c.text, c.separator), c.value) << c.text << " sep " << c.separator;
  }

  // Written with at most 15 significant digits: five before the separator and ten after it here,
  // fifteen threes for a third below. A whole number gets no separator.
  EXPECT_EQ(rule_text::FromDate(39365.7189038889, ','), "39365,7189038889");
  EXPECT_EQ(rule_text::FromDate(39365.7189038889, '.'), "39365.7189038889");
  EXPECT_EQ(rule_text::FromDate(39365.0, ','), "39365");
  EXPECT_EQ(rule_text::FromDate(1.0 / 3.0, '.'), "0.333333333333333");
  EXPECT_EQ(rule_text::FromDate(0.0, ','), "0");
}

TEST(RuleTextValues, EscapingAndCharacterSets) {
  // The & at the start of &lt; is escaped like any other, giving &amp;lt;, so text that looks like
  // an entity reads back as typed. An & produced by escaping must not be escaped again.
  EXPECT_EQ(rule_text::Escape("a&b<c\"d>e&lt;"), "a&amp;b&lt;c&qt;d&gt;e&amp;lt;");
  TCharSet set;
  // The loop needs one element type for its braced list, so the character literals are wrapped as
  // int; mixed with the plain numbers they would not compile.
  for (const int c : {1, 9, 10, 13, 32, int{'"'}, int{'&'}, int{'<'}, int{'>'}, int{'a'}, 255}) set.set(c);
  set.set(0);
  // The members come out in code order and escaped, but 0, 10, 13 and 32 are dropped, so a saved
  // set loses them. Preparing the range brings the blank back.
  EXPECT_EQ(rule_text::FromCharSet(set), "\x01\t&qt;&amp;&lt;&gt;a\xff");
  EXPECT_EQ(rule_text::ToCharSet("ab\t"), rule_text::ToCharSet("\tba"));
  EXPECT_EQ(rule_text::ToCharSet("ab").count(), 2u);
}

// Compares the whole output, blanks and line ends included, so a change in the writer's layout has
// to be repeated in the expected text.
TEST(RuleTextWriter, LayoutOfAProgrammaticModel) {
  TRuleHighlighter hl;
  hl.Info.General.Name = "A<B>";
  hl.Info.Author.Remark = "\"&\"";
  hl.Info.Release.Version = -3;
  hl.Info.Release.Revision = 12;
  hl.Info.Release.Date = 1.5;
  hl.Info.Release.ReleaseType = rtRelease;
  hl.Info.History = {"h1", "h2"};
  TRuleRange& root = *hl.Root;
  root.DelimiterChars.reset();
  root.DelimiterChars.set(',');
  // Set on purpose: the blank does not appear in the DelimiterChars element, which holds just the
  // comma.
  root.DelimiterChars.set(' ');
  root.OpenSymbol->TermKind = TermAny;
  root.DefaultAttri->SetForeground(255);
  root.DefaultAttri->SetStyle(fsItalic | fsBold);
  // One text with a line break makes two words and so two W elements, the second escaped. The
  // attribute name "unknown" is not written.
  auto group = std::make_unique<TRuleSymbolGroup>("W1\n<W2>", root.AddAttribute("unknown"));
  group->Name = "L&1";
  group->Attributes->SetBackground(-1);
  root.AddSymbolGroup(std::move(group));
  auto sub = std::make_unique<TRuleRange>("'", "'");
  sub->Name = "S";
  sub->CloseOnTerm = true;
  sub->SetCaseSensitive(true);
  sub->DelimiterChars.reset();
  auto inner = std::make_unique<TRuleRange>("", "");
  inner->Name = "I";
  inner->DelimiterChars.reset();
  sub->AddRange(std::move(inner));
  root.AddRange(std::move(sub));

  // The content of a range is indented like its own tag, and a nested range goes one blank deeper.
  // 536870911 is clNone, the colour of attributes nobody has set. An empty list such as Sample
  // still gets its opening and closing tags.
  const std::string expected =
      "<Highlighter>\n"
      " <ImportantInfo>\n"
      "  ******* Please read carefully *************************\n"
      "  * Edit by hand with care: the reader is strict.       *\n"
      "  * Keep the layout: one element per line, as written.  *\n"
      "  *******************************************************\n"
      " </ImportantInfo>\n"
      " <Info>\n"
      "  <General>\n"
      "   <Name>A&lt;B&gt;</Name>\n"
      "   <FileTypeName></FileTypeName>\n"
      "   <Layout></Layout>\n"
      "  </General>\n"
      "  <Author>\n"
      "   <Name></Name>\n"
      "   <Email></Email>\n"
      "   <Web></Web>\n"
      "   <Copyright></Copyright>\n"
      "   <Company></Company>\n"
      "   <Remark>&qt;&amp;&qt;</Remark>\n"
      "  </Author>\n"
      "  <Version>\n"
      "   <Version>-3</Version>\n"
      "   <Revision>12</Revision>\n"
      "   <Date>1.5</Date>\n"
      "   <Type>Release</Type>\n"
      "  </Version>\n"
      "  <History>\n"
      "   <H>h1</H>\n"
      "   <H>h2</H>\n"
      "  </History>\n"
      "  <Sample>\n"
      "  </Sample>\n"
      " </Info>\n"
      " <Range Name=\"Root\">\n"
      " <Def>\n"
      "  <Back>536870911</Back>\n"
      "  <Fore>255</Fore>\n"
      "  <Style>BI</Style>\n"
      " </Def>\n"
      " <Num>\n"
      "  <Back>536870911</Back>\n"
      "  <Fore>536870911</Fore>\n"
      "  <Style></Style>\n"
      " </Num>\n"
      " <OpenSymbol></OpenSymbol>\n"
      " <CloseSymbol></CloseSymbol>\n"
      " <DelimiterChars>,</DelimiterChars>\n"
      " <AnyTerm>True</AnyTerm>\n"
      " <CloseOnTerm>False</CloseOnTerm>\n"
      " <CloseOnEol>False</CloseOnEol>\n"
      " <CaseSensitive>False</CaseSensitive>\n"
      " <KW Name=\"L&amp;1\">\n"
      "  <Attri>\n"
      "   <Back>-1</Back>\n"
      "   <Fore>536870911</Fore>\n"
      "   <Style></Style>\n"
      "  </Attri>\n"
      "  <W>W1</W>\n"
      "  <W>&lt;W2&gt;</W>\n"
      " </KW>\n"
      "  <Range Name=\"S\">\n"
      "  <Def>\n"
      "   <Back>536870911</Back>\n"
      "   <Fore>536870911</Fore>\n"
      "   <Style></Style>\n"
      "  </Def>\n"
      "  <Num>\n"
      "   <Back>536870911</Back>\n"
      "   <Fore>536870911</Fore>\n"
      "   <Style></Style>\n"
      "  </Num>\n"
      "  <OpenSymbol>'</OpenSymbol>\n"
      "  <CloseSymbol>'</CloseSymbol>\n"
      "  <DelimiterChars></DelimiterChars>\n"
      "  <AnyTerm>False</AnyTerm>\n"
      "  <CloseOnTerm>True</CloseOnTerm>\n"
      "  <CloseOnEol>False</CloseOnEol>\n"
      "  <CaseSensitive>True</CaseSensitive>\n"
      "   <Range Name=\"I\">\n"
      "   <Def>\n"
      "    <Back>536870911</Back>\n"
      "    <Fore>536870911</Fore>\n"
      "    <Style></Style>\n"
      "   </Def>\n"
      "   <Num>\n"
      "    <Back>536870911</Back>\n"
      "    <Fore>536870911</Fore>\n"
      "    <Style></Style>\n"
      "   </Num>\n"
      "   <OpenSymbol></OpenSymbol>\n"
      "   <CloseSymbol></CloseSymbol>\n"
      "   <DelimiterChars></DelimiterChars>\n"
      "   <AnyTerm>False</AnyTerm>\n"
      "   <CloseOnTerm>False</CloseOnTerm>\n"
      "   <CloseOnEol>False</CloseOnEol>\n"
      "   <CaseSensitive>False</CaseSensitive>\n"
      "   </Range>\n"
      "  </Range>\n"
      " </Range>\n"
      " <CopyRight>Rule text of the Velmora highlighter, read and written by its rule engine.</CopyRight>\n"
      "</Highlighter>\n";
  EXPECT_EQ(SaveRules(hl, '.'), expected);
}

// Comparing the saved texts alone would miss a setting the writer leaves out, so some fields of
// the copy are checked directly too.
TEST(RuleTextWriter, RoundTripRestoresTheModel) {
  TRuleHighlighter source;
  TRuleRange& root = *source.Root;
  root.SetCaseSensitive(true);
  auto sub = std::make_unique<TRuleRange>("{", "}");
  sub->CloseOnEol = true;
  sub->NumberAttri->SetStyle(fsUnderline);
  sub->OpenSymbol->TermKind = TermAuto;
  // IF stands twice on purpose: a group keeps repeated words in their order, while AddSymbol on a
  // range replaces a symbol of the same text.
  auto group = std::make_unique<TRuleSymbolGroup>("IF\nTHEN\nIF", sub->AddAttribute("unknown"));
  group->Attributes->SetForeground(123);
  sub->AddSymbolGroup(std::move(group));
  root.AddRange(std::move(sub));
  source.Info.Sample = {"x", ""};
  // Fifteen significant digits, as many as FromDate writes, so the date survives the trip through
  // text.
  source.Info.Release.Date = 39365.7189038889;

  for (const char separator : {',', '.'}) {
    TRuleHighlighter copy;
    // Saving and loading must use the same separator, or the date would read back as 0.
    LoadRules(copy, SaveRules(source, separator), separator);
    EXPECT_EQ(SaveRules(copy, separator), SaveRules(source, separator)) << separator;
    EXPECT_DOUBLE_EQ(copy.Info.Release.Date, 39365.7189038889);
    EXPECT_TRUE(copy.Root->CaseSensitive());
    // Loading must set the conversion along with the flag; with the flag alone, a would still
    // become A.
    EXPECT_EQ(copy.Root->ConvertChar('a'), 'a');
    const TRuleRange& s = *copy.Root->Ranges[0];
    EXPECT_EQ(s.OpenSymbol->TermKind, TermDelimited);  // an undecided kind is written as False
    EXPECT_EQ(s.SymbolGroups[0]->Words, (std::vector<std::string>{"IF", "THEN", "IF"}));
    EXPECT_EQ(s.SymbolGroups[0]->Attributes->Foreground(), 123);
    EXPECT_EQ(copy.Info.Sample, source.Info.Sample);
  }
}

TEST(RuleHighlighterSyntax, PropertyReadsAndWritesTheWholeRuleText) {
  TRuleHighlighter source;
  source.Root->AddRange(std::make_unique<TRuleRange>(";", ""));
  source.Root->Ranges[0]->Name = "Comment";

  TRuleHighlighter copy;
  copy.SetSyntax(source.GetSyntax());
  ASSERT_EQ(copy.Root->RangeCount(), 1);
  EXPECT_EQ(copy.Root->Ranges[0]->Name, "Comment");
  EXPECT_EQ(copy.GetSyntax(), source.GetSyntax());
  // A load error passes through the property setter to the caller; Info is a known tag but not the
  // root tag.
  EXPECT_THROW(copy.SetSyntax("<Info>"), ERuleTextError);
}

TEST(RuleTextReader, StreamErrorsPassToTheCaller) {
  // Fails at the first read. A standard stream catches what its buffer throws and just sets
  // badbit, unless its exception mask asks for a rethrow, so a loader that does not ask would take
  // the failure for the end of the text.
  struct FailingBuffer : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("disk gone"); }
  } buffer;
  std::istream stream(&buffer);
  TRuleHighlighter hl;
  int notified = 0;
  hl.AddChangeListener([&](TCustomHighlighter*) { ++notified; });
  // Handlers are tried in order, so with ERuleTextError first, a stream failure turned into a rule
  // text error is told apart from one passed on. The last handler is empty because landing there
  // is the expected result.
  try {
    hl.LoadFromStream(stream);
    ADD_FAILURE() << "no error";
  } catch (const ERuleTextError&) {
    ADD_FAILURE() << "reported as a rule text error";
  } catch (const std::exception&) {
  }
  EXPECT_EQ(notified, 0);
}
