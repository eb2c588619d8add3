#pragma once
// Conversion between the editor's Windows-1250 bytes and Qt's Unicode
// strings. Only the widget and the window see QString; everything below
// them works on bytes.

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// Every byte through the Windows-1250 table; control bytes stay as they are.
QString BytesToQString(std::string_view bytes);
// Every code point to its Windows-1250 byte, '?' for one the code page
// cannot hold (replaced, when given, tells whether there was any). Line
// breaks are not touched.
std::string QStringToBytes(QStringView text, bool* replaced = nullptr);
// Whether the code page holds the character.
bool Cp1250Holds(char32_t codePoint);

// Clipboard form of the editor's text: the editor joins lines with CR LF,
// Qt's clipboard expects "\n" and converts to the system's convention.
QString BytesToClipboardText(std::string_view bytes);
// Text coming from outside (clipboard, drop): CR LF, a lone LF and a lone CR
// are each one line break and become the editor's CR LF.
std::string ClipboardTextToBytes(QStringView text, bool* replaced = nullptr);
