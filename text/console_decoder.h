#pragma once
// What a console program writes, made readable: a console program on
// Polish Windows writes code page 852, a Windows-1250 program its ANSI
// code page, wine and programs of this system UTF-8. Each line is read in
// the one of them that gives valid text with Polish letters; code page
// 852, the console's own, when nothing tells them apart.

#include <optional>
#include <string>
#include <string_view>

enum class TConsoleEncoding { Cp852, Cp1250, Utf8 };

// The encoding that the bytes themselves point to: UTF-8 when they are
// valid UTF-8 beyond ASCII, else the single-byte code page in which more
// of them are Polish letters. Nothing when they do not tell (plain ASCII,
// or as many Polish letters either way).
std::optional<TConsoleEncoding> EncodingEvidence(std::string_view bytes);

// bytes in encoding, as UTF-8; a broken UTF-8 sequence becomes U+FFFD
// (the rule of text/utf8.h).
std::string DecodeAs(TConsoleEncoding encoding, std::string_view bytes);

// A whole output at once: lines that are valid UTF-8 as UTF-8, the others
// in the code page that the output as a whole points to (852 when it does
// not tell). CR LF line breaks become LF.
std::string DecodeConsoleOutput(std::string_view bytes);

// The same line by line while the output arrives: a line that does not
// tell its encoding is read in the last one a line told.
class TConsoleDecoder {
 public:
  // The complete lines among what has come so far, decoded, with their
  // line breaks as they came.
  std::string Feed(std::string_view bytes);
  // What is left of an unfinished line, decoded.
  std::string Flush();

 private:
  std::string DecodeLine(std::string_view line);

  std::string pending_;
  std::optional<TConsoleEncoding> last_;
};

// Calls onLine(line, lineBreak) for every line of a program's output: cut
// at each LF, which is the break (a CR before it stays in the line); the
// last line may have none (an empty break).
template <typename F>
void ForEachOutputLine(std::string_view text, F&& onLine) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      onLine(text.substr(start), std::string_view());
      return;
    }
    onLine(text.substr(start, end - start), text.substr(end, 1));
    start = end + 1;
  }
}
