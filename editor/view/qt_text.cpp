#include "editor/view/qt_text.h"

#include <QList>

#include "platform/codepage1250.h"

QString BytesToQString(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  // Every Windows-1250 code point lies in the Basic Multilingual Plane.
  for (unsigned char b : bytes) out.append(QChar(static_cast<char16_t>(Cp1250ToUnicode(b))));
  return out;
}


namespace {

// UTF-16 to Windows-1250; with normalise, every line break (CR LF, LF, CR)
// becomes CR LF on the way. Written through a pointer into a buffer sized
// beforehand: a clipboard can hold a whole file.
std::string ToBytes(QStringView text, bool normaliseBreaks, bool* replaced) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  // Each LF or CR may take two bytes.
  std::size_t extra = 0;
  if (normaliseBreaks) {
    for (const char16_t* q = p; q < end; ++q) extra += (*q == u'\n') | (*q == u'\r');
  }
  std::string out(static_cast<std::size_t>(text.size()) + extra, '\0');
  char* o = out.data();
  bool lost = false;
  while (p < end) {
    const char16_t c = *p++;
    if (c < 0x80) {
      if (normaliseBreaks && (c == u'\r' || c == u'\n')) {
        if (c == u'\r' && p < end && *p == u'\n') ++p;
        *o++ = '\r';
        *o++ = '\n';
      } else {
        *o++ = static_cast<char>(c);
      }
      continue;
    }
    // A pair of surrogates is one character, and none of the code page's.
    if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
      ++p;
      *o++ = '?';
      lost = true;
      continue;
    }
    const char b = Cp1250FromUnicode(c);
    lost |= b == '?';
    *o++ = b;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  if (replaced) *replaced = lost;
  return out;
}

}  // namespace

std::string QStringToBytes(QStringView text, bool* replaced) { return ToBytes(text, false, replaced); }

bool Cp1250Holds(char32_t codePoint) { return codePoint == U'?' || Cp1250FromUnicode(codePoint) != '?'; }

QString BytesToClipboardText(std::string_view bytes) {
  std::string joined;
  joined.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    joined.push_back(bytes[i]);
  }
  return BytesToQString(joined);
}

std::string ClipboardTextToBytes(QStringView text, bool* replaced) { return ToBytes(text, true, replaced); }
