/*
 * Keeps a text as a sequence of blocks, each holding its lines' bytes end to end, the offset where
 * each line ends, and a scan state index per line. firstLine_ holds the number of each block's
 * first line, and Locate searches it to turn a line index into a block and a place within it.
 * Loading fills blocks in order through AssignLines; edits change one block's bytes and offsets,
 * then split, merge or drop blocks. Any step that changes how many lines a block holds must be
 * followed by RenumberFrom before the next Locate, and count_ must keep up.
 */
#include "editor/lines.h"

#include <cstring>

#include <algorithm>
#include <cassert>

namespace {

// A block is split once it grows beyond kMaxBlockLines; freshly built
// blocks hold kBlockLines. Small enough that an edit moves little, large
// enough that the per-block overhead stays far below the text's size.
constexpr int kBlockLines = 512;
constexpr int kMaxBlockLines = 1024;
// Blocks that shrink below this are merged with a neighbour.
constexpr int kMinBlockLines = 64;

// CRLF leaves the switch for the final return, which also gives any other value a break. The views
// point at literals, so they stay valid after the call.
std::string_view BreakBytes(TLineBreak style) {
  switch (style) {
    case TLineBreak::LF: return "\n";
    case TLineBreak::CR: return "\r";
    case TLineBreak::CRLF: break;
  }
  return "\r\n";
}

}  // namespace

TEditorLines::TEditorLines() = default;

// Replaces whatever out held with copies of the lines, so they do not depend on bytes afterwards.
// The result is the break style that JoinFileBytes takes.
TLineBreak TEditorLines::SplitFileBytes(std::string_view bytes, std::vector<std::string>& out) {
  out.clear();
  return ForEachLine(bytes, TFinalBreak::EmptyLine, [&out](std::string_view line) { out.emplace_back(line); });
}

std::string TEditorLines::JoinFileBytes(const std::vector<std::string>& lines, TLineBreak style) {
  const std::string_view br = BreakBytes(style);
  std::size_t total = 0;
  // Counts one break per line although none follows the last, so the reserve is one break larger
  // than needed and the appends do not reallocate.
  for (const auto& l : lines) total += l.size() + br.size();
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += br;
    out += lines[i];
  }
  return out;
}

// Fills the list from scratch, a block at a time, from what split hands to
// the callback it is given. Each block is made once, of exactly its size:
// a document costs little more than its bytes.
template <class Split>
void TEditorLines::AssignLines(Split&& split) {
  // The old blocks go before split runs, so the input must not point into this list's own text.
  Clear();
  std::string bytes;
  std::vector<std::uint32_t> ends;
  ends.reserve(kBlockLines);
  auto flush = [&] {
    if (ends.empty()) return;
    // The block gets copies, not the scratch buffers themselves, which keep their capacity for the
    // next block. For 1200 lines the blocks hold 512, 512 and 176, with firstLine_ at 0, 512 and
    // 1024.
    Block b;
    b.bytes.assign(bytes);
    b.ends = ends;
    b.ranges.assign(ends.size(), 0);
    firstLine_.push_back(count_);
    count_ += b.Size();
    blocks_.push_back(std::move(b));
    bytes.clear();
    ends.clear();
  };
  split([&](std::string_view line) {
    bytes += line;
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    if (static_cast<int>(ends.size()) == kBlockLines) flush();
  });
  // Stores the last, partly filled block. When the count is an exact multiple of kBlockLines, or
  // there were no lines, flush finds nothing and adds no empty block.
  flush();
}

void TEditorLines::AssignFileBytes(std::string_view bytes) {
  AssignLines([&](auto&& onLine) { lineBreak_ = ForEachLine(bytes, TFinalBreak::EmptyLine, onLine); });
}

// One splitter takes the pieces in order, and Finish runs only after read has returned, since it
// may still hand over a line and gives the break style. The callback refers to locals of this
// call, so read must not keep it.
void TEditorLines::AssignFilePieces(const std::function<void(const std::function<void(std::string_view)>&)>& read) {
  AssignLines([&](auto&& onLine) {
    TLineSplitter splitter(TFinalBreak::EmptyLine);
    read([&](std::string_view piece) { splitter.Feed(piece, onLine); });
    lineBreak_ = splitter.Finish(onLine);
  });
}

// The break style found in the text is dropped, so lineBreak_ stays as it was and a later
// FileBytes still writes the document's own style.
void TEditorLines::AssignText(std::string_view text) {
  AssignLines([&](auto&& onLine) { ForEachLine(text, TFinalBreak::NoLine, onLine); });
}

// The state table must travel with the blocks, because their ranges are indices into it; swapping
// blocks alone would give lines the other list's states.
void TEditorLines::Swap(TEditorLines& other) {
  states_.swap(other.states_);
  stateIndex_.swap(other.stateIndex_);
  std::swap(lastState_, other.lastState_);
  blocks_.swap(other.blocks_);
  firstLine_.swap(other.firstLine_);
  std::swap(count_, other.count_);
  std::swap(lineBreak_, other.lineBreak_);
}

std::string TEditorLines::Joined(std::string_view separator) const {
  std::size_t total = 0;
  for (const auto& b : blocks_) total += b.bytes.size() + b.ends.size() * separator.size();
  std::string out;
  out.reserve(total);
  bool first = true;
  for (const auto& b : blocks_) {
    for (int i = 0; i < b.Size(); ++i) {
      if (!first) out += separator;
      first = false;
      out += b.Text(i);
    }
  }
  return out;
}

// Both line numbers are inclusive and the lines are joined by a single LF, whatever lineBreak_ is.
// Offsets beyond a line's end are clamped to it, and first after last gives an empty string.
std::string TEditorLines::JoinedRange(int first, std::size_t firstOffset, int last, std::size_t lastEnd) const {
  if (first > last) return {};
  if (first == last) {
    const std::string_view text = Text(first);
    const std::size_t end = std::min(lastEnd, text.size());
    return std::string(text.substr(std::min(firstOffset, end), end - std::min(firstOffset, end)));
  }
  const Cursor from = Locate(first);
  const Cursor to = Locate(last);
  // The asked part of the first and the last line (the same one, maybe).
  const std::string_view firstText = TextAt(from);
  const std::string_view lastText = TextAt(to);
  const std::size_t skip = std::min(firstOffset, firstText.size());
  const std::size_t cut = lastText.size() - std::min(lastEnd, lastText.size());
  // Sizes first: a block's lines take its bytes and one separator each.
  std::size_t total = 0;
  for (int b = from.block; b <= to.block; ++b) {
    const Block& block = blocks_[b];
    const int a = b == from.block ? from.local : 0;
    const int z = b == to.block ? to.local : block.Size() - 1;
    total += block.ends[z] - block.Begin(a) + static_cast<std::size_t>(z - a + 1);
  }
  // The last line has no separator. For "abc", "de", "fgh" with firstOffset 1 and lastEnd 2, the
  // sum is 8 bytes plus 3, less 1 + 1 + 1, giving 8 for "bc", "de", "fg" and two separators. Here
  // first and last differ, so skip and cut come from separate lines and the subtraction cannot
  // wrap.
  total -= 1 + skip + cut;
  // Filling with LF puts every separator in place beforehand; the loop below copies only text and
  // steps over one byte after each line.
  std::string out(total, '\n');
  char* p = out.data();
  for (int b = from.block; b <= to.block; ++b) {
    const Block& block = blocks_[b];
    const int a = b == from.block ? from.local : 0;
    const int z = b == to.block ? to.local : block.Size() - 1;
    const char* bytes = block.bytes.data();
    for (int i = a; i <= z; ++i) {
      std::size_t begin = block.Begin(i);
      std::size_t end = block.ends[i];
      if (b == from.block && i == a) begin += skip;
      if (b == to.block && i == z) end -= cut;
      if (end > begin) std::memcpy(p, bytes + begin, end - begin);
      p += end - begin + 1;  // the separator is already there
    }
  }
  return out;
}

// Streams the bytes FileBytes would return, line by line, without building the whole text in
// memory. Write failures are not examined here; they remain in the stream's state.
void TEditorLines::WriteFileBytes(std::ostream& out) const {
  const std::string_view br = BreakBytes(lineBreak_);
  bool first = true;
  for (const auto& b : blocks_) {
    for (int i = 0; i < b.Size(); ++i) {
      if (!first) out.write(br.data(), static_cast<std::streamsize>(br.size()));
      first = false;
      const auto t = b.Text(i);
      out.write(t.data(), static_cast<std::streamsize>(t.size()));
    }
  }
}

std::string TEditorLines::FileBytes() const { return Joined(BreakBytes(lineBreak_)); }

std::string_view TEditorLines::Text(int index) const {
  const Cursor c = Locate(index);
  return blocks_[c.block].Text(c.local);
}

TEditorLines::Cursor TEditorLines::Locate(int index) const {
  assert(index >= 0 && index < count_);
  // Finds the first block starting after index; the one before it holds the line. With starts 0,
  // 512 and 1024, index 600 stops at 1024 and gives block 1, local 88. The index must name an
  // existing line, so count_ itself is not accepted.
  const auto it = std::upper_bound(firstLine_.begin(), firstLine_.end(), index);
  const int block = static_cast<int>(it - firstLine_.begin()) - 1;
  return {block, index - firstLine_[block]};
}


RangeState TEditorLines::Range(int index) const { return RangeAt(Locate(index)); }

void TEditorLines::SetRange(int index, RangeState state) { SetRangeAt(Locate(index), state); }

// Gives each distinct state one number, so a line stores an index instead of a whole state. Index
// 0 is reserved for kRangeNotScanned, which is why new lines get 0 in ranges.
std::uint32_t TEditorLines::StateIndex(RangeState state) {
  // Lines in a row mostly end in the same state.
  if (states_[lastState_] == state) return lastState_;
  if (state == kRangeNotScanned) return lastState_ = 0;
  // The size is read before the push, so a new state's number is the position it is about to take
  // in states_.
  const auto [it, added] = stateIndex_.try_emplace(state, static_cast<std::uint32_t>(states_.size()));
  if (added) states_.push_back(state);
  return lastState_ = it->second;
}

// Asks for the capacity back as well, so a large old text does not linger. The state table and
// lineBreak_ are kept.
void TEditorLines::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  firstLine_.clear();
  firstLine_.shrink_to_fit();
  count_ = 0;
}

// Recomputes the starts from block onward and fits firstLine_ to the number of blocks. The entry
// before block must already be right, since counting resumes from it.
void TEditorLines::RenumberFrom(int block) {
  firstLine_.resize(blocks_.size());
  int line = block == 0 ? 0 : firstLine_[block - 1] + blocks_[block - 1].Size();
  for (std::size_t b = block; b < blocks_.size(); ++b) {
    firstLine_[b] = line;
    line += blocks_[b].Size();
  }
}

// local may equal the block's size, which appends. With ends 3 and 5, inserting "xy" at local 1
// puts it at byte 3 and gives ends 3, 5 and 7. The caller updates count_ and firstLine_.
void TEditorLines::InsertInBlock(int block, int local, std::string_view text) {
  Block& b = blocks_[block];
  const std::uint32_t at = b.Begin(local);
  const auto len = static_cast<std::uint32_t>(text.size());
  b.bytes.insert(at, text);
  b.ends.insert(b.ends.begin() + local, at + len);
  for (std::size_t j = local + 1; j < b.ends.size(); ++j) b.ends[j] += len;
  b.ranges.insert(b.ranges.begin() + local, 0);
}

// Moves the lines from local on into a new block right behind. Ends 3, 5, 9 cut at local 1 leave 3
// here and 2, 6 in the tail, as offsets count from a block's own start. local must be above 0, or
// an empty block remains.
void TEditorLines::CutBlock(int block, int local) {
  Block& b = blocks_[block];
  const std::uint32_t cut = b.Begin(local);
  Block tail;
  tail.bytes.assign(b.bytes, cut, std::string::npos);
  tail.ends.assign(b.ends.begin() + local, b.ends.end());
  for (auto& e : tail.ends) e -= cut;
  tail.ranges.assign(b.ranges.begin() + local, b.ranges.end());
  b.bytes.resize(cut);
  b.ends.resize(local);
  b.ranges.resize(local);
  // This comes last because inserting may move the blocks and leave b dangling.
  blocks_.insert(blocks_.begin() + block + 1, std::move(tail));
}

void TEditorLines::SplitIfLarge(int block) {
  if (blocks_[block].Size() <= kMaxBlockLines) return;
  // Insert adds one line at a time, so this normally sees 1025 lines and leaves 512 and 513.
  CutBlock(block, blocks_[block].Size() / 2);
  blocks_[block].bytes.shrink_to_fit();
}

void TEditorLines::Insert(int index, std::string_view text) {
  assert(index >= 0 && index <= count_);
  int block;
  int local;
  if (blocks_.empty()) {
    blocks_.emplace_back();
    block = 0;
    local = 0;
  } else if (index == count_) {
    // Appending has its own branch because Locate accepts only existing lines.
    block = static_cast<int>(blocks_.size()) - 1;
    local = blocks_[block].Size();
  } else {
    const Cursor c = Locate(index);
    block = c.block;
    local = c.local;
  }
  InsertInBlock(block, local, text);
  ++count_;
  SplitIfLarge(block);
  // Runs after the split, which may have added a block that firstLine_ does not know yet.
  RenumberFrom(block);
}

void TEditorLines::InsertLines(int index, std::span<const std::string_view> texts) {
  assert(index >= 0 && index <= count_);
  if (texts.size() < 64) {
    for (std::size_t i = 0; i < texts.size(); ++i) Insert(index + static_cast<int>(i), texts[i]);
    return;
  }
  // Many lines: cut the block at the insertion point and put whole new
  // blocks in between, so that nothing after them is moved line by line.
  int at = static_cast<int>(blocks_.size());
  // At the end of the text nothing is cut and the new blocks go last. At a block's first line they
  // go in front of it; otherwise they go between the two halves.
  if (index < count_) {
    const Cursor c = Locate(index);
    at = c.block;
    if (c.local > 0) {
      CutBlock(c.block, c.local);
      at = c.block + 1;
    }
  }
  std::vector<Block> fresh;
  // For example, 1000 texts become blocks of 512 and 488 lines.
  for (std::size_t i = 0; i < texts.size(); i += kBlockLines) {
    const std::size_t n = std::min<std::size_t>(kBlockLines, texts.size() - i);
    Block b;
    std::size_t total = 0;
    for (std::size_t j = 0; j < n; ++j) total += texts[i + j].size();
    b.bytes.reserve(total);
    for (std::size_t j = 0; j < n; ++j) {
      b.bytes += texts[i + j];
      b.ends.push_back(static_cast<std::uint32_t>(b.bytes.size()));
    }
    b.ranges.assign(n, 0);
    fresh.push_back(std::move(b));
  }
  blocks_.insert(blocks_.begin() + at, std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
  count_ += static_cast<int>(texts.size());
  RenumberFrom(0);
}

// Works in two stages: blocks lying wholly inside the range are erased together, then the loop
// trims what remains at either edge.
void TEditorLines::Delete(int index, int count) {
  assert(index >= 0 && count >= 0 && index + count <= count_);
  if (count > 0) {
    // Whole blocks inside the range go in one step.
    const Cursor first = Locate(index);
    int from = first.local == 0 ? first.block : first.block + 1;
    int to = from;
    int lines = 0;
    // What is left once the first block's tail is taken. With three blocks of 512, deleting 600
    // lines at 500 leaves 588 here: the middle block goes whole, and the loop removes 12 lines,
    // then 76.
    const int available = count - (first.local == 0 ? 0 : blocks_[first.block].Size() - first.local);
    while (to < static_cast<int>(blocks_.size()) && lines + blocks_[to].Size() <= available) lines += blocks_[to++].Size();
    if (to > from) {
      blocks_.erase(blocks_.begin() + from, blocks_.begin() + to);
      count_ -= lines;
      count -= lines;
      RenumberFrom(std::max(0, std::min(from, static_cast<int>(blocks_.size())) - 1));
    }
  }
  while (count > 0) {
    // The index stays put because later lines slide up to it, but it must be located afresh since
    // each round changes the blocks.
    const Cursor c = Locate(index);
    Block& b = blocks_[c.block];
    const int n = std::min(count, b.Size() - c.local);
    const std::uint32_t from = b.Begin(c.local);
    const std::uint32_t to = b.ends[c.local + n - 1];
    b.bytes.erase(from, to - from);
    b.ends.erase(b.ends.begin() + c.local, b.ends.begin() + c.local + n);
    for (std::size_t j = c.local; j < b.ends.size(); ++j) b.ends[j] -= to - from;
    b.ranges.erase(b.ranges.begin() + c.local, b.ranges.begin() + c.local + n);
    count_ -= n;
    count -= n;
    int touched = c.block;
    // A block without lines must not stay: it would share its start with the next one, and
    // CheckConsistency rejects it.
    if (b.Size() == 0) {
      blocks_.erase(blocks_.begin() + c.block);
    } else if (b.Size() < kMinBlockLines && c.block + 1 < static_cast<int>(blocks_.size()) &&
               b.Size() + blocks_[c.block + 1].Size() <= kMaxBlockLines) {
      // Merge the next block into this one so that deletions do not leave
      // a trail of tiny blocks.
      Block& next = blocks_[c.block + 1];
      const auto shift = static_cast<std::uint32_t>(b.bytes.size());
      b.bytes += next.bytes;
      for (auto e : next.ends) b.ends.push_back(e + shift);
      b.ranges.insert(b.ranges.end(), next.ranges.begin(), next.ranges.end());
      blocks_.erase(blocks_.begin() + c.block + 1);
    }
    // Starts one block earlier, whose own start is still right even when the touched block was
    // erased.
    if (touched > 0) --touched;
    RenumberFrom(std::min<int>(touched, static_cast<int>(blocks_.size())));
  }
  if (blocks_.empty()) firstLine_.clear();
}

void TEditorLines::Set(int index, std::string_view text) {
  const Cursor c = Locate(index);
  const Block& b = blocks_[c.block];
  ReplaceInLine(index, 0, b.ends[c.local] - b.Begin(c.local), text);
}

// Changes the bytes of one line and shifts the ends from that line on. The line count, the block
// starts and the line's scan state stay as they are. offset and count must lie within the line.
void TEditorLines::ReplaceInLine(int index, std::size_t offset, std::size_t count, std::string_view text) {
  const Cursor c = Locate(index);
  Block& b = blocks_[c.block];
  const std::uint32_t begin = b.Begin(c.local);
  assert(offset + count <= b.ends[c.local] - begin);
  b.bytes.replace(begin + offset, count, text);
  // Unsigned arithmetic wraps back in the additions: replacing 3 bytes with 1 gives 2^32 - 2, and
  // an end of 10 becomes 8.
  const auto grown = static_cast<std::uint32_t>(text.size() - count);  // wraps for a shrink, as intended
  for (std::size_t j = c.local; j < b.ends.size(); ++j) b.ends[j] += grown;
}

// Checks that blocks are non-empty and numbered without gaps, that each line has a state entry,
// that ends never fall (equal ends mean an empty line) and that the last end matches the byte
// count. State indices are not compared with the table.
bool TEditorLines::CheckConsistency() const {
  if (firstLine_.size() != blocks_.size()) return false;
  int line = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    if (b.Size() == 0 || firstLine_[i] != line) return false;
    if (b.ranges.size() != b.ends.size()) return false;
    std::uint32_t prev = 0;
    for (auto e : b.ends) {
      if (e < prev) return false;
      prev = e;
    }
    if (prev != b.bytes.size()) return false;
    line += b.Size();
  }
  return line == count_;
}
