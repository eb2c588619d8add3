#pragma once
// The character encoding of a source file. Documents hold Windows-1250
// bytes; a UTF-8 file whose every character Windows-1250 has is held
// converted and written back as UTF-8, byte for byte as it was read when
// nothing changed. A UTF-8 file with other characters is held as its bytes.

#include <cstdint>
#include <string>
#include <string_view>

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
// UTF-8 (shortest forms, no surrogates, nothing beyond U+10FFFF) with at
// least one byte above 127. A Windows-1250 text with Polish letters is
// practically never valid UTF-8: a letter byte from C0 up must be followed
// by one to three bytes from 80 to BF, which in Windows-1250 are mostly
// punctuation and rare letters, never after a letter in real text.
class TUtf8Detector {
 public:
  void Feed(std::string_view piece);
  // The verdict once every byte was fed.
  TFileEncoding Finish() const;

 private:
  std::uint64_t seen_ = 0;
  bool bom_ = false;
  bool high_ = false;
  bool valid_ = true;
  bool fits1250_ = true;
  // The code point being decoded, how many continuation bytes it still
  // needs, and the range the next one must lie in.
  char32_t codePoint_ = 0;
  int pending_ = 0;
  unsigned char nextLow_ = 0x80;
  unsigned char nextHigh_ = 0xBF;
  unsigned char bomBytes_[3] = {};
};

// Every character of a UTF-8 text in Windows-1250 (the text must fit, see
// TUtf8Detector), and back.
std::string Utf8To1250(std::string_view utf8);
std::string Utf8From1250(std::string_view bytes);

// The name the status bar shows: "Windows-1250" or "UTF-8".
const char* EncodingName(const TFileEncoding& encoding);
