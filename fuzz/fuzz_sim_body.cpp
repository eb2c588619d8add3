// The simulator core's fuzzing body (see fuzz_sim_body.h).

#include "fuzz/fuzz_sim_body.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "sim/cpu8051.h"
#include "text/intel_hex.h"

namespace {

// A board whose monitor answers from the byte at the routine's address:
// return after some cycles, wait, or fail; MOVX beyond the RAM reads the
// address's low byte.
class TFuzzBus : public TBus8051 {
public:
  std::uint8_t* memory = nullptr;
  std::uint8_t XRead(std::uint16_t address) override { return static_cast<std::uint8_t>(address); }
  TMonitorAction Monitor(TCpu8051& cpu) override {
    const std::uint8_t pick = memory[cpu.Pc()];
    switch (pick % 4) {
      case 0: return TMonitorAction::Done(pick);
      case 1: return TMonitorAction::WaitFor(pick * 37u);
      case 2: cpu.SetA(pick); return TMonitorAction::Done(0);
      default: return TMonitorAction::Fail("fuzz");
    }
  }
};

struct TOutcome {
  TRunResult result;
  TCpuState state;
};

TOutcome RunFrom(const std::array<std::uint8_t, 65536>& image, const TCpuState* start, std::uint64_t cycles,
                 TCpuState* before) {
  auto memory = std::make_unique<std::array<std::uint8_t, 65536>>(image);
  TFuzzBus bus;
  bus.memory = memory->data();
  TCpu8051 cpu(memory->data(), bus);
  if (start) cpu.SetState(*start);
  else cpu.ResetForProgram();
  if (before) *before = cpu.State();
  cpu.FeedSerial(0x55);
  cpu.SetPortInput(3, image[0xFFFF]);
  const std::uint64_t at = cpu.Cycles();
  TOutcome outcome{cpu.Run(cycles), cpu.State()};
  if (outcome.result.reason == TStopReason::Fault && outcome.state.fault.empty()) std::abort();
  if (outcome.result.reason != TStopReason::Fault && !outcome.state.fault.empty()) std::abort();
  if (outcome.result.reason == TStopReason::Cycles && outcome.result.cycles < cycles) std::abort();
  if (outcome.result.reason == TStopReason::Stopped || outcome.result.reason == TStopReason::Breakpoint) std::abort();
  if (outcome.state.cycles - at != outcome.result.cycles) std::abort();
  return outcome;
}

void RunTwice(const std::array<std::uint8_t, 65536>& image, std::uint64_t cycles) {
  TCpuState start;
  const TOutcome first = RunFrom(image, nullptr, cycles, &start);
  const TOutcome again = RunFrom(image, &start, cycles, nullptr);
  if (first.result.reason != again.result.reason || first.result.cycles != again.result.cycles ||
      first.state.iram != again.state.iram || first.state.sfr != again.state.sfr || first.state.pc != again.state.pc)
    std::abort();
}

}  // namespace

void SimFuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  auto image = std::make_unique<std::array<std::uint8_t, 65536>>();
  image->fill(0);
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  if (mode % 2 == 0) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const THexImage parsed = ParseIntelHex(text);
    std::string error;
    const bool loaded = LoadIntelHex(text, image->data(), &error);
    if (loaded != parsed.Ok() || loaded != error.empty()) std::abort();
    if (!parsed.Ok() && (parsed.errorLine < 1 || parsed.reason.empty() || !parsed.segments.empty())) std::abort();
    if (!loaded) return;
  } else {
    for (std::size_t i = 0; i < size && i < 0x8000; ++i) (*image)[i] = data[i];
    // The monitor's answers and the pins come from the input's tail.
    for (std::size_t i = 0; i < size && i < 0x8000; ++i) (*image)[0x8000 + i] = data[size - 1 - i];
  }
  RunTwice(*image, 20'000 + (mode >> 1) * 500u);
}
