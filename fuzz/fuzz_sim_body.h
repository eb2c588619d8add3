#pragma once
// One input for the simulator core's fuzzing, shared by the libFuzzer target
// and a unit test that runs it over random inputs. The first byte picks what
// the rest is: even, the text of an Intel HEX file (loaded, then run when it
// loads); odd, raw code at 0000H run with the monitor's area answered by
// routines that return, wait or fail. It aborts when the core breaks a
// promise: a fault without a reason, a run that ends early without a cause,
// or two runs from one state that differ.

#include <cstddef>
#include <cstdint>

void SimFuzzOne(const std::uint8_t* data, std::size_t size);
