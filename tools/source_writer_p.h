#pragma once
// Inside velmora-highlight's writers: the line handling of the formats
// that reproduce the source (ANSI and HTML), which differ only in their
// markup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/writer_parts_p.h"

namespace writers {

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

}  // namespace writers
