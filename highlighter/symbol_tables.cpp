// Per-range lookup tables: Prepare turns a range's keywords and sub-range
// symbols into one recogniser per first byte, and the recognisers match a
// token at the scanner's position.

#include <algorithm>
#include <unordered_map>

#include "highlighter/match_kernels.h"
#include "highlighter/rule_highlighter.h"

// ------------------------------------------------------------ tree parts ---

TSymbolList::TSymbolList() = default;
TSymbolList::~TSymbolList() = default;

void TSymbolList::AddNode(std::unique_ptr<TSymbolNode> node) {
  chars_.push_back(node->Ch);
  Nodes.push_back(std::move(node));
}

TSymbolNode::TSymbolNode(char ch, TRuleSymbol* symbol, TTermKind termKind)
    : Ch(ch), TermKind(termKind), Symbol(symbol) {}

TSymbolNode::TSymbolNode(char ch) : Ch(ch) {}

TSymbols::TSymbols(char ch, TRuleSymbol* symbol, TTermKind termKind)
    : HeadNode(std::make_unique<TSymbolNode>(ch, symbol, termKind)) {
  Flatten();
}

void TSymbols::Flatten() {
  flatStale_ = false;
  flatNodes_.clear();
  flatChars_.clear();
  std::vector<const TSymbolNode*> order{HeadNode.get()};
  flatNodes_.push_back({HeadNode->Symbol, 0, 0, HeadNode->TermKind});
  flatChars_ += HeadNode->Ch;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TSymbolList& children = order[i]->Children;
    flatNodes_[i].FirstChild = static_cast<std::uint32_t>(flatNodes_.size());
    flatNodes_[i].ChildCount = static_cast<std::uint16_t>(children.Count());
    for (const auto& child : children.Nodes) {
      order.push_back(child.get());
      flatNodes_.push_back({child->Symbol, 0, 0, child->TermKind});
      flatChars_ += child->Ch;
    }
  }
}

void TSymbols::InsertSymbol(std::string_view text, TRuleSymbol* symbol, TTermKind termKind) {
  TSymbolNode* node = HeadNode.get();
  for (const char ch : text) {
    TSymbolNode* next = node->Children.FindNode(ch);
    if (next == nullptr) {
      auto created = std::make_unique<TSymbolNode>(ch);
      next = created.get();
      node->Children.AddNode(std::move(created));
    }
    node = next;
  }
  node->Symbol = symbol;
  node->TermKind = termKind;
  flatStale_ = true;
}

bool TSymbols::Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) {
  if (flatStale_) Flatten();
  return match_kernels::Tree(*this, highlighter.ConvertedLine.data(), highlighter.ScanPos,
                             *highlighter.CurrentRange, symbol);
}

TDefaultSymbols::TDefaultSymbols(std::unique_ptr<TRuleSymbol> symbol) : Symbol(std::move(symbol)) {}

bool TDefaultSymbols::Match(TRuleHighlighter& highlighter, TRuleSymbol*& /*symbol*/) {
  ++highlighter.ScanPos;
  return false;
}

TDefaultTermSymbols::TDefaultTermSymbols(std::unique_ptr<TRuleSymbol> symbol)
    : Symbol(std::move(symbol)) {}

bool TDefaultTermSymbols::Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) {
  if (highlighter.ConvertedLine[highlighter.ScanPos] != 0) ++highlighter.ScanPos;
  symbol = Symbol.get();
  return true;
}

TNumberSymbols::TNumberSymbols(std::unique_ptr<TRuleSymbol> symbol) : Symbol(std::move(symbol)) {}

bool TNumberSymbols::Match(TRuleHighlighter& highlighter, TRuleSymbol*& symbol) {
  if (!match_kernels::Number(highlighter.ConvertedLine.data(), highlighter.ScanPos, *highlighter.CurrentRange)) {
    return false;
  }
  symbol = Symbol.get();
  return true;
}

// ----------------------------------------------------------- preparation ---

TRuleSymbol* TRuleRange::EnsureSymbol(const TRuleSymbol& source, THighlighterAttributes* fallback) {
  TRuleSymbol* entry = FindSymbol(source.Text);
  if (entry == nullptr) {
    auto created = std::make_unique<TRuleSymbol>(source.Text, source.Attributes);
    created->TermKind = source.TermKind;
    entry = created.get();
    AddSymbol(std::move(created));
  }
  if (entry->Attributes == nullptr) entry->Attributes = fallback;
  return entry;
}

void TRuleRange::SortSymbols() {
  // Texts are unique, so any sort gives the one order; std::string compares
  // bytes as unsigned values, shorter prefix first.
  std::sort(Symbols.begin(), Symbols.end(),
            [](const auto& a, const auto& b) { return a->Text < b->Text; });
}

void TRuleRange::Reset() {
  if (!Prepared) return;
  SymbolTable.fill(nullptr);
  scanNext_.clear();
  scanStates_.clear();
  trees_.clear();
  DefaultSymbol.reset();
  NumberSymbols.reset();
  DefaultSymbols.reset();
  DefaultTermSymbols.reset();
  for (auto& range : Ranges) range->Reset();
  // The closing entry lives in Symbols; the next Prepare of the parent
  // sets it again.
  ClosingSymbol = nullptr;
  Symbols.clear();
  Prepared = false;
}

void TRuleRange::Prepare(TRuleRange* parent) {
  Reset();
  Parent = parent;
  DefaultSymbol = std::make_unique<TRuleSymbol>("", DefaultAttri.get());
  DefaultTermSymbols =
      std::make_unique<TDefaultTermSymbols>(std::make_unique<TRuleSymbol>("", DefaultAttri.get()));
  DefaultSymbols =
      std::make_unique<TDefaultSymbols>(std::make_unique<TRuleSymbol>("", DefaultAttri.get()));
  NumberSymbols =
      std::make_unique<TNumberSymbols>(std::make_unique<TRuleSymbol>("", NumberAttri.get()));

  for (const int c : {0, 10, 13, 32}) DelimiterChars.set(c);
  for (int c = 0; c < 256; ++c) delimiters_[c] = DelimiterChars[c];

  // What AddSymbol and EnsureSymbol would do entry by entry, with an index
  // by text so that long keyword lists and many sub-ranges stay linear.
  // The order before SortSymbols does not matter: texts are unique. Keys
  // view the texts of the entries themselves.
  std::unordered_map<std::string_view, std::size_t> byText;
  for (std::size_t i = 0; i < Symbols.size(); ++i) byText.emplace(Symbols[i]->Text, i);
  for (const auto& group : SymbolGroups) {
    for (const auto& word : group->Words) {
      auto entry = std::make_unique<TRuleSymbol>(word, group->Attributes);
      const auto known = byText.find(word);
      if (known == byText.end()) {
        Symbols.push_back(std::move(entry));
        byText.emplace(Symbols.back()->Text, Symbols.size() - 1);
        continue;
      }
      // The later word wins. A keyword with the text of this range's own
      // close symbol takes over the closing role, so that the text still
      // closes the range and ClosingSymbol never refers to a freed entry.
      const std::size_t slot = known->second;
      byText.erase(known);
      if (ClosingSymbol == Symbols[slot].get()) ClosingSymbol = entry.get();
      Symbols[slot] = std::move(entry);
      byText.emplace(Symbols[slot]->Text, slot);
    }
  }

  for (const auto& range : Ranges) {
    const TRuleSymbol& source = *range->OpenSymbol;
    TRuleSymbol* open = nullptr;
    if (const auto known = byText.find(source.Text); known != byText.end()) {
      open = Symbols[known->second].get();
    } else {
      auto entry = std::make_unique<TRuleSymbol>(source.Text, source.Attributes);
      entry->TermKind = source.TermKind;
      open = entry.get();
      Symbols.push_back(std::move(entry));
      byText.emplace(open->Text, Symbols.size() - 1);
    }
    if (open->Attributes == nullptr) open->Attributes = range->DefaultAttri.get();
    open->OpenRange = range.get();
    // A sub-range prepared on its own earlier would otherwise free the
    // closing entry added below when its own Prepare resets it.
    range->Reset();
    range->ClosingSymbol = range->EnsureSymbol(*range->CloseSymbol, range->DefaultAttri.get());
    range->Prepare(this);
  }

  SortSymbols();
  BuildSymbolTable();
  Prepared = true;
}

void TRuleRange::BuildSymbolTable() {
  std::array<TSymbols*, 256> trees{};
  for (const auto& entry : Symbols) {
    const std::string& text = entry->Text;
    // A byte 0 ends every converted line, so such a text can never match;
    // keeping it out of the trees keeps the walk inside the line.
    if (text.empty() || text.find('\0') != std::string::npos) continue;
    TTermKind kind = entry->TermKind;
    if (kind == TermAuto) {
      kind = DelimiterChars[static_cast<unsigned char>(text.back())] ? TermAny : TermDelimited;
    }
    const auto slot = static_cast<unsigned char>(ConvertChar(text.front()));
    if (trees[slot] != nullptr) {
      if (text.size() > 1) trees[slot]->InsertSymbol(ConvertText(text.substr(1)), entry.get(), kind);
      continue;
    }
    auto tree = std::make_unique<TSymbols>(
        text.front(), text.size() == 1 ? entry.get() : DefaultSymbol.get(), kind);
    if (text.size() > 1) tree->InsertSymbol(ConvertText(text.substr(1)), entry.get(), kind);
    trees[slot] = tree.get();
    trees_.push_back(std::move(tree));
  }
  for (const auto& tree : trees_) tree->Flatten();
  for (int c = 0; c < 256; ++c) {
    if (trees[c] != nullptr) {
      SymbolTable[c] = trees[c];
      slotKinds_[c] = skTree;
    } else if (DelimiterChars[c]) {
      SymbolTable[c] = DefaultTermSymbols.get();
      slotKinds_[c] = skDelimiter;
    } else if (c >= '0' && c <= '9') {
      SymbolTable[c] = NumberSymbols.get();
      slotKinds_[c] = skNumber;
    } else {
      SymbolTable[c] = DefaultSymbols.get();
      slotKinds_[c] = skPlain;
    }
  }
  BuildScanAutomaton();
}

void TRuleRange::BuildScanAutomaton() {
  scanNext_.clear();
  scanStates_.clear();
  scanColumns_.fill(0);
  // Per state, whether a byte that is no delimiter and takes no step of
  // the symbols continues the token as plain text: it does unless the
  // state accepts its symbol whatever follows.
  std::vector<bool> runsOnAsPlain;
  auto addState = [&](TRuleSymbol* symbol, bool acceptsBeforeAnything) {
    const bool changesRange =
        symbol != nullptr && (symbol == ClosingSymbol || symbol->OpenRange != nullptr);
    scanStates_.push_back({symbol != nullptr ? symbol : DefaultSymbol.get(), changesRange});
    runsOnAsPlain.push_back(!acceptsBeforeAnything);
    return static_cast<std::uint32_t>(scanStates_.size() - 1);
  };
  struct TEdge {
    std::uint32_t from;
    unsigned char byte;
    std::uint32_t to;
  };
  std::vector<TEdge> edges;

  addState(nullptr, true);  // state 0: "no step"
  // A plain first byte starts a run to a delimiter. A delimiter is a token
  // of one byte (the scanner cuts these two kinds itself, and gives the
  // line's final byte 0 no byte). Digits: the longest run, accepted only
  // before a delimiter.
  const std::uint32_t plain = addState(nullptr, false);
  const std::uint32_t delimiter = addState(DefaultTermSymbols->Symbol.get(), true);
  const std::uint32_t numberHead = addState(NumberSymbols->Symbol.get(), false);
  const std::uint32_t numberRun = addState(NumberSymbols->Symbol.get(), false);
  for (unsigned char d = '0'; d <= '9'; ++d) {
    edges.push_back({numberHead, d, numberRun});
    edges.push_back({numberRun, d, numberRun});
  }

  // Each tree's flat nodes, in order, from the tree's first state on; the
  // symbol of a node where a walk stops is accepted when its TermKind
  // allows what follows, as in the tree walk.
  std::unordered_map<const TAbstractSymbol*, std::uint32_t> treeStart;
  for (const auto& tree : trees_) {
    const auto first = static_cast<std::uint32_t>(scanStates_.size());
    treeStart.emplace(tree.get(), first);
    const TSymbols::TFlatNode* nodes = tree->FlatNodes();
    const char* chars = tree->FlatChars();
    for (std::uint32_t i = 0; i < tree->FlatNodeCount(); ++i) {
      const TSymbols::TFlatNode& node = nodes[i];
      for (std::uint32_t child = node.FirstChild; child != node.FirstChild + node.ChildCount; ++child) {
        edges.push_back({first + i, static_cast<unsigned char>(chars[child]), first + child});
      }
      addState(node.Symbol, node.Symbol != nullptr && node.TermKind == TermAny);
    }
  }

  for (int c = 0; c < 256; ++c) {
    std::uint32_t start = plain;
    switch (slotKinds_[c]) {
      case skTree: start = treeStart.at(SymbolTable[c]); break;
      case skDelimiter: start = delimiter; break;
      case skNumber: start = numberHead; break;
      case skPlain: break;
    }
    scanStart_[c] = start;  // a state until the rows' width is known
  }

  // Column 0: delimiters no step takes; column 1: the other bytes no step
  // takes; then one column per byte that some step takes.
  std::vector<bool> delimiterColumn{true, false};
  for (int c = 0; c < 256; ++c) scanColumns_[c] = delimiters_[c] ? 0 : 1;
  std::array<bool, 256> ownColumn{};
  for (const TEdge& edge : edges) {
    if (ownColumn[edge.byte]) continue;
    if (delimiterColumn.size() > 0xFF) {  // the columns no longer fit a byte
      scanStates_.clear();
      return;
    }
    ownColumn[edge.byte] = true;
    scanColumns_[edge.byte] = static_cast<std::uint8_t>(delimiterColumn.size());
    delimiterColumn.push_back(delimiters_[edge.byte]);
  }
  const std::size_t columns = delimiterColumn.size();
  scanShift_ = 0;
  while ((std::size_t{1} << scanShift_) < columns) ++scanShift_;
  // Past this size the table costs more memory and build time than the
  // recognisers' searches it replaces.
  constexpr std::size_t kMaxEntries = std::size_t{1} << 20;
  const std::size_t states = scanStates_.size();
  if (states > (kMaxEntries >> scanShift_)) {
    scanStates_.clear();
    return;
  }
  const auto row = [this](std::size_t state) { return static_cast<std::uint32_t>(state << scanShift_); };
  for (auto& start : scanStart_) start = row(start);
  scanNext_.assign(states << scanShift_, 0);
  for (std::size_t state = 1; state < states; ++state) {
    if (!runsOnAsPlain[state]) continue;
    for (std::size_t column = 0; column < columns; ++column) {
      if (!delimiterColumn[column]) scanNext_[row(state) | column] = kScanRunOnAsPlain;
    }
  }
  for (const TEdge& edge : edges) scanNext_[row(edge.from) | scanColumns_[edge.byte]] = row(edge.to);
}
