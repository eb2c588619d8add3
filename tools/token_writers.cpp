#include "tools/token_writers.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "highlighter/rule_text_values.h"
#include "platform/codepage1250.h"

namespace {

struct TUtf8Char {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

constexpr TUtf8Char EncodeUtf8(char32_t cp) {
  TUtf8Char out;
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.size = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  }
  return out;
}

std::array<TUtf8Char, 256> MakeDisplayTable() {
  std::array<TUtf8Char, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(b));
    if (b == '\t') {
      cp = b;
    } else if (cp < 0x20) {
      cp = 0x2400 + cp;  // control pictures
    } else if (cp == 0x7F) {
      cp = 0x2421;
    } else if (cp >= 0x80 && cp < 0xA0) {
      cp = 0xFFFD;  // unassigned in the code page
    }
    table[b] = EncodeUtf8(cp);
  }
  return table;
}

const std::array<TUtf8Char, 256> kDisplay = MakeDisplayTable();

// Bytes that pass to the text formats unchanged: printable ASCII and TAB.
constexpr std::array<bool, 256> MakePlainTable(bool html) {
  std::array<bool, 256> table{};
  for (unsigned b = 0x20; b < 0x7F; ++b) table[b] = true;
  table['\t'] = true;
  if (html) table['&'] = table['<'] = table['>'] = false;
  return table;
}

constexpr std::array<bool, 256> kAnsiPlain = MakePlainTable(false);
constexpr std::array<bool, 256> kHtmlPlain = MakePlainTable(true);

// Writes `text` decoded for display; bytes not in `plain` go through
// `special`, which returns the bytes to write for them.
template <typename Special>
void WriteDisplayText(TOutputBuffer& out, std::string_view text, const std::array<bool, 256>& plain,
                      Special&& special) {
  // Every byte becomes at most 5 bytes ("&amp;"), so a piece of 64 KiB
  // always fits into one reservation.
  constexpr std::size_t kPiece = 1 << 16;
  while (!text.empty()) {
    const std::size_t n = text.size() < kPiece ? text.size() : kPiece;
    char* dst = out.Reserve(n * 5);
    char* const begin = dst;
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (plain[b]) {
        *dst++ = static_cast<char>(b);
      } else {
        const std::string_view s = special(b);
        for (char c : s) *dst++ = c;
      }
    }
    out.Commit(static_cast<std::size_t>(dst - begin));
    text.remove_prefix(n);
  }
}

// What a token looks like, independent of which attribute object says so.
struct TLook {
  TColor foreground = clNone;
  TColor background = clNone;
  TFontStyles style = 0;

  static TLook Of(const THighlighterAttributes* a) {
    if (a == nullptr) return {};
    return {a->Foreground(), a->Background(), a->Style()};
  }
  bool operator==(const TLook&) const = default;
};

struct TRgb {
  unsigned r, g, b;
};
TRgb Rgb(TColor c) {
  const auto v = static_cast<std::uint32_t>(c);
  return {v & 0xFFU, (v >> 8U) & 0xFFU, (v >> 16U) & 0xFFU};
}

void AppendNumber(std::string& s, std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  s.append(buf, r.ptr);
}

// --------------------------------------------------------------- tokens ---

class TTokensWriter final : public TTokenWriter {
 public:
  explicit TTokensWriter(TOutputBuffer& out) : out_(out) {}

  void BeginLine(std::uint64_t lineNumber) override { lineNumber_ = lineNumber; }

  void Token(int start, std::string_view text, const THighlighterAttributes* attributes) override {
    const TLook look = TLook::Of(attributes);
    std::string& s = scratch_;
    s.clear();
    AppendNumber(s, static_cast<std::int64_t>(lineNumber_));
    s += '\t';
    AppendNumber(s, start);
    s += '\t';
    AppendNumber(s, static_cast<std::int64_t>(text.size()));
    s += '\t';
    AppendNumber(s, look.foreground);
    s += '\t';
    AppendNumber(s, look.background);
    s += '\t';
    s += StyleLetters(look.style);
    s += '\t';
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '\\') {
        s += "\\\\";
      } else if (b == '\t') {
        s += "\\t";
      } else if (b == '\r') {
        s += "\\r";
      } else if (b == '\n') {
        s += "\\n";
      } else if (b < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        s += "\\x";
        s += kHex[b >> 4U];
        s += kHex[b & 15U];
      } else {
        s += c;
      }
    }
    s += '\n';
    out_.Write(s);
  }

 private:
  TOutputBuffer& out_;
  std::uint64_t lineNumber_ = 0;
  std::string scratch_;
};

// Shared line handling of the formats that reproduce the source: lines are
// separated by LF, and a file whose last line is not empty gets a final LF
// (one that ends in a break already shows it as its empty last line).
class TSourceWriter : public TTokenWriter {
 public:
  explicit TSourceWriter(TOutputBuffer& out) : out_(out) { AddLook(TLook{}); }

  void BeginFile(std::string_view, const THighlighterAttributes*) override {
    firstLine_ = true;
    lastLineEmpty_ = true;
  }
  void BeginLine(std::uint64_t) override {
    if (!firstLine_) out_.Put('\n');
    firstLine_ = false;
    lastLineEmpty_ = true;
  }
  void Token(int, std::string_view text, const THighlighterAttributes* attributes) override {
    if (text.empty()) return;
    lastLineEmpty_ = false;
    SwitchTo(LookIndex(attributes));
    WriteText(text);
  }
  // Shown in the plain look, so that the output keeps every byte of the
  // source.
  void Unscanned(std::string_view text) override {
    if (text.empty()) return;
    lastLineEmpty_ = false;
    SwitchTo(base_);
    WriteText(text);
  }
  void EndLine() override { SwitchTo(base_); }
  void EndFile() override {
    if (!lastLineEmpty_) out_.Put('\n');
  }

 protected:
  // Looks are numbered as they are met; 0 is "no colours, no style".
  virtual void ChangeLook(int from, int to) = 0;
  virtual void WriteText(std::string_view text) = 0;
  // The markup that switches to a look; built once per look.
  virtual std::string MakeMarkup(const TLook& look) const = 0;

  int AddLook(const TLook& look) {
    for (std::size_t i = 0; i < looks_.size(); ++i) {
      if (looks_[i].look == look) return static_cast<int>(i);
    }
    looks_.push_back({look, {}, false});
    return static_cast<int>(looks_.size() - 1);
  }
  const TLook& Look(int index) const { return looks_[static_cast<std::size_t>(index)].look; }
  const std::string& Markup(int index) {
    TLookEntry& entry = looks_[static_cast<std::size_t>(index)];
    if (!entry.built) {
      entry.markup = MakeMarkup(entry.look);
      entry.built = true;
    }
    return entry.markup;
  }

  TOutputBuffer& out_;
  // The look the output shows without any markup, and the look in force.
  int base_ = 0;
  int current_ = 0;

 private:
  struct TLookEntry {
    TLook look;
    std::string markup;
    bool built;
  };
  struct TSlot {
    const THighlighterAttributes* attributes = nullptr;
    int look = 0;
  };
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMaxFilled = 48;

  void SwitchTo(int look) {
    if (look == current_) return;
    ChangeLook(current_, look);
    current_ = look;
  }

  // Tokens alternate between a few attribute objects, which stay put for
  // the whole run: a small open-addressing table from object to look
  // spares comparing looks for every token.
  int LookIndex(const THighlighterAttributes* attributes) {
    if (attributes == nullptr) return 0;
    const auto key = reinterpret_cast<std::uintptr_t>(attributes);
    std::size_t slot = static_cast<std::size_t>((key >> 4U) * 0x9E3779B97F4A7C15ULL >> 58U);
    for (;;) {
      TSlot& s = slots_[slot];
      if (s.attributes == attributes) return s.look;
      if (s.attributes == nullptr) break;
      slot = (slot + 1) % kSlots;
    }
    const int look = AddLook(TLook::Of(attributes));
    if (filled_ < kMaxFilled) {
      slots_[slot] = {attributes, look};
      ++filled_;
    }
    return look;
  }

  bool firstLine_ = true;
  bool lastLineEmpty_ = true;
  std::vector<TLookEntry> looks_;
  std::array<TSlot, kSlots> slots_{};
  std::size_t filled_ = 0;
};

// ----------------------------------------------------------------- ansi ---

class TAnsiWriter final : public TSourceWriter {
 public:
  using TSourceWriter::TSourceWriter;

 protected:
  void ChangeLook(int, int to) override { out_.Write(Markup(to)); }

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

  void WriteText(std::string_view text) override {
    WriteDisplayText(out_, text, kAnsiPlain, [](unsigned char b) {
      const TUtf8Char& u = kDisplay[b];
      return std::string_view(u.bytes.data(), u.size);
    });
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

// ----------------------------------------------------------------- html ---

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

std::string_view HtmlSpecial(unsigned char b) {
  switch (b) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: {
      const TUtf8Char& u = kDisplay[b];
      return std::string_view(u.bytes.data(), u.size);
    }
  }
}

// Names of files come from the command line and are written as given
// (normally UTF-8), escaped.
void AppendHtmlEscaped(std::string& s, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c; break;
    }
  }
}

class THtmlWriter final : public TSourceWriter {
 public:
  THtmlWriter(TOutputBuffer& out, bool multipleFiles) : TSourceWriter(out), multipleFiles_(multipleFiles) {}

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
    base_ = current_ = AddLook(TLook::Of(defaultAttri));
    std::string s;
    if (multipleFiles_) {
      s += "<h2>";
      AppendHtmlEscaped(s, name);
      s += "</h2>\n";
    }
    std::string css;
    AppendCss(css, Look(base_));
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
  void ChangeLook(int from, int to) override {
    if (from != base_) out_.Write("</span>");
    if (to != base_) out_.Write(Markup(to));
  }

  std::string MakeMarkup(const TLook& look) const override {
    std::string s = "<span style=\"";
    AppendCss(s, look);
    s += "\">";
    return s;
  }

  void WriteText(std::string_view text) override { WriteDisplayText(out_, text, kHtmlPlain, HtmlSpecial); }

 private:
  bool multipleFiles_;
};

// ----------------------------------------------------------------- none ---

class TNullWriter final : public TTokenWriter {
 public:
  void Token(int, std::string_view, const THighlighterAttributes*) override {}
};

}  // namespace

std::string_view DisplayUtf8(unsigned char byte) {
  const TUtf8Char& u = kDisplay[byte];
  return std::string_view(u.bytes.data(), u.size);
}

std::string StyleLetters(TFontStyles style) {
  // The rule text's letters, with a dash for none so the column is never
  // empty.
  std::string s = rule_text::FromStyle(style);
  return s.empty() ? "-" : s;
}

std::unique_ptr<TTokenWriter> MakeTokenWriter(TOutputFormat format, TOutputBuffer& out, bool multipleFiles) {
  switch (format) {
    case TOutputFormat::Tokens: return std::make_unique<TTokensWriter>(out);
    case TOutputFormat::Ansi: return std::make_unique<TAnsiWriter>(out);
    case TOutputFormat::Html: return std::make_unique<THtmlWriter>(out, multipleFiles);
    case TOutputFormat::None: break;
  }
  return std::make_unique<TNullWriter>();
}
