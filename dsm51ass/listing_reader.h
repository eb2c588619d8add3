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

// Work is linear in the size of bytes, whatever they hold.
TListingResult ReadListing(std::string_view bytes);

// The file at path read whole, then as above; a file that cannot be opened
// or read is a problem too ("brak pliku ...").
TListingResult ReadListingFile(const std::filesystem::path& path);
