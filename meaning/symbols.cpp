#include "meaning/symbols.h"

#include <algorithm>
#include <utility>

#include "assembler/asm_symbol_sink.h"
#include "assembler/asm_syntax_p.h"
#include "text/codepage1250.h"

namespace meaning {

const char* KindWord(TSymbolKind kind) {
  switch (kind) {
    case TSymbolKind::Label: return "etykieta";
    case TSymbolKind::Equ: return "stała (EQU)";
    case TSymbolKind::Set: return "zmienna (SET)";
    case TSymbolKind::Bit: return "bit (BIT)";
    case TSymbolKind::Reg: return "rejestr (REG)";
    case TSymbolKind::Macro: return "makro";
  }
  return "";
}

namespace {

using asm51::IsBlank;
using asm51::IsDigit;
using asm51::IsNameChar;
using asm51::IsNameStart;

using asm51::CommentStart;

std::string_view TrimmedComment(std::string_view text) {
  const std::size_t at = CommentStart(text);
  if (at == text.size()) return {};
  return asm51::Trim(text.substr(at + 1));
}

class TCollector final : public TAsmSymbolSink {
 public:
  struct TDefinition {
    std::string name;
    TAsmDefinition facts;
  };
  std::vector<TDefinition> definitions;

  void Defined(const TAsmDefinition& d) override {
    definitions.push_back({std::string(d.name), d});
    definitions.back().facts.name = {};
  }
};

TSymbolKind KindOf(TAsmDefinition::TKind kind) {
  switch (kind) {
    case TAsmDefinition::TKind::Label: return TSymbolKind::Label;
    case TAsmDefinition::TKind::Equ: return TSymbolKind::Equ;
    case TAsmDefinition::TKind::Set: return TSymbolKind::Set;
    case TAsmDefinition::TKind::Bit: return TSymbolKind::Bit;
    case TAsmDefinition::TKind::Reg: return TSymbolKind::Reg;
    case TAsmDefinition::TKind::Macro: return TSymbolKind::Macro;
  }
  return TSymbolKind::Label;
}

}  // namespace

TProgramSymbols TProgramSymbols::Analyse(std::vector<std::string> lines) {
  TProgramSymbols out;
  const std::vector<std::string>& original = lines;
  out.lines_.reserve(lines.size());
  for (const std::string& line : original) out.lines_.push_back(Cp1250UpperCase(line));

  TCollector collector;
  TAsmOptions options;
  options.checkOnly = true;
  options.symbols = &collector;
  out.check_ = Assemble(out.lines_, options);

  for (TCollector::TDefinition& d : collector.definitions) {
    if (out.index_.contains(d.name)) continue;  // a later SET: a use, found below
    TSymbol s;
    s.name = std::move(d.name);
    s.kind = KindOf(d.facts.kind);
    s.value = d.facts.value;
    s.isCode = d.facts.isCode;
    s.isBit = d.facts.isBit;
    s.isRegister = d.facts.isRegister;
    const int begin = d.facts.column >= 0 ? d.facts.column : 0;
    const int end = d.facts.column >= 0 ? begin + static_cast<int>(s.name.size()) : 0;
    s.definition = {d.facts.line, begin, end};
    // Its comment: on its own line, else the comment lines right above.
    const std::size_t at = static_cast<std::size_t>(d.facts.line) - 1;
    if (at < original.size()) {
      s.comment = std::string(TrimmedComment(original[at]));
      if (s.comment.empty() && d.facts.column >= 0) {
        std::size_t first = at;
        while (first > 0) {
          const std::string_view above = asm51::Trim(original[first - 1]);
          if (above.empty() || above.front() != ';') break;
          --first;
        }
        for (std::size_t i = first; i < at; ++i) {
          if (!s.comment.empty()) s.comment += '\n';
          s.comment += TrimmedComment(original[i]);
        }
      }
    }
    out.index_.emplace(s.name, out.symbols_.size());
    out.symbols_.push_back(std::move(s));
  }

  // The uses: each line's fields as the assembler splits them, up to END
  // (the assembler reads nothing after it).
  const std::size_t last = std::min(out.lines_.size(), static_cast<std::size_t>(std::max(out.check_.lines, 0)));
  std::string key;
  // Inside a macro's body its parameters stand for what a call gives:
  // a name among them is no use of a symbol of that name.
  std::vector<std::string_view> params;
  bool inMacro = false;
  for (std::size_t i = 0; i < last; ++i) {
    const std::string_view text = out.lines_[i];
    const int line = static_cast<int>(i) + 1;
    const asm51::TParsed p = asm51::Parse(text);
    const asm51::TDirective directive = asm51::FindDirective(p.mnemonic);
    if (directive == asm51::TDirective::Macro && !inMacro) {
      inMacro = true;
      params.clear();
      for (std::string_view param : asm51::SplitOperands(p.operands))
        if (!param.empty()) params.push_back(param);
      if (p.hasLabel && asm51::ValidName(p.label)) {
        key.assign(p.label);
        if (const auto it = out.index_.find(key); it != out.index_.end()) {
          TSymbol& s = out.symbols_[it->second];
          const TSpan span{line, 0, static_cast<int>(p.label.size())};
          if (s.kind == TSymbolKind::Macro && span != s.definition) s.uses.push_back(span);
        }
      }
      continue;
    }
    if (directive == asm51::TDirective::Endm) {
      inMacro = false;
      params.clear();
    }
    // which: 0 any name, 1 a macro's only, 2 any but a macro's.
    auto use = [&](std::string_view name, int which) {
      if (std::find(params.begin(), params.end(), name) != params.end()) return;
      key.assign(name);
      const auto it = out.index_.find(key);
      if (it == out.index_.end()) return;
      TSymbol& s = out.symbols_[it->second];
      if ((which == 1 && s.kind != TSymbolKind::Macro) || (which == 2 && s.kind == TSymbolKind::Macro)) return;
      const int begin = static_cast<int>(name.data() - text.data());
      const TSpan span{line, begin, begin + static_cast<int>(name.size())};
      if (span != s.definition) s.uses.push_back(span);
    };
    if (p.hasLabel && asm51::ValidName(p.label)) use(p.label, 0);
    if (!p.mnemonic.empty() && IsNameStart(p.mnemonic.front())) use(p.mnemonic, 1);
    // The operands: the names among numbers, characters and operators.
    const std::string_view ops = p.operands;
    for (std::size_t k = 0; k < ops.size();) {
      const char c = ops[k];
      if (c == '\'' || c == '"') {
        const std::size_t close = ops.find(c, k + 1);
        k = close == std::string_view::npos ? ops.size() : close + 1;
      } else if (IsDigit(c)) {
        while (k < ops.size() && IsNameChar(ops[k])) ++k;
      } else if (IsNameStart(c)) {
        const std::size_t start = k;
        while (k < ops.size() && IsNameChar(ops[k])) ++k;
        use(ops.substr(start, k - start), 2);
      } else {
        ++k;
      }
    }
  }
  return out;
}

const TSymbol* TProgramSymbols::Find(std::string_view name) const {
  const auto it = index_.find(Cp1250UpperCase(name));
  return it == index_.end() ? nullptr : &symbols_[it->second];
}

std::string_view TProgramSymbols::NameAt(int line, int column, TSpan* span) const {
  if (line < 1 || static_cast<std::size_t>(line) > lines_.size() || column < 0) return {};
  const std::string_view text = lines_[static_cast<std::size_t>(line) - 1];
  std::size_t at = static_cast<std::size_t>(column);
  if (at > text.size()) return {};
  if ((at == text.size() || !IsNameChar(text[at])) && at > 0 && IsNameChar(text[at - 1])) --at;
  if (at >= text.size() || !IsNameChar(text[at])) return {};
  std::size_t begin = at;
  std::size_t end = at;
  while (begin > 0 && IsNameChar(text[begin - 1])) --begin;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  if (!IsNameStart(text[begin])) return {};  // a number
  // Not in the comment, nor in quotes.
  if (CommentStart(text) < begin || asm51::HasOpenQuote(text.substr(0, begin))) return {};
  if (span != nullptr) *span = {line, static_cast<int>(begin), static_cast<int>(end)};
  return text.substr(begin, end - begin);
}

std::vector<TSpan> TProgramSymbols::Occurrences(const TSymbol& symbol) const {
  std::vector<TSpan> out;
  out.reserve(symbol.uses.size() + 1);
  bool placed = symbol.definition.end == symbol.definition.begin;
  for (const TSpan& use : symbol.uses) {
    if (!placed && (use.line > symbol.definition.line ||
                    (use.line == symbol.definition.line && use.begin > symbol.definition.begin))) {
      out.push_back(symbol.definition);
      placed = true;
    }
    out.push_back(use);
  }
  if (!placed) out.push_back(symbol.definition);
  return out;
}

}  // namespace meaning
