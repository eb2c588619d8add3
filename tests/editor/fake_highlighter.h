#pragma once
// A small highlighter for the editor's tests: a double quote switches
// between plain text and a string, and the string carries over into the
// next line. Like the real scanner it stops at a byte 0.

#include <algorithm>
#include <string_view>

#include "hlbase/highlighter_base.h"

class TFakeHighlighter : public TCustomHighlighter {
 public:
  TFakeHighlighter() {
    plain.SetBackground(0x111111);
    str.SetBackground(0x222222);
  }

  THighlighterAttributes plain{"plain"};
  THighlighterAttributes str{"string"};
  THighlighterAttributes quote{"quote"};
  int startLineCalls = 0;
  // Misbehaves: every token is empty and the line never ends.
  bool brokenEmpty = false;
  // Misbehaves: the line's first byte comes as a token again and again and
  // the line never ends.
  bool endless = false;

  void Notify() { DefHighlightChange(); }

  THighlighterAttributes* DefaultAttribute(int index) override {
    if (index < 0 || index > 4) return nullptr;
    return state_ ? &str : &plain;
  }
  TCharSet WordChars() const override {
    TCharSet set;
    for (int c = 'a'; c <= 'z'; ++c) set.set(c);
    for (int c = 'A'; c <= 'Z'; ++c) set.set(c);
    return set;
  }
  bool AtEndOfLine() const override { return atEnd_; }
  RangeState CurrentState() const override { return state_; }
  std::string_view TokenText() const override { return line_.substr(tokStart_, tokEnd_ - tokStart_); }
  THighlighterAttributes* TokenAttribute() const override { return attr_; }
  int TokenStart() const override { return static_cast<int>(tokStart_); }
  void NextToken() override {
    if (brokenEmpty) {
      tokStart_ = tokEnd_ = 0;
      return;
    }
    if (endless) {
      tokStart_ = 0;
      tokEnd_ = std::min<std::size_t>(1, line_.size());
      attr_ = &plain;
      return;
    }
    if (lineEnded_) {
      atEnd_ = true;
      return;
    }
    tokStart_ = pos_;
    if (pos_ >= scanLen_) {
      tokEnd_ = pos_;
      attr_ = state_ ? &str : &plain;
      lineEnded_ = true;
      return;
    }
    if (line_[pos_] == '"') {
      ++pos_;
      attr_ = &quote;
      state_ = state_ ? 0 : 1;
    } else {
      attr_ = state_ ? &str : &plain;
      while (pos_ < scanLen_ && line_[pos_] != '"') ++pos_;
    }
    tokEnd_ = pos_;
    if (pos_ >= scanLen_) lineEnded_ = true;
  }
  void StartLine(std::string_view text, int) override {
    ++startLineCalls;
    line_ = text;
    scanLen_ = text.find('\0');
    if (scanLen_ == std::string_view::npos) scanLen_ = text.size();
    pos_ = 0;
    atEnd_ = false;
    lineEnded_ = false;
    NextToken();
  }
  void RestoreState(RangeState state) override { state_ = state; }
  void ResetState() override { state_ = 0; }

 private:
  std::string_view line_;
  std::size_t scanLen_ = 0;
  std::size_t pos_ = 0;
  std::size_t tokStart_ = 0;
  std::size_t tokEnd_ = 0;
  bool atEnd_ = false;
  bool lineEnded_ = false;
  RangeState state_ = 0;
  THighlighterAttributes* attr_ = nullptr;
};
