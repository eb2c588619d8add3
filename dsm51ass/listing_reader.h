#pragma once
// Reads the listing (X.lst) that DSM51ASS writes beside the source: its
// errors and warnings, each with the source line it belongs to.
//
// The file is Windows-1250 with CR LF breaks. A numbered line holds the
// source line number right-aligned in 6 columns; a macro expansion line
// starts with '>' and is numbered within the macro; lines of further code
// bytes start with blanks. Each error or warning is a line of its own after
// the line it belongs to:
//     ***** BŁĄD 26 : NIEZNANY SYMBOL *****
//     ***** OSTRZEŻENIE 2 : ZMIANA TYPU SYMBOLU *****
//
// Anything else (a file cut short, binary bytes, a line of another kind) is
// no listing: the reader then says why and gives no records, so that a
// half-written file never passes for a verdict.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/verdict_record.h"

struct TListingRecord {
  // The source line (1-based); for a message inside a macro expansion, the
  // line that called the macro.
  int line = 0;
  TRecordKind kind = TRecordKind::Error;
  int code = 0;
  // The message as the file has it, Windows-1250 ("Z\xA3Y OPERAND 1").
  std::string text;
  // The numbered or macro expansion line the message followed, Windows-1250
  // without its line break. Lines of further code bytes are passed over:
  // they hold no source text.
  std::string listingLine;
  // DSM51ASS read the source line in pieces and listed each as a line of
  // its own (see TSourcePieces): line is the source's, the message
  // followed one of its pieces.
  bool splitLine = false;

  std::string TextUtf8() const;
  std::string ListingLineUtf8() const;
  bool operator==(const TListingRecord&) const = default;
};

struct TListingResult {
  // Empty when the listing was read; else, in UTF-8,
  // "nie można odczytać listingu: " and the reason.
  std::string problem;
  std::vector<TListingRecord> records;  // in the file's order; none when problem is set
  int sourceLines = 0;                  // the highest source line number seen
  int errors = 0;
  int warnings = 0;

  bool ok() const { return problem.empty(); }
};

// DSM51ASS reads a source line in pieces of 160 characters, its line feed
// counted (so a line of 160 characters gives an empty second piece), and
// lists and numbers every piece as a line of its own: each later number is
// then off by the pieces before it. Knowing the source, the listing's
// numbers are mapped back to its lines. The source is read as DSM51ASS
// reads it: lines end at LF (CRs before it belong to the break), a lone CR
// is a character, and the byte 1AH ends the file.
class TSourcePieces {
 public:
  // No source known: every listing number is a source line.
  TSourcePieces() = default;
  static TSourcePieces Of(std::string_view sourceBytes);
  // The source file's bytes, or no mapping when it cannot be read.
  static TSourcePieces OfFile(const std::filesystem::path& path);

  // The source line a listing number belongs to, and whether that line
  // was split into pieces.
  int SourceLine(int listingNumber) const;
  bool Split(int sourceLine) const;

 private:
  // firstNumber_[i]: the listing number of source line i + 1's first piece.
  std::vector<int> firstNumber_;
  std::vector<bool> split_;
  int numbers_ = 0;  // the listing numbers the source gives
};

// Work is linear in the size of bytes, whatever they hold. With the source's
// pieces, the records carry the source's line numbers.
TListingResult ReadListing(std::string_view bytes, const TSourcePieces& source = {});

// The file at path read whole, then as above; a file that cannot be opened
// or read is a problem too ("brak pliku ...").
TListingResult ReadListingFile(const std::filesystem::path& path);
