#pragma once
// Windows-1250 (Central European) code page: documents are bytes in it on
// every system.

#include <string>
#include <string_view>

// Unicode code point of a Windows-1250 byte; undefined bytes (0x81, 0x83,
// 0x88, 0x90, 0x98) map to the C1 control of the same value, so that every
// byte survives a round trip.
char32_t Cp1250ToUnicode(unsigned char byte);
// The byte for a code point, or '?' when Windows-1250 cannot hold it.
char Cp1250FromUnicode(char32_t codePoint);
// Whole texts: UTF-8 in and out; a broken UTF-8 sequence (text/utf8.h)
// becomes one '?' too.
std::string Cp1250ToUtf8(std::string_view bytes);
std::string Cp1250FromUtf8(std::string_view utf8);
// Every small letter of the code page to its capital (a-z, and the Polish
// and other letters of the code page); every other byte stays.
unsigned char Cp1250UpperChar(unsigned char byte);
std::string Cp1250UpperCase(std::string_view bytes);
