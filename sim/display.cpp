#include "sim/display.h"

#include <algorithm>

#include "sim/board_facts.h"

namespace {

constexpr std::uint64_t kBucket = board_facts::kSeenBucketCycles;
constexpr int kBuckets = board_facts::kSeenBuckets;
static_assert(kBuckets == 4, "the ring of buckets in TDisplay holds four");

}  // namespace

void TDisplay::Reset(std::uint64_t now) {
  selected_ = 0;
  segments_ = 0;
  blanked_ = true;
  since_ = now;
  for (auto& bucket : lit_)
    for (auto& position : bucket) position.fill(0);
  bucketIndex_.fill(~std::uint64_t{0});
}

void TDisplay::Account(std::uint64_t now) {
  if (now <= since_) return;
  const std::uint8_t driven = blanked_ ? 0 : static_cast<std::uint8_t>(selected_ & 0x7F);
  if (driven == 0 || segments_ == 0) {
    since_ = now;
    return;
  }
  // Only the newest kBuckets buckets matter: an interval longer than the
  // window is accounted from the window's start.
  std::uint64_t from = since_;
  const std::uint64_t lastBucket = (now - 1) / kBucket;
  if (lastBucket >= static_cast<std::uint64_t>(kBuckets))
    from = std::max(from, (lastBucket - (kBuckets - 1)) * kBucket);
  while (from < now) {
    const std::uint64_t index = from / kBucket;
    const std::uint64_t end = std::min(now, (index + 1) * kBucket);
    const int slot = static_cast<int>(index % kBuckets);
    if (bucketIndex_[slot] != index) {
      for (auto& position : lit_[slot]) position.fill(0);
      bucketIndex_[slot] = index;
    }
    const auto cycles = static_cast<std::uint32_t>(end - from);
    for (int p = 0; p < kDisplayPositions; ++p) {
      if (!(driven & (1u << p))) continue;
      for (int s = 0; s < 8; ++s)
        if (segments_ & (1u << s)) lit_[slot][p][s] += cycles;
    }
    from = end;
  }
  since_ = now;
}

void TDisplay::WriteSelect(std::uint8_t value, std::uint64_t now) {
  Account(now);
  selected_ = value;
}

void TDisplay::WriteSegments(std::uint8_t value, std::uint64_t now) {
  Account(now);
  segments_ = value;
}

void TDisplay::SetBlanked(bool blanked, std::uint64_t now) {
  if (blanked == blanked_) return;
  Account(now);
  blanked_ = blanked;
}

TDisplayState TDisplay::State(std::uint64_t now) {
  Account(now);
  TDisplayState state;
  state.selected = selected_;
  state.segments = segments_;
  state.blanked = blanked_;
  const std::uint64_t newest = now == 0 ? 0 : (now - 1) / kBucket;
  for (int p = 0; p < kDisplayPositions; ++p) {
    for (int s = 0; s < 8; ++s) {
      std::uint64_t total = 0;
      for (int slot = 0; slot < kBuckets; ++slot) {
        const std::uint64_t index = bucketIndex_[slot];
        if (index <= newest && newest - index < static_cast<std::uint64_t>(kBuckets)) total += lit_[slot][p][s];
      }
      if (total >= board_facts::kSeenMinCycles) state.seen[p] |= static_cast<std::uint8_t>(1u << s);
    }
  }
  return state;
}
