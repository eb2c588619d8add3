#include "editor/view/qt_text.h"

#include <QList>

#include "text/codepage1250.h"
#include "text/line_breaks.h"

QString BytesToQString(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  // Every Windows-1250 code point lies in the Basic Multilingual Plane.
  for (unsigned char b : bytes) out.append(QChar(static_cast<char16_t>(Cp1250ToUnicode(b))));
  return out;
}

// Written through a pointer into a string sized beforehand: a clipboard
// can hold a whole file.
std::string QStringToBytes(QStringView text, bool* replaced) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  std::string out(static_cast<std::size_t>(text.size()), '\0');
  char* o = out.data();
  bool lost = false;
  while (p < end) {
    const char16_t c = *p++;
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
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

bool Cp1250Holds(char32_t codePoint) { return codePoint == U'?' || Cp1250FromUnicode(codePoint) != '?'; }

QString BytesToClipboardText(std::string_view bytes) { return BytesToQString(CRLFToLF(bytes)); }

std::string ClipboardTextToBytes(QStringView text, bool* replaced) {
  return BreaksToCRLF(QStringToBytes(text, replaced));
}
