// Throughput of the line scanner over generated 8051 source, against a
// hand-written byte-class tokenizer that does the least work any scanner
// of these rules must do.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

struct TCorpus {
  std::string text;
  std::vector<std::string_view> lines;
};

const TCorpus& Corpus() {
  static const TCorpus corpus = [] {
    TCorpus c;
    c.text = GenerateCorpus(kLines);
    c.lines.reserve(kLines);
    std::string_view rest = c.text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      c.lines.push_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    return c;
  }();
  return corpus;
}

void LoadBuiltinRules(TRuleHighlighter& highlighter) {
  std::istringstream stream{std::string(BuiltinResource("ID_AM8051"))};
  highlighter.LoadFromStream(stream);
}

// The editor's line-end pass: every token's start and attributes are read.
// Called through the concrete class (the compiler may bind the calls
// statically) or, as the editor control calls, through the base class.
template <bool kThroughBase>
void BM_ScanBuiltinRules(benchmark::State& state) {
  const TCorpus& corpus = Corpus();
  TRuleHighlighter rules;
  LoadBuiltinRules(rules);
  TCustomHighlighter* base = &rules;
  // Hides the dynamic type from the optimiser.
  benchmark::DoNotOptimize(base);
  auto& highlighter = [&]() -> auto& {
    if constexpr (kThroughBase) {
      return *base;
    } else {
      return rules;
    }
  }();
  std::uint64_t tokens = 0;
  for (auto _ : state) {
    std::uintptr_t sink = 0;
    highlighter.ResetState();
    int index = 0;
    for (std::string_view line : corpus.lines) {
      highlighter.StartLine(line, index++);
      while (!highlighter.AtEndOfLine()) {
        sink += static_cast<std::uintptr_t>(highlighter.TokenStart());
        sink ^= reinterpret_cast<std::uintptr_t>(highlighter.TokenAttribute());
        ++tokens;
        highlighter.NextToken();
      }
      sink += highlighter.CurrentState();
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.text.size()));
  state.counters["tokens/line"] =
      static_cast<double>(tokens) / static_cast<double>(state.iterations() * corpus.lines.size());
}
BENCHMARK(BM_ScanBuiltinRules<false>)->Name("BM_ScanBuiltinRules")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBuiltinRules<true>)->Name("BM_ScanBuiltinRules/through_base")->Unit(benchmark::kMillisecond);

// Splits each line into delimiter bytes and runs of other bytes by one
// table lookup per byte, with the built-in rules' delimiters.
void BM_ByteClassLoop(benchmark::State& state) {
  const TCorpus& corpus = Corpus();
  std::array<bool, 256> delimiter{};
  static constexpr char kDelimiters[] = "\0\t\n\r \"#$'()+,-.:;<>?@[]";
  for (unsigned char c : std::string_view(kDelimiters, sizeof kDelimiters - 1)) delimiter[c] = true;
  for (auto _ : state) {
    std::uintptr_t sink = 0;
    for (std::string_view line : corpus.lines) {
      const auto* p = reinterpret_cast<const unsigned char*>(line.data());
      const std::size_t n = line.size();
      std::size_t pos = 0;
      while (pos < n) {
        const std::size_t start = pos;
        if (delimiter[p[pos]]) {
          ++pos;
        } else {
          while (pos < n && !delimiter[p[pos]]) ++pos;
        }
        sink += start ^ pos;
      }
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.text.size()));
}
BENCHMARK(BM_ByteClassLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
