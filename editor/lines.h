#pragma once
// The line list: single-byte lines without CR or LF, the remembered
// line-break style, the state the highlighter ended each line in, and the
// conversion between a file's bytes and lines.
//
// Lines are kept in blocks of a few hundred: each block holds its lines'
// bytes back to back plus one end offset and one range state per line.
// A document of a million short lines thus costs a little more than its
// bytes, and inserting or deleting a line moves one block, not the whole
// list.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hlbase/highlighter_base.h"
#include "text/line_split.h"

class TEditorLines {
 public:
  TEditorLines();
  TEditorLines(const TEditorLines&) = delete;
  TEditorLines& operator=(const TEditorLines&) = delete;

  int Count() const { return count_; }
  // The line's bytes; valid until the next change of the list.
  std::string_view Text(int index) const;

  TLineBreak LineBreak() const { return lineBreak_; }
  void SetLineBreak(TLineBreak value) { lineBreak_ = value; }

  // Splits bytes as a file is read: CR LF, a lone LF and a lone CR are one
  // break each; a final break gives one more, empty, line; no bytes give no
  // lines. Returns the style the breaks suggest (CR alone, LF alone, or
  // CR LF for mixed or none).
  static TLineBreak SplitFileBytes(std::string_view bytes, std::vector<std::string>& out);
  // Every line followed by the style's break except the last.
  static std::string JoinFileBytes(const std::vector<std::string>& lines, TLineBreak style);

  // Replaces all lines by those read from a file's bytes (as SplitFileBytes)
  // and sets the line-break style; every range becomes kRangeNotScanned.
  void AssignFileBytes(std::string_view bytes);
  // The same for a file read in pieces: read calls its argument with each
  // piece in turn (and may throw, leaving the list half filled).
  void AssignFilePieces(const std::function<void(const std::function<void(std::string_view)>&)>& read);
  // Replaces all lines by those of a text (a final break starts no line);
  // the line-break style stays.
  void AssignText(std::string_view text);
  // Exchanges the lines and line-break styles of two lists.
  void Swap(TEditorLines& other);
  // The lines joined by separator, nothing after the last.
  std::string Joined(std::string_view separator) const;
  // Lines first..last (0-based, inclusive) joined by '\n', from byte
  // firstOffset of the first to byte lastEnd of the last, copied a block
  // at a time.
  std::string JoinedRange(int first, std::size_t firstOffset, int last, std::size_t lastEnd) const;
  // Writes the lines as a file: each followed by the style's break except
  // the last.
  void WriteFileBytes(std::ostream& out) const;
  std::string FileBytes() const;

  // Mutators used by the editor control. New lines carry kRangeNotScanned.
  void Clear();
  void Insert(int index, std::string_view text);
  void InsertLines(int index, std::span<const std::string_view> texts);
  void Delete(int index, int count = 1);
  void Set(int index, std::string_view text);
  // Replaces count bytes at offset within one line; only the bytes after
  // them in the line's block move.
  void ReplaceInLine(int index, std::size_t offset, std::size_t count, std::string_view text);
  RangeState Range(int index) const;
  void SetRange(int index, RangeState state);

  // Sequential access without a search per line, for the highlighter
  // passes: a position names a line by block and place in the block.
  struct Cursor {
    int block = 0;
    int local = 0;
  };
  Cursor Locate(int index) const;
  void Advance(Cursor& c) const {
    if (++c.local >= blocks_[c.block].Size()) {
      ++c.block;
      c.local = 0;
    }
  }
  std::string_view TextAt(Cursor c) const { return blocks_[c.block].Text(c.local); }
  RangeState RangeAt(Cursor c) const { return states_[blocks_[c.block].ranges[c.local]]; }
  void SetRangeAt(Cursor c, RangeState state) { blocks_[c.block].ranges[c.local] = StateIndex(state); }

  // Checks the block bookkeeping (for tests).
  bool CheckConsistency() const;

 private:
  struct Block {
    std::string bytes;                 // the lines' bytes back to back
    std::vector<std::uint32_t> ends;   // end offset of each line in bytes
    std::vector<std::uint32_t> ranges;  // end state of each line (index into states_)
    int Size() const { return static_cast<int>(ends.size()); }
    std::uint32_t Begin(int i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::string_view Text(int i) const {
      return std::string_view(bytes).substr(Begin(i), ends[i] - Begin(i));
    }
  };

  template <class Split>
  void AssignLines(Split&& split);
  void RenumberFrom(int block);
  // Lines [local, end) of a block move into a new block after it.
  void CutBlock(int block, int local);
  void SplitIfLarge(int block);
  void InsertInBlock(int block, int local, std::string_view text);

  // A line's end state is kept as its index in states_ (four bytes a line
  // instead of a pointer's eight: a highlighter has few distinct states).
  // Index 0 is kRangeNotScanned.
  std::uint32_t StateIndex(RangeState state);
  std::vector<RangeState> states_{kRangeNotScanned};
  std::unordered_map<RangeState, std::uint32_t> stateIndex_;
  std::uint32_t lastState_ = 0;

  std::vector<Block> blocks_;
  std::vector<int> firstLine_;  // index of each block's first line
  int count_ = 0;
  TLineBreak lineBreak_ = TLineBreak::CRLF;
};
