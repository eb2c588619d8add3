#include "assembler/asm_syntax_p.h"

namespace asm51 {

std::vector<std::string_view> SplitOperands(std::string_view field) {
  std::vector<std::string_view> out;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ',') {
      out.push_back(Trim(field.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(field.substr(start)));
  return out;
}

TDirective FindDirective(std::string_view w) {
  if (w == "EQU") return TDirective::Equ;
  if (w == "SET") return TDirective::Set;
  if (w == "BIT") return TDirective::Bit;
  if (w == "REG") return TDirective::Reg;
  if (w == "MACRO") return TDirective::Macro;
  if (w == "ORG") return TDirective::Org;
  if (w == "DB") return TDirective::Db;
  if (w == "DW") return TDirective::Dw;
  if (w == "END") return TDirective::End;
  if (w == "IF") return TDirective::If;
  if (w == "ELSE") return TDirective::Else;
  if (w == "ENDIF") return TDirective::Endif;
  if (w == "ENDM" || w == "MACEND") return TDirective::Endm;
  return TDirective::None;
}

TParsed Parse(std::string_view text) {
  TParsed p;
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (n > 0 && !IsBlank(text[0]) && text[0] != ';') {
    while (i < n && text[i] != ':' && !IsBlank(text[i]) && text[i] != ';') ++i;
    p.hasLabel = true;
    p.label = text.substr(0, i);
    if (i < n && text[i] == ':') {
      p.colon = true;
      ++i;
    }
  }
  // The comment starts at the first ';' outside quotes.
  std::size_t end = i;
  char quote = 0;
  for (; end < n; ++end) {
    const char c = text[end];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      break;
    }
  }
  std::string_view rest = text.substr(i, end - i);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t w = 0;
  while (w < rest.size() && !IsBlank(rest[w])) ++w;
  p.mnemonic = rest.substr(0, w);
  p.operands = Trim(rest.substr(w));
  return p;
}

}  // namespace asm51
