#pragma once
// Inside the line scanner, for the highlighter's own sources and tests:
// the tables Prepare builds for scanning, and the tokens of the line being
// read.
//
// The ranges of a rule tree are scanned by one automaton (TTreeScan) that
// reads a line a byte at a time with one table step per byte and no branch
// that depends on the bytes: its symbol trees, numbers, delimiters, plain
// runs and the changes between ranges are all states and steps. A step
// that ends a token enters a state that only a token's first byte enters,
// and those states are numbered last, so whether a token ended is a
// comparison whose result is added to the token count; the end and the
// state are stored at the count every step, a store that the next step
// overwrites unless a token ended. Letter case is folded by the column
// tables, which index the line's bytes as they are: there is one for each
// conversion a line can start with.
//
// Every range is described once, as the states a token walks through
// over converted bytes (TRangeScan); the tree's automaton is filled from
// those states. A range whose part of the automaton would be too large
// (very long keyword lists) is stepped through the same states one byte at
// a time, a state's steps searched in turn; the automaton hands such a
// range over by entering its exit state.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "highlighter/recognisers_p.h"
#include "highlighter/rule_highlighter.h"

// A range's states, and where the tree's automaton starts its tokens.
class TRangeScan {
 public:
  // The tables for one conversion of the line's bytes, indexed by the
  // byte as it stands in the line.
  struct TFold {
    std::array<bool, 256> Delimiter;  // the converted byte is a delimiter
    std::array<unsigned char, 256> Convert;
  };

  // One state of the range's automaton. From it a converted byte takes the
  // state's step for that byte if it has one; otherwise the token ends
  // before the byte, with the state's stop, where the byte is a delimiter
  // or the state does not run on, and goes on as plain text where it does.
  struct TState {
    TScanStop Stop;
    std::uint32_t FirstStep;  // into Steps; a state's steps lie together
    std::uint32_t StepCount;
    bool RunsOnAsPlain;
    bool Head;  // entered only by a token's first byte
  };
  struct TStep {
    unsigned char Byte;  // converted
    std::uint32_t To;
  };

  // Built by Prepare once the range's SymbolTable is filled.
  explicit TRangeScan(TRuleRange& range);
  TRangeScan(const TRangeScan&) = delete;
  TRangeScan& operator=(const TRangeScan&) = delete;

  static const TRangeScan& Of(const TRuleRange& range) { return *range.scan_; }
  static TRangeScan& Of(TRuleRange& range) { return *range.scan_; }
  // Fold 0: the line as it is; fold 1: ASCII a-z upper-cased.
  static int FoldOf(const TRuleRange& range) { return range.CaseSensitive() ? 0 : 1; }

  TRuleRange* Range;
  TRuleRange* Parent;
  bool CloseOnTerm;
  TFold Fold[2];
  std::vector<TState> States;
  std::vector<TStep> Steps;
  // The state a token's first byte enters, by the byte converted.
  std::array<std::uint32_t, 256> Start{};
  std::uint32_t PlainRun = 0;   // a plain run after its first byte
  std::uint32_t Delimiter = 0;  // the one byte of a delimiter's token

  // Set by the tree's automaton. StartRow: the row of the state before a
  // token's first byte in this range (without the switch to the parent of
  // a range that closes on a delimiter), 0 where the range is scanned
  // without the automaton. LineStartRow: the same where a line can start
  // here without that switch, 0 otherwise. EmptyLineStop: the stop of the
  // one token of an empty line that starts here.
  std::uint32_t StartRow = 0;
  std::uint32_t LineStartRow = 0;
  std::uintptr_t EmptyLineStop = 0;
};

// Past RangeEntries a range's part of the tree's table costs more memory
// and build time than the searches of its states' steps it replaces
// (counted as a table of the range's own, a power-of-two row of its own
// columns per state); past TreeEntries for the whole table, the ranges
// with the most states are left out. Tests lower them to have ranges
// scanned without the automaton.
struct TScanLimits {
  std::size_t RangeEntries = std::size_t{1} << 20;
  std::size_t TreeEntries = std::size_t{1} << 22;
};

// The automaton of a whole rule tree.
//
// A row is the byte offset of a state's entry in Table: the state's stop
// (the token's symbol and the range after it) followed by one 32-bit row
// per column, the state entered on a byte of that column. A step reads
//   row = the 32 bits at Column[fold][byte] + row,
// Column holding the address of the byte's column in the entry at row 0,
// so that a step is one load (an addition first would lengthen the chain
// of steps, one per byte of the line, by a cycle each).
// Rows of states that only a token's first byte enters start at HeadRow.
class TTreeScan {
 public:
  // Built by the root's Prepare, from the TRangeScan of every range.
  explicit TTreeScan(TRuleRange& root);
  TTreeScan(const TTreeScan&) = delete;
  TTreeScan& operator=(const TTreeScan&) = delete;

  static inline TScanLimits Limits;

  static const TTreeScan* Of(const TRuleRange& root) { return root.treeScan_.get(); }

  static std::uint32_t Step(std::uint32_t row, const std::byte* const* column, unsigned char byte) {
    std::uint32_t to;
    std::memcpy(&to, column[byte] + row, sizeof to);
    return to;
  }
  const TScanStop& StopOfRow(std::uintptr_t row) const {
    return *reinterpret_cast<const TScanStop*>(Table.get() + row);
  }
  // Where a token's stop is kept: a token holds its stop's distance from
  // Base (the stops of the automaton's states are in the table, at their
  // rows; those of ranges without the automaton are in their TRangeScan).
  std::uintptr_t Base() const { return reinterpret_cast<std::uintptr_t>(Table.get()); }
  std::uintptr_t OffsetOf(const TScanStop& stop) const { return reinterpret_cast<std::uintptr_t>(&stop) - Base(); }
  bool IsEnd(std::uint32_t row) const { return row == EndRow || row == AfterEndRow; }
  bool IsExit(std::uint32_t row) const { return row == ExitRow || row == AfterExitRow; }

  std::unique_ptr<std::byte[]> Table;
  std::array<const std::byte*, 256> Column[2]{};  // by fold
  std::uint32_t HeadRow = 0;
  // The line has ended (at the final 0, or a 0 inside it): EndRow is entered
  // by the step that ends the last token, AfterEndRow by every step after.
  std::uint32_t EndRow = 0;
  std::uint32_t AfterEndRow = 0;
  // The next token is in a range scanned without the automaton.
  std::uint32_t ExitRow = 0;
  std::uint32_t AfterExitRow = 0;
};

// The line being scanned and its tokens: the ends and the stops (as
// distances from TTreeScan::Base), in two arrays, so that the automaton
// stores each with one instruction.
class TLineBuffer {
 public:
  // Tokens cut per batch: enough for every line but very long ones, whose
  // tokens then need no more memory than this. A walk over n bytes stores
  // at up to n + 1 places.
  static constexpr std::size_t kBatch = 4096;

  // Copies the line and ends the copy with a 0 (for the steps without the
  // automaton, which read up to the 0).
  void Take(std::string_view text);
  const unsigned char* Bytes() const { return bytes_.get(); }
  std::size_t Size() const { return size_; }

  std::array<std::int32_t, kBatch + 1> Ends{};
  std::array<std::uintptr_t, kBatch + 1> Stops{};
  // The conversion the line started with (see TRangeScan::FoldOf).
  int Fold = 0;

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};
