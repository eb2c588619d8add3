#pragma once
// The DSM-51 board's numbers that no public source fixes, and the
// simulator's choices where the board is silent: kept here, in one place,
// so that each can be changed alone. docs/velmora-sim.md lists them for
// users. The addresses that the assembler also knows (the chip selects and
// the monitor's routines) come from its table of built-in names instead.

#include <cstddef>
#include <cstdint>

namespace board_facts {

// ---- Clock ---------------------------------------------------------------
// 11.0592 MHz, 12 clocks a machine cycle.
inline constexpr std::uint64_t kCyclesPerSecond = 921'600;

// Machine cycles in a number of milliseconds, rounded to the nearest.
constexpr std::uint64_t CyclesFromMs(std::uint64_t ms) { return (ms * kCyclesPerSecond + 500) / 1000; }
constexpr std::uint64_t CyclesFromUs(std::uint64_t us) { return (us * kCyclesPerSecond + 500'000) / 1'000'000; }

// ---- Memory --------------------------------------------------------------
// Program RAM, also the external data memory.
inline constexpr std::uint32_t kRamSize = 0x8000;
// The monitor's ROM begins here; its routines' table sits at 8100H-812AH.
inline constexpr std::uint16_t kMonitorStart = 0x8000;
// Board I/O, decoded in blocks of eight addresses.
inline constexpr std::uint16_t kIoStart = 0xFF00;
// External data at 8000H-FEFFH while a program runs is unknown: reads give
// FFH (an idle bus) and writes are lost.
inline constexpr std::uint8_t kUnmappedRead = 0xFF;

// What a read of a block that answers nothing useful gives.
inline constexpr std::uint8_t kIdleBusRead = 0xFF;
// The A/D converter's input until the user sets one: mid-scale.
inline constexpr std::uint8_t kDefaultAdInput = 0x80;

// ---- Port bits -----------------------------------------------------------
inline constexpr std::uint8_t kP1Led = 0x80;      // P1.7, TEST LED, lit at 0
inline constexpr std::uint8_t kP1Blank = 0x40;    // P1.6, 1 blanks the display
inline constexpr std::uint8_t kP1Buzzer = 0x20;   // P1.5, sounds at 0
inline constexpr std::uint8_t kP3SeqKey = 0x20;   // P3.5, sequential keyboard

// ---- LCD (HD44780 at its typical 270 kHz) --------------------------------
// Busy time after an instruction or data access: 37 us; clear and home:
// 1.52 ms.
inline constexpr std::uint64_t kLcdBusyCycles = 34;
inline constexpr std::uint64_t kLcdLongBusyCycles = 1'401;
// The blinking cursor's period (409.6 ms at 270 kHz), for whoever draws it.
inline constexpr std::uint64_t kLcdBlinkPeriodCycles = 377'487;

// ---- 7-segment display -----------------------------------------------------
// A person sees a segment lit when it was lit for at least kSeenMinCycles
// (0.4 ms) in total within the last kSeenWindowCycles (between 30 and 40
// ms: four buckets of 10 ms, the newest filling). A segment driven for a
// few cycles only, between a program's write of CSDS and its write of
// CSDB, is too faint to see.
inline constexpr std::uint64_t kSeenBucketCycles = 9'216;
inline constexpr int kSeenBuckets = 4;
inline constexpr std::uint64_t kSeenMinCycles = 369;

// ---- Keyboards -----------------------------------------------------------
// Sequential keyboard: with several CSDS bits driven at once, P3.5 reads 1
// when the key of any driven bit is pressed.
// A key of the command line's --key is held this long.
inline constexpr std::uint64_t kScriptKeyCycles = CyclesFromMs(100);
// The names ENTER, ESC, LEFT, RIGHT, UP and DOWN on the command line press
// the sequential keyboard's key and the matrix key of the same label (15,
// 14, 10, 11, 12, 13) at once, so that both the monitor's routines (which
// read the matrix) and a program's own scan of the sequential keyboard see
// them.
inline constexpr bool kNamedKeysPressMatrixToo = true;

// ---- The monitor's routines: cycles each costs, RET included ----------------
// Delays: DELAY_US 2A + 6 (A = 0 counts 256). DELAY_MS A x 921.6 rounded
// (the ROM's loop takes 922 a millisecond; 921.6 keeps A = 10 at exactly
// 10 ms). DELAY_100MS A x 92,207 as the ROM takes. A = 0 counts 256.
inline constexpr std::uint64_t kDelayMsTenthsCycles = 9'216;  // per 10 ms
inline constexpr std::uint64_t kDelay100MsCycles = 92'207;
// The keyboard routines' debounce: 10 ms.
inline constexpr std::uint64_t kDebounceCycles = CyclesFromMs(10);
// The LCD routines: a fixed cost, plus the wait for the LCD's busy flag,
// plus per character for the texts.
inline constexpr std::uint64_t kLcdCallCycles = 30;
inline constexpr std::uint64_t kLcdCharCycles = 40;
// LCD_INIT's waits between its first three function sets.
inline constexpr std::uint64_t kLcdInitWait1 = CyclesFromMs(16);
inline constexpr std::uint64_t kLcdInitWait2 = CyclesFromMs(5);
inline constexpr std::uint64_t kLcdInitWait3 = CyclesFromUs(100);
// TEST_ENTER: one read.
inline constexpr std::uint64_t kTestEnterCycles = 12;
// Arithmetic (plausible counts for loops of shifts and adds).
inline constexpr std::uint64_t kBcdHexCycles = 40;
inline constexpr std::uint64_t kHexBcdCycles = 220;
inline constexpr std::uint64_t kMul22Cycles = 60;
inline constexpr std::uint64_t kMul31Cycles = 40;
inline constexpr std::uint64_t kDiv21Cycles = 200;
inline constexpr std::uint64_t kDiv42Cycles = 900;

// ---- Serial port -----------------------------------------------------------
// The bytes the program sends are kept up to this many (a day at 57600
// baud would be 500 MB); the rest are only counted.
inline constexpr std::size_t kSerialKeptBytes = std::size_t{1} << 20;

// ---- When a program starts ---------------------------------------------------
inline constexpr const char* kStartLine1 = "DSM-51v2  MODE 1";
inline constexpr const char* kStartLine2 = ">> SIMULATOR <<";
// What WAIT_ENTER writes.
inline constexpr const char* kPressEnterText = "PRESS ENTER...";

}  // namespace board_facts
