#include "platform/text_encoding.h"

#include "platform/codepage1250.h"

namespace {

// Windows-1250 holds the code point (it has a byte for it).
bool In1250(char32_t cp) { return cp < 0x80 || Cp1250FromUnicode(cp) != '?'; }

}  // namespace

void TUtf8Detector::Feed(std::string_view piece) {
  for (const char ch : piece) {
    const auto b = static_cast<unsigned char>(ch);
    if (seen_ < 3) bomBytes_[seen_] = b;
    ++seen_;
    if (seen_ == 3) bom_ = std::string_view(reinterpret_cast<const char*>(bomBytes_), 3) == kUtf8Bom;
    if (!valid_) continue;
    if (pending_ > 0) {
      if (b < nextLow_ || b > nextHigh_) {
        valid_ = false;
        continue;
      }
      codePoint_ = (codePoint_ << 6) | (b & 0x3F);
      nextLow_ = 0x80;
      nextHigh_ = 0xBF;
      // The byte-order mark is no character of the text.
      if (--pending_ == 0 && !In1250(codePoint_) && !(seen_ == 3 && codePoint_ == 0xFEFF)) fits1250_ = false;
      continue;
    }
    if (b < 0x80) continue;
    high_ = true;
    // The lead byte decides the length and, for the first continuation
    // byte, the range that keeps the form shortest and within Unicode.
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
      codePoint_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      codePoint_ = b & 0x0F;
      if (b == 0xE0) nextLow_ = 0xA0;
      if (b == 0xED) nextHigh_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      codePoint_ = b & 0x07;
      if (b == 0xF0) nextLow_ = 0x90;
      if (b == 0xF4) nextHigh_ = 0x8F;
    } else {
      valid_ = false;
    }
  }
}

TFileEncoding TUtf8Detector::Finish() const {
  TFileEncoding encoding;
  const bool valid = valid_ && pending_ == 0;
  if (!bom_ && !(valid && high_)) return encoding;
  encoding.Kind = TTextEncoding::Utf8;
  encoding.Bom = bom_;
  // Invalid UTF-8 after a byte-order mark is held as bytes too.
  encoding.Raw = !valid || !fits1250_;
  return encoding;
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
        const std::string utf8 = Cp1250ToUtf8(std::string(1, static_cast<char>(b)));
        length[b] = static_cast<unsigned char>(utf8.size());
        for (std::size_t i = 0; i < utf8.size() && i < 3; ++i) sequence[b][i] = utf8[i];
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
