#pragma once
// The names an assembly gives its files beside the source, the one rule
// for velmora-asm, Ctrl+F9 and the watch of DSM51ASS's run: the source's
// name with its extension replaced, in small letters ("PROG.ASM" gives
// "PROG.lst" and "PROG.hex").

#include <string>
#include <string_view>

// source (a bare name or a path, '/' or '\\' between folders) with the
// extension of its last part (from its last dot on; a leading dot starts no
// extension, nor does a dot in a folder's name) replaced by extension, or
// extension added when there is none.
std::string OutputNameFor(const std::string& source, std::string_view extension);
inline std::string ListingNameFor(const std::string& source) { return OutputNameFor(source, ".lst"); }
inline std::string HexNameFor(const std::string& source) { return OutputNameFor(source, ".hex"); }

// Whether the source's own extension is that of an output (.lst, .hex, in
// any letter case), which its assembly would write over it.
bool NamedLikeOutput(const std::string& source);
