#pragma once
// The rule-driven highlighter: a tree of ranges (lexical contexts) read from
// rule text, turned into per-range lookup tables, and a line scanner that
// hands the editor control one token at a time.
//
// All texts are single-byte (Windows-1250) std::string; a converted line
// ends in a byte 0, which is a delimiter of every prepared range.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/highlighter_base.h"

class TRuleHighlighter;
class TRuleRange;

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

// ------------------------------------------------------------ recognisers ---

// Decides, at the highlighter's ScanPos, whether a known symbol starts
// there. On true, `symbol` is set and ScanPos is one past the token; on
// false, ScanPos is at least one past the token's first byte and the
// scanner continues the token as plain text.
class TAbstractSymbol {
 public:
  virtual ~TAbstractSymbol() = default;
  virtual bool Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) = 0;
};

class TSymbolNode;

// Children of one tree node, in insertion order, at most one per character.
class TSymbolList {
 public:
  TSymbolList();
  ~TSymbolList();
  TSymbolList(const TSymbolList&) = delete;
  TSymbolList& operator=(const TSymbolList&) = delete;

  void AddNode(std::unique_ptr<TSymbolNode> node);
  TSymbolNode* FindNode(char ch) const {
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      if (chars_[i] == ch) return Nodes[i].get();
    }
    return nullptr;
  }
  int Count() const { return static_cast<int>(Nodes.size()); }
  bool Empty() const { return chars_.empty(); }

  std::vector<std::unique_ptr<TSymbolNode>> Nodes;

 private:
  // The characters of Nodes, in the same order: the walk searches these
  // bytes rather than following a pointer per child.
  std::string chars_;
};

class TSymbolNode {
 public:
  TSymbolNode(char ch, TRuleSymbol* symbol, TTermKind termKind);
  explicit TSymbolNode(char ch);

  char Ch;
  TTermKind TermKind = TermAuto;  // TermAuto (0) where no symbol ends
  TSymbolList Children;
  TRuleSymbol* Symbol = nullptr;  // not owned
};

// The character tree of every symbol that starts with one character.
class TSymbols : public TAbstractSymbol {
 public:
  TSymbols(char ch, TRuleSymbol* symbol, TTermKind termKind);
  // Adds the path for `text` (the symbol's text without its first
  // character, already case-converted) below the head node.
  void InsertSymbol(std::string_view text, TRuleSymbol* symbol, TTermKind termKind);
  bool Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) override;

  // The tree, built through the constructor and InsertSymbol.
  std::unique_ptr<TSymbolNode> HeadNode;

  // The same tree laid out for the walk: nodes in breadth-first order, the
  // children of a node next to each other, so that a step reads one small
  // record and a run of characters instead of chasing pointers; node 0 is
  // the head. InsertSymbol leaves it stale (rebuilding per insertion would
  // make long keyword lists quadratic); Flatten brings it up to date, and
  // Match and Prepare call it when needed.
  struct TFlatNode {
    TRuleSymbol* Symbol;
    std::uint32_t FirstChild;
    std::uint16_t ChildCount;
    TTermKind TermKind;
  };
  void Flatten();
  bool FlatStale() const { return flatStale_; }
  const TFlatNode* FlatNodes() const { return flatNodes_.data(); }
  const char* FlatChars() const { return flatChars_.data(); }
  std::uint32_t FlatNodeCount() const { return static_cast<std::uint32_t>(flatNodes_.size()); }

 private:
  bool flatStale_ = true;
  std::vector<TFlatNode> flatNodes_;
  std::string flatChars_;  // Ch of each flat node
};

// Plain text: never matches, so the scanner makes a run up to a delimiter.
class TDefaultSymbols : public TAbstractSymbol {
 public:
  explicit TDefaultSymbols(std::unique_ptr<TRuleSymbol> symbol);
  bool Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) override;

  std::unique_ptr<TRuleSymbol> Symbol;
};

// A delimiter byte that starts no symbol: a one-byte token (empty at the
// line end).
class TDefaultTermSymbols : public TAbstractSymbol {
 public:
  explicit TDefaultTermSymbols(std::unique_ptr<TRuleSymbol> symbol);
  bool Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) override;

  std::unique_ptr<TRuleSymbol> Symbol;
};

// A run of decimal digits followed by a delimiter.
class TNumberSymbols : public TAbstractSymbol {
 public:
  explicit TNumberSymbols(std::unique_ptr<TRuleSymbol> symbol);
  bool Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) override;

  std::unique_ptr<TRuleSymbol> Symbol;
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
  const unsigned char* ConvertTable() const { return convertTable_; }

  // Delimiter test of the scanner; valid while Prepared (the table is
  // rebuilt from DelimiterChars by Prepare).
  bool IsDelimiter(unsigned char c) const { return delimiters_[c]; }

  // What SymbolTable[c] holds, so that the scanner can run the shared
  // recognisers inline; valid while Prepared.
  enum TSlotKind : std::uint8_t { skPlain, skDelimiter, skNumber, skTree };
  TSlotKind SlotKind(unsigned char c) const { return slotKinds_[c]; }

  // The whole symbol table as one automaton over the converted bytes, so
  // that the scanner cuts every token with the same table walk: choosing a
  // recogniser per token, searching tree children and testing the end of
  // a match were each a branch that mispredicted often. From
  // ScanStart(first byte), each step reads
  //   row = ScanNext()[row | ScanColumns()[byte]]
  // where a row is a state shifted left by ScanShift() (kept shifted so
  // that a step is one OR and one load). 0 means no step (state 0 is never
  // entered): the token ends there, as the state's Symbol.
  // kScanRunOnAsPlain means the byte continues the token as plain text
  // (a failed match, or a plain first byte), up to a delimiter. Every
  // byte has a start state. Valid while Prepared; empty when it would be
  // too big (very long keyword lists), and the scanner then calls the
  // recognisers.
  struct TScanState {
    TRuleSymbol* Symbol;
    bool ChangesRange;  // the symbol closes this range or opens a sub-range
  };
  static constexpr std::uint32_t kScanRunOnAsPlain = 1;
  bool HasScanAutomaton() const { return !scanNext_.empty(); }
  std::uint32_t ScanStart(unsigned char c) const { return scanStart_[c]; }
  const std::uint32_t* ScanNext() const { return scanNext_.data(); }
  const std::uint8_t* ScanColumns() const { return scanColumns_.data(); }
  unsigned ScanShift() const { return scanShift_; }
  const TScanState* ScanStates() const { return scanStates_.data(); }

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
  void BuildSymbolTable();
  void BuildScanAutomaton();

  bool caseSensitive_ = false;
  const unsigned char* convertTable_;
  std::array<bool, 256> delimiters_{};
  std::array<TSlotKind, 256> slotKinds_{};
  std::vector<std::uint32_t> scanNext_;
  std::vector<TScanState> scanStates_;
  std::array<std::uint32_t, 256> scanStart_{};
  std::array<std::uint8_t, 256> scanColumns_{};
  unsigned scanShift_ = 0;
  // Owners of the character trees that SymbolTable points to.
  std::vector<std::unique_ptr<TSymbols>> trees_;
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

// ----------------------------------------------------------- highlighter ---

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

  // The stored property `Syntax`: the whole rule text as one string.
  std::string GetSyntax() const;
  void SetSyntax(std::string_view text);
  // Whether the property would be stored: when written against an
  // ancestor, or when the root has at least one sub-range.
  bool SyntaxStored(bool hasAncestor = false) const;

  // Token protocol.
  THighlighterAttributes* DefaultAttribute(int index) override;
  TCharSet WordChars() const override;
  std::string SampleText() const override;
  void SetSampleText(std::string_view text) override;
  std::string LanguageName() const override;
  bool AtEndOfLine() const override { return EndOfLine; }
  RangeState CurrentState() const override { return reinterpret_cast<RangeState>(CurrentRange); }
  std::string_view TokenText() const override;
  THighlighterAttributes* TokenAttribute() const override {
    return TokenSymbol != nullptr ? TokenSymbol->Attributes : nullptr;
  }
  int TokenKind() const override { return 1; }
  int TokenStart() const override { return TokenPos; }
  void NextToken() override;
  void StartLine(std::string_view text, int lineIndex) override;
  void RestoreState(RangeState state) override;
  void ResetState() override;

  std::unique_ptr<TRuleRange> Root;

  // Scanner state; the recognisers read ConvertedLine and CurrentRange and
  // move ScanPos.
  bool EndOfLine = false;
  bool LineEnded = false;
  std::string_view LineText;
  std::string ConvertedLine;  // the converted line plus a final byte 0; capacity reused
  std::int32_t LineNumber = 0;
  std::int32_t ScanPos = 0;
  std::int32_t TokenPos = 0;
  TRuleSymbol* TokenSymbol = nullptr;
  TRuleRange* CurrentRange = nullptr;

  TInfo Info;

 private:
  void ScanPlainRun(const TRuleRange& range, const char* line, std::int32_t& pos);
  std::int32_t MatchWithRecogniser(TRuleRange& range, unsigned char first);
};
