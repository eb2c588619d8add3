#pragma once
// The DSM-51 board in software: an 8051 core with the board's memory, I/O
// and the monitor's routines around it. A TBoard owns the core and every
// peripheral; the window and the command line drive it through this class
// alone and draw what TBoardView says the board shows.
//
// Time is the machine-cycle count since Reset (921,600 a second). Nothing
// here waits on the host's clock: a caller that wants real time paces its
// calls of Run itself. A program waiting in one of the monitor's keyboard
// routines costs no host time: the core skips ahead to the next key event
// or the end of the run, with the program's timers and interrupts running.
//
// Not thread-safe: one thread drives a board; another that wants to draw
// takes View() copies between the calls of Run.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/display.h"
#include "sim/keyboard.h"
#include "sim/lcd.h"

class TCpu8051;

// A HEX file that cannot be loaded: the line (1-based) and the reason.
struct THexError : std::runtime_error {
  THexError(int line, const std::string& reason);
  int line;
  std::string reason;
};

// What the board shows at one instant, as a plain value.
struct TBoardView {
  std::uint64_t cycles = 0;
  TLcdState lcd;                  // DDRAM, CGRAM, cursor, modes
  std::array<std::string, 2> lcdLines;  // the glass in UTF-8 (LcdLineText)
  TDisplayState display;          // latches and the segments seen
  bool led = false;               // TEST LED lit (P1.7 = 0)
  bool buzzer = false;            // buzzer sounding (P1.5 = 0)
  std::uint64_t ledOnCycles = 0;  // how long each was on since Reset
  std::uint64_t buzzerOnCycles = 0;
  std::uint8_t p1 = 0xFF;         // port latches
  std::uint8_t p3 = 0xFF;
  std::uint16_t matrixKeys = 0;   // pressed: bit n = key n
  std::uint8_t sequentialKeys = 0;  // pressed: bit n = TSeqKey n
  std::uint8_t adInput = 0;
  std::uint8_t daOutput = 0;
  std::array<std::uint8_t, 4> ppi{};  // 8255 ports A, B, C and control as last written
  std::string serialOut;          // the bytes the program sent, in order (the first 1 MB)
  std::uint64_t serialSent = 0;   // how many it sent in all
};

enum class TBoardStop : std::uint8_t {
  Cycles,      // ran the cycles asked for
  Breakpoint,  // about to execute an instruction at a breakpoint
  Fault,       // no instruction (A5H), the monitor's empty area, ...
};

struct TBoardRun {
  TBoardStop stop = TBoardStop::Cycles;
  std::string fault;  // the reason in words when stop == Fault
};

// A key event at a simulated time (the command line's --key).
struct TKeyEvent {
  std::uint64_t cycle = 0;
  bool matrix = true;  // matrix key `key` 0-15, else sequential `seq`
  int key = 0;
  TSeqKey seq = TSeqKey::Enter;
  bool down = true;
};

class TBoard {
 public:
  TBoard();
  ~TBoard();
  TBoard(const TBoard&) = delete;
  TBoard& operator=(const TBoard&) = delete;

  // The state a program starts in, as the monitor leaves it: registers and
  // SFRs, LCD with its start text, display dark, no key pressed, cycle 0.
  // Program RAM and internal RAM keep their bytes (the monitor does not
  // clear them); breakpoints and scheduled keys stay.
  void Reset();

  // Intel HEX into program RAM, then Reset. A broken file (bad checksum,
  // bad record, bytes beyond FFFFH or outside the program RAM) throws
  // THexError (line and reason) and loads nothing.
  void LoadHex(std::string_view text);
  // Bytes into program RAM from `address` (at most up to 7FFFH: throws
  // std::out_of_range beyond), no Reset.
  void LoadBytes(std::uint16_t address, const std::vector<std::uint8_t>& bytes);

  // Runs at most `cycles` machine cycles (an instruction is never cut:
  // the run may end a few cycles late), stopping before an instruction at
  // a breakpoint (except the first one of the run) or at a fault. After a
  // fault every run returns the same fault until Reset.
  TBoardRun Run(std::uint64_t cycles);
  // Runs until the cycle count reaches `cycle`, as Run.
  TBoardRun RunUntil(std::uint64_t cycle);

  void SetBreakpoint(std::uint16_t address, bool on);
  void ClearBreakpoints();

  // Keys held down now.
  void SetMatrixKey(int key, bool down);
  void SetSequentialKey(TSeqKey key, bool down);
  // Keys pressed and released at given times, in any order; events of a
  // time already past happen at the start of the next run.
  void ScheduleKey(const TKeyEvent& event);
  void ClearScheduledKeys();

  void SetAdInput(std::uint8_t value);
  // A byte arriving on the serial line (received when the program's UART
  // takes it).
  void SerialIn(std::uint8_t byte);

  // Called with each instruction's address before it runs; empty: no cost.
  void SetTraceHook(std::function<void(std::uint16_t pc)> hook);

  std::uint64_t Cycles() const;
  bool Faulted() const;
  const std::string& Fault() const;

  // What the board shows now; the second form reuses `into`'s buffers.
  TBoardView View() const;
  void View(TBoardView& into) const;

  // The core: registers, internal RAM, SFRs, program RAM.
  TCpu8051& Cpu();
  const TCpu8051& Cpu() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
