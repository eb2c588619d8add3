// The rule tree: symbols, keyword lists, ranges and the component that owns
// the root, with the operations that build, clear and describe it.

#include <algorithm>
#include <array>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"
#include "text/line_breaks.h"
#include "text/ascii.h"

namespace {

constexpr std::array<unsigned char, 256> MakeCaseTable(bool upper) {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = upper ? static_cast<unsigned char>(AsciiUpper(static_cast<char>(i))) : static_cast<unsigned char>(i);
  }
  return table;
}

// Only ASCII a-z change: the code page's own letters must match as written.
constexpr std::array<unsigned char, 256> kIdentity = MakeCaseTable(false);
constexpr std::array<unsigned char, 256> kUpperAscii = MakeCaseTable(true);

}  // namespace

TRuleSymbol::TRuleSymbol(std::string text, THighlighterAttributes* attributes)
    : Attributes(attributes), Text(std::move(text)) {}

TRuleSymbolGroup::TRuleSymbolGroup(std::string_view wordsText, THighlighterAttributes* attributes)
    : Attributes(attributes), Words(SplitLines(wordsText)) {}

TRuleRange::TRuleRange(std::string_view openText, std::string_view closeText)
    : CloseSymbol(nullptr),
      OpenSymbol(std::make_unique<TRuleSymbol>(std::string(openText), nullptr)),
      DefaultAttri(std::make_unique<THighlighterAttributes>("Default Packages")),
      NumberAttri(std::make_unique<THighlighterAttributes>("Number")),
      convertTable_(kUpperAscii.data()) {
  CloseSymbol = std::make_unique<TRuleSymbol>(std::string(closeText), nullptr);
  // Every printable ASCII character except letters, digits, blank and '_'.
  for (int c = 33; c <= 126; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_') DelimiterChars.set(c);
  }
}

TRuleRange::~TRuleRange() = default;

int TRuleRange::AddRange(std::unique_ptr<TRuleRange> range) {
  Ranges.push_back(std::move(range));
  return RangeCount() - 1;
}

void TRuleRange::AddSymbol(std::unique_ptr<TRuleSymbol> symbol) {
  const auto same = std::find_if(Symbols.begin(), Symbols.end(),
                                 [&](const auto& s) { return s->Text == symbol->Text; });
  if (same != Symbols.end()) {
    // A keyword with the text of this range's own close symbol replaces the
    // closing entry; it takes over the closing role so that the text still
    // closes the range and ClosingSymbol never refers to a freed entry.
    if (ClosingSymbol == same->get()) ClosingSymbol = symbol.get();
    Symbols.erase(same);
  }
  Symbols.push_back(std::move(symbol));
}

int TRuleRange::AddSymbolGroup(std::unique_ptr<TRuleSymbolGroup> group) {
  SymbolGroups.push_back(std::move(group));
  return SymbolGroupCount() - 1;
}

THighlighterAttributes* TRuleRange::AddAttribute(std::string name) {
  AttributeList.push_back(std::make_unique<THighlighterAttributes>(std::move(name)));
  return AttributeList.back().get();
}

TRuleSymbol* TRuleRange::FindSymbol(std::string_view text) const {
  for (const auto& symbol : Symbols) {
    if (symbol->Text == text) return symbol.get();
  }
  return nullptr;
}

void TRuleRange::SetCaseSensitive(bool value) {
  caseSensitive_ = value;
  convertTable_ = value ? kIdentity.data() : kUpperAscii.data();
}

std::string TRuleRange::ConvertText(std::string_view text) const {
  std::string result(text);
  for (char& c : result) c = ConvertChar(c);
  return result;
}

void TRuleRange::Clear() {
  Reset();
  for (auto& range : Ranges) range->Clear();
  Ranges.clear();
  ClosingSymbol = nullptr;
  Symbols.clear();
  SymbolGroups.clear();
  AttributeList.clear();
}

// ------------------------------------------------------------ component ---

TRuleHighlighter::TRuleHighlighter() : Root(std::make_unique<TRuleRange>("", "")) {
  Root->Name = "Root";
  Root->owner_ = this;
  CurrentRange = Root.get();
}

TRuleHighlighter::~TRuleHighlighter() = default;

void TRuleHighlighter::Clear() {
  // The sub-ranges go, and with them the tables the line's remaining
  // tokens were cut with (Reset ends the line); a scan state naming one of
  // them or the last token's symbol would refer to freed memory.
  Root->Clear();
  CurrentRange = Root.get();
  TokenSymbol = nullptr;
}

void TRuleHighlighter::Prepare() { Root->Prepare(Root.get()); }

std::string TRuleHighlighter::SampleText() const {
  std::string text;
  for (const auto& line : Info.Sample) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TRuleHighlighter::SetSampleText(std::string_view text) { Info.Sample = SplitLines(text); }

std::string TRuleHighlighter::LanguageName() const { return "RuleLanguage"; }
