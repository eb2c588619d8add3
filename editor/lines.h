#pragma once
// The line list: single-byte lines without CR or LF, the remembered
// line-break style, the state the highlighter ended each line in, and the
// conversion between a file's bytes and lines.

#include <string>
#include <string_view>
#include <vector>

#include "editor/highlighter_base.h"

enum class TLineBreak { CRLF, LF, CR };

class TEditorLines {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[index].text; }
  TLineBreak LineBreak() const { return lineBreak_; }
  void SetLineBreak(TLineBreak value) { lineBreak_ = value; }

  // Splits bytes as a file is read: CR LF, a lone LF and a lone CR are one
  // break each; a final break gives one more, empty, line; no bytes give no
  // lines. Returns the style the breaks suggest (CR alone, LF alone, or
  // CR LF for mixed or none).
  static TLineBreak SplitFileBytes(std::string_view bytes, std::vector<std::string>& out);
  // Every line followed by the style's break except the last.
  static std::string JoinFileBytes(const std::vector<std::string>& lines, TLineBreak style);

  // Mutators used by the editor control.
  void Clear() { lines_.clear(); }
  void Insert(int index, std::string text);
  void Delete(int index, int count = 1);
  void Set(int index, std::string text);
  std::string& Mutable(int index) { return lines_[index].text; }
  RangeState Range(int index) const { return lines_[index].range; }
  void SetRange(int index, RangeState state) { lines_[index].range = state; }

 private:
  struct Line {
    std::string text;
    RangeState range = kRangeNotScanned;
  };
  std::vector<Line> lines_;
  TLineBreak lineBreak_ = TLineBreak::CRLF;
};
