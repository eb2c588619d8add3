#include "dsm51ass/listing_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/dsm51ass/dsm51_cases.h"

namespace {

const std::string kError = "B\xA3\xA5" "D";         // BŁĄD in Windows-1250
const std::string kWarning = "OSTRZE\xAF" "ENIE";   // OSTRZEŻENIE

// What a case's listing says, read with patterns of its own rather than
// the reader's rules: every "*****" line is a message, and it belongs to
// the numbered line above it (its number in the first six columns).
std::vector<TListingRecord> ExpectedRecords(const std::string& listing, int* stars) {
  static const std::regex record("\\*\\*\\*\\*\\* (" + kError + "|" + kWarning + ") ([0-9]+) : (.+) \\*\\*\\*\\*\\*");
  static const std::regex numbered("[ 0-9]{5}([0-9])  .*");
  std::vector<TListingRecord> expected;
  std::string owner;
  *stars = 0;
  for (const std::string& line : CrLfLines(listing)) {
    std::smatch m;
    if (line.starts_with("*****")) {
      ++*stars;
      if (!std::regex_match(line, m, record)) {
        ADD_FAILURE() << "a message of unknown form: " << line;
        continue;
      }
      TListingRecord r;
      r.line = std::stoi(owner.substr(0, 6));
      r.kind = m[1] == kError ? TRecordKind::Error : TRecordKind::Warning;
      r.code = std::stoi(m[2]);
      r.text = m[3];
      r.listingLine = owner;
      expected.push_back(r);
    } else if (std::regex_match(line, numbered)) {
      owner = line;
    }
  }
  return expected;
}

TEST(ListingReader, ReadsEveryRealListing) {
  const std::vector<std::string> names = CaseNames();
  ASSERT_EQ(names.size(), 101u) << "the cases are missing from " << CasesFolder();
  std::printf("%-10s %8s %8s\n", "case", "records", "*****");
  int allRecords = 0, allStars = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string listing = ReadCaseFile(name, "PROG.lst");
    const std::vector<std::string> source = CrLfLines(ReadCaseFile(name, "PROG.ASM"));
    const TListingResult result = ReadListing(listing);
    ASSERT_TRUE(result.ok()) << result.problem;
    int stars = 0;
    EXPECT_EQ(result.records, ExpectedRecords(listing, &stars));
    EXPECT_EQ(result.records.size(), static_cast<std::size_t>(stars));
    // Lines after END are not listed.
    EXPECT_GT(result.sourceLines, 0);
    EXPECT_LE(result.sourceLines, static_cast<int>(source.size()));
    int errors = 0;
    for (const TListingRecord& r : result.records) {
      errors += r.kind == TRecordKind::Error;
      // The listing line carries the source line as it was, after 24 columns.
      ASSERT_GE(r.line, 1);
      ASSERT_LE(r.line, static_cast<int>(source.size()));
      EXPECT_EQ(r.listingLine.substr(24), source[r.line - 1]) << "line " << r.line;
    }
    EXPECT_EQ(result.errors, errors);
    EXPECT_EQ(result.warnings, static_cast<int>(result.records.size()) - errors);
    // The real program leaves the HEX empty exactly when there was an error.
    EXPECT_EQ(ReadCaseFile(name, "PROG.hex").empty(), errors > 0);
    std::printf("%-10s %8zu %8d\n", name.c_str(), result.records.size(), stars);
    allRecords += static_cast<int>(result.records.size());
    allStars += stars;
  }
  std::printf("%-10s %8d %8d\n", "all", allRecords, allStars);
}

TEST(ListingReader, GivesMessagesTheirKindCodeAndText) {
  const TListingResult err = ReadListing(ReadCaseFile("err2000", "PROG.lst"));
  ASSERT_TRUE(err.ok()) << err.problem;
  ASSERT_FALSE(err.records.empty());
  const TListingRecord& first = err.records.front();
  EXPECT_EQ(first.line, 48);
  EXPECT_EQ(first.kind, TRecordKind::Error);
  EXPECT_EQ(first.code, 2);
  EXPECT_EQ(first.TextUtf8(), "NIEZNANY MNEMONIK");
  EXPECT_EQ(first.ListingLineUtf8(), "    48                  \tMOVCX\tA,@A+DPTR");

  const TListingResult expr = ReadListing(ReadCaseFile("expr1", "PROG.lst"));
  ASSERT_TRUE(expr.ok()) << expr.problem;
  ASSERT_EQ(expr.records.size(), 14u);
  EXPECT_EQ(expr.errors, 13);
  EXPECT_EQ(expr.warnings, 1);
  EXPECT_EQ(expr.records[4].line, 12);
  EXPECT_EQ(expr.records[4].TextUtf8(), "LICZBA ZBYT DUŻA");
  EXPECT_EQ(expr.records[8].TextUtf8(), "OPERAND DIRECT POZA ZAKRESEM 0..256");
  const TListingRecord& warning = expr.records[9];
  EXPECT_EQ(warning.kind, TRecordKind::Warning);
  EXPECT_EQ(warning.line, 18);
  EXPECT_EQ(warning.code, 1);
  EXPECT_EQ(warning.TextUtf8(), "NIE ISTNIEJĄCY ADRES WEWNĘTRZNEGO RAMU");
}

// Messages inside a macro's expansion, planted into the real listing of
// macro1: they belong to the line that called the macro, and keep the
// expansion line they followed.
TEST(ListingReader, MacroExpansionMessagesBelongToTheCallingLine) {
  std::string listing = ReadCaseFile("macro1", "PROG.lst");
  const std::string second = ">    2  0001: 00        \tNOP\r\n";
  const std::string bank = ">    2  0004: C2 D4     \tCLR\tRS1\r\n";
  const std::string last = "    14                  \tEND\r\n";
  const std::string message = "***** " + kError + " 26 : NIEZNANY SYMBOL *****\r\n";
  const std::string warning = "***** " + kWarning + " 2 : ZMIANA TYPU SYMBOLU *****\r\n";
  for (const std::string* after : {&last, &bank, &second}) {
    const std::size_t at = listing.find(*after);
    ASSERT_NE(at, std::string::npos) << *after;
    listing.insert(at + after->size(), after == &bank ? message + warning : message);
  }
  const TListingResult result = ReadListing(listing);
  ASSERT_TRUE(result.ok()) << result.problem;
  ASSERT_EQ(result.records.size(), 4u);
  const int lines[] = {10, 11, 11, 14};
  const std::string owners[] = {second, bank, bank, last};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(result.records[i].line, lines[i]) << i;
    EXPECT_EQ(result.records[i].listingLine + "\r\n", owners[i]) << i;
  }
  EXPECT_EQ(result.records[2].kind, TRecordKind::Warning);
  EXPECT_EQ(result.sourceLines, 14);
}

// A listing read while it was being written: cut after a line break it is
// a shorter listing with the messages so far; cut anywhere else, it says so.
TEST(ListingReader, AListingCutAtAnyByte) {
  for (const char* name : {"err2000", "macro1", "expr1"}) {
    SCOPED_TRACE(name);
    const std::string listing = ReadCaseFile(name, "PROG.lst");
    const TListingResult whole = ReadListing(listing);
    ASSERT_TRUE(whole.ok());
    for (std::size_t size = 1; size < listing.size(); ++size) {
      const std::string cut = listing.substr(0, size);
      const TListingResult result = ReadListing(cut);
      if (cut.back() != '\n') {
        ASSERT_FALSE(result.ok()) << size;
        EXPECT_NE(result.problem.find("jest urwany"), std::string::npos) << result.problem;
        EXPECT_TRUE(result.records.empty());
        continue;
      }
      ASSERT_TRUE(result.ok()) << size << ": " << result.problem;
      std::size_t messages = 0;
      for (std::size_t at = cut.find("\n*****"); at != std::string::npos; at = cut.find("\n*****", at + 1)) ++messages;
      ASSERT_EQ(result.records.size(), messages) << size;
      EXPECT_TRUE(std::equal(result.records.begin(), result.records.end(), whole.records.begin())) << size;
    }
  }
}

struct TBrokenCase {
  const char* what;
  std::string bytes;
  const char* problem;  // a part of the note; nullptr: read without one
};

std::string Numbered(int n, const std::string& source) {
  char field[16];
  std::snprintf(field, sizeof field, "%6d", n);
  return field + std::string(18, ' ') + source + "\r\n";
}

TEST(ListingReader, BrokenListingsGiveANote) {
  const std::string msg = "***** " + kError + " 10 : Z\xA3Y OPERAND 1 *****\r\n";
  const std::string two = Numbered(1, "\tNOP") + Numbered(2, "\tMOV\tB,@R7") + msg;
  std::string lfOnly = two;
  for (std::size_t at = lfOnly.find("\r\n"); at != std::string::npos; at = lfOnly.find("\r\n", at)) lfOnly.erase(at, 1);
  const std::string huge(4 << 20, 'A');
  const std::vector<TBrokenCase> cases = {
      {"empty file", "", "plik jest pusty"},
      {"cut in a line", two.substr(0, two.size() - 10), "wiersz 3 jest urwany"},
      {"no line break at all", "     1                  \tNOP", "wiersz 1 jest urwany"},
      {"LF breaks only", lfOnly, nullptr},
      {"CR without LF", Numbered(1, "\tNOP").substr(0, 28) + "\r" + msg, "wiersz 1 zawiera CR bez LF"},
      {"NUL byte", Numbered(1, "\tNOP") + std::string("\tM\0V\r\n", 6), "wiersz 2 zawiera bajt 0x00"},
      {"control byte in a message", Numbered(1, "\tNOP") + "***** \x1B *****\r\n", "bajt 0x1B"},
      {"message before any line", msg + two, "wiersz 1: komunikat przed pierwszym wierszem programu"},
      {"expansion before any line", ">    1  0000: 00        \tNOP\r\n" + two, "wiersz 1: rozwinięcie makra"},
      {"message of another kind", Numbered(1, "X") + "***** UWAGA 1 : COS *****\r\n", "wiersz 2: nieznany komunikat"},
      {"message without code", Numbered(1, "X") + "***** " + kError + " : COS *****\r\n", "nieznany komunikat"},
      {"message without text", Numbered(1, "X") + "***** " + kError + " 3 :  *****\r\n", "nieznany komunikat"},
      {"message without end", Numbered(1, "X") + "***** " + kError + " 3 : COS\r\n", "nieznany komunikat"},
      {"code too long", Numbered(1, "X") + "***** " + kError + " 12345678901 : COS *****\r\n", "nieznany komunikat"},
      {"number too narrow", "  12  \tNOP\r\n", "brak wierszy programu"},
      {"number too long", "12345678901  \tNOP\r\n", "wiersz 1 nie jest wierszem listingu"},
      {"text that is no listing", "Ala ma kota\r\n", "wiersz 1 nie jest wierszem listingu"},
      {"a HEX file", ":03000000020100FA\r\n:00000001FF\r\n", "wiersz 1 nie jest wierszem listingu"},
      {"blank lines only", "\r\n        \r\n", "brak wierszy programu"},
      {"huge line then a message", Numbered(1, huge) + msg, nullptr},
      {"huge line without a break", Numbered(1, huge).substr(0, 1 << 20), "wiersz 1 jest urwany"},
      {"huge message line", Numbered(1, "X") + "***** " + huge + "\r\n", "nieznany komunikat"},
      {"huge number", std::string(1 << 20, '7') + "\r\n", "nie jest wierszem listingu"},
  };
  for (const TBrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TListingResult result = ReadListing(c.bytes);
    if (c.problem == nullptr) {
      EXPECT_TRUE(result.ok()) << result.problem;
      ASSERT_EQ(result.records.size(), 1u);
      EXPECT_EQ(result.records[0].code, 10);
      EXPECT_LE(result.records[0].listingLine.size(), 4096u);
      continue;
    }
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.problem.rfind("nie można odczytać listingu: ", 0), 0u) << result.problem;
    EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.errors + result.warnings, 0);
  }
}

// Random bytes, and real listings with random bytes changed: a note or
// records, and never a record without its line.
TEST(ListingReader, RandomBytesNeverBreakIt) {
  std::mt19937 random(2027);
  const std::string real = ReadCaseFile("err2100", "PROG.lst");
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 4096);
      for (char& c : bytes) c = static_cast<char>(random());
    } else {
      bytes = real;
      for (int i = random() % 8; i >= 0; --i) bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    const TListingResult result = ReadListing(bytes);
    if (!result.ok()) {
      EXPECT_TRUE(result.records.empty());
      continue;
    }
    for (const TListingRecord& r : result.records) EXPECT_GE(r.line, 0);
  }
}

TEST(ListingReader, ReadsAFileOrSaysWhyNot) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / std::filesystem::path(u8"velmora-listing-test-ł");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / std::filesystem::path(u8"mój program.lst");
  EXPECT_EQ(ReadListingFile(file).problem, "nie można odczytać listingu: brak pliku mój program.lst");
  const std::string listing = ReadCaseFile("err2001", "PROG.lst");
  std::ofstream(file, std::ios::binary) << listing;
  const TListingResult real = ReadListingFile(file);
  ASSERT_TRUE(real.ok()) << real.problem;
  EXPECT_EQ(real.records, ReadListing(listing).records);
  EXPECT_FALSE(real.records.empty());
  std::filesystem::remove_all(folder);
}


// DSM51ASS reads a line in pieces of 160 characters (its line feed among
// them) and numbers each piece: with the source known, every record gets
// the source's line back, and says that the line was split.
TEST(ListingReader, LinesThatDsm51assSplitMapBackToTheSource) {
  struct Case {
    const char* name;
    std::vector<int> recordLines;  // the source's
    std::vector<int> listedAs;     // the listing's own numbers
    std::vector<bool> split;
    int sourceLines;
  };
  const Case cases[] = {
      {"fmt_long300", {1, 2}, {2, 4}, {true, true}, 3},  // 307 and 313 characters, then END
      {"fmt_long_code", {1, 1}, {1, 2}, {true, true}, 2},
      {"m_len159", {}, {}, {}, 2},  // fits with its line feed
      {"m_len160", {}, {}, {}, 2},  // its line feed makes an empty second piece
      {"m_len161", {1}, {2}, {true}, 2},
      {"fmt_long1000", {1, 1, 1, 1, 1, 1}, {2, 3, 4, 5, 6, 7}, {true, true, true, true, true, true}, 2},
  };
  const std::filesystem::path folder = VELMORA_DSM51_SPLIT_CASES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = [&](const char* file) {
      std::ifstream in(folder / c.name / file, std::ios::binary);
      return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string listing = read("PROG.lst");
    const std::string source = read("PROG.ASM");
    ASSERT_FALSE(listing.empty());
    ASSERT_FALSE(source.empty());

    const TListingResult mapped = ReadListing(listing, TSourcePieces::Of(source));
    ASSERT_TRUE(mapped.ok()) << mapped.problem;
    const TListingResult asListed = ReadListing(listing);
    ASSERT_EQ(mapped.records.size(), c.recordLines.size());
    ASSERT_EQ(asListed.records.size(), c.recordLines.size());
    for (std::size_t i = 0; i < c.recordLines.size(); ++i) {
      EXPECT_EQ(mapped.records[i].line, c.recordLines[i]) << i;
      EXPECT_EQ(mapped.records[i].splitLine, c.split[i]) << i;
      EXPECT_EQ(asListed.records[i].line, c.listedAs[i]) << i;
      EXPECT_FALSE(asListed.records[i].splitLine);
    }
    EXPECT_EQ(mapped.sourceLines, c.sourceLines);
  }
}

TEST(ListingReader, SourcePiecesFollowHowDsm51assReadsTheFile) {
  const std::string x160(160, 'X');
  struct Case {
    const char* name;
    std::string source;
    std::vector<int> lineOfNumber;  // the source line of listing numbers 1, 2, ...
  };
  const Case cases[] = {
      {"short lines, CR LF", "A\r\nB\r\nC\r\n", {1, 2, 3}},
      {"LF alone, no final break", "A\nB", {1, 2}},
      {"CR CR LF is one break", "A\r\r\nB\r\n", {1, 2}},
      {"a lone CR is a character, not a break", x160.substr(61) + "\r" + x160.substr(100) + "\r\nB\r\n", {1, 1, 2}},
      {"159 characters fit, 160 do not", x160.substr(1) + "\r\n" + x160 + "\r\nB\r\n", {1, 2, 2, 3}},
      {"320 characters take three pieces", x160 + x160 + "\r\nB\r\n", {1, 1, 1, 2}},
      {"1AH ends the file", "A\r\n\x1A" + x160 + "\r\n", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSourcePieces pieces = TSourcePieces::Of(c.source);
    for (std::size_t n = 0; n < c.lineOfNumber.size(); ++n) {
      EXPECT_EQ(pieces.SourceLine(static_cast<int>(n) + 1), c.lineOfNumber[n]) << "number " << n + 1;
    }
  }
  // Numbers past the source (a source changed since) go on one for one.
  EXPECT_EQ(TSourcePieces::Of(x160 + "\r\nB\r\n").SourceLine(5), 4);
  // No source: the numbers are the lines.
  EXPECT_EQ(TSourcePieces().SourceLine(7), 7);
  EXPECT_FALSE(TSourcePieces().Split(7));
}

}  // namespace
