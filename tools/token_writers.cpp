#include "tools/token_writers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "highlighter/rule_text_values.h"
#include "text/codepage1250.h"
#include "text/utf8.h"

namespace {

std::array<TUtf8Bytes, 256> MakeDisplayTable() {
  std::array<TUtf8Bytes, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(b));
    if (b == '\t') {
      cp = b;
    } else if (cp < 0x20) {
      cp = 0x2400 + cp;  // control pictures
    } else if (cp == 0x7F) {
      cp = 0x2421;
    } else if (cp >= 0x80 && cp < 0xA0) {
      cp = kReplacementCharacter;  // unassigned in the code page
    }
    table[b] = EncodeUtf8(cp);
  }
  return table;
}

const std::array<TUtf8Bytes, 256> kDisplay = MakeDisplayTable();

// What a byte becomes in a text format, as one 8-byte word: the bytes to
// write, and in the last byte how many there are (at most 5). Writing the
// whole word and moving on by that count costs no branch per byte. The
// count is the word's highest byte as a number, its last in memory.
using TByteTable = std::array<std::uint64_t, 256>;
static_assert(std::endian::native == std::endian::little, "the byte tables read the count as the highest byte");

std::uint64_t Pack(std::string_view bytes) {
  std::array<char, 8> word{};
  for (std::size_t i = 0; i < bytes.size(); ++i) word[i] = bytes[i];
  word[7] = static_cast<char>(bytes.size());
  std::uint64_t packed = 0;
  std::memcpy(&packed, word.data(), 8);
  return packed;
}

// Writes `text` through `table`, in pieces that each fit one reservation.
void WriteThroughTable(TOutputBuffer& out, std::string_view text, const TByteTable& table) {
  constexpr std::size_t kPiece = 1 << 16;
  while (!text.empty()) {
    const std::size_t n = text.size() < kPiece ? text.size() : kPiece;
    char* const begin = out.Reserve(n * 5 + 8);
    char* d = begin;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t word = table[static_cast<unsigned char>(text[i])];
      std::memcpy(d, &word, 8);
      d += word >> 56U;
    }
    out.Commit(static_cast<std::size_t>(d - begin));
    text.remove_prefix(n);
  }
}

// The source formats: printable ASCII and TAB as they are, every other
// byte as DisplayUtf8 shows it, and in HTML the three markup characters as
// entities.
TByteTable MakeDisplayBytes(bool html) {
  TByteTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    const TUtf8Bytes& u = kDisplay[b];
    std::string_view bytes = u.View();
    if (html && b == '&') bytes = "&amp;";
    if (html && b == '<') bytes = "&lt;";
    if (html && b == '>') bytes = "&gt;";
    table[b] = Pack(bytes);
  }
  return table;
}

const TByteTable kAnsiBytes = MakeDisplayBytes(false);
const TByteTable kHtmlBytes = MakeDisplayBytes(true);

// The tokens format: \\, \t, \r, \n and \xNN for the other bytes below 32.
TByteTable MakeTokenBytes() {
  static constexpr char kHex[] = "0123456789abcdef";
  TByteTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char plain = static_cast<char>(b);
    const char escape[] = {'\\', 'x', kHex[b >> 4U], kHex[b & 15U]};
    std::string_view bytes(escape, 4);
    if (b == '\\') {
      bytes = "\\\\";
    } else if (b == '\t') {
      bytes = "\\t";
    } else if (b == '\r') {
      bytes = "\\r";
    } else if (b == '\n') {
      bytes = "\\n";
    } else if (b >= 0x20) {
      bytes = std::string_view(&plain, 1);
    }
    table[b] = Pack(bytes);
  }
  return table;
}

const TByteTable kTokenBytes = MakeTokenBytes();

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

// Looks numbered as they are met, and the look of each attribute object.
// Tokens alternate between a few attribute objects, which stay put for the
// whole run: a small open-addressing table from object to look spares
// comparing looks for every token.
class TLooks {
 public:
  TLooks() { Add(TLook{}); }

  // 0 is "no colours, no style", also for no attributes (which finds an
  // empty slot, holding look 0, or goes the slow way).
  int Index(const THighlighterAttributes* attributes) {
    // Attribute objects are separate allocations of some dozens of bytes:
    // their addresses differ in the bits above the lowest four.
    const std::size_t slot = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(attributes) >> 4U) % kSlots;
    if (keys_[slot] == attributes) [[likely]] return slotLooks_[slot];
    return IndexSlowly(attributes, slot);
  }

  int Add(const TLook& look) {
    for (std::size_t i = 0; i < looks_.size(); ++i) {
      if (looks_[i] == look) return static_cast<int>(i);
    }
    looks_.push_back(look);
    return static_cast<int>(looks_.size() - 1);
  }
  const TLook& operator[](int index) const { return looks_[static_cast<std::size_t>(index)]; }
  std::size_t Count() const { return looks_.size(); }

 private:
  [[gnu::noinline]] int IndexSlowly(const THighlighterAttributes* attributes, std::size_t slot) {
    if (attributes == nullptr) return 0;
    for (;;) {
      if (keys_[slot] == attributes) return slotLooks_[slot];
      if (keys_[slot] == nullptr) break;
      slot = (slot + 1) % kSlots;
    }
    const int look = Add(TLook::Of(attributes));
    if (filled_ < kMaxFilled) {
      keys_[slot] = attributes;
      slotLooks_[slot] = look;
      ++filled_;
    }
    return look;
  }

  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMaxFilled = 48;

  std::vector<TLook> looks_;
  std::array<const THighlighterAttributes*, kSlots> keys_{};
  std::array<int, kSlots> slotLooks_{};
  std::size_t filled_ = 0;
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

// The decimal digits of `value` at `d`; returns the end.
inline char* WriteDecimal(char* d, std::uint64_t value) {
  if (value < 10) {
    *d = static_cast<char>('0' + value);
    return d + 1;
  }
  if (value < 100) {
    d[0] = static_cast<char>('0' + value / 10);
    d[1] = static_cast<char>('0' + value % 10);
    return d + 2;
  }
  return std::to_chars(d, d + 20, value).ptr;
}

// --------------------------------------------------------------- tokens ---

class TTokensWriter final : public TTokenWriter {
 public:
  explicit TTokensWriter(TOutputBuffer& out) : out_(out) {}

  void Line(std::uint64_t lineNumber, std::string_view line, TRuleHighlighter& h) override {
    // The line number and its tab, once per line, padded for a copy of
    // fixed length.
    TPadded prefix;
    prefix.size = static_cast<std::size_t>(WriteDecimal(prefix.bytes.data(), lineNumber) - prefix.bytes.data());
    prefix.bytes[prefix.size++] = '\t';
    if (line.size() <= kShortLine) {
      // Room for the whole line at once: at most one token per byte and
      // one more, each with its fixed parts, and every byte escaped at
      // most fourfold (and the 8-byte words of the byte table).
      char* const begin = out_.Reserve((line.size() + 1) * kTokenRoom + 4 * line.size());
      char* d = begin;
      while (!h.TRuleHighlighter::AtEndOfLine()) {
        d = WriteToken(d, prefix, h);
        h.TRuleHighlighter::NextToken();
      }
      out_.Commit(static_cast<std::size_t>(d - begin));
    } else {
      while (!h.TRuleHighlighter::AtEndOfLine()) {
        const std::size_t size = h.TRuleHighlighter::TokenText().size();
        if (size > kPiece) {
          WriteLong(prefix, h);
        } else {
          char* const begin = out_.Reserve(kTokenRoom + 4 * size);
          out_.Commit(static_cast<std::size_t>(WriteToken(begin, prefix, h) - begin));
        }
        h.TRuleHighlighter::NextToken();
      }
    }
    // The scanner ends a line at a zero byte; what follows it is one more
    // token without colours, so that every byte of the input is in exactly
    // one token (the window shows that rest uncoloured too).
    const auto end = static_cast<std::size_t>(h.TRuleHighlighter::TokenEnd());
    if (end < line.size()) WriteRest(prefix, end, line.substr(end));
  }

 private:
  static constexpr std::size_t kShortLine = 1024;
  static constexpr std::size_t kPiece = 1 << 16;

  // A short text padded for copies of fixed length: a line number with
  // its tab (at most 21 bytes), or a look's "\tforeground\tbackground\t
  // style\t" (at most 30).
  struct TPadded {
    std::array<char, 32> bytes{};
    std::size_t size = 0;
  };
  // Line number, start and length with tabs, fields, 8 bytes of the last
  // table word, the line feed.
  static constexpr std::size_t kTokenRoom = 32 + 2 * 11 + 32 + 8 + 1;

  const TPadded& Fields(const THighlighterAttributes* attributes) {
    if (attributes != lastAttributes_ || lastFields_ == nullptr) [[unlikely]] {
      lastAttributes_ = attributes;
      const int look = looks_.Index(attributes);
      if (static_cast<std::size_t>(look) >= fields_.size()) AddFields();
      lastFields_ = &fields_[static_cast<std::size_t>(look)];
    }
    return *lastFields_;
  }

  [[gnu::noinline]] void AddFields() {
    while (fields_.size() < looks_.Count()) {
      const TLook& l = looks_[static_cast<int>(fields_.size())];
      std::string s = "\t";
      AppendNumber(s, l.foreground);
      s += '\t';
      AppendNumber(s, l.background);
      s += '\t';
      s += StyleLetters(l.style);
      s += '\t';
      TPadded padded;
      std::memcpy(padded.bytes.data(), s.data(), s.size());
      padded.size = s.size();
      fields_.push_back(padded);
    }
    // The vector may have moved.
    lastFields_ = nullptr;
  }

  // One token at d, which has room for kTokenRoom and four bytes per byte
  // of the text.
  char* WriteToken(char* d, const TPadded& prefix, TRuleHighlighter& h) {
    const std::string_view text = h.TRuleHighlighter::TokenText();
    const TPadded& fields = Fields(h.TRuleHighlighter::TokenAttribute());
    std::memcpy(d, prefix.bytes.data(), 32);
    d += prefix.size;
    d = WriteDecimal(d, static_cast<std::uint64_t>(h.TRuleHighlighter::TokenStart()));
    *d++ = '\t';
    d = WriteDecimal(d, text.size());
    std::memcpy(d, fields.bytes.data(), 32);
    d += fields.size;
    for (const char c : text) {
      const std::uint64_t word = kTokenBytes[static_cast<unsigned char>(c)];
      std::memcpy(d, &word, 8);
      d += word >> 56U;
    }
    *d++ = '\n';
    return d;
  }

  void WriteLong(const TPadded& prefix, TRuleHighlighter& h) {
    WriteToken(prefix, static_cast<std::int64_t>(h.TRuleHighlighter::TokenStart()), h.TRuleHighlighter::TokenText(),
               Fields(h.TRuleHighlighter::TokenAttribute()));
  }

  // What follows a byte 0, where the scan stops: one token without colours.
  void WriteRest(const TPadded& prefix, std::size_t start, std::string_view text) {
    WriteToken(prefix, static_cast<std::int64_t>(start), text, Fields(nullptr));
  }

  void WriteToken(const TPadded& prefix, std::int64_t start, std::string_view text, const TPadded& fields) {
    std::string head(prefix.bytes.data(), prefix.size);
    AppendNumber(head, start);
    head += '\t';
    AppendNumber(head, static_cast<std::int64_t>(text.size()));
    head.append(fields.bytes.data(), fields.size);
    out_.Write(head);
    WriteThroughTable(out_, text, kTokenBytes);
    out_.Put('\n');
  }

  TOutputBuffer& out_;
  TLooks looks_;
  std::vector<TPadded> fields_;  // by look
  const THighlighterAttributes* lastAttributes_ = nullptr;
  const TPadded* lastFields_ = nullptr;
};

// Shared line handling of the formats that reproduce the source: lines are
// separated by LF, and a file whose last line is not empty gets a final LF
// (one that ends in a break already shows it as its empty last line).
// Adjacent tokens of one look are written as one run.
// kBaseWithoutMarkup: the base look is the one the output shows without
// any markup (and every other look's markup ends with a closing text);
// otherwise every switch writes the new look's markup alone.
template <std::size_t kMarkupBlocks, bool kBaseWithoutMarkup>
class TSourceWriter : public TTokenWriter {
 public:
  void BeginFile(std::string_view, const THighlighterAttributes*) override {
    firstLine_ = true;
    lastLineEmpty_ = true;
  }

  void Line(std::uint64_t, std::string_view line, TRuleHighlighter& h) override {
    if (!firstLine_) out_.Put('\n');
    firstLine_ = false;
    // Every byte of the line is written, scanned or not.
    lastLineEmpty_ = line.empty();
    if (line.size() <= kShortLine) {
      // Room for the whole line at once: every byte a run of its own with
      // two markups, and the switch back at the end.
      char* const begin = out_.Reserve((line.size() + 2) * (2 * kMaxMarkup + 8));
      TCursor cursor{begin};
      WriteLine(line, h, cursor);
      out_.Commit(static_cast<std::size_t>(cursor.d - begin));
    } else {
      TReserving reserving{*this};
      WriteLine(line, h, reserving);
    }
  }

  void EndFile() override {
    if (!lastLineEmpty_) out_.Put('\n');
  }

 protected:
  // `leave` (at most 16 bytes) is written when a look other than the
  // base one ends.
  TSourceWriter(TOutputBuffer& out, const TByteTable& bytes, std::string_view leave)
      : out_(out), bytes_(bytes), leave_(Snippet(leave.substr(0, 16))) {}
  // The markup that switches to a look, at most kMaxMarkup bytes; built
  // once per look.
  virtual std::string MakeMarkup(const TLook& look) const = 0;

  static constexpr std::size_t kMaxMarkup = kMarkupBlocks * 16;

  TOutputBuffer& out_;
  TLooks looks_;
  // The look the output shows without any markup, and the look in force.
  int base_ = 0;
  int current_ = 0;

 private:
  // A markup text padded to kMaxMarkup bytes: written by whole 16-byte
  // blocks into room for the padded size.
  struct TSnippet {
    std::array<char, kMaxMarkup> bytes{};
    std::size_t size = 0;

    // Copies whole 16-byte blocks of the padded text: all of them when
    // they are few (a fixed count costs no loop test), else as many as the
    // text needs.
    char* Write(char* d) const {
      const char* from = bytes.data();
      if constexpr (kMarkupBlocks <= 3) {
        for (std::size_t i = 0; i < kMaxMarkup; i += 16) std::memcpy(d + i, from + i, 16);
      } else {
        const std::size_t n = size;
        for (std::size_t i = 0; i < n; i += 16) std::memcpy(d + i, from + i, 16);
      }
      return d + size;
    }
    // For a text of at most 16 bytes.
    char* WriteShort(char* d) const {
      std::memcpy(d, bytes.data(), 16);
      return d + size;
    }
  };

  static TSnippet Snippet(std::string_view text) {
    if (text.size() > kMaxMarkup) throw std::length_error("markup longer than kMaxMarkup");
    TSnippet snippet;
    std::memcpy(snippet.bytes.data(), text.data(), text.size());
    snippet.size = text.size();
    return snippet;
  }

  // Writes the switch to `look` at d (room for 2 kMaxMarkup bytes).
  char* SwitchTo(char* d, int look) {
    if (look >= markupCount_) [[unlikely]] AddMarkup(look);
    if (kBaseWithoutMarkup) {
      if (current_ != base_) d = leave_.WriteShort(d);
      if (look != base_) d = markup_[static_cast<std::size_t>(look)].Write(d);
    } else {
      d = markup_[static_cast<std::size_t>(look)].Write(d);
    }
    current_ = look;
    return d;
  }

  [[gnu::noinline]] void AddMarkup(int look) {
    while (markup_.size() <= static_cast<std::size_t>(look)) {
      markup_.push_back(Snippet(MakeMarkup(looks_[static_cast<int>(markup_.size())])));
    }
    markupCount_ = static_cast<int>(markup_.size());
  }

  // Lines up to this length are written into one reservation.
  static constexpr std::size_t kShortLine = 1024;

  // Where a line is written: into a reservation made for the whole line,
  // or into one reservation per run.
  struct TCursor {
    static constexpr bool kWholeLine = true;
    char* d;
    char* Room(std::size_t) { return d; }
    void Done(char* end) { d = end; }
  };
  struct TReserving {
    static constexpr bool kWholeLine = false;
    TSourceWriter& writer;
    char* begin = nullptr;
    char* Room(std::size_t bytes) { return begin = writer.out_.Reserve(bytes); }
    void Done(char* end) { writer.out_.Commit(static_cast<std::size_t>(end - begin)); }
  };

  template <typename TSink>
  [[gnu::always_inline]] void WriteLine(std::string_view line, TRuleHighlighter& h, TSink& sink) {
    // Tokens follow each other without gaps: a run of one look reaches
    // from its first token's start to the start of the next look's.
    const THighlighterAttributes* runAttributes = h.TRuleHighlighter::TokenAttribute();
    int runLook = looks_.Index(runAttributes);
    std::size_t runStart = 0;
    while (!h.TRuleHighlighter::AtEndOfLine()) {
      const THighlighterAttributes* attributes = h.TRuleHighlighter::TokenAttribute();
      if (attributes != runAttributes) [[unlikely]] {
        runAttributes = attributes;
        const int look = looks_.Index(attributes);
        if (look != runLook) {
          const auto start = static_cast<std::size_t>(h.TRuleHighlighter::TokenStart());
          WriteRun(sink, runLook, line.data() + runStart, start - runStart);
          runLook = look;
          runStart = start;
        }
      }
      h.TRuleHighlighter::NextToken();
    }
    const auto end = static_cast<std::size_t>(h.TokenEnd());
    WriteRun(sink, runLook, line.data() + runStart, end - runStart);
    // Shown in the plain look, so that the output keeps every byte of the
    // source.
    WriteRun(sink, base_, line.data() + end, line.size() - end);
    if (current_ != base_) sink.Done(SwitchTo(sink.Room(2 * kMaxMarkup), base_));
  }

  // An empty run (the token of an empty line) writes nothing, not even a
  // change of look.
  template <typename TSink>
  [[gnu::always_inline]] void WriteRun(TSink& sink, int look, const char* text, std::size_t size) {
    if (size == 0) return;
    constexpr std::size_t kPiece = 1 << 16;
    if (!TSink::kWholeLine && size > kPiece) [[unlikely]] {
      // Only in a long line, written with a reservation per run.
      sink.Done(look != current_ ? SwitchTo(sink.Room(2 * kMaxMarkup), look) : sink.Room(0));
      WriteThroughTable(out_, std::string_view(text, size), bytes_);
      return;
    }
    // The switch, and every byte at most 5 bytes (through the table's
    // 8-byte words).
    char* d = sink.Room(2 * kMaxMarkup + 5 * size + 8);
    if (look != current_) d = SwitchTo(d, look);
    const std::uint64_t* const table = bytes_.data();
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t word = table[static_cast<unsigned char>(text[i])];
      std::memcpy(d, &word, 8);
      d += word >> 56U;
    }
    sink.Done(d);
  }

  const TByteTable& bytes_;
  const TSnippet leave_;
  std::vector<TSnippet> markup_;
  int markupCount_ = 0;
  bool firstLine_ = true;
  bool lastLineEmpty_ = true;
};

// ----------------------------------------------------------------- ansi ---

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

// ----------------------------------------------------------------- none ---

class TNullWriter final : public TTokenWriter {
 public:
  void Line(std::uint64_t, std::string_view, TRuleHighlighter& h) override {
    while (!h.TRuleHighlighter::AtEndOfLine()) h.TRuleHighlighter::NextToken();
  }
};

}  // namespace

std::string_view DisplayUtf8(unsigned char byte) {
  return kDisplay[byte].View();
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
