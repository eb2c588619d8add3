#include <memory>

#include "tools/writer_parts_p.h"

// The tokens format: a line per token with its line, start, length,
// colours and style, and its bytes escaped.
namespace writers {
namespace {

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

}  // namespace

std::unique_ptr<TTokenWriter> MakeTokensWriter(TOutputBuffer& out) { return std::make_unique<TTokensWriter>(out); }

}  // namespace writers
