// The simulated board held to real time (the board runner's default, as
// the window runs a program): 10 s of wall time per run, with a reader
// taking the report about 60 times a second as the window does. Counters:
// drift_pct, how far the board's clock ended from the wall clock (its
// cycles at 921,600 a second; positive when ahead), and cpu_pct, the
// process's processor time as a share of one core over the same span.
// The pacing is sound when |drift_pct| stays under 1 and cpu_pct under 5.
// Run with --benchmark_repetitions for medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "assembler/assembler.h"
#include "debugger/board_runner.h"
#include "debugger/board_target.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto kRunFor = std::chrono::seconds(10);
constexpr auto kReportEvery = std::chrono::milliseconds(16);

const std::vector<std::string> kPrograms[] = {
    // 0: a loop that never stops.
    {"PETLA:\tINC\tA", "\tMOV\t30H,A", "\tADD\tA,R7", "\tSJMP\tPETLA"},
    // 1: what a lab program does: Timer 0 interrupting at 960 Hz and
    // lighting the display's digits one by one, the main loop waiting.
    {"\tLJMP\tSTART", "\tORG\t0BH", "\tMOV\tTH0,#226", "\tPUSH\tACC", "\tMOV\tR0,#CSDS", "\tMOV\tA,R5",
     "\tMOVX\t@R0,A", "\tRL\tA", "\tMOV\tR5,A", "\tMOV\tR0,#CSDB", "\tMOV\tA,#6DH", "\tMOVX\t@R0,A",
     "\tPOP\tACC", "\tRETI", "\tORG\t100H", "START:\tMOV\tR5,#1", "\tCLR\tP1.6", "\tMOV\tTMOD,#00H",
     "\tMOV\tTH0,#226", "\tSETB\tET0", "\tSETB\tEA", "\tSETB\tTR0", "\tSJMP\t$"},
};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_RealTimePacing(benchmark::State& state) {
  const TAsmResult program = Assemble(kPrograms[state.range(0)]);
  if (program.errors != 0 || program.hex.empty()) {
    state.SkipWithError("the program does not assemble");
    return;
  }
  for (auto _ : state) {
    TBoardRunner runner(MakeBoardTarget());
    runner.Load(program.hex, TAddressMap::FromListing(program.listing));
    runner.SetRealTime(true);
    const std::uint64_t startCycles = runner.Take().cpu.cycles;
    const double cpuStart = CpuSeconds();
    const auto wallStart = TClock::now();
    runner.Continue();
    while (TClock::now() - wallStart < kRunFor) {
      std::this_thread::sleep_for(kReportEvery);
      benchmark::DoNotOptimize(runner.Take());
    }
    // The stop's report holds the exact cycle count; the wall time is
    // taken halfway through the command, which waits for at most a slice.
    const auto beforePause = TClock::now();
    runner.Pause();
    const auto afterPause = TClock::now();
    const double cpu = CpuSeconds() - cpuStart;
    const TBoardRunner::TReport stopped = runner.Take();
    if (stopped.state != TBoardRunner::TState::Paused) {
      state.SkipWithError("the board did not pause");
      return;
    }
    const double wall =
        std::chrono::duration<double>((beforePause - wallStart) + (afterPause - beforePause) / 2).count();
    const double simulated = static_cast<double>(stopped.cpu.cycles - startCycles) / kBoardCyclesPerSecond;
    state.SetIterationTime(wall);
    state.counters["drift_pct"] = 100.0 * (simulated - wall) / wall;
    state.counters["cpu_pct"] = 100.0 * cpu / wall;
    state.counters["sim_s"] = simulated;
  }
}
BENCHMARK(BM_RealTimePacing)
    ->ArgName("program")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
