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

std::string QStringToBytes(QStringView text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (char32_t cp : text.toUcs4()) out.push_back(Cp1250FromUnicode(cp));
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

std::string ClipboardTextToBytes(QStringView text) {
  std::string bytes = QStringToBytes(text);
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
