// The tables the line scanner walks: each range's symbol trees laid out
// flat, and the automaton of the whole rule tree, with letter case folded.

#include <algorithm>
#include <map>
#include <span>
#include <unordered_map>

#include "highlighter/line_scanner_p.h"

TRangeScan::TRangeScan(TRuleRange& range, const std::vector<std::unique_ptr<TSymbols>>& trees,
                       const std::array<std::uint8_t, 256>& slots)
    : Range(&range), Parent(range.Parent), CloseOnTerm(range.CloseOnTerm) {
  // Closing wins over an entry that would also open a sub-range.
  const auto stopOf = [&range](TRuleSymbol* symbol) -> TScanStop {
    TRuleRange* next = &range;
    if (symbol != nullptr && symbol == range.ClosingSymbol) {
      next = range.Parent;
    } else if (symbol != nullptr && symbol->OpenRange != nullptr) {
      next = symbol->OpenRange;
    }
    return {symbol, next};
  };
  PlainStop = {range.DefaultSymbol.get(), &range};
  TermStop = {range.DefaultTermSymbols->Symbol.get(), &range};
  NumberStop = {range.NumberSymbols->Symbol.get(), &range};

  std::unordered_map<const TAbstractSymbol*, std::uint16_t> treeIndex;
  for (const auto& tree : trees) {
    treeIndex.emplace(tree.get(), static_cast<std::uint16_t>(Trees.size()));
    TFlatTree& flat = Trees.emplace_back();
    std::vector<const TSymbolNode*> order{tree->HeadNode.get()};
    for (std::size_t i = 0; i < order.size(); ++i) {
      const TSymbolNode& node = *order[i];
      flat.Nodes.push_back({stopOf(node.Symbol), 0, static_cast<std::uint16_t>(node.Children.Count()), node.TermKind});
      flat.Chars += node.Ch;
    }
    // Children follow in breadth-first order: number them now.
    std::uint32_t nextIndex = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
      flat.Nodes[i].FirstChild = nextIndex;
      for (const auto& child : order[i]->Children.Nodes) {
        order.push_back(child.get());
        flat.Nodes.push_back({stopOf(child->Symbol), 0, static_cast<std::uint16_t>(child->Children.Count()),
                              child->TermKind});
        flat.Chars += child->Ch;
        ++nextIndex;
      }
    }
  }
  std::array<std::uint16_t, 256> treeOfSlot{};
  for (int c = 0; c < 256; ++c) {
    if (slots[c] == sTree) treeOfSlot[c] = treeIndex.at(range.SymbolTable[c]);
  }

  for (int fold = 0; fold < 2; ++fold) {
    TFold& f = Fold[fold];
    for (int b = 0; b < 256; ++b) {
      const int c = fold == 1 && b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b;
      f.Convert[b] = static_cast<unsigned char>(c);
      f.Delimiter[b] = range.DelimiterChars[c];
      f.Slot[b] = slots[c];
      f.Tree[b] = treeOfSlot[c];
    }
  }
}

namespace {

struct TEdge {
  std::uint32_t from;
  unsigned char byte;
  std::uint32_t to;
};

// One range's automaton over converted bytes, its states numbered within
// the range; the tree's automaton gives each state a row.
struct TRangeAutomaton {
  TRangeScan* scan = nullptr;
  std::vector<TScanStop> stops;
  // A byte that is no delimiter and takes no step continues the token as
  // plain text, unless the state accepts its symbol whatever follows.
  std::vector<bool> runsOnAsPlain;
  std::vector<bool> head;  // entered only by a token's first byte
  std::vector<TEdge> edges;
  std::array<std::uint32_t, 256> start{};  // the state of a token's first byte
  std::uint32_t plainRun = 0;
  std::uint32_t delimiter = 0;
  std::array<bool, 256> edgeByte{};
  std::vector<std::uint32_t> rows;  // by state
  std::uint32_t startRow = 0;
};

// The automaton of one range, or false when it would be too large.
bool BuildRangeAutomaton(TRangeScan& scan, TRangeAutomaton& a) {
  a.scan = &scan;
  const TRangeScan::TFold& f = scan.Fold[0];  // converted bytes as they are
  const auto addState = [&](const TScanStop& stop, bool runsOn, bool head) {
    a.stops.push_back(stop);
    a.runsOnAsPlain.push_back(runsOn);
    a.head.push_back(head);
    return static_cast<std::uint32_t>(a.stops.size() - 1);
  };
  // A plain first byte starts a run to a delimiter; a delimiter is a token
  // of one byte. Digits: the longest run, accepted only before a delimiter.
  const std::uint32_t plainHead = addState(scan.PlainStop, true, true);
  a.plainRun = addState(scan.PlainStop, true, false);
  a.delimiter = addState(scan.TermStop, false, true);
  const std::uint32_t numberHead = addState(scan.NumberStop, true, true);
  const std::uint32_t numberRun = addState(scan.NumberStop, true, false);
  for (unsigned char d = '0'; d <= '9'; ++d) {
    a.edges.push_back({numberHead, d, numberRun});
    a.edges.push_back({numberRun, d, numberRun});
  }

  // Each tree's nodes, in order, from the tree's first state on; the
  // symbol of a node where a walk stops is accepted when its TermKind
  // allows what follows, as in the recognisers' steps. A node where no
  // symbol ends gives plain text.
  std::vector<std::uint32_t> treeStart;
  for (const TRangeScan::TFlatTree& tree : scan.Trees) {
    const auto first = static_cast<std::uint32_t>(a.stops.size());
    treeStart.push_back(first);
    for (std::uint32_t i = 0; i < tree.Nodes.size(); ++i) {
      const TRangeScan::TFlatNode& node = tree.Nodes[i];
      for (std::uint32_t child = node.FirstChild; child != node.FirstChild + node.ChildCount; ++child) {
        a.edges.push_back({first + i, static_cast<unsigned char>(tree.Chars[child]), first + child});
      }
      const bool hasSymbol = node.Stop.Symbol != nullptr;
      addState(hasSymbol ? node.Stop : scan.PlainStop, !(hasSymbol && node.TermKind == TermAny), i == 0);
    }
  }
  for (int c = 0; c < 256; ++c) {
    switch (f.Slot[c]) {
      case TRangeScan::sTree: a.start[c] = treeStart[f.Tree[c]]; break;
      case TRangeScan::sDelimiter: a.start[c] = a.delimiter; break;
      case TRangeScan::sNumber: a.start[c] = numberHead; break;
      default: a.start[c] = plainHead; break;
    }
  }

  // Columns of the range's own table: delimiters no step takes, the other
  // bytes no step takes, and one per byte that some step takes.
  std::size_t columns = 2;
  for (const TEdge& edge : a.edges) {
    if (!a.edgeByte[edge.byte]) ++columns;
    a.edgeByte[edge.byte] = true;
  }
  unsigned shift = 2;
  while ((std::size_t{1} << shift) < columns) ++shift;
  return a.stops.size() <= (TTreeScan::Limits.RangeEntries >> shift);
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
      key.push_back(a->start[c]);
      key.push_back(a->edgeByte[c] ? c : 256);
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
  for (const auto& a : automata) rows += a->stops.size();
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
                   [](const auto& x, const auto& y) { return x->stops.size() < y->stops.size(); });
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
    a->rows.resize(a->stops.size());
    for (std::size_t s = 0; s < a->stops.size(); ++s) {
      if (!a->head[s]) a->rows[s] = newRow();
    }
  }
  tree.HeadRow = static_cast<std::uint32_t>(nextRow * rowBytes);
  for (const auto& a : automata) {
    for (std::size_t s = 0; s < a->stops.size(); ++s) {
      if (a->head[s]) a->rows[s] = newRow();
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
        enter.push_back(found->second->rows[found->second->start[c]]);
      }
    }
  }

  for (const auto& a : automata) {
    const TRangeScan::TFold& f = a->scan->Fold[0];
    for (std::size_t s = 0; s < a->stops.size(); ++s) {
      const std::uint32_t row = a->rows[s];
      putStop(row, a->stops[s]);
      const std::vector<std::uint32_t>& enter = enterRows.at(a->stops[s].Next);
      for (std::size_t k = 0; k < sample.size(); ++k) {
        put(row, k, f.Delimiter[sample[k]] || !a->runsOnAsPlain[s] ? enter[k] : a->rows[a->plainRun]);
      }
    }
    for (const TEdge& edge : a->edges) put(a->rows[edge.from], columns.of[edge.byte], a->rows[edge.to]);
    for (std::size_t k = 0; k < sample.size(); ++k) {
      put(a->startRow, k, sample[k] == 0 ? tree.AfterEndRow : a->rows[a->start[sample[k]]]);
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
    scan.EmptyLineStop = found != automatonOf.end() ? found->second->rows[found->second->delimiter]
                                                    : tree.OffsetOf(TRangeScan::Of(*scanning).TermStop);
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
