#pragma once
// How the assembler reads a line's text: the character classes of the
// dialect, a statement's label, mnemonic and operand fields, the
// directives by name, and operand lists split at their commas. No state:
// the same text always reads the same.

#include <array>
#include <string_view>
#include <vector>

namespace asm51 {

// A form feed reads as a blank, and so does a byte above 7FH outside a
// string or comment: DSM51ASS reads "L\xA3:" as the name L, a blank and a
// mnemonic ":" (error 2), and "A\xA5 EQU 2" as A. Most characters lie
// between the two ranges and leave after two comparisons.
inline bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u <= ' ' && (u == ' ' || u == '\t' || u == '\f'));
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A name starts with a letter or '_' and goes on with those and digits
// ("L@:" is error 40, a bad character in a label). One look in a table
// each: names are read often.
enum : unsigned char { kNameStart = 1, kNameChar = 2 };
constexpr std::array<unsigned char, 256> NameClasses() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool inner = start || (c >= '0' && c <= '9');
    table[c] = static_cast<unsigned char>((start ? kNameStart : 0) | (inner ? kNameChar : 0));
  }
  return table;
}
inline constexpr std::array<unsigned char, 256> kNameClasses = NameClasses();
inline bool IsNameStart(char c) { return kNameClasses[static_cast<unsigned char>(c)] & kNameStart; }
inline bool IsNameChar(char c) { return kNameClasses[static_cast<unsigned char>(c)] & kNameChar; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits an operand field at commas outside quotes. An unclosed quote
// leaves the rest of the field in the last operand.
std::vector<std::string_view> SplitOperands(std::string_view field);

// Whether a quote (' or ") is left open; a doubled quote closes and opens.
inline bool HasOpenQuote(std::string_view s) {
  char quote = 0;
  for (char c : s) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  return quote != 0;
}

enum class TDirective { None, Equ, Set, Bit, Reg, Macro, Org, Db, Dw, End, If, Else, Endif, Endm };

// What a directive's label is: a code label like any other, the name of
// a value (EQU, SET, BIT, REG) or of a macro, both written without ':'.
enum class TDefines { Nothing, Name, Macro };

struct TDirectiveInfo {
  std::string_view name;
  TDirective id;
  TDefines defines;
  bool labelAllowed;       // a code label on it is no error
  bool seenWhileSkipping;  // read in a part that IF skips
};

// The directive of a mnemonic field, TDirective::None for any other word.
TDirective FindDirective(std::string_view w);
// Its line of the directives' table; TDirective::None has one too.
const TDirectiveInfo& DirectiveInfo(TDirective d);

// A statement's parts: label field, mnemonic and operand field.
struct TParsed {
  bool hasLabel = false;
  bool colon = false;
  std::string_view label;
  std::string_view mnemonic;
  std::string_view operands;
};

TParsed Parse(std::string_view text);

// Where a line's comment starts: its first ';' from `from` on outside
// quotes (' or "); text.size() when it has none.
std::size_t CommentStart(std::string_view text, std::size_t from = 0);

inline bool ValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

}  // namespace asm51
