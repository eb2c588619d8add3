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

// UTF-16 to Windows-1250 in one pass; with normalise, every line break (CR
// LF, LF, CR) becomes CR LF on the way.
std::string ToBytes(QStringView text, bool normaliseBreaks, bool* replaced) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()) + (normaliseBreaks ? text.size() / 16 : 0));
  bool lost = false;
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  while (p < end) {
    char16_t c = *p++;
    if (c < 0x80) {
      if (normaliseBreaks && (c == u'\r' || c == u'\n')) {
        if (c == u'\r' && p < end && *p == u'\n') ++p;
        out += "\r\n";
      } else {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    // A pair of surrogates is one character, and none of the code page's.
    if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
      ++p;
      out.push_back('?');
      lost = true;
      continue;
    }
    const char b = Cp1250FromUnicode(c);
    if (b == '?') lost = true;
    out.push_back(b);
  }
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
