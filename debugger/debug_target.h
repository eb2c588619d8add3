#pragma once
// What the debugger asks of a simulated board. The board library's board
// stands behind it in the program (board_target.*); the debugger's logic
// sees only this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/board_shown.h"

struct TTargetRun {
  enum class TEnd {
    Cycles,      // the cycles asked for have passed
    Breakpoint,  // the next instruction is at an address asked to stop at
    Fault,       // the program cannot go on (fault says why)
  };
  TEnd end = TEnd::Cycles;
  std::string fault;  // UTF-8, Polish
  // A step that entered an interrupt's routine instead of executing an
  // instruction.
  bool interrupt = false;
};

class TDebugTarget {
 public:
  virtual ~TDebugTarget() = default;
  // The board as at a program's start, with the program loaded last kept.
  virtual void Reset() = 0;
  // Loads an Intel HEX program and resets; throws std::runtime_error with
  // the reason (Polish) when the text is refused, nothing loaded then.
  virtual void Load(std::string_view hex) = 0;
  // An address to stop at before its instruction runs, or no longer.
  virtual void SetStop(std::uint16_t address, bool on) = 0;
  // Runs for about cycles machine cycles, stopping before an instruction
  // at a stop's address (the first instruction always runs).
  virtual TTargetRun Run(std::uint64_t cycles) = 0;
  // One instruction, or the entry into an interrupt, or one step of a
  // monitor routine (its call, a slice of its wait): the PC is in the
  // monitor's area (8000H and above) until the routine returns.
  virtual TTargetRun Step() = 0;

  virtual TCpuShown Cpu() const = 0;
  virtual TBoardShown Shown() = 0;
  virtual std::uint8_t Code(std::uint16_t address) const = 0;
  virtual std::uint8_t Xram(std::uint16_t address) const = 0;
  virtual void WriteIram(std::uint8_t address, std::uint8_t value) = 0;
  virtual void WriteXram(std::uint16_t address, std::uint8_t value) = 0;
  virtual void SetPc(std::uint16_t pc) = 0;
  // Bytes the program sent through the UART since the last call.
  virtual std::vector<std::uint8_t> TakeSerialOut() = 0;
  virtual void SerialIn(const std::vector<std::uint8_t>& bytes) = 0;
  virtual void SetKey(TBoardKey key, bool down) = 0;
};
