#include <memory>

#include "text/utf8.h"
#include "tools/source_writer_p.h"

namespace writers {
namespace {

void AppendCssColour(std::string& s, TColor colour) {
  static constexpr char kHex[] = "0123456789abcdef";
  const TRgb rgb = Rgb(colour);
  s += '#';
  for (unsigned v : {rgb.r, rgb.g, rgb.b}) {
    s += kHex[v >> 4U];
    s += kHex[v & 15U];
  }
}

void AppendCss(std::string& s, const TLook& look) {
  if (look.foreground != clNone) {
    s += "color:";
    AppendCssColour(s, look.foreground);
    s += ';';
  }
  if (look.background != clNone) {
    s += "background-color:";
    AppendCssColour(s, look.background);
    s += ';';
  }
  if (look.style & fsBold) s += "font-weight:bold;";
  if (look.style & fsItalic) s += "font-style:italic;";
  if (look.style & (fsUnderline | fsStrikeOut)) {
    s += "text-decoration:";
    if (look.style & fsUnderline) s += " underline";
    if (look.style & fsStrikeOut) s += " line-through";
    s += ';';
  }
  if (!s.empty() && s.back() == ';') s.pop_back();
}

// Names of files come from the command line, and a name is any bytes on
// POSIX systems: written as valid UTF-8, escaped.
void AppendHtmlEscaped(std::string& s, std::string_view text) {
  for (char c : ValidUtf8(text)) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c; break;
    }
  }
}

// The longest span, with both colours and all four styles, has 128 bytes.
class THtmlWriter final : public TSourceWriter<8, true> {
 public:
  // The <pre> block carries the file's plain-text look; every other look
  // is a span.
  THtmlWriter(TOutputBuffer& out, bool multipleFiles)
      : TSourceWriter(out, kHtmlBytes, "</span>"), multipleFiles_(multipleFiles) {}

  void BeginDocument(std::string_view title) override {
    std::string s =
        "<!DOCTYPE html>\n"
        "<html>\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>";
    AppendHtmlEscaped(s, title);
    s +=
        "</title>\n"
        "<style>\n"
        "pre { font-family: monospace; tab-size: 8; padding: 0.5em; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n";
    out_.Write(s);
  }

  void BeginFile(std::string_view name, const THighlighterAttributes* defaultAttri) override {
    TSourceWriter::BeginFile(name, defaultAttri);
    // The block carries the plain-text look, so only tokens that differ
    // from it need a span.
    base_ = current_ = looks_.Add(TLook::Of(defaultAttri));
    std::string s;
    if (multipleFiles_) {
      s += "<h2>";
      AppendHtmlEscaped(s, name);
      s += "</h2>\n";
    }
    std::string css;
    AppendCss(css, looks_[base_]);
    s += "<pre";
    if (!css.empty()) {
      s += " style=\"";
      s += css;
      s += '"';
    }
    // A line break right after <pre> is dropped by HTML parsers; writing
    // one keeps an empty first line of the source.
    s += ">\n";
    out_.Write(s);
  }

  void EndFile() override {
    TSourceWriter::EndFile();
    out_.Write("</pre>\n");
  }

  void EndDocument() override { out_.Write("</body>\n</html>\n"); }

 protected:
  std::string MakeMarkup(const TLook& look) const override {
    std::string s = "<span style=\"";
    AppendCss(s, look);
    s += "\">";
    return s;
  }

 private:
  bool multipleFiles_;
};

}  // namespace

std::unique_ptr<TTokenWriter> MakeHtmlWriter(TOutputBuffer& out, bool multipleFiles) {
  return std::make_unique<THtmlWriter>(out, multipleFiles);
}

}  // namespace writers
