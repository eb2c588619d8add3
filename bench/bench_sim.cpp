// The 8051 core as fast as the host allows: a mixed program (arithmetic,
// MOVX to the program RAM, calls, and Timer 0 interrupting at the labs'
// 960 Hz) run for a simulated second at a time; the counter "ips" is
// instructions per second of host time. `--write-hex=FILE` writes the
// program's HEX first, so that scripts/bench-sim can time s51 on the same
// bytes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "sim/cpu8051.h"
#include "text/intel_hex.h"

namespace {

const std::vector<std::string> kProgram = {
    "\tORG 0",          "\tLJMP START",      "\tORG 0BH",       "\tMOV TH0,#226",   "\tINC 30H",
    "\tPUSH ACC",       "\tMOV A,30H",       "\tJNZ COUNTED",        "\tINC 31H",        "COUNTED:\tPOP ACC",
    "\tRETI",           "\tORG 100H",        "START:\tMOV SP,#60H", "\tMOV TMOD,#0", "\tMOV TH0,#226",
    "\tSETB ET0",       "\tSETB EA",         "\tSETB TR0",      "\tMOV DPTR,#4000H",
    "LOOP:\tMOV A,R2",  "\tADD A,#37",       "\tMOV R2,A",      "\tADDC A,R3",      "\tMOV R3,A",
    "\tSUBB A,#5",      "\tMOVX @DPTR,A",    "\tINC DPTR",      "\tMOVX A,@DPTR",   "\tXRL A,R2",
    "\tMOV B,#7",       "\tMUL AB",          "\tDA A",          "\tLCALL SUB",      "\tDJNZ R4,LOOP",
    "\tMOV DPTR,#4000H", "\tSJMP LOOP",
    "SUB:\tMOV R0,#40H", "\tMOV @R0,A",      "\tINC R0",        "\tRLC A",          "\tMOV @R0,A",
    "\tCJNE A,#10H,S1", "S1:\tRET",          "\tEND",
};

std::string ProgramHex() { return Assemble(kProgram).hex; }

void BM_MixedProgram(benchmark::State& state) {
  auto memory = std::make_unique<std::array<std::uint8_t, 65536>>();
  memory->fill(0);
  std::string error;
  if (!LoadIntelHex(ProgramHex(), memory->data(), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  TBus8051 bus;
  TCpu8051 cpu(memory->data(), bus);
  cpu.ResetForProgram();
  // Two simulated seconds, untimed: the handler counts its runs in
  // 30H-31H, 960 in the second one when the timer is right.
  const auto handled = [&cpu] {
    const TCpuState s = cpu.State();
    return s.iram[0x30] + 256 * s.iram[0x31];
  };
  cpu.Run(kMachineCyclesPerSecond);
  const int afterOne = handled();
  cpu.Run(kMachineCyclesPerSecond);
  state.counters["irq_per_sim_s"] = handled() - afterOne;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    const std::uint64_t before = cpu.Raw().instructions;
    const TRunResult r = cpu.Run(kMachineCyclesPerSecond);
    if (r.reason != TStopReason::Cycles) {
      state.SkipWithError("the program stopped");
      return;
    }
    instructions += cpu.Raw().instructions - before;
  }
  state.counters["ips"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedProgram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const char* prefix = "--write-hex=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      std::ofstream(argv[i] + std::strlen(prefix), std::ios::binary) << ProgramHex();
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
