#include "meaning/describe.h"

#include <cstdio>

#include "assembler/asm_syntax_p.h"
#include "text/ascii.h"
#include "text/codepage1250.h"

namespace meaning {

std::string HexText(std::int32_t value) {
  char buffer[16];
  const unsigned v = static_cast<unsigned>(value);
  std::snprintf(buffer, sizeof buffer, v > 0xFFFF ? "%08XH" : v > 0xFF ? "%04XH" : "%02XH", v);
  std::string out = buffer[0] > '9' ? "0" : "";
  out += buffer;
  return out;
}

std::string SymbolCardText(const TSymbol& s, bool markdown) {
  std::string out = markdown ? "**" + s.name + "**" : s.name;
  out += " — ";
  out += KindWord(s.kind);
  if (s.kind != TSymbolKind::Macro) {
    out += ", ";
    out += HexText(s.value);
    out += " (";
    out += std::to_string(s.value);
    out += ')';
  }
  out += markdown ? "\n\n" : "\n";
  out += "wiersz ";
  out += std::to_string(s.definition.line);
  if (!s.comment.empty()) {
    out += markdown ? "\n\n" : "\n";
    out += Cp1250ToUtf8(s.comment);
  }
  return out;
}

std::string DescribeName(const TProgramSymbols& symbols, std::string_view name, bool markdown) {
  if (name.empty()) return {};
  if (const TSymbol* s = symbols.Find(name)) return SymbolCardText(*s, markdown);
  const std::string upper = Cp1250UpperCase(name);
  if (const TInstructionCard* i = FindInstruction(upper)) return CardText(*i, markdown);
  if (const TNameCard* n = FindNameCard(upper)) return CardText(*n, markdown);
  return {};
}

std::string RenameRefusal(const TProgramSymbols& symbols, const TSymbol& renamed, std::string_view newName) {
  const std::string quoted = "„" + std::string(newName) + "”";
  // Names are ASCII: any byte beyond it, however the text is encoded, makes
  // the name invalid, so the typed UTF-8 is judged as it stands.
  std::string bytes(newName);
  UpperCaseAscii(bytes);
  if (!asm51::ValidName(bytes))
    return quoted + " nie jest poprawną nazwą etykiety";
  if (FindInstruction(bytes) != nullptr) return quoted + " to nazwa rozkazu";
  if (const TNameCard* card = FindNameCard(bytes)) return quoted + " to nazwa wbudowana (" + NameKindWord(card->kind) + ")";
  if (const TSymbol* taken = symbols.Find(bytes); taken != nullptr && taken != &renamed)
    return "Nazwa " + quoted + " jest już zajęta (wiersz " + std::to_string(taken->definition.line) + ")";
  return {};
}

namespace {

bool StartsWith(std::string_view name, std::string_view upperPrefix) {
  return name.size() >= upperPrefix.size() && name.substr(0, upperPrefix.size()) == upperPrefix;
}

TCompletionKind KindOf(TNameKind kind) {
  switch (kind) {
    case TNameKind::Sfr: return TCompletionKind::Sfr;
    case TNameKind::Bit: return TCompletionKind::Bit;
    case TNameKind::BoardAddress: return TCompletionKind::BoardAddress;
    case TNameKind::Routine: return TCompletionKind::Routine;
    case TNameKind::Directive: return TCompletionKind::Directive;
    case TNameKind::Register: return TCompletionKind::Register;
  }
  return TCompletionKind::Sfr;
}

}  // namespace

std::vector<TCompletionItem> CompletionItems(const TProgramSymbols& symbols, std::string_view prefix) {
  const std::string upper = Cp1250UpperCase(prefix);
  std::vector<TCompletionItem> out;
  for (const TSymbol& s : symbols.Symbols()) {
    if (!StartsWith(s.name, upper)) continue;
    std::string detail = KindWord(s.kind);
    if (s.kind != TSymbolKind::Macro) {
      detail += ' ';
      detail += HexText(s.value);
    }
    out.push_back({s.name, std::move(detail), TCompletionKind::Symbol, &s});
  }
  for (const TInstructionCard& c : InstructionCards())
    if (StartsWith(c.mnemonic, upper)) out.push_back({c.mnemonic, std::string(c.description), TCompletionKind::Instruction});
  for (const TNameCard& c : NameCards()) {
    if (!StartsWith(c.name, upper)) continue;
    out.push_back({c.name, std::string(c.description), KindOf(c.kind)});
  }
  return out;
}

}  // namespace meaning
