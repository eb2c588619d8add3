#pragma once
// Inside the line scanner, for the highlighter's own sources and tests:
// the tables Prepare builds for scanning a range, and the tokens of the
// line being read.
//
// StartLine cuts the whole line at once. A token starts with one table
// access by its first byte and goes on by an automaton over the bytes that
// follow, which covers the range's symbol trees, its numbers, its
// delimiters and its plain runs, so every token is cut by the same steps
// (choosing a recogniser per token, searching tree children and testing
// the end of a match were each a branch that mispredicted often). Letter
// case is folded by the tables, which index the line's bytes as they are:
// there is one set for each conversion the line can start with. A range
// whose automaton would be too large (very long keyword lists) is scanned
// with the same matching steps as the recognisers', on a flat copy of its
// trees.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "highlighter/rule_highlighter.h"

class TRangeScan {
 public:
  // A row is a state shifted left by Shift; a step reads
  //   row = Next[row | Column[byte]]
  // 0 means no step (state 0 is never entered): the token ends there, as
  // the state's stop says. kRunOnAsPlain means the byte continues the
  // token as plain text (a failed match, or a plain first byte) up to a
  // delimiter.
  static constexpr std::uint32_t kRunOnAsPlain = 1;

  // The tables for one conversion of the line's bytes, indexed by the
  // byte as it stands in the line.
  struct TFold {
    std::array<std::uint32_t, 256> Start;  // the row of a token's first byte
    std::array<std::uint8_t, 256> Column;
    std::array<bool, 256> Delimiter;   // the converted byte is a delimiter
    std::array<std::uint8_t, 256> Slot;  // TSlot of the converted byte
    std::array<std::uint16_t, 256> Tree;  // index into Trees, for a tree slot
    std::array<unsigned char, 256> Convert;
  };
  enum TSlot : std::uint8_t { sPlain, sDelimiter, sNumber, sTree };

  // The trees laid out for the recognisers' steps: nodes in breadth-first
  // order, the children of a node next to each other; node 0 is the head.
  struct TFlatNode {
    TScanStop Stop;  // Stop.Symbol is none where no symbol ends
    std::uint32_t FirstChild;
    std::uint16_t ChildCount;
    TTermKind TermKind;
  };
  struct TFlatTree {
    std::vector<TFlatNode> Nodes;
    std::string Chars;  // the character of each node
  };

  // Built by Prepare once the range's SymbolTable is filled.
  TRangeScan(TRuleRange& range, const std::vector<std::unique_ptr<TSymbols>>& trees,
             const std::array<std::uint8_t, 256>& slots);
  // Walk refers to the object itself.
  TRangeScan(const TRangeScan&) = delete;
  TRangeScan& operator=(const TRangeScan&) = delete;

  static const TRangeScan& Of(const TRuleRange& range) { return *range.scan_; }

  // What the automaton's walk reads, for one conversion, side by side.
  struct TWalk {
    const std::uint32_t* Next;
    const std::uint32_t* Start;
    const std::uint8_t* Column;
    const bool* Delimiter;
    const TRangeScan* Scan;
    std::uint32_t ChangeRow;
    std::uint32_t PlainRow;
  };

  bool HasAutomaton() const { return !Next.empty(); }
  // Fold 0: the line as it is; fold 1: ASCII a-z upper-cased.
  static int FoldOf(const TRuleRange& range) { return range.CaseSensitive() ? 0 : 1; }
  // The range's ConvertChar as a table that lives as long as the program.
  static const unsigned char* ConvertTableOf(const TRuleRange& range) { return range.convertTable_; }

  TRuleRange* Range;
  TRuleRange* Parent;
  bool CloseOnTerm;
  // The range has an automaton and does not close on a delimiter: the
  // common case that StartLine cuts itself.
  bool Simple = false;
  TWalk Walk[2];
  TFold Fold[2];
  std::vector<std::uint32_t> Next;  // empty: no automaton
  unsigned Shift = 0;
  std::vector<TScanStop> Stops;  // by state
  // The same stops spaced like the rows: the stop of row r is at the byte
  // offset 4 r of StopsByRow.
  std::vector<TScanStop> StopsByRow;
  const TScanStop* StopOfRow(std::uint32_t row) const {
    return reinterpret_cast<const TScanStop*>(reinterpret_cast<const char*>(StopsByRow.data()) +
                                              std::size_t{row} * sizeof(std::uint32_t));
  }
  // The row from which on a state's stop changes the range, a power of
  // two; also the start row of the byte 0. And the row of a plain run.
  std::uint32_t ChangeRow = 0;
  std::uint32_t PlainRow = 0;
  TScanStop PlainStop;
  TScanStop TermStop;
  TScanStop NumberStop;
  std::vector<TFlatTree> Trees;

 private:
  bool BuildAutomaton(const TRuleRange& range, const std::array<std::uint8_t, 256>& slots,
                      const std::array<std::uint16_t, 256>& treeOfSlot, std::array<std::uint32_t, 256>& startRow,
                      std::array<std::uint8_t, 256>& columns);
};

// The line being scanned: its bytes with a final 0, and its tokens.
class TLineBuffer {
 public:
  // Tokens cut per batch: enough for every line but very long ones, whose
  // tokens then need no more memory than this.
  static constexpr std::size_t kBatch = 4096;

  // Copies the line and ends the copy with a 0.
  void Take(std::string_view text);
  const unsigned char* Bytes() const { return bytes_.get(); }
  std::size_t Size() const { return size_; }
  TScanToken* Tokens() { return tokens_.data(); }

  // The conversion the line started with (see TRangeScan::FoldOf).
  int Fold = 0;

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::array<TScanToken, kBatch> tokens_{};
};

// For the tests: whether the range is scanned by its automaton.
inline bool HasScanAutomaton(const TRuleRange& range) { return TRangeScan::Of(range).HasAutomaton(); }
