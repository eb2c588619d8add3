#pragma once
// velmora-sim: a program for the DSM-51 board run headless for a simulated
// time or a number of machine cycles, with keys pressed at given times;
// then what the board shows and the CPU's state, for a person or as JSON.
//
//   velmora-sim [--time T | --cycles N] [--key T:K]... [--json] PROG.hex

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TBoard;

struct TSimStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

extern const char* const kSimHelp;

// A simulated time ("250ms", "3.5s", "20us") in machine cycles, rounded to
// the nearest; nullopt when it does not parse.
std::optional<std::uint64_t> ParseSimTime(std::string_view text);

// One --key argument: a time and a key (0-15, or ENTER, ESC, LEFT, RIGHT,
// UP, DOWN in any case).
struct TSimKey {
  std::uint64_t cycle = 0;
  bool matrix = true;
  int key = 0;  // matrix key, or the TSeqKey's number
};
// nullopt and `why` set when it does not parse.
std::optional<TSimKey> ParseSimKey(std::string_view text, std::string& why);

// The board's state as velmora-sim --json prints it (one object, one line).
std::string SimJson(const TBoard& board, std::string_view stop, const std::string& fault);
// The same for a person: the LCD in a frame, the digits, LED, buzzer,
// serial output and the registers (UTF-8, LF lines).
std::string SimText(const TBoard& board, std::string_view stop, const std::string& fault);

// Runs the tool on the arguments (without the program's name); the exit
// status: 0 the run ended at its time or cycles, 1 at a fault or with a
// HEX file that cannot be read or loaded, 2 for a usage error.
int RunSimTool(const std::vector<std::string>& args, const TSimStreams& streams);
