#include <memory>

#include "tools/source_writer_p.h"

namespace writers {
namespace {

// The longest escape sequence, "\x1b[0;1;3;4;9;38;2;255;255;255;48;2;255;255;255m",
// has 46 bytes.
class TAnsiWriter final : public TSourceWriter<3, false> {
 public:
  // Every switch writes the new look's whole escape sequence.
  explicit TAnsiWriter(TOutputBuffer& out) : TSourceWriter(out, kAnsiBytes, "") {}

 protected:
  std::string MakeMarkup(const TLook& look) const override {
    std::string s = "\x1b[0";
    if (look.style & fsBold) s += ";1";
    if (look.style & fsItalic) s += ";3";
    if (look.style & fsUnderline) s += ";4";
    if (look.style & fsStrikeOut) s += ";9";
    AppendColour(s, "38", look.foreground);
    AppendColour(s, "48", look.background);
    s += 'm';
    return s;
  }

 private:
  static void AppendColour(std::string& s, const char* selector, TColor colour) {
    if (colour == clNone) return;
    const TRgb rgb = Rgb(colour);
    s += ';';
    s += selector;
    s += ";2;";
    AppendNumber(s, rgb.r);
    s += ';';
    AppendNumber(s, rgb.g);
    s += ';';
    AppendNumber(s, rgb.b);
  }
};

}  // namespace

std::unique_ptr<TTokenWriter> MakeAnsiWriter(TOutputBuffer& out) { return std::make_unique<TAnsiWriter>(out); }

}  // namespace writers
