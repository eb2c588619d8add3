// The assembler over the generated corpus in capitals, as F9 hands a
// program over, ending in its only END: 5,000 lines (a large student program; target under 10 ms)
// and 1,000,000 lines (target under 1 s), each with the listing and HEX
// built and as the check while typing runs it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "bench/corpus.h"

namespace {

// The corpus scatters END through its lines; every one but a last one
// becomes a comment, or the assembler would stop at the first.
std::vector<std::string> Program(std::size_t lines) {
  std::vector<std::string> program = GenerateCorpusLines(lines);
  for (std::string& line : program) {
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (line.rfind("\tEND", 0) == 0 && (line.size() == 4 || line[4] == '\t' || line[4] == ' ' || line[4] == ';'))
    {
      std::string comment = ";";
      line = std::move(comment.append(line));
    }
  }
  program.back() = "\tEND";
  return program;
}

void AssembleLines(benchmark::State& state, bool checkOnly) {
  const std::vector<std::string> program = Program(static_cast<std::size_t>(state.range(0)));
  TAsmOptions options;
  options.checkOnly = checkOnly;
  std::size_t records = 0;
  for (auto _ : state) {
    const TAsmResult result = Assemble(program, options);
    records = result.records.size();
    benchmark::DoNotOptimize(result.listing.data());
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Assemble(benchmark::State& state) { AssembleLines(state, false); }
void BM_AssembleCheckOnly(benchmark::State& state) { AssembleLines(state, true); }

BENCHMARK(BM_Assemble)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleCheckOnly)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assemble)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssembleCheckOnly)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
