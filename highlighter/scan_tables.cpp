// The tables the line scanner walks: each range's states, and the
// automaton of the whole rule tree made of them, with letter case folded.

#include <algorithm>
#include <map>
#include <span>
#include <unordered_map>

#include "highlighter/line_scanner_p.h"
#include "text/ascii.h"

TRangeScan::TRangeScan(TRuleRange& range)
    : Range(&range), Parent(range.Parent), CloseOnTerm(range.CloseOnTerm) {
  for (int fold = 0; fold < 2; ++fold) {
    TFold& f = Fold[fold];
    for (int b = 0; b < 256; ++b) {
      const int c = fold == 1 ? static_cast<unsigned char>(AsciiUpper(static_cast<char>(b))) : b;
      f.Convert[b] = static_cast<unsigned char>(c);
      f.Delimiter[b] = range.DelimiterChars[c];
    }
  }

  // Closing wins over an entry that would also open a sub-range.
  const auto stopOf = [&range](TRuleSymbol* symbol) -> TScanStop {
    TRuleRange* next = &range;
    if (symbol == range.ClosingSymbol) {
      next = range.Parent;
    } else if (symbol->OpenRange != nullptr) {
      next = symbol->OpenRange;
    }
    return {symbol, next};
  };
  struct TFrom {
    std::uint32_t state;
    TStep step;
  };
  std::vector<TFrom> steps;
  const auto addState = [this](const TScanStop& stop, bool runsOn, bool head) {
    States.push_back({stop, 0, 0, runsOn, head});
    return static_cast<std::uint32_t>(States.size() - 1);
  };
  const auto digits = [&steps](std::uint32_t from, std::uint32_t to) {
    for (unsigned char d = '0'; d <= '9'; ++d) steps.push_back({from, {d, to}});
  };

  // The slots' kinds as states: every kind is cut by these steps alone,
  // in the tree's automaton and where a range is stepped through without
  // it.
  //   Plain: the first byte and the run after it go on to a delimiter.
  //   Delimiter: a token of one byte.
  //   Number: the longest run of digits, accepted before a delimiter.
  //   Tree: a state per node, the children its steps; the node where the
  //     walk stops decides (longest path, no backtracking): its symbol is
  //     accepted when its term kind allows what follows, and a node where
  //     no symbol ends gives plain text.
  const TScanStop plain{range.DefaultSymbol.get(), &range};
  const TScanStop number{range.NumberSymbols->Symbol.get(), &range};
  const std::uint32_t plainHead = addState(plain, true, true);
  PlainRun = addState(plain, true, false);
  Delimiter = addState({range.DefaultTermSymbols->Symbol.get(), &range}, false, true);
  const std::uint32_t numberHead = addState(number, true, true);
  const std::uint32_t numberRun = addState(number, true, false);
  digits(numberHead, numberRun);
  digits(numberRun, numberRun);
  std::unordered_map<const TAbstractSymbol*, std::uint32_t> treeStart;
  for (const auto& tree : range.trees_) {
    const auto first = static_cast<std::uint32_t>(States.size());
    treeStart.emplace(tree.get(), first);
    // Nodes in breadth-first order, numbered as they are met.
    std::vector<const TSymbolNode*> order{tree->HeadNode.get()};
    for (std::size_t i = 0; i < order.size(); ++i) {
      const TSymbolNode& node = *order[i];
      for (const auto& child : node.Children.Nodes) {
        steps.push_back({first + static_cast<std::uint32_t>(i),
                         {static_cast<unsigned char>(child->Ch), first + static_cast<std::uint32_t>(order.size())}});
        order.push_back(child.get());
      }
      const bool hasSymbol = node.Symbol != nullptr;
      addState(hasSymbol ? stopOf(node.Symbol) : plain, !(hasSymbol && node.TermKind == TermAny), i == 0);
    }
  }
  for (int c = 0; c < 256; ++c) {
    const TAbstractSymbol* slot = range.SymbolTable[c];
    switch (slot->Kind) {
      case TSlotKind::Plain: Start[c] = plainHead; break;
      case TSlotKind::Delimiter: Start[c] = Delimiter; break;
      case TSlotKind::Number: Start[c] = numberHead; break;
      case TSlotKind::Tree: Start[c] = treeStart.at(slot); break;
    }
  }

  std::stable_sort(steps.begin(), steps.end(), [](const TFrom& x, const TFrom& y) { return x.state < y.state; });
  Steps.reserve(steps.size());
  for (const TFrom& from : steps) {
    TState& state = States[from.state];
    if (state.StepCount == 0) state.FirstStep = static_cast<std::uint32_t>(Steps.size());
    ++state.StepCount;
    Steps.push_back(from.step);
  }
}

namespace {

// One range's part of the tree's automaton: its states' rows.
struct TRangeAutomaton {
  TRangeScan* scan = nullptr;
  std::array<bool, 256> stepByte{};  // some state takes a step on the byte
  std::vector<std::uint32_t> rows;   // by state
  std::uint32_t startRow = 0;
};

// The automaton of one range, or false when it would be too large.
bool BuildRangeAutomaton(TRangeScan& scan, TRangeAutomaton& a) {
  a.scan = &scan;
  // Columns of the range's own table: delimiters no step takes, the other
  // bytes no step takes, and one per byte that some step takes.
  std::size_t columns = 2;
  for (const TRangeScan::TStep& step : scan.Steps) {
    if (!a.stepByte[step.Byte]) ++columns;
    a.stepByte[step.Byte] = true;
  }
  unsigned shift = 2;
  while ((std::size_t{1} << shift) < columns) ++shift;
  return scan.States.size() <= (TTreeScan::Limits.RangeEntries >> shift);
}

// Columns: the converted bytes that no state of any of the automata tells
// apart share one. A step depends on the byte through the ranges' steps,
// their delimiters, the state a token starting with it enters, and whether
// it is the 0 that ends the line.
struct TColumns {
  std::array<std::uint16_t, 256> of{};
  std::vector<unsigned char> sample;  // a byte of each column
};

TColumns Classify(std::span<const std::unique_ptr<TRangeAutomaton>> automata) {
  TColumns columns;
  std::map<std::vector<std::uint32_t>, std::uint16_t> known;
  for (int c = 0; c < 256; ++c) {
    std::vector<std::uint32_t> key{c == 0};
    for (const auto& a : automata) {
      key.push_back(a->scan->Fold[0].Delimiter[c]);
      key.push_back(a->scan->Start[c]);
      key.push_back(a->stepByte[c] ? c : 256);
    }
    const auto [it, added] = known.emplace(std::move(key), static_cast<std::uint16_t>(columns.sample.size()));
    if (added) columns.sample.push_back(static_cast<unsigned char>(c));
    columns.of[c] = it->second;
  }
  return columns;
}

// The states of every range, a row before a token's first byte in each,
// and the four rows of the line's end and of the exit.
std::size_t TableEntries(std::span<const std::unique_ptr<TRangeAutomaton>> automata, const TColumns& columns) {
  std::size_t rows = 4 + automata.size();
  for (const auto& a : automata) rows += a->scan->States.size();
  return rows * columns.sample.size();
}

void CollectRanges(TRuleRange& range, std::vector<TRuleRange*>& out) {
  out.push_back(&range);
  for (const auto& sub : range.Ranges) CollectRanges(*sub, out);
}

using TAutomata = std::vector<std::unique_ptr<TRangeAutomaton>>;
using TAutomatonOf = std::unordered_map<const TRuleRange*, const TRangeAutomaton*>;

// The automata of the ranges that get one, and their columns: every range
// whose own automaton is small enough, then, while the whole table would
// be too large, as many of those with the fewest states as fit (leaving a
// range out never makes the table larger).
TAutomata ChooseAutomata(const std::vector<TRuleRange*>& ranges, TColumns& columns) {
  TAutomata automata;
  for (TRuleRange* range : ranges) {
    auto a = std::make_unique<TRangeAutomaton>();
    if (BuildRangeAutomaton(TRangeScan::Of(*range), *a)) automata.push_back(std::move(a));
  }
  columns = Classify(automata);
  if (TableEntries(automata, columns) <= TTreeScan::Limits.TreeEntries) return automata;
  std::stable_sort(automata.begin(), automata.end(),
                   [](const auto& x, const auto& y) { return x->scan->States.size() < y->scan->States.size(); });
  std::size_t fits = 0;
  std::size_t tooMany = automata.size();
  while (tooMany - fits > 1) {
    const std::size_t count = (fits + tooMany) / 2;
    const std::span<const std::unique_ptr<TRangeAutomaton>> some(automata.data(), count);
    if (TableEntries(some, Classify(some)) <= TTreeScan::Limits.TreeEntries) {
      fits = count;
    } else {
      tooMany = count;
    }
  }
  automata.resize(fits);
  columns = Classify(automata);
  return automata;
}

// Gives every state its row (a byte offset into the table): first those
// entered other than by a token's first byte, from HeadRow on the rest.
// Returns the number of rows.
std::size_t NumberRows(TTreeScan& tree, const TAutomata& automata, std::size_t rowBytes) {
  std::uint32_t nextRow = 0;
  const auto newRow = [&] {
    const auto row = static_cast<std::uint32_t>(nextRow * rowBytes);
    ++nextRow;
    return row;
  };
  tree.AfterEndRow = newRow();  // at 0, so that a StartRow of 0 names none
  tree.AfterExitRow = newRow();
  for (const auto& a : automata) {
    a->startRow = newRow();
    const std::vector<TRangeScan::TState>& states = a->scan->States;
    a->rows.resize(states.size());
    for (std::size_t s = 0; s < states.size(); ++s) {
      if (!states[s].Head) a->rows[s] = newRow();
    }
  }
  tree.HeadRow = static_cast<std::uint32_t>(nextRow * rowBytes);
  for (const auto& a : automata) {
    const std::vector<TRangeScan::TState>& states = a->scan->States;
    for (std::size_t s = 0; s < states.size(); ++s) {
      if (states[s].Head) a->rows[s] = newRow();
    }
  }
  tree.EndRow = newRow();
  tree.ExitRow = newRow();
  return nextRow;
}

// Where each range's tokens start in the table (0: scanned without it).
void SetStartRows(const std::vector<TRuleRange*>& ranges, const TAutomatonOf& automatonOf) {
  for (TRuleRange* range : ranges) {
    TRangeScan& scan = TRangeScan::Of(*range);
    const auto found = automatonOf.find(range);
    scan.StartRow = found != automatonOf.end() ? found->second->startRow : 0;
    scan.LineStartRow = scan.CloseOnTerm ? 0 : scan.StartRow;
  }
}

// Every state's stop and steps, the rows before a token's first byte, and
// the rows of the line's end and of the exit.
void FillTable(TTreeScan& tree, const std::vector<TRuleRange*>& ranges, const TAutomata& automata,
               const TAutomatonOf& automatonOf, const TColumns& columns) {
  std::byte* const table = tree.Table.get();
  const std::vector<unsigned char>& sample = columns.sample;
  const auto put = [table](std::uint32_t row, std::size_t column, std::uint32_t to) {
    std::memcpy(table + row + sizeof(TScanStop) + column * sizeof(std::uint32_t), &to, sizeof to);
  };
  const auto putStop = [table](std::uint32_t row, const TScanStop& stop) {
    std::memcpy(table + row, &stop, sizeof stop);
  };
  // The state that a token starting with a byte of column k enters after a
  // token that left a range in effect: a range that closes on a delimiter
  // hands such a token to its parent.
  std::unordered_map<const TRuleRange*, std::vector<std::uint32_t>> enterRows;
  for (const TRuleRange* range : ranges) {
    std::vector<std::uint32_t>& enter = enterRows[range];
    const TRangeScan& scan = TRangeScan::Of(*range);
    for (const unsigned char c : sample) {
      const TRuleRange* scanning = scan.CloseOnTerm && scan.Fold[0].Delimiter[c] ? scan.Parent : range;
      const auto found = automatonOf.find(scanning);
      if (c == 0) {
        enter.push_back(tree.EndRow);
      } else if (scan.StartRow == 0 || found == automatonOf.end()) {
        enter.push_back(tree.ExitRow);
      } else {
        enter.push_back(found->second->rows[found->second->scan->Start[c]]);
      }
    }
  }

  for (const auto& a : automata) {
    const TRangeScan& scan = *a->scan;
    const TRangeScan::TFold& f = scan.Fold[0];
    for (std::size_t s = 0; s < scan.States.size(); ++s) {
      const TRangeScan::TState& state = scan.States[s];
      const std::uint32_t row = a->rows[s];
      putStop(row, state.Stop);
      const std::vector<std::uint32_t>& enter = enterRows.at(state.Stop.Next);
      for (std::size_t k = 0; k < sample.size(); ++k) {
        put(row, k, f.Delimiter[sample[k]] || !state.RunsOnAsPlain ? enter[k] : a->rows[scan.PlainRun]);
      }
      for (std::uint32_t i = state.FirstStep; i != state.FirstStep + state.StepCount; ++i) {
        put(row, columns.of[scan.Steps[i].Byte], a->rows[scan.Steps[i].To]);
      }
    }
    for (std::size_t k = 0; k < sample.size(); ++k) {
      put(a->startRow, k, sample[k] == 0 ? tree.AfterEndRow : a->rows[scan.Start[sample[k]]]);
    }
  }
  for (std::size_t k = 0; k < sample.size(); ++k) {
    put(tree.EndRow, k, tree.AfterEndRow);
    put(tree.AfterEndRow, k, tree.AfterEndRow);
    put(tree.ExitRow, k, tree.AfterExitRow);
    put(tree.AfterExitRow, k, tree.AfterExitRow);
  }
}

// An empty line's one token is a delimiter's, of the range that scans the
// line's final 0.
void SetEmptyLineStops(const TTreeScan& tree, const std::vector<TRuleRange*>& ranges,
                       const TAutomatonOf& automatonOf) {
  for (TRuleRange* range : ranges) {
    TRangeScan& scan = TRangeScan::Of(*range);
    const TRuleRange* scanning = scan.CloseOnTerm ? scan.Parent : range;
    const auto found = automatonOf.find(scanning);
    const TRangeScan& by = TRangeScan::Of(*scanning);
    scan.EmptyLineStop = found != automatonOf.end() ? found->second->rows[by.Delimiter]
                                                    : tree.OffsetOf(by.States[by.Delimiter].Stop);
  }
}

}  // namespace

TTreeScan::TTreeScan(TRuleRange& root) {
  std::vector<TRuleRange*> ranges;
  CollectRanges(root, ranges);
  TColumns columns;
  const TAutomata automata = ChooseAutomata(ranges, columns);
  // An even count keeps the stop at the start of each row aligned.
  const std::size_t rowColumns = columns.sample.size() + columns.sample.size() % 2;
  const std::size_t rowBytes = sizeof(TScanStop) + rowColumns * sizeof(std::uint32_t);
  Table = std::make_unique<std::byte[]>(NumberRows(*this, automata, rowBytes) * rowBytes);
  TAutomatonOf automatonOf;
  for (const auto& a : automata) automatonOf.emplace(a->scan->Range, a.get());
  SetStartRows(ranges, automatonOf);
  FillTable(*this, ranges, automata, automatonOf, columns);
  // A step reads the column of a byte as converted by the line's fold.
  for (int fold = 0; fold < 2; ++fold) {
    for (int b = 0; b < 256; ++b) {
      const unsigned char c = TRangeScan::Of(root).Fold[fold].Convert[b];
      Column[fold][b] = Table.get() + sizeof(TScanStop) + columns.of[c] * sizeof(std::uint32_t);
    }
  }
  SetEmptyLineStops(*this, ranges, automatonOf);
}
