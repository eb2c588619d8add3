#pragma once
// The rule-driven highlighter: a tree of ranges (lexical contexts) read from
// rule text, turned into per-range lookup tables, and a line scanner that
// hands the editor control one token at a time.
//
// All texts are single-byte (Windows-1250) std::string; a line is matched
// as if it ended in a byte 0, which is a delimiter of every prepared range.
// Inside the highlighter, for its own sources and tests: the recognisers
// of the lookup tables (recognisers_p.h), and the states and the automaton
// the scanner builds of them and walks (line_scanner_p.h).

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hlbase/highlighter_base.h"

class TRuleHighlighter;
class TRuleRange;
class TAbstractSymbol;
class TSymbols;
class TNumberSymbols;
class TDefaultSymbols;
class TDefaultTermSymbols;
class TRangeScan;
class TTreeScan;
class TLineBuffer;
class TScannerState;

// How the end of a symbol's match is judged.
enum TTermKind : std::uint8_t {
  TermAuto = 0,       // decided by Prepare from the symbol's last character
  TermAny = 1,        // accepted whatever follows
  TermDelimited = 2,  // accepted only before a delimiter of the scanning range
};

enum TReleaseType : std::uint8_t {
  rtInternalTest = 0,
  rtBeta = 1,
  rtRelease = 2,
};

// Raised by the rule text reader; what() is the message shown to the user.
class ERuleTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- model ---

// One matchable text: a keyword, or the text that opens or closes a range.
class TRuleSymbol {
 public:
  TRuleSymbol(std::string text, THighlighterAttributes* attributes);

  THighlighterAttributes* Attributes = nullptr;  // not owned
  TRuleRange* OpenRange = nullptr;               // not owned; set by Prepare
  TTermKind TermKind = TermAuto;
  std::string Text;
};

// A keyword list: words in the order given, duplicates kept, no case folding.
class TRuleSymbolGroup {
 public:
  // One word per line of wordsText (CR, LF or CR LF); an empty text gives
  // no words.
  TRuleSymbolGroup(std::string_view wordsText, THighlighterAttributes* attributes);

  THighlighterAttributes* Attributes = nullptr;  // owned by the range's AttributeList
  std::vector<std::string> Words;
  std::string Name;
};

// ----------------------------------------------------------------- range ---

// One lexical context. Owns its symbols, sub-ranges, keyword lists,
// attributes and everything Prepare builds.
class TRuleRange {
 public:
  // A new range has CaseSensitive false and, to agree with that flag,
  // upper-casing conversions: it matches in any letter case, exactly as a
  // range read from rule text that says CaseSensitive False.
  TRuleRange(std::string_view openText, std::string_view closeText);
  ~TRuleRange();
  TRuleRange(const TRuleRange&) = delete;
  TRuleRange& operator=(const TRuleRange&) = delete;

  // Model operations.
  int AddRange(std::unique_ptr<TRuleRange> range);
  void AddSymbol(std::unique_ptr<TRuleSymbol> symbol);
  int AddSymbolGroup(std::unique_ptr<TRuleSymbolGroup> group);
  THighlighterAttributes* AddAttribute(std::string name);
  TRuleSymbol* FindSymbol(std::string_view text) const;
  int RangeCount() const { return static_cast<int>(Ranges.size()); }
  int SymbolGroupCount() const { return static_cast<int>(SymbolGroups.size()); }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  void Clear();

  // Lookup tables.
  void Prepare(TRuleRange* parent);
  void Reset();
  TRuleSymbol* EnsureSymbol(const TRuleSymbol& source, THighlighterAttributes* fallback);
  void SortSymbols();

  // Case conversion applied before matching: ASCII a-z upper-cased when
  // the range is not case-sensitive, identity otherwise.
  char ConvertChar(char c) const {
    return static_cast<char>(convertTable_[static_cast<unsigned char>(c)]);
  }
  std::string ConvertText(std::string_view text) const;

  std::unique_ptr<TRuleSymbol> CloseSymbol;
  std::unique_ptr<TRuleSymbol> OpenSymbol;  // TermKind carries AnyTerm
  bool CloseOnTerm = false;
  bool CloseOnEol = false;
  TRuleRange* Parent = nullptr;          // not owned; the root is its own parent
  TRuleSymbol* ClosingSymbol = nullptr;  // an entry of Symbols, or none
  std::vector<std::unique_ptr<TRuleSymbol>> Symbols;
  std::vector<std::unique_ptr<TRuleRange>> Ranges;
  std::vector<std::unique_ptr<TRuleSymbolGroup>> SymbolGroups;
  std::unique_ptr<TRuleSymbol> DefaultSymbol;
  std::unique_ptr<TNumberSymbols> NumberSymbols;
  std::unique_ptr<TDefaultSymbols> DefaultSymbols;
  std::unique_ptr<TDefaultTermSymbols> DefaultTermSymbols;
  std::unique_ptr<THighlighterAttributes> DefaultAttri;  // "Default Packages"
  std::unique_ptr<THighlighterAttributes> NumberAttri;   // "Number"
  std::vector<std::unique_ptr<THighlighterAttributes>> AttributeList;
  TCharSet DelimiterChars;
  std::array<TAbstractSymbol*, 256> SymbolTable{};  // not owned here; see trees_
  bool Prepared = false;
  std::string Name;

 private:
  friend class TRangeScan;  // line_scanner_p.h
  friend class TTreeScan;
  friend class TRuleHighlighter;

  void BuildSymbolTable();

  // The highlighter whose root this is: the tokens it has still to hand
  // out of a line were cut with this tree's tables, so a Reset anywhere in
  // the tree ends that line.
  TRuleHighlighter* owner_ = nullptr;

  bool caseSensitive_ = false;
  const unsigned char* convertTable_;
  // Owners of the character trees that SymbolTable points to.
  std::vector<std::unique_ptr<TSymbols>> trees_;
  // What the line scanner walks, made of the recognisers by Prepare: the
  // range's states, and treeScan_, of the root (the range prepared as its
  // own parent), the automaton of the whole tree; a Reset anywhere in the
  // tree drops it.
  std::unique_ptr<TRangeScan> scan_;
  std::unique_ptr<TTreeScan> treeScan_;
};

// ------------------------------------------------------ descriptive data ---

struct TAuthorInfo {
  std::string Name;
  std::string Email;
  std::string Web;
  std::string Copyright;
  std::string Company;
  std::string Remark;
};

struct THighInfo {
  std::string Name;
  std::string FileTypeName;
  std::string Layout;
};

struct TReleaseInfo {
  std::int32_t Version = 0;
  std::int32_t Revision = 0;
  TReleaseType ReleaseType = rtInternalTest;
  double Date = 0.0;  // OLE Automation day count (days since 1899-12-30)
};

struct TInfo {
  TAuthorInfo Author;
  TReleaseInfo Release;
  THighInfo General;
  std::vector<std::string> History;
  std::vector<std::string> Sample;
};

// The decimal separator of the C++ global locale, used for dates in rule
// text unless a caller passes one.
char RuleTextDecimalSeparator();

// ------------------------------------------------------------ highlighter ---

// What a token cut by StartLine (see line_scanner_p.h) stops with: its
// symbol, and the range in effect after it.
struct TScanStop {
  TRuleSymbol* Symbol;
  TRuleRange* Next;
};

class TRuleHighlighter : public TCustomHighlighter {
 public:
  TRuleHighlighter();
  ~TRuleHighlighter() override;

  // Model.
  void Clear();
  void Prepare();

  // Rule text. LoadFromStream replaces the keyword lists and sub-ranges
  // and notifies the change listeners; it throws ERuleTextError for a
  // malformed text and lets stream errors pass.
  void LoadFromStream(std::istream& stream, char decimalSeparator = RuleTextDecimalSeparator());
  void SaveToStream(std::ostream& stream, char decimalSeparator = RuleTextDecimalSeparator()) const;

  // `Syntax`: the whole rule text as one string (get: the writer's text;
  // set: the reader).
  std::string GetSyntax() const;
  void SetSyntax(std::string_view text);

  // Descriptive values, which the editor control does not ask for: the
  // lines of Info.Sample, each ended by CR LF (set: split at CR, LF or the
  // pair); the language's name; the kind of every token.
  std::string SampleText() const;
  void SetSampleText(std::string_view text);
  std::string LanguageName() const;
  int TokenKind() const { return 1; }

  // Token protocol.
  THighlighterAttributes* DefaultAttribute(int index) override;
  TCharSet WordChars() const override;
  bool AtEndOfLine() const override { return EndOfLine; }
  RangeState CurrentState() const override { return reinterpret_cast<RangeState>(CurrentRange); }
  std::string_view TokenText() const override {
    return {LineText.data() + TokenPos, static_cast<std::size_t>(ScanPos - TokenPos)};
  }
  THighlighterAttributes* TokenAttribute() const override {
    return TokenSymbol != nullptr ? TokenSymbol->Attributes : nullptr;
  }
  int TokenStart() const override { return TokenPos; }
  // Where the current token ends: one past its last byte, counted as
  // TokenStart is. Not part of the protocol; for the command-line tool's
  // writers, which read a token's place without a virtual call.
  std::int32_t TokenEnd() const { return ScanPos; }
  // Hands out the next token that StartLine cut (inline for callers that
  // name this class).
  void NextToken() override {
    if (LineEnded) {
      // The end-of-line step: a range that closes at the line end or on a
      // delimiter (the final byte 0 is one) closes.
      if (CurrentRange->CloseOnEol || CurrentRange->CloseOnTerm) CurrentRange = CurrentRange->Parent;
      EndOfLine = true;
      return;
    }
    const std::size_t token = nextToken_;
    TokenPos = ScanPos;
    ScanPos = tokenEnds_[token];
    const auto* stop = reinterpret_cast<const TScanStop*>(stopBase_ + tokenStops_[token]);
    TokenSymbol = stop->Symbol;
    CurrentRange = stop->Next;
    nextToken_ = token + 1;
    if (token == lastToken_) [[unlikely]] {
      if (lastEndsLine_) {
        LineEnded = true;
      } else {
        ScanNextBatch();
      }
    }
  }
  void StartLine(std::string_view text, int lineIndex) override;
  // Scans rest in CurrentRange with the case rule of the range the line
  // started in (which decides for the whole line).
  bool ContinueLine(std::string_view rest, int lineIndex, RangeState lineStartState) override;
  // One byte: see line_scanner.cpp.
  int TokenLookahead() const override;
  void RestoreState(RangeState state) override;
  void ResetState() override;

  std::unique_ptr<TRuleRange> Root;
  TInfo Info;

 private:
  // The tests read and set the scanner's state through a TScannerState of
  // their own; a Reset in the tree ends the line.
  friend class TScannerState;
  friend class TRuleRange;

  // Scanner state.
  bool EndOfLine = false;
  bool LineEnded = false;
  std::string_view LineText;
  std::int32_t ScanPos = 0;
  std::int32_t TokenPos = 0;
  TRuleSymbol* TokenSymbol = nullptr;
  TRuleRange* CurrentRange = nullptr;

  // StartLine cuts the tokens of a line (of a long line, of a batch of it)
  // into line_, the common case itself and the rest with ScanRest;
  // NextToken hands them out one at a time from nextToken_.
  // StartLine with the case rule of lineStart.
  void StartLineIn(std::string_view text, const TRuleRange& lineStart);
  [[gnu::noinline]] void ScanRest(std::size_t pos, TRuleRange* range, std::uint32_t row);
  void ScanNextBatch();
  void HandOut(std::size_t count, bool endsLine) {
    nextToken_ = 0;
    lastToken_ = count - 1;
    lastEndsLine_ = endsLine;
  }

  std::unique_ptr<TLineBuffer> line_;
  // The tokens: their ends, and their stops as distances from stopBase_.
  const std::int32_t* tokenEnds_ = nullptr;
  const std::uintptr_t* tokenStops_ = nullptr;
  std::uintptr_t stopBase_ = 0;
  std::size_t nextToken_ = 0;
  std::size_t lastToken_ = 0;
  bool lastEndsLine_ = false;  // the line ends after lastToken_
  // Where the next batch of a long line starts: at resumePos_, inside a
  // token in the automaton's state resumeRow_, or after a token where
  // resumeRow_ is 0.
  std::size_t resumePos_ = 0;
  std::uint32_t resumeRow_ = 0;
};
