#pragma once
// The 8051 assembler in the dialect of DSM51ASS 2.1: it takes a program's
// lines as Windows-1250 bytes and gives back, in memory, what that program
// writes (listing and Intel HEX, byte for byte) and the records of the
// errors and warnings it would report, each on the source line it belongs
// to. Assemble keeps all its state on the stack, so any number of threads
// may call it at once on their own copies of the lines.

#include <span>
#include <string>
#include <string_view>
#include <vector>

class TAsmSymbolSink;  // assembler/asm_symbol_sink.h

struct TAsmRecord {
  enum class TKind { Error, Warning };
  int line = 0;  // source line, 1-based; a macro expansion's line is its call's
  TKind kind = TKind::Error;
  int code = 0;
  std::string text;  // Windows-1250, e.g. "NIEZNANY SYMBOL"
};

struct TAsmOptions {
  // Only the records and counts: no listing or HEX text is built. This is
  // what a check while typing asks for.
  bool checkOnly = false;
  // When set, told every definition of a name that takes effect.
  TAsmSymbolSink* symbols = nullptr;
};

struct TAsmResult {
  std::vector<TAsmRecord> records;  // in source order
  std::string listing;              // the .lst file's bytes (CR LF lines)
  std::string hex;                  // the .hex file's bytes; empty after any error
  int lines = 0;                    // source lines assembled (up to END)
  // The source line (1-based) of each numbered listing line, by its number
  // less one: a line of over 160 bytes is listed as several. Not made by
  // a check alone.
  std::vector<int> listingLines;
  int errors = 0;
  int warnings = 0;
};

// Lines without their line breaks (a trailing CR is dropped). Each line is
// read as DSM51ASS reads it: in pieces of 160 bytes, each listed as a line
// of its own (a record stays on the line it came from); a zero byte ends
// the piece, a CR is nothing, a 1AH byte ends the program.
TAsmResult Assemble(const std::vector<std::string>& lines, const TAsmOptions& options = {});
// The same over one text holding the lines one after another, line i
// ending at ends[i] (the check while typing keeps a whole text so, not a
// string per line).
TAsmResult Assemble(std::string_view text, std::span<const std::size_t> ends, const TAsmOptions& options = {});

// A source file's bytes as the lines DSM51ASS reads: cut at LF only (a CR
// just before it goes with the break; any other CR stays, to be read as
// nothing), up to the first 1AH byte. A last line without a break counts.
std::vector<std::string> Dsm51SourceLines(std::string_view bytes);

// The texts of the error codes 1..40 and warning codes 1..2 (Windows-1250);
// an empty string for any other code.
const char* AsmErrorText(int code);
const char* AsmWarningText(int code);

// The words the listing puts before a record's code: "BŁĄD" and
// "OSTRZEŻENIE" (Windows-1250).
const char* AsmKindWord(TAsmRecord::TKind kind);
