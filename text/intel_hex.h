#pragma once
// Intel HEX as velmora-asm and DSM51ASS write it (data records, the end
// record, and the segment and linear address records of other tools), read
// into the 64 KB of the board's memory. A file with any fault is refused
// whole: the first faulty line's number and the reason, in Polish, and
// nothing loaded. The one reader of the format: the simulator loads with
// it and the verdict counts the program's size with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct THexSegment {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> bytes;
  int line = 0;  // the record's line in the file (from 1)
};

struct THexImage {
  std::vector<THexSegment> segments;  // the data records, in file order
  int errorLine = 0;                  // the faulty line (from 1); 0 when the file is good
  std::string reason;                 // e.g. "zła suma kontrolna"
  bool textAfterEnd = false;          // more than blank lines follows the end record (not read)

  bool Ok() const { return errorLine == 0; }
  // "Wiersz 3: zła suma kontrolna"; empty when the file is good.
  std::string Message() const;
  // The bytes the data records hold.
  std::size_t Size() const;
};

THexImage ParseIntelHex(std::string_view text);

// Parses `text` and copies its data into `memory` (64 KB). On a fault it
// writes nothing, puts the message in `*error` and returns false.
bool LoadIntelHex(std::string_view text, std::uint8_t* memory, std::string* error);
