#pragma once
// Code page 852 (the Central European console code page of DOS and of the
// Windows console): what console programs write on Polish Windows.

#include <string>
#include <string_view>

// Unicode code point of a code page 852 byte (every byte is defined).
char32_t Cp852ToUnicode(unsigned char byte);
// A whole text, UTF-8 out.
std::string Cp852ToUtf8(std::string_view bytes);
