#pragma once
// A document as a language client holds it (Unicode, positions counted in
// UTF-16 code units) beside the Windows-1250 bytes the assembler reads.
// Each character is one byte of the code page (one it cannot hold becomes
// '?'), so a byte column and a UTF-16 column differ only where a line has
// letters beyond ASCII, or characters beyond the first plane.

#include <string>
#include <string_view>
#include <vector>

class TLspText {
 public:
  // The whole text; lines end at LF, CR LF or CR.
  void SetText(std::string_view utf8);
  // Replaces the text between two positions (0-based line, UTF-16
  // column; clamped to the text) with new text. Returns false when the
  // range is reversed.
  bool Replace(int line1, int column1, int line2, int column2, std::string_view utf8);

  // The lines as Windows-1250 bytes.
  const std::vector<std::string>& Bytes() const { return bytes_; }
  int LineCount() const { return static_cast<int>(utf8_.size()); }

  // Column conversions on a 0-based line; out-of-range values are clamped.
  int ByteColumn(int line, int utf16) const;
  int Utf16Column(int line, int byte) const;

 private:
  void Convert(std::size_t line);

  std::vector<std::string> utf8_;
  std::vector<std::string> bytes_;
  // Per line: the UTF-16 column of each byte and of the line's end; empty
  // when every character is ASCII (the columns are the same).
  std::vector<std::vector<int>> utf16At_;
};
