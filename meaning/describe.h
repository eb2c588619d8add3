#pragma once
// What the window's tooltip and the language server's hover show for a
// name, and the completion list: the program's symbols first, then the
// instructions and the built-in names. Texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "meaning/builtin_cards.h"
#include "meaning/symbols.h"

namespace meaning {

// A user symbol's card: its kind, value, line and comment.
std::string SymbolCardText(const TSymbol& symbol, bool markdown = false);

// The card of a name (any case): the program's symbol of that name, else
// the instruction, else the built-in name; "" for none.
std::string DescribeName(const TProgramSymbols& symbols, std::string_view name, bool markdown = false);

// "0AH", "1234H": a value as the dialect writes numbers.
std::string HexText(std::int32_t value);

enum class TCompletionKind : std::uint8_t { Symbol, Instruction, Directive, Register, Sfr, Bit, BoardAddress, Routine };

struct TCompletionItem {
  std::string_view label;   // in capitals; points into the symbols or the tables
  std::string detail;       // a short description
  TCompletionKind kind = TCompletionKind::Symbol;
  const TSymbol* symbol = nullptr;  // for a program's symbol
};

// Every name that starts with prefix (any case; "" for all).
std::vector<TCompletionItem> CompletionItems(const TProgramSymbols& symbols, std::string_view prefix);

}  // namespace meaning
