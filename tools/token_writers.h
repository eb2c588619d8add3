#pragma once
// Output formats of velmora-highlight. The tool drives a writer through
// each file line by line and token by token; a writer turns that into
// bytes in a TOutputBuffer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hlbase/highlighter_base.h"
#include "highlighter/rule_highlighter.h"
#include "tools/output_buffer.h"

enum class TOutputFormat { Tokens, Ansi, Html, None };

class TTokenWriter {
 public:
  virtual ~TTokenWriter() = default;

  // Once, before the first file; `title` names the input(s).
  virtual void BeginDocument(std::string_view title) { (void)title; }
  // `defaultAttri` is the rules' plain-text look at the start of a file
  // (may be null).
  virtual void BeginFile(std::string_view name, const THighlighterAttributes* defaultAttri) {
    (void)name;
    (void)defaultAttri;
  }
  // One line: `highlighter` has just started it (StartLine with `line`);
  // the writer takes its tokens up to the end of the line. Bytes of the
  // line after the last token (the scan ends at a zero byte) are written
  // as plain text by the formats that reproduce the source.
  virtual void Line(std::uint64_t lineNumber, std::string_view line, TRuleHighlighter& highlighter) = 0;
  virtual void EndFile() {}
  virtual void EndDocument() {}
};

// `multipleFiles` lets a format separate files (the HTML page heads each
// file's block with its name).
std::unique_ptr<TTokenWriter> MakeTokenWriter(TOutputFormat format, TOutputBuffer& out,
                                              bool multipleFiles);

// The UTF-8 form of a Windows-1250 byte as the text formats show it: the
// code page's character, with control bytes other than TAB shown as their
// Unicode control pictures and the code page's five unassigned bytes as
// the replacement character, so that no input byte can act on a terminal
// or break an HTML page.
std::string_view DisplayUtf8(unsigned char byte);

// The style letters in the order B, I, U, S; "-" for none.
std::string StyleLetters(TFontStyles style);
