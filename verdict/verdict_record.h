#pragma once
// One error or warning of an assembler's verdict, whichever assembler gave
// it (Velmora's own or DSM51ASS through its listing).

#include <cstdint>
#include <string>

enum class TRecordKind : std::uint8_t { Error, Warning };

struct TVerdictRecord {
  // The source line (1-based); below 1 the record belongs to no line.
  int line = 0;
  TRecordKind kind = TRecordKind::Error;
  int code = 0;
  std::string text;  // UTF-8, e.g. "ZŁY OPERAND 1"

  bool operator==(const TVerdictRecord&) const = default;
};
