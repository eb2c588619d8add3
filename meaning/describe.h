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

// Why a symbol may not be renamed to newName (UTF-8, as typed): the
// Polish message, or "" when it may. Refused: a name that is no valid
// label by the assembler's own rule for names, an
// instruction's, a directive's, a register's or another built-in name,
// and a name another symbol of the program has.
std::string RenameRefusal(const TProgramSymbols& symbols, const TSymbol& renamed, std::string_view newName);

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
