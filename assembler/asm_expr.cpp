#include <cstdint>

#include "assembler/assembler_p.h"

// Operand expressions: + - * / %, unary minus, brackets, bit selection
// with '.', numbers in the dialect's bases, characters, $ and symbols.

namespace asm51 {
namespace {

// The value a digit of a number stands for. Letters past F count from the
// small letters, so that most of them fall outside every base and a few
// (X, Y, Z ...) read as small digits, as the original program reads them.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Brackets and signs nest no deeper than this, so that a line of a
// million '(' cannot exhaust the stack.
constexpr int kMaxNesting = 256;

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
  if (lineFailed_) return false;
  TCursor c{text, 0};
  int error = 0;
  TValue v = Sum(c, error);
  if (error == 0 && c.Peek() != '\0') error = eExprSyntax;
  if (error != 0) {
    Record(error);
    return false;
  }
  out = v;
  return true;
}

TValue TAssembler::Sum(TCursor& c, int& error) {
  TValue left = Product(c, error);
  while (error == 0) {
    const char op = c.Peek();
    if (op != '+' && op != '-') break;
    ++c.i;
    const TValue right = Product(c, error);
    if (error != 0) break;
    const std::int64_t r = op == '+' ? std::int64_t{left.value} + right.value : std::int64_t{left.value} - right.value;
    left = {Wrap(r), TSymKind::Number};
  }
  return left;
}

TValue TAssembler::Product(TCursor& c, int& error) {
  TValue left = Unary(c, error);
  while (error == 0) {
    const char op = c.Peek();
    if (op != '*' && op != '/' && op != '%') break;
    ++c.i;
    const TValue right = Unary(c, error);
    if (error != 0) break;
    std::int64_t r = 0;
    if (op == '*') {
      r = std::int64_t{left.value} * right.value;
    } else {
      if (right.value == 0) {
        error = eDivZero;
        break;
      }
      r = op == '/' ? std::int64_t{left.value} / right.value : std::int64_t{left.value} % right.value;
    }
    left = {Wrap(r), TSymKind::Number};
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
  if (c.Peek() == '-') {
    ++c.i;
    v = Unary(c, error);
    v = {Wrap(-std::int64_t{v.value}), TSymKind::Number};
  } else {
    v = Selected(c, error);
  }
  --c.depth;
  return v;
}

TValue TAssembler::Selected(TCursor& c, int& error) {
  TValue base = Primary(c, error);
  if (error != 0 || c.i >= c.s.size() || c.s[c.i] != '.') return base;
  ++c.i;
  const TValue bit = Primary(c, error);
  if (error != 0) return {};
  if (base.kind == TSymKind::Bit) {
    error = eBitSelect;
    return {};
  }
  if (bit.value < 0 || bit.value > 7) {
    error = eExprSyntax;
    return {};
  }
  if (base.value >= 0x20 && base.value <= 0x2F) return {(base.value - 0x20) * 8 + bit.value, TSymKind::Bit};
  if (base.value >= 0x80 && base.value <= 0xFF && base.value % 8 == 0) return {base.value + bit.value, TSymKind::Bit};
  error = eNotBitAddressable;
  return {};
}

TValue TAssembler::Primary(TCursor& c, int& error) {
  const char ch = c.Peek();
  const std::string_view s = c.s;
  if (ch == '(') {
    ++c.i;
    const TValue v = Sum(c, error);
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
    const std::size_t close = s.find('\'', c.i + 1);
    if (close == std::string_view::npos) {
      error = eQuote;
      return {};
    }
    const std::size_t length = close - c.i - 1;
    const int value = static_cast<unsigned char>(s[c.i + 1]);
    c.i = close + 1;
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
      case 'H': base = 16; break;
      case 'B': base = 2; break;
      case 'D': base = 10; break;
      case 'O':
      case 'Q': base = 8; break;
      default: break;
    }
    if (!IsDigit(digits.back())) digits.remove_suffix(1);
    std::uint32_t value = 0;
    for (char d : digits) {
      const int v = DigitValue(d);
      if (v < 0 || v >= base) {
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
    if (sym == nullptr) {
      error = eUnknownSymbol;
      return {};
    }
    return {sym->value, sym->kind};
  }
  error = eEmptyOperand;
  return {};
}

}  // namespace asm51
