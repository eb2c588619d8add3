#pragma once
// The multiplexed 7-segment display and its lamps: two latches (CSDS: which
// positions are driven, CSDB: their segments) and P1.6, which blanks
// everything at 1. What a person sees is kept apart from what is driven at
// this instant: each segment's lit time is summed in buckets of simulated
// time, and a segment counts as seen when it was lit long enough within the
// last few tens of milliseconds (board_facts.h), so a program that drives
// one digit at a time shows all six, and the few cycles between a write of
// CSDS and the following write of CSDB leave no ghost.

#include <array>
#include <cstdint>

// Positions: 0..5 the digits (CSDS bit 0 the rightmost), 6 the lamps.
inline constexpr int kDisplayPositions = 7;

struct TDisplayState {
  std::uint8_t selected = 0;   // CSDS latch
  std::uint8_t segments = 0;   // CSDB latch
  bool blanked = true;         // P1.6 = 1
  // Segments seen lit per position, bit 0 = segment a ... bit 7 = dot
  // (lamps: bits 0-5 = F1, F2, F3, F4, OK, ER).
  std::array<std::uint8_t, kDisplayPositions> seen{};
};

class TDisplay {
 public:
  void Reset(std::uint64_t now);
  void WriteSelect(std::uint8_t value, std::uint64_t now);
  void WriteSegments(std::uint8_t value, std::uint64_t now);
  void SetBlanked(bool blanked, std::uint64_t now);

  std::uint8_t Selected() const { return selected_; }

  // The latches, and what is seen at `now`.
  TDisplayState State(std::uint64_t now);

 private:
  // Adds the time since the last change to every segment lit during it.
  void Account(std::uint64_t now);

  std::uint8_t selected_ = 0;
  std::uint8_t segments_ = 0;
  bool blanked_ = true;
  std::uint64_t since_ = 0;  // start of the interval not yet accounted
  // Lit cycles per bucket, position and segment; bucket b holds the
  // simulated time [b, b + 1) x kSeenBucketCycles, modulo the ring.
  std::array<std::array<std::array<std::uint32_t, 8>, kDisplayPositions>, 4> lit_{};
  std::array<std::uint64_t, 4> bucketIndex_{};  // which bucket each slot holds
};
