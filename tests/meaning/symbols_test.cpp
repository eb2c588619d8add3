#include "meaning/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using meaning::TProgramSymbols;
using meaning::TSpan;
using meaning::TSymbolKind;

namespace {

// A use expected by line and the text it covers.
struct TUse {
  int line;
  int begin;
};

struct TExpectedSymbol {
  const char* name;
  TSymbolKind kind;
  int value;
  TSpan definition;
  std::vector<TUse> uses;
};

struct TProgramCase {
  const char* title;
  std::vector<std::string> lines;
  std::vector<TExpectedSymbol> symbols;
  std::vector<const char*> absent;  // names that must not be symbols
};

std::vector<TProgramCase> Cases() {
  return {
      {"every kind, forward references, a macro call, small letters",
       {
           "        LJMP start      ; forward",     // 1
           "LICZ    EQU 10",                        // 2
           "ZM      SET 1",                         // 3
           "ZM      SET ZM+LICZ",                   // 4
           "FLAGA   BIT 20H.1",                     // 5
           "LICZNIK REG 30H",                       // 6
           "CZEKAJ  MACRO",                         // 7
           "        DJNZ LICZNIK,$",                // 8
           "        ENDM",                          // 9
           "START:  MOV A,#LICZ+1",                 // 10
           "        SETB FLAGA",                    // 11
           "        czekaj",                        // 12
           "        SJMP START",                    // 13
           "        END",                           // 14
           "        SJMP START",                    // 15: after END, not read
       },
       {
           {"START", TSymbolKind::Label, 3, {10, 0, 5}, {{1, 13}, {13, 13}}},
           {"LICZ", TSymbolKind::Equ, 10, {2, 0, 4}, {{4, 15}, {10, 15}}},
           {"ZM", TSymbolKind::Set, 1, {3, 0, 2}, {{4, 0}, {4, 12}}},
           {"FLAGA", TSymbolKind::Bit, 0x01, {5, 0, 5}, {{11, 13}}},
           {"LICZNIK", TSymbolKind::Reg, 0x30, {6, 0, 7}, {{8, 13}}},
           {"CZEKAJ", TSymbolKind::Macro, 0, {7, 0, 6}, {{12, 8}}},
       },
       {}},
      {"IF branches: a false branch defines nothing, its names are still uses",
       {
           "WER     EQU 0",          // 1
           "        IF WER",         // 2
           "TYLKO:  MOV A,#WER",     // 3
           "        ELSE",           // 4
           "INNA:   NOP",            // 5
           "        ENDIF",          // 6
       },
       {
           {"WER", TSymbolKind::Equ, 0, {1, 0, 3}, {{2, 11}, {3, 15}}},
           {"INNA", TSymbolKind::Label, 0, {5, 0, 4}, {}},
       },
       {"TYLKO"}},
      {"a name defined twice: the first definition wins, the second is a use",
       {
           "X       EQU 1",     // 1
           "X       EQU 2",     // 2
           "L:      NOP",       // 3
           "L:      MOV A,#X",  // 4
       },
       {
           {"X", TSymbolKind::Equ, 1, {1, 0, 1}, {{2, 0}, {4, 15}}},
           {"L", TSymbolKind::Label, 0, {3, 0, 1}, {{4, 0}}},
       },
       {}},
      {"uses in expressions and bit selections; none in numbers, characters or comments",
       {
           "A1      EQU 3",                                  // 1
           "A2      EQU A1*2",                               // 2
           "        MOV A,#(A1+A2)*2-A1 ; A1 in a comment",  // 3
           "        MOV A,#0A1H",                            // 4
           "        DB 'A1',A2",                             // 5
           "        SETB 20H.A1",                            // 6
       },
       {
           {"A1", TSymbolKind::Equ, 3, {1, 0, 2}, {{2, 12}, {3, 16}, {3, 25}, {6, 17}}},
           {"A2", TSymbolKind::Equ, 6, {2, 0, 2}, {{3, 19}, {5, 16}}},
       },
       {}},
      {"names in double quotes are no uses, and a ';' in them starts no comment",
       {
           "A1      EQU 3",            // 1
           "        DB \"A1;\",A1",  // 2
       },
       {
           {"A1", TSymbolKind::Equ, 3, {1, 0, 2}, {{2, 17}}},
       },
       {}},
      {"a macro's parameters in its body are no uses of the symbols named like them",
       {
           "ILE     EQU 3",            // 1
           "DODAJ   MACRO ILE,CO",     // 2
           "        ADD A,#ILE+CO",    // 3
           "        ENDM",             // 4
           "        DODAJ 1,ILE",      // 5
       },
       {
           {"ILE", TSymbolKind::Equ, 3, {1, 0, 3}, {{5, 16}}},
           {"DODAJ", TSymbolKind::Macro, 0, {2, 0, 5}, {{5, 8}}},
       },
       {}},
      {"a label in a macro's body is defined on the call's line, with no place",
       {
           "M       MACRO",   // 1
           "W:      NOP",     // 2
           "        ENDM",    // 3
           "        M",       // 4
           "        SJMP W",  // 5
       },
       {
           {"M", TSymbolKind::Macro, 0, {1, 0, 1}, {{4, 8}}},
           {"W", TSymbolKind::Label, 0, {4, 0, 0}, {{2, 0}, {5, 13}}},
       },
       {}},
  };
}

}  // namespace

TEST(ProgramSymbols, TableOfPrograms) {
  for (const TProgramCase& c : Cases()) {
    SCOPED_TRACE(c.title);
    const TProgramSymbols symbols = TProgramSymbols::Analyse(c.lines);
    EXPECT_EQ(symbols.Symbols().size(), c.symbols.size());
    for (const TExpectedSymbol& e : c.symbols) {
      SCOPED_TRACE(e.name);
      const meaning::TSymbol* s = symbols.Find(e.name);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->kind, e.kind);
      EXPECT_EQ(s->value, e.value);
      EXPECT_EQ(s->definition, e.definition);
      ASSERT_EQ(s->uses.size(), e.uses.size());
      for (std::size_t i = 0; i < e.uses.size(); ++i) {
        const TSpan expected{e.uses[i].line, e.uses[i].begin, e.uses[i].begin + static_cast<int>(s->name.size())};
        EXPECT_EQ(s->uses[i], expected) << "use " << i;
      }
    }
    for (const char* name : c.absent) EXPECT_EQ(symbols.Find(name), nullptr) << name;
  }
}

TEST(ProgramSymbols, RecordsAreTheChecksAndFindIgnoresCase) {
  const TProgramSymbols symbols = TProgramSymbols::Analyse({"X EQU 1", "X EQU 2", "  MOV A,#Y"});
  ASSERT_EQ(symbols.Check().records.size(), 2u);
  EXPECT_EQ(symbols.Check().records[0].line, 2);
  EXPECT_EQ(symbols.Check().records[0].code, 29);
  EXPECT_EQ(symbols.Check().records[1].code, 26);
  EXPECT_NE(symbols.Find("x"), nullptr);
}

TEST(ProgramSymbols, CommentOnTheLineOrAbove) {
  const TProgramSymbols symbols = TProgramSymbols::Analyse({
      "; pętla główna",
      ";   czeka na klawisz",
      "PETLA:  NOP",
      "STALA   EQU 5 ; ile razy",
      "",
      "BEZ:    NOP",
  });
  EXPECT_EQ(symbols.Find("PETLA")->comment, "pętla główna\nczeka na klawisz");
  EXPECT_EQ(symbols.Find("STALA")->comment, "ile razy");
  EXPECT_EQ(symbols.Find("BEZ")->comment, "");
}

TEST(ProgramSymbols, NoNameAtInDoubleQuotesNorAfterASemicolonInThem) {
  const TProgramSymbols symbols = TProgramSymbols::Analyse({"CEL:    DB \"CEL;\",CEL"});
  EXPECT_EQ(symbols.NameAt(1, 13), "");
  EXPECT_EQ(symbols.NameAt(1, 19), "CEL");
}

TEST(ProgramSymbols, NameAtAndOccurrences) {
  const TProgramSymbols symbols = TProgramSymbols::Analyse({
      "        SJMP CEL ; CEL",
      "CEL:    MOV A,#'X'",
      "        DB 12H",
  });
  TSpan span;
  // In, at the end of and just after a name; none in a comment, a quote or a number.
  EXPECT_EQ(symbols.NameAt(1, 14, &span), "CEL");
  EXPECT_EQ(span, (TSpan{1, 13, 16}));
  EXPECT_EQ(symbols.NameAt(1, 16), "CEL");
  EXPECT_EQ(symbols.NameAt(1, 20), "");
  EXPECT_EQ(symbols.NameAt(2, 16), "");
  EXPECT_EQ(symbols.NameAt(3, 12), "");
  EXPECT_EQ(symbols.NameAt(9, 0), "");
  const std::vector<TSpan> all = symbols.Occurrences(*symbols.Find("CEL"));
  EXPECT_EQ(all, (std::vector<TSpan>{{1, 13, 16}, {2, 0, 3}}));
}
