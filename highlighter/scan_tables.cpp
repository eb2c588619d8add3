// The tables the line scanner walks: each range's symbol trees, numbers,
// delimiters and plain runs as one automaton, with letter case folded.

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

  std::array<std::uint32_t, 256> startRow{};
  std::array<std::uint8_t, 256> columns{};
  if (!BuildAutomaton(range, slots, treeOfSlot, startRow, columns)) {
    Next.clear();
    Stops.clear();
  }

  Simple = HasAutomaton() && !CloseOnTerm;
  for (int fold = 0; fold < 2; ++fold) {
    TFold& f = Fold[fold];
    Walk[fold] = {Next.data(), f.Start.data(), f.Column.data(), f.Delimiter.data(), this, ChangeRow, PlainRow};
    for (int b = 0; b < 256; ++b) {
      const int c = fold == 1 && b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b;
      f.Convert[b] = static_cast<unsigned char>(c);
      f.Start[b] = startRow[c];
      f.Column[b] = columns[c];
      f.Delimiter[b] = range.DelimiterChars[c];
      f.Slot[b] = slots[c];
      f.Tree[b] = treeOfSlot[c];
    }
  }
}

// The automaton over converted bytes; false when it would be too large.
bool TRangeScan::BuildAutomaton(const TRuleRange& range, const std::array<std::uint8_t, 256>& slots,
                                const std::array<std::uint16_t, 256>& treeOfSlot,
                                std::array<std::uint32_t, 256>& startRow, std::array<std::uint8_t, 256>& columns) {
  // Per state, whether a byte that is no delimiter and takes no step
  // continues the token as plain text: it does unless the state accepts
  // its symbol whatever follows.
  std::vector<bool> runsOnAsPlain;
  const auto addState = [&](const TScanStop& stop, bool acceptsBeforeAnything) {
    Stops.push_back(stop);
    runsOnAsPlain.push_back(!acceptsBeforeAnything);
    return static_cast<std::uint32_t>(Stops.size() - 1);
  };
  struct TEdge {
    std::uint32_t from;
    unsigned char byte;
    std::uint32_t to;
  };
  std::vector<TEdge> edges;

  addState(PlainStop, true);  // state 0: "no step"
  // A plain first byte starts a run to a delimiter; a delimiter is a token
  // of one byte. Digits: the longest run, accepted only before a delimiter.
  std::uint32_t plainState = addState(PlainStop, false);
  const std::uint32_t delimiter = addState(TermStop, true);
  const std::uint32_t numberHead = addState(NumberStop, false);
  const std::uint32_t numberRun = addState(NumberStop, false);
  for (unsigned char d = '0'; d <= '9'; ++d) {
    edges.push_back({numberHead, d, numberRun});
    edges.push_back({numberRun, d, numberRun});
  }

  // Each tree's nodes, in order, from the tree's first state on; the
  // symbol of a node where a walk stops is accepted when its TermKind
  // allows what follows, as in the recognisers' steps. A node where no
  // symbol ends gives plain text.
  std::vector<std::uint32_t> treeStart;
  for (const TFlatTree& tree : Trees) {
    const auto first = static_cast<std::uint32_t>(Stops.size());
    treeStart.push_back(first);
    for (std::uint32_t i = 0; i < tree.Nodes.size(); ++i) {
      const TFlatNode& node = tree.Nodes[i];
      for (std::uint32_t child = node.FirstChild; child != node.FirstChild + node.ChildCount; ++child) {
        edges.push_back({first + i, static_cast<unsigned char>(tree.Chars[child]), first + child});
      }
      const bool hasSymbol = node.Stop.Symbol != nullptr;
      addState(hasSymbol ? node.Stop : PlainStop, hasSymbol && node.TermKind == TermAny);
    }
  }

  std::array<std::uint32_t, 256> startState{};
  for (int c = 0; c < 256; ++c) {
    switch (slots[c]) {
      case sTree: startState[c] = treeStart[treeOfSlot[c]]; break;
      case sDelimiter: startState[c] = delimiter; break;
      case sNumber: startState[c] = numberHead; break;
      default: startState[c] = plainState; break;
    }
  }

  // States whose stop changes the range come last, from a power of two
  // on, so that the scanner tells them by one bit of their row (padding
  // states in between are never entered).
  std::size_t changeState = 0;
  {
    const std::size_t count = Stops.size();
    std::vector<std::uint32_t> renumbered(count);
    std::vector<TScanStop> stops;
    std::vector<bool> runsOn;
    for (const bool changing : {false, true}) {
      if (changing) {
        changeState = 1;
        while (changeState < stops.size()) changeState *= 2;
        stops.resize(changeState, PlainStop);
        runsOn.resize(changeState, false);
      }
      for (std::size_t state = 0; state < count; ++state) {
        if ((state != 0 && Stops[state].Next != &range) != changing) continue;
        renumbered[state] = static_cast<std::uint32_t>(stops.size());
        stops.push_back(Stops[state]);
        runsOn.push_back(runsOnAsPlain[state]);
      }
    }
    Stops = std::move(stops);
    runsOnAsPlain = std::move(runsOn);
    for (TEdge& edge : edges) {
      edge.from = renumbered[edge.from];
      edge.to = renumbered[edge.to];
    }
    for (auto& state : startState) state = renumbered[state];
    plainState = renumbered[plainState];
  }

  // Column 0: delimiters no step takes; column 1: the other bytes no step
  // takes; then one column per byte that some step takes.
  std::vector<bool> delimiterColumn{true, false};
  for (int c = 0; c < 256; ++c) columns[c] = range.DelimiterChars[c] ? 0 : 1;
  std::array<bool, 256> ownColumn{};
  for (const TEdge& edge : edges) {
    if (ownColumn[edge.byte]) continue;
    if (delimiterColumn.size() > 0xFF) return false;  // the columns no longer fit a byte
    ownColumn[edge.byte] = true;
    columns[edge.byte] = static_cast<std::uint8_t>(delimiterColumn.size());
    delimiterColumn.push_back(range.DelimiterChars[edge.byte]);
  }
  const std::size_t columnCount = delimiterColumn.size();
  // A row holds at least four entries, so that a state's stop, kept at
  // the same distance from the start of StopsByRow as its row from the
  // start of Next (in units of an entry), can be found from the row alone.
  Shift = 2;
  while ((std::size_t{1} << Shift) < columnCount) ++Shift;
  // Past this size the table costs more memory and build time than the
  // recognisers' searches it replaces.
  constexpr std::size_t kMaxEntries = std::size_t{1} << 20;
  const std::size_t states = Stops.size();
  if (states > (kMaxEntries >> Shift)) return false;
  const auto row = [this](std::size_t state) { return static_cast<std::uint32_t>(state << Shift); };
  for (int c = 0; c < 256; ++c) startRow[c] = row(startState[c]);
  ChangeRow = row(changeState);
  // A token never starts at the line's final 0: its start row only has
  // to tell the scanner to stop, as a range change does.
  startRow[0] = ChangeRow;
  PlainRow = row(plainState);
  Next.assign(states << Shift, 0);
  for (std::size_t state = 1; state < states; ++state) {
    if (!runsOnAsPlain[state]) continue;
    for (std::size_t column = 0; column < columnCount; ++column) {
      if (!delimiterColumn[column]) Next[row(state) | column] = kRunOnAsPlain;
    }
  }
  for (const TEdge& edge : edges) Next[row(edge.from) | columns[edge.byte]] = row(edge.to);
  const std::size_t stride = (std::size_t{1} << Shift) * sizeof(std::uint32_t) / sizeof(TScanStop);
  StopsByRow.assign(states * stride, PlainStop);
  for (std::size_t state = 0; state < states; ++state) StopsByRow[state * stride] = Stops[state];
  return true;
}
