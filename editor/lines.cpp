#include "editor/lines.h"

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

// Cuts file bytes into lines the way a file is read; calls onLine for each
// line and returns the style the breaks suggest.
template <class F>
TLineBreak SplitBytes(std::string_view bytes, F&& onLine) {
  bool anyCR = false;
  bool anyLF = false;
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  while (pos < size) {
    std::size_t end = pos;
    while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    onLine(bytes.substr(pos, end - pos));
    pos = end;
    if (pos < size && bytes[pos] == '\r') {
      ++pos;
      anyCR = true;
    }
    if (pos < size && bytes[pos] == '\n') {
      ++pos;
      anyLF = true;
    }
  }
  // A final break keeps an empty last line, so that saving writes it back.
  if (size > 0 && (bytes[size - 1] == '\r' || bytes[size - 1] == '\n')) onLine(std::string_view());
  if (anyCR && !anyLF) return TLineBreak::CR;
  if (anyLF && !anyCR) return TLineBreak::LF;
  return TLineBreak::CRLF;
}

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

TLineBreak TEditorLines::SplitFileBytes(std::string_view bytes, std::vector<std::string>& out) {
  out.clear();
  return SplitBytes(bytes, [&out](std::string_view line) { out.emplace_back(line); });
}

std::string TEditorLines::JoinFileBytes(const std::vector<std::string>& lines, TLineBreak style) {
  const std::string_view br = BreakBytes(style);
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + br.size();
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += br;
    out += lines[i];
  }
  return out;
}

void TEditorLines::AssignFileBytes(std::string_view bytes) {
  Clear();
  std::vector<std::string_view> pending;
  pending.reserve(kBlockLines);
  auto flush = [this, &pending] {
    if (pending.empty()) return;
    Block b;
    std::size_t total = 0;
    for (auto t : pending) total += t.size();
    b.bytes.reserve(total);
    b.ends.reserve(pending.size());
    for (auto t : pending) {
      b.bytes += t;
      b.ends.push_back(static_cast<std::uint32_t>(b.bytes.size()));
    }
    b.ranges.assign(pending.size(), kRangeNotScanned);
    firstLine_.push_back(count_);
    count_ += static_cast<int>(pending.size());
    blocks_.push_back(std::move(b));
    pending.clear();
  };
  lineBreak_ = SplitBytes(bytes, [&](std::string_view line) {
    pending.push_back(line);
    if (static_cast<int>(pending.size()) == kBlockLines) flush();
  });
  flush();
  Changed();
}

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

std::string TEditorLines::FileBytes() const {
  const std::string_view br = BreakBytes(lineBreak_);
  std::string out;
  std::size_t total = 0;
  for (const auto& b : blocks_) total += b.bytes.size() + b.ends.size() * br.size();
  out.reserve(total);
  bool first = true;
  for (const auto& b : blocks_) {
    for (int i = 0; i < b.Size(); ++i) {
      if (!first) out += br;
      first = false;
      out += b.Text(i);
    }
  }
  return out;
}

std::string_view TEditorLines::Text(int index) const {
  const Cursor c = Locate(index);
  return blocks_[c.block].Text(c.local);
}

const std::string& TEditorLines::operator[](int index) const {
  if (cache_.empty()) cache_.resize(kCacheSlots);
  CacheSlot& slot = cache_[static_cast<unsigned>(index) % kCacheSlots];
  if (slot.line != index || slot.version != version_) {
    slot.text.assign(Text(index));
    slot.line = index;
    slot.version = version_;
  }
  return slot.text;
}

TEditorLines::Cursor TEditorLines::Locate(int index) const {
  assert(index >= 0 && index < count_);
  const auto it = std::upper_bound(firstLine_.begin(), firstLine_.end(), index);
  const int block = static_cast<int>(it - firstLine_.begin()) - 1;
  return {block, index - firstLine_[block]};
}

void TEditorLines::Advance(Cursor& c) const {
  if (++c.local >= blocks_[c.block].Size()) {
    ++c.block;
    c.local = 0;
  }
}

std::string_view TEditorLines::TextAt(Cursor c) const { return blocks_[c.block].Text(c.local); }

RangeState TEditorLines::Range(int index) const {
  const Cursor c = Locate(index);
  return blocks_[c.block].ranges[c.local];
}

void TEditorLines::SetRange(int index, RangeState state) {
  const Cursor c = Locate(index);
  blocks_[c.block].ranges[c.local] = state;
}

void TEditorLines::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  firstLine_.clear();
  firstLine_.shrink_to_fit();
  count_ = 0;
  Changed();
}

void TEditorLines::RenumberFrom(int block) {
  firstLine_.resize(blocks_.size());
  int line = block == 0 ? 0 : firstLine_[block - 1] + blocks_[block - 1].Size();
  for (std::size_t b = block; b < blocks_.size(); ++b) {
    firstLine_[b] = line;
    line += blocks_[b].Size();
  }
}

void TEditorLines::InsertInBlock(int block, int local, std::string_view text) {
  Block& b = blocks_[block];
  const std::uint32_t at = b.Begin(local);
  const auto len = static_cast<std::uint32_t>(text.size());
  b.bytes.insert(at, text);
  b.ends.insert(b.ends.begin() + local, at + len);
  for (std::size_t j = local + 1; j < b.ends.size(); ++j) b.ends[j] += len;
  b.ranges.insert(b.ranges.begin() + local, kRangeNotScanned);
}

void TEditorLines::SplitIfLarge(int block) {
  Block& b = blocks_[block];
  if (b.Size() <= kMaxBlockLines) return;
  const int half = b.Size() / 2;
  const std::uint32_t cut = b.Begin(half);
  Block tail;
  tail.bytes.assign(b.bytes, cut, std::string::npos);
  tail.ends.assign(b.ends.begin() + half, b.ends.end());
  for (auto& e : tail.ends) e -= cut;
  tail.ranges.assign(b.ranges.begin() + half, b.ranges.end());
  b.bytes.resize(cut);
  b.bytes.shrink_to_fit();
  b.ends.resize(half);
  b.ranges.resize(half);
  blocks_.insert(blocks_.begin() + block + 1, std::move(tail));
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
  RenumberFrom(block);
  Changed();
}

void TEditorLines::InsertLines(int index, const std::vector<std::string_view>& texts) {
  assert(index >= 0 && index <= count_);
  if (texts.size() < 64) {
    for (std::size_t i = 0; i < texts.size(); ++i) Insert(index + static_cast<int>(i), texts[i]);
    return;
  }
  // Many lines: cut the block at the insertion point and put whole new
  // blocks in between, so that nothing after them is moved line by line.
  int at = static_cast<int>(blocks_.size());
  if (index < count_) {
    const Cursor c = Locate(index);
    at = c.block;
    if (c.local > 0) {
      Block& b = blocks_[c.block];
      const std::uint32_t cut = b.Begin(c.local);
      Block tail;
      tail.bytes.assign(b.bytes, cut, std::string::npos);
      tail.ends.assign(b.ends.begin() + c.local, b.ends.end());
      for (auto& e : tail.ends) e -= cut;
      tail.ranges.assign(b.ranges.begin() + c.local, b.ranges.end());
      b.bytes.resize(cut);
      b.ends.resize(c.local);
      b.ranges.resize(c.local);
      blocks_.insert(blocks_.begin() + c.block + 1, std::move(tail));
      at = c.block + 1;
    }
  }
  std::vector<Block> fresh;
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
    b.ranges.assign(n, kRangeNotScanned);
    fresh.push_back(std::move(b));
  }
  blocks_.insert(blocks_.begin() + at, std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
  count_ += static_cast<int>(texts.size());
  RenumberFrom(0);
  Changed();
}

void TEditorLines::RemoveEmptyBlock(int block) {
  if (blocks_[block].Size() == 0) blocks_.erase(blocks_.begin() + block);
}

void TEditorLines::Delete(int index, int count) {
  assert(index >= 0 && count >= 0 && index + count <= count_);
  while (count > 0) {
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
    if (touched > 0) --touched;
    RenumberFrom(std::min<int>(touched, static_cast<int>(blocks_.size())));
  }
  if (blocks_.empty()) firstLine_.clear();
  Changed();
}

void TEditorLines::Set(int index, std::string_view text) {
  const Cursor c = Locate(index);
  Block& b = blocks_[c.block];
  const std::uint32_t from = b.Begin(c.local);
  const std::uint32_t oldLen = b.ends[c.local] - from;
  b.bytes.replace(from, oldLen, text);
  const auto newLen = static_cast<std::uint32_t>(text.size());
  for (std::size_t j = c.local; j < b.ends.size(); ++j) b.ends[j] = b.ends[j] - oldLen + newLen;
  Changed();
}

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
