#pragma once
// The board's two keyboards. The matrix keyboard is read through CSKB0
// (keys 0-7) and CSKB1 (keys 8-15), one bit per key, 0 while it is
// pressed. The sequential keyboard's six keys each sit on one CSDS bit: a
// program drives that bit and reads P3.5, 1 while the key is pressed.

#include <cstdint>
#include <optional>
#include <string_view>

enum class TSeqKey : std::uint8_t { Enter = 0, Esc = 1, Right = 2, Up = 3, Down = 4, Left = 5 };

// The matrix key with the same label as a sequential key (Enter 15, Esc
// 14, left 10, right 11, up 12, down 13).
constexpr int MatrixKeyOf(TSeqKey key) {
  switch (key) {
    case TSeqKey::Enter: return 15;
    case TSeqKey::Esc: return 14;
    case TSeqKey::Left: return 10;
    case TSeqKey::Right: return 11;
    case TSeqKey::Up: return 12;
    case TSeqKey::Down: return 13;
  }
  return 15;
}

// ENTER, ESC, LEFT, RIGHT, UP, DOWN (any case) to the key.
std::optional<TSeqKey> SeqKeyFromName(std::string_view name);
const char* SeqKeyName(TSeqKey key);

class TKeyboards {
 public:
  void Reset() {
    matrix_ = 0;
    sequential_ = 0;
  }

  void SetMatrix(int key, bool down) {
    if (key < 0 || key > 15) return;
    const auto bit = static_cast<std::uint16_t>(1u << key);
    matrix_ = static_cast<std::uint16_t>(down ? matrix_ | bit : matrix_ & ~bit);
  }
  void SetSequential(TSeqKey key, bool down) {
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<int>(key));
    sequential_ = static_cast<std::uint8_t>(down ? sequential_ | bit : sequential_ & ~bit);
  }

  // Pressed keys: bit n = matrix key n; bit n = TSeqKey n.
  std::uint16_t Matrix() const { return matrix_; }
  std::uint8_t Sequential() const { return sequential_; }

  std::uint8_t ReadKb0() const { return static_cast<std::uint8_t>(~matrix_ & 0xFF); }
  std::uint8_t ReadKb1() const { return static_cast<std::uint8_t>(~(matrix_ >> 8) & 0xFF); }
  // P3.5 with these CSDS bits driven.
  bool SequentialLine(std::uint8_t csds) const { return (csds & sequential_ & 0x3F) != 0; }

 private:
  std::uint16_t matrix_ = 0;
  std::uint8_t sequential_ = 0;
};
