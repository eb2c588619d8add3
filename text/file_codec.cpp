#include "text/file_codec.h"

#include <span>

#include "text/ascii.h"
#include "text/codepage1250.h"

void TUtf8Detector::Feed(std::string_view piece) {
  for (std::size_t i = 0; seen_ < 3 && i < piece.size(); ++i) bomBytes_[seen_++] = static_cast<unsigned char>(piece[i]);
  validator_.Feed(piece, [this](char32_t cp) {
    if (Cp1250FromUnicode(cp) != '?') return;
    ++outside1250_;
    if (cp == 0xFEFF) ++byteOrderMarks_;
  });
}

TFileEncoding TUtf8Detector::Finish() const {
  TFileEncoding encoding;
  const bool bom = seen_ >= 3 && std::string_view(reinterpret_cast<const char*>(bomBytes_), 3) == kUtf8Bom;
  const bool valid = validator_.Valid();
  if (!bom && !(valid && validator_.SawNonAscii())) return encoding;
  encoding.Kind = TTextEncoding::Utf8;
  encoding.Bom = bom;
  // The byte-order mark at the start is no character of the text; one
  // anywhere else is. Invalid UTF-8 after a byte-order mark is held as
  // bytes too.
  const bool fits1250 = outside1250_ == (bom ? 1U : 0U);
  encoding.Raw = !valid || !fits1250;
  return encoding;
}

THeldLines HowLinesAreHeld(const TFileEncoding& encoding) {
  if (encoding.Kind == TTextEncoding::Utf8 && !encoding.Raw) return THeldLines::Converted;
  return encoding.Bom ? THeldLines::FirstLineCut : THeldLines::AsRead;
}

std::string HeldLine(const TFileEncoding& encoding, std::string_view line, bool firstLine) {
  if (firstLine && encoding.Bom && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
  if (HowLinesAreHeld(encoding) == THeldLines::Converted) return Utf8To1250(line);
  return std::string(line);
}

std::string FileBytes(const TFileEncoding& encoding, std::string heldBytes) {
  if (encoding.Kind != TTextEncoding::Utf8) return heldBytes;
  if (!encoding.Raw) heldBytes = Utf8From1250(heldBytes);
  if (encoding.Bom) heldBytes.insert(0, kUtf8Bom);
  return heldBytes;
}

std::string Utf8To1250(std::string_view utf8) { return Cp1250FromUtf8(utf8); }

std::string Utf8From1250(std::string_view bytes) {
  // A recovery copy of a large UTF-8 document runs through here on the
  // window's thread: one table look-up per byte, one allocation.
  struct TTable {
    unsigned char length[256];
    char sequence[256][3];
    TTable() {
      for (int b = 0; b < 256; ++b) {
        const TUtf8Bytes utf8 = EncodeUtf8(Cp1250ToUnicode(static_cast<unsigned char>(b)));
        length[b] = utf8.size;
        for (std::size_t i = 0; i < utf8.size && i < 3; ++i) sequence[b][i] = utf8.bytes[i];
      }
    }
  };
  static const TTable table;
  std::size_t size = 0;
  for (const char ch : bytes) size += table.length[static_cast<unsigned char>(ch)];
  std::string out(size, '\0');
  char* p = out.data();
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      *p++ = ch;
    } else {
      for (int i = 0; i < table.length[b]; ++i) *p++ = table.sequence[b][i];
    }
  }
  return out;
}

const char* EncodingName(const TFileEncoding& encoding) {
  return encoding.Kind == TTextEncoding::Utf8 ? "UTF-8" : "Windows-1250";
}

int EncodingCode(const TFileEncoding& encoding) {
  return (encoding.Kind == TTextEncoding::Utf8 ? 1 : 0) | (encoding.Bom ? 2 : 0) | (encoding.Raw ? 4 : 0);
}

TFileEncoding EncodingFromCode(int code) {
  TFileEncoding encoding;
  encoding.Kind = (code & 1) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250;
  encoding.Bom = (code & 2) != 0;
  encoding.Raw = (code & 4) != 0;
  return encoding;
}

std::string WholeTextCapitals(std::string_view text, const TFileEncoding& encoding) {
  if (encoding.Raw) {
    std::string out(text);
    UpperCaseAscii(std::span<char>(out));
    return out;
  }
  return Cp1250UpperCase(text);
}
