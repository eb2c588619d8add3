#pragma once
// Inside the highlighter, for its own sources and tests: what Prepare puts
// in the slots of a range's SymbolTable, one recogniser per first byte of a
// token. They hold data only: the line scanner cuts tokens with the states
// that TRangeScan (line_scanner_p.h) makes of them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/rule_highlighter.h"

// What a slot does with a token that starts with its byte.
enum class TSlotKind : std::uint8_t {
  Plain,      // a run up to the next delimiter
  Delimiter,  // the one byte (none at the line end)
  Number,     // decimal digits before a delimiter, else plain text
  Tree,       // the longest text along the slot's character tree
};

class TAbstractSymbol {
 public:
  explicit TAbstractSymbol(TSlotKind kind) : Kind(kind) {}
  virtual ~TAbstractSymbol() = default;

  const TSlotKind Kind;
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
  // The characters of Nodes, in the same order, searched by FindNode.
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

  std::unique_ptr<TSymbolNode> HeadNode;
};

// The recognisers shared by the slots that no symbol claims; each returns
// its own symbol.
class TDefaultSymbols : public TAbstractSymbol {
 public:
  explicit TDefaultSymbols(std::unique_ptr<TRuleSymbol> symbol);

  std::unique_ptr<TRuleSymbol> Symbol;
};

class TDefaultTermSymbols : public TAbstractSymbol {
 public:
  explicit TDefaultTermSymbols(std::unique_ptr<TRuleSymbol> symbol);

  std::unique_ptr<TRuleSymbol> Symbol;
};

class TNumberSymbols : public TAbstractSymbol {
 public:
  explicit TNumberSymbols(std::unique_ptr<TRuleSymbol> symbol);

  std::unique_ptr<TRuleSymbol> Symbol;
};
