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

bool Cp1250Holds(char32_t codePoint) { return codePoint == U'?' || Cp1250FromUnicode(codePoint) != '?'; }

std::string QStringToBytes(QStringView text, bool* replaced) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  bool lost = false;
  for (char32_t cp : text.toUcs4()) {
    const char b = Cp1250FromUnicode(cp);
    if (b == '?' && cp != U'?') lost = true;
    out.push_back(b);
  }
  if (replaced) *replaced = lost;
  return out;
}

QString BytesToClipboardText(std::string_view bytes) {
  std::string joined;
  joined.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    joined.push_back(bytes[i]);
  }
  return BytesToQString(joined);
}

std::string ClipboardTextToBytes(QStringView text, bool* replaced) {
  std::string bytes = QStringToBytes(text, replaced);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}
