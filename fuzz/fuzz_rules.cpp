// Rule text and source lines from the fuzzer: the rule text must load or
// fail with a rule text error, a loaded rule set must survive writing and
// reading back, and scanning any lines with it must keep the token
// protocol the editor relies on and give the tokens that the recognisers'
// matching (the tests' reference) gives, step by step, whichever ranges
// the scanner's automaton leaves to be stepped through without it.
//
// Input: rule text, then the pair 0xFF 0x00, then source bytes (split into
// lines as a file is read). Without the pair the whole input is rule text
// and a few fixed lines are scanned.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/line_scanner_p.h"
#include "highlighter/rule_highlighter.h"
#include "tests/highlighter/reference_scan.h"
#include "tests/highlighter/scanner_state.h"
#include "text/line_split.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CollectRanges(const TRuleRange* range, std::set<RangeState>& out) {
  out.insert(reinterpret_cast<RangeState>(range));
  for (const auto& sub : range->Ranges) CollectRanges(sub.get(), out);
}

std::string Save(const TRuleHighlighter& highlighter) {
  std::ostringstream text;
  highlighter.SaveToStream(text, '.');
  return text.str();
}

void CheckRoundTrip(const TRuleHighlighter& highlighter) {
  const std::string written = Save(highlighter);
  TRuleHighlighter reread;
  std::istringstream stream(written);
  try {
    reread.LoadFromStream(stream, '.');
  } catch (const ERuleTextError& e) {
    Fail("written rule text does not read back", e.what());
  }
  if (Save(reread) != written) Fail("rule text changes on a second write", written);
}

struct TToken {
  std::int32_t start;
  std::int32_t end;
  const THighlighterAttributes* attributes;
  bool operator==(const TToken&) const = default;
};

void ScanLine(TRuleHighlighter& highlighter, std::string_view line, int index,
              const std::set<RangeState>& ranges) {
  TScannerState scanner(highlighter);
  if (!scanner.CurrentRange->Prepared) highlighter.Prepare();
  TRuleRange* const startRange = scanner.CurrentRange;
  std::vector<TToken> expected;
  std::vector<TReferenceToken> reference;
  TRuleRange* const expectedEnd = ReferenceTokens(line, startRange, reference);
  for (const TReferenceToken& t : reference) expected.push_back({t.start, t.end, t.attributes});
  scanner.CurrentRange = startRange;
  std::vector<TToken> scannedTokens;

  highlighter.StartLine(line, index);
  // The scan works on the line up to its first zero byte, which ends the
  // converted line.
  const std::size_t scanned = std::min(line.find('\0'), line.size());
  std::size_t pos = 0;
  bool previousEmpty = false;
  std::size_t steps = 0;
  std::vector<RangeState> statesAfter;
  while (!highlighter.AtEndOfLine()) {
    if (++steps > scanned + 2) Fail("line never reaches its end", line);
    if (highlighter.TokenStart() < 0 || static_cast<std::size_t>(highlighter.TokenStart()) != pos) {
      Fail("token does not start where the previous one ended", line);
    }
    const std::string_view text = highlighter.TokenText();
    if (pos + text.size() > scanned) Fail("token runs past the line", line);
    if (text.data() != line.data() + pos) Fail("token text is not the line's bytes", line);
    if (text.empty()) {
      if (previousEmpty) Fail("two empty tokens in a row", line);
      if (scanned != 0) Fail("empty token on a non-empty line", line);
    }
    previousEmpty = text.empty();
    if (const THighlighterAttributes* a = highlighter.TokenAttribute()) {
      // Touch the object so that the sanitizer sees a dangling one.
      if (a->Name.size() > (1U << 30)) Fail("absurd attribute name");
    }
    if (highlighter.TokenKind() != 1) Fail("token kind");
    scannedTokens.push_back({highlighter.TokenStart(), highlighter.TokenStart() + static_cast<std::int32_t>(text.size()),
                             highlighter.TokenAttribute()});
    pos += text.size();
    statesAfter.push_back(highlighter.CurrentState());
    highlighter.NextToken();
  }
  if (pos != scanned) Fail("tokens do not cover the line", line);
  if (scannedTokens != expected) Fail("tokens differ from the recognisers' matching", line);
  if (scanner.CurrentRange != expectedEnd) Fail("end state differs from the recognisers' steps", line);

  // Scanned on from the end of its middle token, in the state there, the
  // line gives the same tokens after it and the same end state.
  if (scannedTokens.size() >= 2) {
    const std::size_t middle = (scannedTokens.size() - 1) / 2;
    const auto at = static_cast<std::size_t>(scannedTokens[middle].end);
    highlighter.RestoreState(statesAfter[middle]);
    if (!highlighter.ContinueLine(line.substr(at), index, reinterpret_cast<RangeState>(startRange))) {
      Fail("ContinueLine refused", line);
    }
    std::size_t next = middle + 1;
    while (!highlighter.AtEndOfLine()) {
      const auto start = static_cast<std::int32_t>(at) + highlighter.TokenStart();
      const TToken token{start, start + static_cast<std::int32_t>(highlighter.TokenText().size()),
                         highlighter.TokenAttribute()};
      if (next == scannedTokens.size() || token != scannedTokens[next]) Fail("ContinueLine cuts other tokens", line);
      ++next;
      highlighter.NextToken();
    }
    if (next != scannedTokens.size()) Fail("ContinueLine ends early", line);
    if (scanner.CurrentRange != expectedEnd) Fail("ContinueLine ends in another state", line);
  }
  if (ranges.count(highlighter.CurrentState()) == 0) Fail("end state names no range of the tree", line);
  if (const THighlighterAttributes* a = highlighter.DefaultAttribute(4)) (void)a->Background();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view rules = input;
  std::string_view source = "MOV A,#10 ; x\n\n\tDB 'abc\ndef' X = 5\r\nmovx @dptr,a";
  if (const std::size_t at = input.find(std::string_view("\xFF\0", 2)); at != std::string_view::npos) {
    rules = input.substr(0, at);
    source = input.substr(at + 2);
  }

  // Inputs of even length have their larger ranges scanned without the
  // automaton, which hands them over and takes them back mid-line; the
  // length decides from which size on.
  TTreeScan::Limits = size % 2 == 0 ? TScanLimits{std::size_t{32} << (size / 2 % 8), std::size_t{256} << (size / 16 % 6)}
                                    : TScanLimits{};

  TRuleHighlighter highlighter;
  std::istringstream stream{std::string(rules)};
  try {
    highlighter.LoadFromStream(stream, '.');
  } catch (const ERuleTextError&) {
    return 0;
  }
  CheckRoundTrip(highlighter);

  std::set<RangeState> ranges;
  CollectRanges(highlighter.Root.get(), ranges);
  highlighter.ResetState();
  int index = 0;
  TLineSplitter splitter(TFinalBreak::EmptyLine);
  const auto onLine = [&](std::string_view line) { ScanLine(highlighter, line, index++, ranges); };
  splitter.Feed(source, onLine);
  splitter.Finish(onLine);
  (void)highlighter.WordChars();
  return 0;
}
