#pragma once
// A source file's bytes and the lines a document holds. Documents hold
// Windows-1250 bytes; a UTF-8 file whose every character Windows-1250 has
// is held converted and written back as UTF-8, byte for byte as it was
// read when nothing changed. A UTF-8 file with other characters is held
// as its bytes. The byte-order mark is never part of the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/utf8.h"

enum class TTextEncoding : std::uint8_t {
  Windows1250,
  Utf8,
};

struct TFileEncoding {
  TTextEncoding Kind = TTextEncoding::Windows1250;
  // The file starts with the UTF-8 byte-order mark (kept out of the text).
  bool Bom = false;
  // UTF-8 with characters outside Windows-1250: the document holds the
  // file's bytes unconverted, and nothing may change a byte above 127.
  bool Raw = false;
  bool operator==(const TFileEncoding&) const = default;
};

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Reads a file's bytes as they come, a piece at a time, and tells whether
// they are UTF-8: they start with the byte-order mark, or they are valid
// UTF-8 (see text/utf8.h) with at least one byte above 127. A Windows-1250
// text with Polish letters is practically never valid UTF-8: a letter byte
// from C0 up must be followed by one to three bytes from 80 to BF, which in
// Windows-1250 are mostly punctuation and rare letters, never after a
// letter in real text.
class TUtf8Detector {
 public:
  void Feed(std::string_view piece);
  // The verdict once every byte was fed.
  TFileEncoding Finish() const;

 private:
  TUtf8Validator validator_;
  // The first three bytes, where the byte-order mark would be.
  unsigned char bomBytes_[3] = {};
  int seen_ = 0;
  // Characters Windows-1250 lacks; the byte-order mark is one (U+FEFF).
  std::uint64_t outside1250_ = 0;
  std::uint64_t byteOrderMarks_ = 0;
};

// How the lines cut from a file's bytes are held, once its encoding is
// known. No UTF-8 sequence holds a CR or LF byte, so the lines of the
// converted text are those of the file, each converted on its own.
enum class THeldLines {
  AsRead,
  // Only the first line changes: it loses the byte-order mark.
  FirstLineCut,
  // Every line is UTF-8 that Windows-1250 holds, converted (and the first
  // one without the byte-order mark).
  Converted,
};
THeldLines HowLinesAreHeld(const TFileEncoding& encoding);
// A line of the file (without its break) as the document holds it.
std::string HeldLine(const TFileEncoding& encoding, std::string_view line, bool firstLine);
// The bytes a file holds for the document's bytes (its lines joined by
// their breaks): back to UTF-8 and the byte-order mark as they were read.
std::string FileBytes(const TFileEncoding& encoding, std::string heldBytes);

// Every character of a UTF-8 text in Windows-1250 (the text must fit, see
// TUtf8Detector), and back.
// The whole text in capitals, as the conversion before assembling makes
// it: every small letter of Windows-1250 becomes its capital, but a
// document held as raw UTF-8 bytes changes only a to z, so that no byte
// above 127 changes.
std::string WholeTextCapitals(std::string_view text, const TFileEncoding& encoding);

std::string Utf8To1250(std::string_view utf8);
std::string Utf8From1250(std::string_view bytes);

// The name the status bar shows: "Windows-1250" or "UTF-8".
const char* EncodingName(const TFileEncoding& encoding);

// The encoding as one number, as a recovery copy keeps it: 0 for
// Windows-1250; for UTF-8 1, plus 2 with the byte-order mark, plus 4 when
// held as bytes. Each bit is read on its own, other bits are ignored.
int EncodingCode(const TFileEncoding& encoding);
TFileEncoding EncodingFromCode(int code);
