#pragma once
// The board's LCD: an HD44780 controller with a 2 x 16 glass, driven through
// four addresses (instruction write, data write, status read, data read).
// Time is the board's machine-cycle count, passed in with every access: an
// instruction keeps the controller busy for its execution time, and during
// that time the status read still shows the address counter as it was
// before the instruction (the monitor's line wrap relies on it).

#include <array>
#include <cstdint>
#include <string>

// What the LCD holds and shows, as a plain value.
struct TLcdState {
  std::array<std::uint8_t, 80> ddram{};  // 00H-27H line 1, 28H-4FH line 2 (addresses 40H-67H)
  std::array<std::uint8_t, 64> cgram{};  // 8 characters x 8 rows, low 5 bits
  std::uint8_t addressCounter = 0;       // 7 bits
  bool cgramSelected = false;            // data accesses go to CGRAM
  bool increment = true;                 // entry mode I/D
  bool shiftOnWrite = false;             // entry mode S
  bool displayOn = false;
  bool cursorOn = false;
  bool blinkOn = false;
  bool eightBit = true;                  // function set DL
  bool twoLines = true;                  // function set N
  bool bigFont = false;                  // function set F
  int shift = 0;                         // display shift, 0..39 (positive: content moved left)

  // The character code shown at a glass position (line 0 or 1, column
  // 0..15), or -1 for a blank position (display off, one-line mode's
  // second line).
  int CodeAt(int line, int column) const;
  // The glass column (0..15) of the cursor on its line, or -1 when no
  // cursor is shown there.
  int CursorColumn(int line) const;
};

// One line of the glass in UTF-8: the character ROM's (A00) letters where
// Unicode has them; the CGRAM characters 0-7 (and their copies 8-15) as
// the subscript digits U+2080-U+2087; a blank position as a space.
std::string LcdLineText(const TLcdState& state, int line);
// One character code in UTF-8, by the same rules.
std::string LcdCharText(std::uint8_t code);

class TLcd {
 public:
  TLcd() { Reset(); }

  // As after power-on with the controller's internal reset: display off,
  // DDRAM spaces, 8-bit, one line... callers that want the board's state
  // at a program's start set it with ShowStartText.
  void Reset();
  // The board at a program's start: two lines, display on, cursor off,
  // the two texts at 00H and 40H, the address counter at 00H.
  void ShowStartText(const char* line1, const char* line2);

  void WriteInstruction(std::uint8_t value, std::uint64_t now);
  void WriteData(std::uint8_t value, std::uint64_t now);
  std::uint8_t ReadStatus(std::uint64_t now);
  std::uint8_t ReadData(std::uint64_t now);

  bool Busy(std::uint64_t now) const { return now < busyUntil_; }
  std::uint64_t BusyUntil() const { return busyUntil_; }

  const TLcdState& State() const { return state_; }

 private:
  // A byte of an 8-bit write, or the two halves of a 4-bit one (high
  // first, on D7-D4) put together; false while the first half waits.
  bool TakeWrite(std::uint8_t value, std::uint8_t& byte);
  // What a read puts on the bus: the byte, or in 4-bit mode its high and
  // then its low half on D7-D4. `done` is set on the read that ends the
  // byte.
  std::uint8_t GiveRead(std::uint8_t byte, bool& done);
  void Execute(std::uint8_t instruction);
  void StoreData(std::uint8_t value);
  void StepCounter(bool up);
  void StartBusy(std::uint64_t now, std::uint64_t cycles);

  TLcdState state_;
  std::uint64_t busyUntil_ = 0;
  std::uint8_t counterBeforeBusy_ = 0;
  // 4-bit mode: the first half of a write, and whether a read's high half
  // was given.
  bool writeHalfPending_ = false;
  std::uint8_t writeHalf_ = 0;
  bool readHalfGiven_ = false;
};
