#pragma once
// A tiny highlighter for the widget tests: "MOV" (any case) is an
// instruction, blue and bold; ";" starts a comment, grey on grey-green, up to
// the line end; "mov!" shows the plain font for comparison. Every line ends in
// the same state.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "hlbase/highlighter_base.h"

class TTestHighlighter : public TCustomHighlighter {
 public:
  static constexpr TColor kBlue = 0x00FF0000;
  static constexpr TColor kGrey = 0x00808080;
  static constexpr TColor kGreyGreen = 0x00BFD7BF;  // RGB 191, 215, 191

  TTestHighlighter() {
    instruction.SetForeground(kBlue);
    instruction.SetStyle(fsBold);
    comment.SetForeground(kGrey);
    comment.SetBackground(kGreyGreen);
  }

  THighlighterAttributes plain{"plain"};
  THighlighterAttributes instruction{"instruction"};
  THighlighterAttributes comment{"comment"};

  THighlighterAttributes* DefaultAttribute(int index) override {
    return index >= 0 && index <= 4 ? &plain : nullptr;
  }
  TCharSet WordChars() const override {
    TCharSet set;
    for (int c = 33; c < 256; ++c) set.set(c);
    set.reset(';');
    return set;
  }
  bool AtEndOfLine() const override { return current_ >= tokens_.size(); }
  RangeState CurrentState() const override { return 0; }
  std::string_view TokenText() const override {
    const Token& t = tokens_[current_];
    return line_.substr(t.start, t.length);
  }
  THighlighterAttributes* TokenAttribute() const override { return tokens_[current_].attr; }
  int TokenStart() const override { return static_cast<int>(tokens_[current_].start); }
  void NextToken() override { ++current_; }
  void RestoreState(RangeState) override {}
  void ResetState() override {}

  void StartLine(std::string_view text, int) override {
    line_ = text;
    tokens_.clear();
    current_ = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t start = pos;
      if (text[pos] == ';') {
        tokens_.push_back({start, text.size() - start, &comment});
        break;
      }
      if (text[pos] == ' ' || text[pos] == '\t') {
        ++pos;
        tokens_.push_back({start, 1, &plain});
        continue;
      }
      while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != ';') ++pos;
      std::string word(text.substr(start, pos - start));
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      tokens_.push_back({start, pos - start, word == "MOV" ? &instruction : &plain});
    }
    if (tokens_.empty()) tokens_.push_back({0, 0, &plain});
  }

  // Tells the editors using this highlighter that its rules changed.
  void Changed() { DefHighlightChange(); }

 private:
  struct Token {
    std::size_t start;
    std::size_t length;
    THighlighterAttributes* attr;
  };
  std::string_view line_;
  std::vector<Token> tokens_;
  std::size_t current_ = 0;
};
