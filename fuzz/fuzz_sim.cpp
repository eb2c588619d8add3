// The simulator core under libFuzzer (scripts/fuzz 60 sim): Intel HEX text
// and raw code (see fuzz_sim_body.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_sim_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SimFuzzOne(data, size);
  return 0;
}
