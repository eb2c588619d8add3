#pragma once
// A board for the core's tests: 64 KB of memory, and a bus that records
// what the program did outside the core (MOVX beyond the RAM, port writes,
// serial bytes) and answers the monitor's area with a fault unless a test
// gives it a routine.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "sim/cpu8051.h"
#include "text/intel_hex.h"

struct TXAccess {
  bool write;
  std::uint16_t address;
  std::uint8_t value;
  bool operator==(const TXAccess&) const = default;
};

class TRecordingBus : public TBus8051 {
public:
  std::vector<TXAccess> xAccesses;
  std::vector<std::pair<int, std::uint8_t>> portWrites;
  std::vector<std::uint8_t> serialOut;
  std::vector<std::uint64_t> serialOutAt;
  std::uint8_t xReadValue = 0x5A;
  std::function<std::uint8_t(int, std::uint8_t)> portRead;
  std::function<TMonitorAction(TCpu8051&)> monitor;
  TCpu8051* cpu = nullptr;

  std::uint8_t XRead(std::uint16_t address) override {
    xAccesses.push_back({false, address, xReadValue});
    return xReadValue;
  }
  void XWrite(std::uint16_t address, std::uint8_t value) override { xAccesses.push_back({true, address, value}); }
  void PortWrite(int port, std::uint8_t latch) override { portWrites.emplace_back(port, latch); }
  std::uint8_t PortRead(int port, std::uint8_t pins) override { return portRead ? portRead(port, pins) : pins; }
  void SerialOut(std::uint8_t byte) override {
    serialOut.push_back(byte);
    serialOutAt.push_back(cpu ? cpu->Cycles() : 0);
  }
  TMonitorAction Monitor(TCpu8051& c) override { return monitor ? monitor(c) : TBus8051::Monitor(c); }
};

struct TTestBoard {
  std::array<std::uint8_t, 65536> memory{};
  TRecordingBus bus;
  TCpu8051 cpu{memory.data(), bus};

  TTestBoard() { bus.cpu = &cpu; }

  // Assembles `source` (lines split at '\n') with the built-in assembler
  // and loads its HEX; the test fails on any assembler error.
  void Load(const std::string& source) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= source.size()) {
      const std::size_t end = source.find('\n', pos);
      lines.push_back(source.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    const TAsmResult result = Assemble(lines);
    for (const TAsmRecord& r : result.records)
      ADD_FAILURE() << "line " << r.line << ": " << r.text << "\n" << lines[r.line - 1];
    std::string error;
    ASSERT_TRUE(LoadIntelHex(result.hex, memory.data(), &error)) << error;
  }

  // Runs until the PC is at `address` (a breakpoint), at most `limit` cycles.
  TRunResult RunTo(std::uint16_t address, std::uint64_t limit = 10'000'000) {
    cpu.SetBreakpoint(address, true);
    const TRunResult r = cpu.Run(limit);
    cpu.SetBreakpoint(address, false);
    return r;
  }
};
