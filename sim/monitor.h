#pragma once
// The board's monitor ROM, modelled: what each of its 22 routines does to
// the registers, internal RAM and LCD, and how long it takes. The ROM's
// code is not there; a call lands on a routine's address and the board
// hands it to TMonitor, which does the routine's work in one go and says
// how long it takes; the core lets that time pass on the routine's address
// with the program's interrupts running (they return into the routine as
// they would into the ROM). The keyboard routines wait in steps that end
// when the keys may have changed, so a waiting program costs no host time.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board_names.h"
#include "sim/keyboard.h"
#include "sim/lcd.h"

// What the routines see of the board.
class TMonitorHost {
 public:
  virtual ~TMonitorHost() = default;
  virtual std::uint64_t Now() const = 0;
  virtual std::uint8_t A() const = 0;
  virtual void SetA(std::uint8_t value) = 0;
  virtual std::uint8_t B() const = 0;
  virtual void SetB(std::uint8_t value) = 0;
  virtual std::uint8_t R(int n) const = 0;  // R0-R7 of the current bank
  virtual std::uint16_t Dptr() const = 0;
  virtual void SetDptr(std::uint16_t value) = 0;
  virtual bool Carry() const = 0;
  virtual void SetCarry(bool value) = 0;
  virtual std::uint8_t Sp() const = 0;
  // Internal RAM as @Ri reaches it.
  virtual std::uint8_t Indirect(std::uint8_t address) const = 0;
  virtual void SetIndirect(std::uint8_t address, std::uint8_t value) = 0;
  // Code memory as MOVC reads it.
  virtual std::uint8_t Code(std::uint16_t address) const = 0;
  virtual TLcd& Lcd() = 0;
  virtual const TKeyboards& Keys() const = 0;
  // The next cycle at which the keys may change or the run ends: a waiting
  // routine need not look before then.
  virtual std::uint64_t Horizon() const = 0;
};

struct TMonitorStep {
  enum class TKind : std::uint8_t {
    Return,  // the routine is done: spend `cycles`, then return as RET does
    Stay,    // spend `cycles` (at least 1) and ask again at the same address
    Fault,   // no routine at this address
  };
  TKind kind = TKind::Return;
  std::uint64_t cycles = 0;
  std::string fault;
};

using TMonitorRoutine = TBoardName;

// The 22 routines, in address order.
const std::vector<TMonitorRoutine>& MonitorRoutines();
// The routine at an address, or nullptr.
const TMonitorRoutine* MonitorRoutineAt(std::uint16_t address);

class TMonitor {
 public:
  void Reset() { calls_.clear(); }

  // The program has come to `address` in the monitor's area (8000H and
  // above in code memory).
  TMonitorStep Enter(std::uint16_t address, TMonitorHost& host);

  // Whether a routine is part-way (waiting or passing its time).
  bool Busy() const { return !calls_.empty(); }

 private:
  // A routine part-way, known by its address and the stack pointer it was
  // called with (an interrupt may call another meanwhile).
  struct TCall {
    std::uint16_t address = 0;
    std::uint8_t sp = 0;
    int phase = 0;
    std::uint64_t left = 0;      // the routine's own cycles still to spend
    std::uint64_t since = 0;     // when the keys last became as wanted
    bool sinceValid = false;
    int digits = 0;              // GET_NUM
    std::uint16_t value = 0;
    bool result = false;         // the carry to return
    std::uint8_t key = 0;
  };

  TMonitorStep Start(TCall& call, TMonitorHost& host);
  TMonitorStep Continue(TCall& call, TMonitorHost& host);
  // Spends call.left, then returns.
  TMonitorStep PassTime(TCall& call, TMonitorHost& host);
  // The keyboard waits: true when the keys have been as `wanted` says for
  // the debounce time; else `step` says how long to wait.
  bool Settled(TCall& call, bool wanted, TMonitorHost& host, TMonitorStep& step);

  std::vector<TCall> calls_;
};
