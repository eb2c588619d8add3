#include "assembler/asm_syntax_p.h"

#include <array>
#include <bit>
#include <iterator>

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

namespace {

using D = TDirective;
using F = TDefines;

// Every directive of the dialect, once, in the order of TDirective (so
// that a directive's line is found by its value), MACEND, ENDM's other
// name, last.
constexpr TDirectiveInfo kDirectives[] = {
    // name      id        defines       label  skipping
    {"",       D::None,  F::Nothing,   true,  false},
    {"EQU",    D::Equ,   F::Name,      false, false},
    {"SET",    D::Set,   F::Name,      false, false},
    {"BIT",    D::Bit,   F::Name,      false, false},
    {"REG",    D::Reg,   F::Name,      false, false},
    {"MACRO",  D::Macro, F::Macro,     false, false},
    {"ORG",    D::Org,   F::Nothing,   false, false},
    {"DB",     D::Db,    F::Nothing,   true,  false},
    {"DW",     D::Dw,    F::Nothing,   true,  false},
    {"END",    D::End,   F::Nothing,   true,  false},
    {"IF",     D::If,    F::Nothing,   true,  true},
    {"ELSE",   D::Else,  F::Nothing,   true,  true},
    {"ENDIF",  D::Endif, F::Nothing,   true,  true},
    {"ENDM",   D::Endm,  F::Nothing,   true,  false},
    {"MACEND", D::Endm,  F::Nothing,   true,  false},
};

constexpr bool InEnumOrder() {
  for (int k = 0; k <= static_cast<int>(D::Endm); ++k)
    if (static_cast<int>(kDirectives[k].id) != k) return false;
  return true;
}
static_assert(InEnumOrder(), "kDirectives must follow TDirective");

// For each first letter, the directives' places in kDirectives as bits.
constexpr std::array<unsigned, 256> ByFirstLetter() {
  std::array<unsigned, 256> masks{};
  for (std::size_t k = 1; k < std::size(kDirectives); ++k)
    masks[static_cast<unsigned char>(kDirectives[k].name[0])] |= 1u << k;
  return masks;
}
constexpr std::array<unsigned, 256> kByFirstLetter = ByFirstLetter();

// The characters that end the search for a comment's ';' or start and
// end a quote.
constexpr std::array<bool, 256> QuoteOrComment() {
  std::array<bool, 256> table{};
  table['\''] = table['"'] = table[';'] = true;
  return table;
}
constexpr std::array<bool, 256> kQuoteOrComment = QuoteOrComment();

}  // namespace

TDirective FindDirective(std::string_view w) {
  // Every directive is 2 to 6 letters; of the rest, only those of the
  // word's first letter are compared.
  if (w.size() < 2 || w.size() > 6) return TDirective::None;
  for (unsigned mask = kByFirstLetter[static_cast<unsigned char>(w[0])]; mask != 0; mask &= mask - 1) {
    const TDirectiveInfo& d = kDirectives[std::countr_zero(mask)];
    if (d.name == w) return d.id;
  }
  return TDirective::None;
}

const TDirectiveInfo& DirectiveInfo(TDirective d) { return kDirectives[static_cast<int>(d)]; }

std::size_t CommentStart(std::string_view text, std::size_t from) {
  char quote = 0;
  std::size_t end = from;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (!kQuoteOrComment[static_cast<unsigned char>(c)]) continue;
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == ';') {
      break;
    } else {
      quote = c;
    }
  }
  return end;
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
  const std::size_t end = CommentStart(text, i);
  std::string_view rest = text.substr(i, end - i);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t w = 0;
  while (w < rest.size() && !IsBlank(rest[w])) ++w;
  p.mnemonic = rest.substr(0, w);
  p.operands = Trim(rest.substr(w));
  return p;
}

}  // namespace asm51
