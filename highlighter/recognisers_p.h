#pragma once
// Inside the highlighter, for its own sources and tests: the recognisers
// that decide, one slot of a range's SymbolTable at a time, which symbol
// starts at a place of the line, and the scanner's state they read. The
// line scanner itself walks the tables of line_scanner_p.h instead; the
// recognisers' steps are the reference those tables are built to agree
// with (tests/highlighter/reference_scan.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/rule_highlighter.h"

// The scanner's state of one highlighter, to read and set: what StartLine,
// NextToken and the recognisers' Match work on.
class TScannerState {
 public:
  explicit TScannerState(TRuleHighlighter& highlighter)
      : EndOfLine(highlighter.EndOfLine),
        LineText(highlighter.LineText),
        ConvertedLine(highlighter.ConvertedLine),
        LineNumber(highlighter.LineNumber),
        ScanPos(highlighter.ScanPos),
        TokenPos(highlighter.TokenPos),
        TokenSymbol(highlighter.TokenSymbol),
        CurrentRange(highlighter.CurrentRange) {}

  bool& EndOfLine;
  std::string_view& LineText;
  // The line as the recognisers read it (see TConvertedLine).
  TConvertedLine& ConvertedLine;
  std::int32_t& LineNumber;
  std::int32_t& ScanPos;
  std::int32_t& TokenPos;
  TRuleSymbol*& TokenSymbol;
  TRuleRange*& CurrentRange;
};

// Decides, at the highlighter's ScanPos, whether a known symbol starts
// there. On true, `symbol` is set and ScanPos is one past the token; on
// false, ScanPos is at least one past the token's first byte and the
// scanner continues the token as plain text. Match reads the highlighter's
// ConvertedLine and CurrentRange and moves nothing but ScanPos.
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

  std::unique_ptr<TSymbolNode> HeadNode;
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
