#include <cstdint>

#include "assembler/assembler_p.h"

// Operand expressions: | ^ & = << >> + - * / % and the unary - + ~ !,
// brackets, bit selection with '.', numbers in the dialect's bases,
// characters, $ and symbols, each value with its kind.

namespace asm51 {
namespace {

// The value a digit of a number stands for: letters count on from 10 and
// wrap at 32, so that W, X, Y and Z read as 0 to 3 and G to V fall outside
// every base. A small o reads as a zero.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c == 'o') return 0;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return (c - 'A' + 10) % 32;
}

std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The kind of a result: the first operand that is more than a number
// gives it, so that L+1-L is still a code address.
TSymKind Combined(TSymKind left, TSymKind right) { return left != TSymKind::Number ? left : right; }

// Brackets and signs nest no deeper than this, so that a line of a
// million '(' cannot exhaust the stack.
constexpr int kMaxNesting = 256;

// The register names of the operand forms, which are no symbols: in an
// expression they parse as a value whose use is an unknown symbol.
bool IsRegisterWord(std::string_view n) {
  if (n.size() == 2 && n[0] == 'R' && n[1] >= '0' && n[1] <= '7') return true;
  return n == "A" || n == "C" || n == "AB" || n == "DPTR" || n == "PC";
}

bool StartsPrimary(char c) {
  return IsDigit(c) || IsNameStart(c) || c == '(' || c == '$' || c == '\'';
}

bool IsOperatorChar(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|': case '^': case '~': case '!':
    case '<': case '>': case '=': case ')': case '.': case ',':
      return true;
    default: return false;
  }
}

}  // namespace

struct TAssembler::TCursor {
  std::string_view s;
  std::size_t i = 0;
  int depth = 0;
  void Skip() {
    while (i < s.size() && IsBlank(s[i])) ++i;
  }
  char Peek() {
    Skip();
    return i < s.size() ? s[i] : '\0';
  }
};

bool TAssembler::Eval(std::string_view text, TValue& out) {
  out = {};
  TCursor c{text, 0};
  int error = 0;
  TValue v = Binary(c, error, 1);
  // What follows a whole expression is read as another one after a blank,
  // which then stands instead ("1 2" is 2); what does not read so is
  // ignored ("0F0H AND 3CH" is 0F0H).
  while (error == 0 && c.Peek() != '\0' && StartsPrimary(c.Peek())) {
    TCursor next = c;
    int nextError = 0;
    const TValue w = Binary(next, nextError, 1);
    if (nextError != 0) break;
    v = w;
    c = next;
  }
  if (error == 0 && v.kind == TSymKind::Keyword) error = eUnknownSymbol;
  if (error != 0) {
    Record(error);
    return false;
  }
  out = v;
  return true;
}

bool TAssembler::EvalFor(TUse use, std::string_view text, TValue& out) {
  if (!Eval(text, out)) return false;
  const TSymKind k = out.kind == TSymKind::Board ? TSymKind::Code : out.kind;
  int error = 0;
  if (k == TSymKind::Selected) {
    if (use != TUse::Immediate && use != TUse::Bit && use != TUse::Equ && use != TUse::BitDef) error = eExprSyntax;
  } else {
    switch (use) {
      case TUse::Direct:
        if (k == TSymKind::Bit || k == TSymKind::Code) error = eDirectType;
        break;
      case TUse::Bit:
        if (k == TSymKind::Register || k == TSymKind::Code) error = eBitType;
        break;
      case TUse::Address:
        if (k == TSymKind::Register || k == TSymKind::Bit) error = eAddressType;
        break;
      case TUse::BitDef:
        if (k == TSymKind::Register || k == TSymKind::Code) error = eType;
        break;
      case TUse::RegDef:
        if (k == TSymKind::Bit || k == TSymKind::Code) error = eType;
        break;
      default: break;
    }
  }
  if (error == 0) return true;
  Record(error);
  kindFailed_ = true;
  if (error == eExprSyntax) out.value = 0;
  return false;
}

namespace {

// The binary operators by how tightly they bind: | below ^ below & below
// = below << >> below + - below * / %. 0: no operator here.
int Precedence(TOperator op) {
  switch (op) {
    case TOperator::Or: return 1;
    case TOperator::Xor: return 2;
    case TOperator::And: return 3;
    case TOperator::Equal: return 4;
    case TOperator::ShiftLeft:
    case TOperator::ShiftRight: return 5;
    case TOperator::Plus:
    case TOperator::Minus: return 6;
    case TOperator::Times:
    case TOperator::Divide:
    case TOperator::Modulo: return 7;
    case TOperator::None: break;
  }
  return 0;
}

}  // namespace

TOperator TAssembler::PeekOperator(TCursor& c) {
  switch (c.Peek()) {
    case '|': return TOperator::Or;
    case '^': return TOperator::Xor;
    case '&': return TOperator::And;
    case '=': return TOperator::Equal;
    case '+': return TOperator::Plus;
    case '-': return TOperator::Minus;
    case '*': return TOperator::Times;
    case '/': return TOperator::Divide;
    case '%': return TOperator::Modulo;
    case '<': return c.s.substr(c.i, 2) == "<<" ? TOperator::ShiftLeft : TOperator::None;
    case '>': return c.s.substr(c.i, 2) == ">>" ? TOperator::ShiftRight : TOperator::None;
    default: return TOperator::None;
  }
}

// Precedence climbing: the operators that bind at least as tightly as
// `lowest`, left to right.
TValue TAssembler::Binary(TCursor& c, int& error, int lowest) {
  TValue left = Unary(c, error);
  while (error == 0) {
    const TOperator op = PeekOperator(c);
    const int precedence = Precedence(op);
    if (precedence == 0 || precedence < lowest) break;
    c.i += op == TOperator::ShiftLeft || op == TOperator::ShiftRight ? 2 : 1;
    const TValue right = Binary(c, error, precedence + 1);
    if (error != 0) break;
    const std::int64_t l = left.value;
    const std::int64_t r = right.value;
    std::int64_t v = 0;
    switch (op) {
      case TOperator::Or: v = l | r; break;
      case TOperator::Xor: v = l ^ r; break;
      case TOperator::And: v = l & r; break;
      case TOperator::Equal: v = l == r ? 1 : 0; break;
      case TOperator::ShiftLeft:
      case TOperator::ShiftRight: {
        const std::uint32_t u = static_cast<std::uint32_t>(left.value);
        const std::uint32_t n = static_cast<std::uint32_t>(right.value);
        v = n >= 32 ? 0 : op == TOperator::ShiftLeft ? std::uint32_t{u << n} : std::uint32_t{u >> n};
        break;
      }
      case TOperator::Plus: v = l + r; break;
      case TOperator::Minus: v = l - r; break;
      case TOperator::Times: v = l * r; break;
      case TOperator::Divide:
      case TOperator::Modulo:
        if (r == 0) {
          error = eDivZero;
        } else if (l == INT32_MIN && r == -1) {
          // The one quotient that does not fit 32 bits: the original
          // program stops on it, this one calls the number too big.
          error = eNumberTooBig;
        } else {
          v = op == TOperator::Divide ? l / r : l % r;
        }
        break;
      case TOperator::None: break;
    }
    if (error != 0) break;
    left = {Wrap(v), Combined(left.kind, right.kind)};
  }
  return left;
}

TValue TAssembler::Unary(TCursor& c, int& error) {
  if (c.depth >= kMaxNesting) {
    error = eExprSyntax;
    return {};
  }
  ++c.depth;
  TValue v;
  const char op = c.Peek();
  if (op == '-' || op == '+' || op == '~' || op == '!') {
    ++c.i;
    v = Unary(c, error);
    if (op == '-') v.value = Wrap(-std::int64_t{v.value});
    else if (op == '~') v.value = ~v.value;
    else if (op == '!') v.value = v.value == 0 ? 1 : 0;
  } else {
    v = Selected(c, error);
  }
  --c.depth;
  return v;
}

TValue TAssembler::Selected(TCursor& c, int& error) {
  TValue base = Primary(c, error);
  while (error == 0 && c.i < c.s.size() && c.s[c.i] == '.') {
    ++c.i;
    // The bit's number is one digit, 0 to 7, right after the dot.
    const char digit = c.i < c.s.size() ? c.s[c.i] : '\0';
    if (digit < '0' || digit > '7') {
      error = eExprSyntax;
      return {};
    }
    ++c.i;
    if (base.kind == TSymKind::Keyword) {
      error = eUnknownSymbol;
      return {};
    }
    if (base.kind == TSymKind::Bit || base.kind == TSymKind::Selected) {
      error = eBitSelect;
      return {};
    }
    const int bit = digit - '0';
    if (base.value >= 0x20 && base.value <= 0x2F) {
      base = {(base.value - 0x20) * 8 + bit, TSymKind::Selected};
    } else if (base.value >= 0x80 && base.value <= 0xFF && base.value % 8 == 0) {
      base = {base.value + bit, TSymKind::Selected};
    } else {
      error = eNotBitAddressable;
      return {};
    }
  }
  return base;
}

TValue TAssembler::Primary(TCursor& c, int& error) {
  const char ch = c.Peek();
  const std::string_view s = c.s;
  if (ch == '(') {
    ++c.i;
    const TValue v = Binary(c, error, 1);
    if (error != 0) return {};
    if (c.Peek() != ')') {
      error = eParen;
      return {};
    }
    ++c.i;
    return v;
  }
  if (ch == '$') {
    ++c.i;
    return {lineStart_, TSymKind::Code};
  }
  if (ch == '\'') {
    // One character between quotes; a doubled quote inside is no
    // character of its own here.
    std::size_t k = c.i + 1;
    bool doubled = false;
    for (;; ++k) {
      if (k >= s.size()) {
        c.i = s.size();
        error = eEmptyOperand;
        return {};
      }
      if (s[k] != ch) continue;
      if (k + 1 < s.size() && s[k + 1] == ch) {
        doubled = true;
        ++k;
        continue;
      }
      break;
    }
    const std::size_t length = k - c.i - 1;
    const int value = static_cast<signed char>(s[c.i + 1]);
    c.i = k + 1;
    if (doubled) {
      error = eExprSyntax;
      return {};
    }
    if (length != 1) {
      error = eEmptyOperand;
      return {};
    }
    return {value, TSymKind::Number};
  }
  if (IsDigit(ch)) {
    std::size_t end = c.i;
    while (end < s.size() && (IsLetter(s[end]) || IsDigit(s[end]))) ++end;
    std::string_view digits = s.substr(c.i, end - c.i);
    c.i = end;
    int base = 10;
    switch (digits.back()) {
      case 'H': case 'h': base = 16; break;
      case 'B': base = 2; break;
      case 'O': base = 8; break;
      default: break;
    }
    if (base != 10) digits.remove_suffix(1);
    std::uint32_t value = 0;
    for (char d : digits) {
      const int v = DigitValue(d);
      if (v >= base) {
        error = eNumberFormat;
        return {};
      }
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(v);
    }
    return {static_cast<std::int32_t>(value), TSymKind::Number};
  }
  if (IsNameStart(ch)) {
    std::size_t end = c.i;
    while (end < s.size() && IsNameChar(s[end])) ++end;
    const std::string_view name = s.substr(c.i, end - c.i);
    c.i = end;
    TSymbol builtin;
    const TSymbol* sym = Lookup(name, builtin);
    // A directive's operand sees only what is defined above it.
    if (sym != nullptr && noForward_ &&
        (sym->stmt > stmt_ || (sym->stmt == stmt_ && sym->def != TDefKind::Label)))
      sym = nullptr;
    if (sym == nullptr) {
      if (IsRegisterWord(name)) return {0, TSymKind::Keyword};
      error = eUnknownSymbol;
      return {};
    }
    return {sym->value, sym->kind};
  }
  // Nothing at all is an empty operand; a sign or bracket where a value
  // belongs, or the end after an operator, is bad syntax.
  if (ch == '\0') error = Trim(s.substr(0, c.i)).empty() ? eEmptyOperand : eExprSyntax;
  else error = IsOperatorChar(ch) ? eExprSyntax : eEmptyOperand;
  return {};
}

}  // namespace asm51
