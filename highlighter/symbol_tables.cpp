// Per-range lookup tables: Prepare turns a range's keywords and sub-range
// symbols into one recogniser per first byte, and those into the states
// the line scanner walks.

#include <algorithm>
#include <unordered_map>

#include "highlighter/line_scanner_p.h"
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
    : TAbstractSymbol(TSlotKind::Tree), HeadNode(std::make_unique<TSymbolNode>(ch, symbol, termKind)) {}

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
}

TDefaultSymbols::TDefaultSymbols(std::unique_ptr<TRuleSymbol> symbol)
    : TAbstractSymbol(TSlotKind::Plain), Symbol(std::move(symbol)) {}

TDefaultTermSymbols::TDefaultTermSymbols(std::unique_ptr<TRuleSymbol> symbol)
    : TAbstractSymbol(TSlotKind::Delimiter), Symbol(std::move(symbol)) {}

TNumberSymbols::TNumberSymbols(std::unique_ptr<TRuleSymbol> symbol)
    : TAbstractSymbol(TSlotKind::Number), Symbol(std::move(symbol)) {}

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
  // The tree's automaton holds this range's symbols and steps: the root
  // builds it again at its next Prepare, and its highlighter's line (cut
  // with the tables going now) ends.
  for (TRuleRange* range = this;; range = range->Parent) {
    range->treeScan_.reset();
    if (range->Parent == nullptr || range->Parent == range) {
      if (range->owner_ != nullptr) range->owner_->LineEnded = true;
      break;
    }
  }
  SymbolTable.fill(nullptr);
  scan_.reset();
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
  if (parent == this) treeScan_ = std::make_unique<TTreeScan>(*this);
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
  for (int c = 0; c < 256; ++c) {
    if (trees[c] != nullptr) {
      SymbolTable[c] = trees[c];
    } else if (DelimiterChars[c]) {
      SymbolTable[c] = DefaultTermSymbols.get();
    } else if (c >= '0' && c <= '9') {
      SymbolTable[c] = NumberSymbols.get();
    } else {
      SymbolTable[c] = DefaultSymbols.get();
    }
  }
  scan_ = std::make_unique<TRangeScan>(*this);
}
