// The embedded 8051 rules: the stored bytes, what they load into, the
// byte-exact round trip and how they colour typical source lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"
#include "test_support.h"
#include "tests/highlighter/scanner_state.h"

namespace {

class BuiltinRules : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadRules(hl, BuiltinResource("ID_AM8051"), ',');
    const TRuleRange& root = *hl.Root;
    labels[root.DefaultAttri.get()] = "plain";
    labels[root.NumberAttri.get()] = "num";
    const std::map<std::string, std::string> lists = {
        {"DIRECTIVES", "dir"}, {"INSTRUCTIONS", "ins"}, {"REGISTERS", "reg"}, {"OPERATORS", "op"}};
    for (const auto& group : root.SymbolGroups) labels[group->Attributes] = lists.at(group->Name);
    for (const auto& sub : root.Ranges) {
      const std::string label = sub->Name == "Remarks ;" ? "rem" : "str";
      labels[sub->DefaultAttri.get()] = label;
      labels[sub->NumberAttri.get()] = label;
    }
  }

  std::string Scan(std::string_view line) {
    std::string out;
    for (const auto& t : ScanLine(hl, line)) {
      if (!out.empty()) out += ' ';
      const auto label = labels.find(t.attributes);
      out += "[" + t.text + "]" + (label != labels.end() ? label->second : "?");
    }
    return out;
  }

  TRuleHighlighter hl;
  std::map<const THighlighterAttributes*, std::string> labels;
};

}  // namespace

TEST(BuiltinResource, StoredTextLayout) {
  const std::string_view text = BuiltinResource("ID_AM8051");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 224);
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
  EXPECT_TRUE(text.starts_with("<Highlighter>\n"));
  EXPECT_TRUE(text.ends_with("\n</Highlighter>\n"));
  EXPECT_THROW(BuiltinResource("ID_NONE"), EResourceNotFound);
}

TEST_F(BuiltinRules, LoadsTheDescribedModel) {
  EXPECT_EQ(hl.Info.General.Name, "8051 Assembler");
  EXPECT_EQ(hl.Info.General.FileTypeName, "ASM");
  EXPECT_EQ(hl.Info.General.Layout, "Standard");
  EXPECT_EQ(hl.Info.Author.Name, "Velmora");
  EXPECT_EQ(hl.Info.Release.Version, 1);
  EXPECT_EQ(hl.Info.Release.Revision, 0);
  EXPECT_EQ(hl.Info.Release.ReleaseType, rtBeta);
  EXPECT_DOUBLE_EQ(hl.Info.Release.Date, 39365.7189038889);
  EXPECT_TRUE(hl.Info.History.empty());
  EXPECT_EQ(hl.Info.Sample, std::vector<std::string>{""});

  const TRuleRange& root = *hl.Root;
  EXPECT_EQ(root.Name, "Root");
  EXPECT_FALSE(root.CaseSensitive());
  EXPECT_EQ(root.OpenSymbol->TermKind, TermAny);
  std::string delimiters;
  for (int c = 0; c < 256; ++c) {
    if (root.DelimiterChars[c]) delimiters += static_cast<char>(c);
  }
  EXPECT_EQ(delimiters, "\t\"#$'()+,-.:;<>?@[]");
  EXPECT_EQ(root.DefaultAttri->Background(), 16777215);
  EXPECT_EQ(root.NumberAttri->Foreground(), 16711680);

  const struct {
    const char* name;
    std::size_t words;
    TColor fore;
    TFontStyles style;
  } lists[] = {{"DIRECTIVES", 33, 32768, fsBold},
               {"INSTRUCTIONS", 45, 16711680, fsBold},
               {"REGISTERS", 18, 16711808, fsBold},
               {"OPERATORS", 8, 33023, 0}};
  ASSERT_EQ(root.SymbolGroupCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TRuleSymbolGroup& group = *root.SymbolGroups[i];
    EXPECT_EQ(group.Name, lists[i].name);
    EXPECT_EQ(group.Words.size(), lists[i].words) << lists[i].name;
    EXPECT_EQ(group.Attributes->Foreground(), lists[i].fore) << lists[i].name;
    EXPECT_EQ(group.Attributes->Background(), 16777215) << lists[i].name;
    EXPECT_EQ(group.Attributes->Style(), lists[i].style) << lists[i].name;
  }

  ASSERT_EQ(root.RangeCount(), 2);
  const TRuleRange& remarks = *root.Ranges[0];
  const TRuleRange& strings = *root.Ranges[1];
  EXPECT_EQ(remarks.Name, "Remarks ;");
  EXPECT_EQ(remarks.OpenSymbol->Text, ";");
  EXPECT_TRUE(remarks.CloseOnEol);
  EXPECT_EQ(remarks.DefaultAttri->Background(), 12572607);
  EXPECT_EQ(remarks.NumberAttri->Foreground(), 8421504);
  EXPECT_EQ(strings.Name, "Strings '..'");
  EXPECT_EQ(strings.CloseSymbol->Text, "'");
  EXPECT_FALSE(strings.CloseOnEol);
  EXPECT_EQ(strings.DefaultAttri->Foreground(), 255);
  EXPECT_EQ(strings.DelimiterChars, TRuleRange("", "").DelimiterChars);
}

TEST_F(BuiltinRules, DateNeedsTheCommaSeparator) {
  TRuleHighlighter point;
  LoadRules(point, BuiltinResource("ID_AM8051"), '.');
  EXPECT_EQ(point.Info.Release.Date, 0.0);
}

TEST_F(BuiltinRules, WriterReproducesTheStoredBytes) {
  EXPECT_EQ(SaveRules(hl, ','), BuiltinResource("ID_AM8051"));
}

TEST_F(BuiltinRules, ColoursOfSourceLines) {
  const struct {
    const char* line;
    const char* tokens;
  } cases[] = {
      {"\tLJMP\tSTART", "[\t]plain [LJMP]ins [\t]plain [START]plain"},
      {"\tORG\t100H", "[\t]plain [ORG]dir [\t]plain [100H]plain"},
      {"START:", "[START]plain [:]plain"},
      {"mov a,#10 ; load", "[mov]ins [ ]plain [a]reg [,]plain [#]op [10]num [ ]plain [;]rem [ ]rem [load]rem"},
      {"MOV A,#10H ; comment", "[MOV]ins [ ]plain [A]reg [,]plain [#]op [10H]plain [ ]plain [;]rem [ ]rem [comment]rem"},
      {"MOVX @DPTR,A", "[MOVX]ins [ ]plain [@]op [DPTR]reg [,]plain [A]reg"},
      {"JMP @A+DPTR", "[JMP]ins [ ]plain [@]op [A]reg [+]op [DPTR]reg"},
      {"SETB ACC.7", "[SETB]ins [ ]plain [ACC]reg [.]plain [7]num"},
      {"X EQU 5", "[X]plain [ ]plain [EQU]dir [ ]plain [5]num"},
      {"TITLE R8 TITL R7", "[TITLE]plain [ ]plain [R8]plain [ ]plain [TITL]dir [ ]plain [R7]reg"},
      {"DB 'AB;C'", "[DB]dir [ ]plain [']str [AB]str [;]str [C]str [']str"},
      {"CLR C", "[CLR]ins [ ]plain [C]reg"},
      {"XCHD A,@R0", "[XCHD]ins [ ]plain [A]reg [,]plain [@]op [R0]reg"},
      {"X = 5", "[X]plain [ ]plain [=]op [ ]plain [5]num"},
      {"X=5", "[X=5]plain"},
      {"X =5", "[X]plain [ ]plain [=5]plain"},
      {"MOVE ADDX ACCU A_1 MOV=", "[MOVE]plain [ ]plain [ADDX]plain [ ]plain [ACCU]plain [ ]plain [A_1]plain "
                                  "[ ]plain [MOV=]plain"},
      {"0FFH 1010B $", "[0FFH]plain [ ]plain [1010B]plain [ ]plain [$]op"},
      {"[R0]-1", "[[]op [R0]reg []]op [-]op [1]num"},
      {"\"xy\" ? x", "[\"]plain [xy]plain [\"]plain [ ]plain [?]plain [ ]plain [x]plain"},
      {"; it's 12", "[;]rem [ ]rem [it]rem [']rem [s]rem [ ]rem [12]rem"},
      {"", "[]plain"},
  };
  for (const auto& c : cases) {
    hl.ResetState();
    EXPECT_EQ(Scan(c.line), c.tokens) << c.line;
    EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get()) << c.line;
  }
}

TEST_F(BuiltinRules, StringRunsOnAcrossLines) {
  hl.ResetState();
  EXPECT_EQ(Scan("DB 'abc"), "[DB]dir [ ]plain [']str [abc]str");
  EXPECT_EQ(TScannerState(hl).CurrentRange->Name, "Strings '..'");
  EXPECT_EQ(Scan("mov ;"), "[mov]str [ ]str [;]str");
  EXPECT_EQ(Scan("def' ;x"), "[def]str [']str [ ]plain [;]rem [x]rem");
  EXPECT_EQ(TScannerState(hl).CurrentRange, hl.Root.get());
}
