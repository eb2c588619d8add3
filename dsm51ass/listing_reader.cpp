#include "dsm51ass/listing_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "text/codepage1250.h"
#include "text/polish.h"

namespace {

constexpr std::string_view kProblem = "nie można odczytać listingu: ";
constexpr std::string_view kRecordEdge = "*****";
// The words as the listing holds them.
const std::string& ListingErrorWord() {
  static const std::string word = Cp1250FromUtf8(kErrorWord);
  return word;
}
const std::string& ListingWarningWord() {
  static const std::string word = Cp1250FromUtf8(kWarningWord);
  return word;
}
// A source line may be as long as the editor lets it be; the copy kept
// with each message is only for showing, and a bound keeps many messages
// after one huge line from costing that line's size each.
constexpr std::size_t kListingLineKept = 4096;
// More digits than this cannot be a line number or a code (and would not fit an int).
constexpr std::size_t kMaxDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of text: its value and how many digits it took.
std::optional<std::pair<int, std::size_t>> LeadingNumber(std::string_view text) {
  std::size_t n = 0;
  int value = 0;
  while (n < text.size() && IsDigit(text[n])) {
    if (n == kMaxDigits) return std::nullopt;
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  return std::pair{value, n};
}

// The number of a numbered line: blanks, then digits that end in the sixth
// column or beyond (wider numbers push the rest right), then a blank or the
// line's end. field is where the number's columns start.
std::optional<int> LineNumber(std::string_view line, std::size_t field, std::size_t width) {
  std::size_t i = field;
  while (i < line.size() && line[i] == ' ') ++i;
  const auto number = LeadingNumber(line.substr(i));
  if (!number) return std::nullopt;
  const std::size_t end = i + number->second;
  if (end < field + width) return std::nullopt;
  if (end < line.size() && line[end] != ' ') return std::nullopt;
  return number->first;
}

// "***** BŁĄD 26 : NIEZNANY SYMBOL *****" and its kin.
std::optional<TListingRecord> ParseRecord(std::string_view line) {
  constexpr std::string_view kStart = "***** ";
  constexpr std::string_view kEnd = " *****";
  if (!line.starts_with(kStart) || !line.ends_with(kEnd) || line.size() < kStart.size() + kEnd.size())
    return std::nullopt;
  std::string_view body = line.substr(kStart.size(), line.size() - kStart.size() - kEnd.size());
  TListingRecord record;
  if (body.starts_with(ListingErrorWord())) {
    record.kind = TRecordKind::Error;
    body.remove_prefix(ListingErrorWord().size());
  } else if (body.starts_with(ListingWarningWord())) {
    record.kind = TRecordKind::Warning;
    body.remove_prefix(ListingWarningWord().size());
  } else {
    return std::nullopt;
  }
  if (!body.starts_with(' ')) return std::nullopt;
  body.remove_prefix(1);
  const auto code = LeadingNumber(body);
  if (!code) return std::nullopt;
  body.remove_prefix(code->second);
  constexpr std::string_view kColon = " : ";
  if (!body.starts_with(kColon) || body.size() == kColon.size()) return std::nullopt;
  record.code = code->first;
  record.text = std::string(body.substr(kColon.size()));
  return record;
}

TListingResult Failed(const std::string& why) {
  TListingResult result;
  result.problem = std::string(kProblem) + why;
  return result;
}

std::string At(std::size_t listingLine) { return "wiersz " + std::to_string(listingLine); }

std::string Hex(unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

std::string FileName(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::string TListingRecord::TextUtf8() const { return Cp1250ToUtf8(text); }
std::string TListingRecord::ListingLineUtf8() const { return Cp1250ToUtf8(listingLine); }

// -------------------------------------------------------- the source ---

namespace {

// DSM51ASS's read buffer: 160 characters, the line feed among them.
constexpr std::size_t kPieceChars = 160;

}  // namespace

TSourcePieces TSourcePieces::Of(std::string_view bytes) {
  TSourcePieces pieces;
  if (const std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  const auto add = [&](std::size_t count) {
    pieces.firstNumber_.push_back(pieces.numbers_ + 1);
    pieces.split_.push_back(count > 1);
    pieces.numbers_ += static_cast<int>(count);
  };
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) {
      // The last line, without a break: as many pieces as its characters fill.
      const std::size_t chars = bytes.size() - pos;
      add((chars + kPieceChars - 1) / kPieceChars);
      break;
    }
    std::size_t end = lf;
    while (end > pos && bytes[end - 1] == '\r') --end;
    add((end - pos) / kPieceChars + 1);
    pos = lf + 1;
  }
  return pieces;
}

TSourcePieces TSourcePieces::OfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return Of(bytes);
}

int TSourcePieces::SourceLine(int listingNumber) const {
  if (firstNumber_.empty() || listingNumber < 1) return listingNumber;
  if (listingNumber > numbers_) {
    // Beyond the source (it changed since): the lines after it, unsplit.
    return static_cast<int>(firstNumber_.size()) + (listingNumber - numbers_);
  }
  const auto after = std::upper_bound(firstNumber_.begin(), firstNumber_.end(), listingNumber);
  return static_cast<int>(after - firstNumber_.begin());
}

bool TSourcePieces::Split(int sourceLine) const {
  return sourceLine >= 1 && sourceLine <= static_cast<int>(split_.size()) && split_[sourceLine - 1];
}

// ------------------------------------------------------- the listing ---

TListingResult ReadListing(std::string_view bytes, const TSourcePieces& source) {
  if (bytes.empty()) return Failed("plik jest pusty");
  TListingResult result;
  int sourceLine = 0;           // the line that messages belong to; 0 before the first
  std::string_view ownerLine;   // the numbered or expansion line they follow
  std::size_t number = 0;       // the listing line being read, 1-based
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    ++number;
    const std::size_t lf = bytes.find('\n', pos);
    // The real program ends every line with CR LF, the last one too: a
    // line without a break is one that was being written.
    if (lf == std::string_view::npos) return Failed(At(number) + " jest urwany (brak końca wiersza)");
    std::string_view line = bytes.substr(pos, lf - pos);
    pos = lf + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\r') return Failed(At(number) + " zawiera CR bez LF");
      if ((byte < 0x20 && c != '\t') || byte == 0x7F)
        return Failed(At(number) + " zawiera bajt " + Hex(byte) + " (to nie jest tekst)");
    }
    if (line.empty()) continue;
    if (line.starts_with(kRecordEdge)) {
      auto record = ParseRecord(line);
      if (!record) return Failed(At(number) + ": nieznany komunikat");
      if (sourceLine == 0) return Failed(At(number) + ": komunikat przed pierwszym wierszem programu");
      record->line = source.SourceLine(sourceLine);
      record->splitLine = source.Split(record->line);
      record->listingLine = std::string(ownerLine.substr(0, kListingLineKept));
      ++(record->kind == TRecordKind::Error ? result.errors : result.warnings);
      result.records.push_back(std::move(*record));
    } else if (line.front() == '>') {
      // An expansion is numbered within its macro; its messages belong to
      // the line that called the macro.
      if (!LineNumber(line, 1, 5)) return Failed(At(number) + " nie jest wierszem listingu");
      if (sourceLine == 0) return Failed(At(number) + ": rozwinięcie makra przed pierwszym wierszem programu");
      ownerLine = line;
    } else if (const auto n = LineNumber(line, 0, 6)) {
      sourceLine = *n;
      ownerLine = line;
      if (source.SourceLine(*n) > result.sourceLines) result.sourceLines = source.SourceLine(*n);
    } else if (line.front() != ' ') {
      // Lines of further code bytes start with blanks; nothing else does.
      return Failed(At(number) + " nie jest wierszem listingu");
    }
  }
  if (sourceLine == 0) return Failed("brak wierszy programu");
  return result;
}

TListingResult ReadListingFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return Failed("brak pliku " + FileName(path));
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failed("nie można otworzyć pliku " + FileName(path));
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Failed("błąd odczytu pliku " + FileName(path));
  return ReadListing(bytes);
}
