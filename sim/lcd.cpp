#include "sim/lcd.h"

#include "sim/board_facts.h"

namespace {

constexpr int kLineLength = 40;  // DDRAM characters a line holds in two-line mode

// The DDRAM cell an address names. Two lines: 00H-27H and 40H-67H, the
// addresses between and above a line's end alias into it; one line:
// 00H-4FH.
int DdramIndex(const TLcdState& s, int address) {
  if (!s.twoLines) return address % 80;
  if (address >= 0x40) return kLineLength + (address - 0x40) % kLineLength;
  return address % kLineLength;
}

int Mod(int value, int by) { return ((value % by) + by) % by; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character ROM's upper codes E0H-FFH. The three wide CJK signs
// (FAH-FCH) are given as '?', which keeps a framed line 16 columns wide.
constexpr char32_t kUpperCodes[32] = {
    U'α', U'ä', U'β', U'ε', U'μ', U'σ', U'ρ', U'g', U'√', U'⁻', U'j', U'ˣ', U'¢', U'£', U'ñ', U'ö',
    U'p', U'q', U'θ', U'∞', U'Ω', U'ü', U'Σ', U'π', U'x', U'y', U'?', U'?', U'?', U'÷', U' ', U'█',
};

char32_t CodeChar(std::uint8_t code) {
  if (code < 0x10) return 0x2080 + (code & 7);  // CGRAM
  if (code < 0x20) return U' ';
  if (code == 0x5C) return U'¥';
  if (code == 0x7E) return U'→';
  if (code == 0x7F) return U'←';
  if (code < 0x80) return code;
  if (code <= 0xA0) return U' ';
  if (code < 0xE0) return 0xFF61 + (code - 0xA1);  // half-width katakana
  return kUpperCodes[code - 0xE0];
}

}  // namespace

int TLcdState::CodeAt(int line, int column) const {
  if (!displayOn || column < 0 || column >= 16 || line < 0 || line > 1) return -1;
  if (!twoLines) return line == 0 ? ddram[Mod(column + shift, 80)] : -1;
  return ddram[line * kLineLength + Mod(column + shift, kLineLength)];
}

int TLcdState::CursorColumn(int line) const {
  if (!displayOn || !(cursorOn || blinkOn) || cgramSelected) return -1;
  int cursorLine = 0;
  int position = addressCounter;
  if (twoLines) {
    if (addressCounter >= 0x40) {
      cursorLine = 1;
      position = addressCounter - 0x40;
    }
    if (position >= kLineLength) return -1;
    const int column = Mod(position - shift, kLineLength);
    return cursorLine == line && column < 16 ? column : -1;
  }
  const int column = Mod(position - shift, 80);
  return line == 0 && column < 16 ? column : -1;
}

std::string LcdCharText(std::uint8_t code) {
  std::string out;
  AppendUtf8(out, CodeChar(code));
  return out;
}

std::string LcdLineText(const TLcdState& state, int line) {
  std::string out;
  for (int column = 0; column < 16; ++column) {
    const int code = state.CodeAt(line, column);
    AppendUtf8(out, code < 0 ? U' ' : CodeChar(static_cast<std::uint8_t>(code)));
  }
  return out;
}

void TLcd::Reset() {
  state_ = TLcdState{};
  state_.ddram.fill(0x20);
  state_.twoLines = false;
  busyUntil_ = 0;
  counterBeforeBusy_ = 0;
  writeHalfPending_ = false;
  readHalfGiven_ = false;
}

void TLcd::ShowStartText(const char* line1, const char* line2) {
  Reset();
  state_.twoLines = true;
  state_.displayOn = true;
  for (int i = 0; line1[i] != 0 && i < kLineLength; ++i) state_.ddram[i] = static_cast<std::uint8_t>(line1[i]);
  for (int i = 0; line2[i] != 0 && i < kLineLength; ++i)
    state_.ddram[kLineLength + i] = static_cast<std::uint8_t>(line2[i]);
}

bool TLcd::TakeWrite(std::uint8_t value, std::uint8_t& byte) {
  if (state_.eightBit) {
    byte = value;
    return true;
  }
  if (!writeHalfPending_) {
    writeHalf_ = value & 0xF0;
    writeHalfPending_ = true;
    return false;
  }
  writeHalfPending_ = false;
  byte = static_cast<std::uint8_t>(writeHalf_ | (value >> 4));
  return true;
}

std::uint8_t TLcd::GiveRead(std::uint8_t byte, bool& done) {
  if (state_.eightBit) {
    done = true;
    return byte;
  }
  if (!readHalfGiven_) {
    readHalfGiven_ = true;
    done = false;
    return byte & 0xF0;
  }
  readHalfGiven_ = false;
  done = true;
  return static_cast<std::uint8_t>(byte << 4);
}

void TLcd::StartBusy(std::uint64_t now, std::uint64_t cycles) {
  counterBeforeBusy_ = state_.addressCounter;
  busyUntil_ = now + cycles;
}

void TLcd::StepCounter(bool up) {
  std::uint8_t& ac = state_.addressCounter;
  if (state_.cgramSelected) {
    ac = static_cast<std::uint8_t>((ac + (up ? 1 : 63)) & 0x3F);
    return;
  }
  if (!state_.twoLines) {
    ac = static_cast<std::uint8_t>(up ? (ac >= 0x4F ? 0 : ac + 1) : (ac == 0 ? 0x4F : ac - 1));
    return;
  }
  if (up) {
    ac = ac == 0x27 ? 0x40 : ac >= 0x67 ? 0x00 : static_cast<std::uint8_t>(ac + 1);
  } else {
    ac = ac == 0x40 ? 0x27 : ac == 0x00 ? 0x67 : static_cast<std::uint8_t>(ac - 1);
  }
}

void TLcd::Execute(std::uint8_t v) {
  TLcdState& s = state_;
  if (v & 0x80) {  // set DDRAM address
    s.cgramSelected = false;
    s.addressCounter = v & 0x7F;
  } else if (v & 0x40) {  // set CGRAM address
    s.cgramSelected = true;
    s.addressCounter = v & 0x3F;
  } else if (v & 0x20) {  // function set
    s.eightBit = (v & 0x10) != 0;
    s.twoLines = (v & 0x08) != 0;
    s.bigFont = (v & 0x04) != 0;
    writeHalfPending_ = false;
    readHalfGiven_ = false;
  } else if (v & 0x10) {  // cursor or display shift
    const bool right = (v & 0x04) != 0;
    if (v & 0x08) {
      s.shift = Mod(s.shift + (right ? -1 : 1), s.twoLines ? kLineLength : 80);
    } else {
      StepCounter(right);
    }
  } else if (v & 0x08) {  // display on/off control
    s.displayOn = (v & 0x04) != 0;
    s.cursorOn = (v & 0x02) != 0;
    s.blinkOn = (v & 0x01) != 0;
  } else if (v & 0x04) {  // entry mode set
    s.increment = (v & 0x02) != 0;
    s.shiftOnWrite = (v & 0x01) != 0;
  } else if (v & 0x02) {  // return home
    s.cgramSelected = false;
    s.addressCounter = 0;
    s.shift = 0;
  } else if (v & 0x01) {  // clear display
    s.ddram.fill(0x20);
    s.cgramSelected = false;
    s.addressCounter = 0;
    s.shift = 0;
    s.increment = true;
  }
}

void TLcd::WriteInstruction(std::uint8_t value, std::uint64_t now) {
  std::uint8_t v = 0;
  if (!TakeWrite(value, v)) return;
  StartBusy(now, v <= 0x03 && v != 0 ? board_facts::kLcdLongBusyCycles : board_facts::kLcdBusyCycles);
  Execute(v);
}

void TLcd::StoreData(std::uint8_t value) {
  TLcdState& s = state_;
  if (s.cgramSelected) {
    s.cgram[s.addressCounter & 0x3F] = value & 0x1F;
  } else {
    s.ddram[DdramIndex(s, s.addressCounter)] = value;
    if (s.shiftOnWrite) s.shift = Mod(s.shift + (s.increment ? 1 : -1), s.twoLines ? kLineLength : 80);
  }
  StepCounter(s.increment);
}

void TLcd::WriteData(std::uint8_t value, std::uint64_t now) {
  std::uint8_t v = 0;
  if (!TakeWrite(value, v)) return;
  StartBusy(now, board_facts::kLcdBusyCycles);
  StoreData(v);
}

std::uint8_t TLcd::ReadStatus(std::uint64_t now) {
  const bool busy = Busy(now);
  const std::uint8_t status =
      static_cast<std::uint8_t>((busy ? 0x80 : 0) | ((busy ? counterBeforeBusy_ : state_.addressCounter) & 0x7F));
  bool done = false;
  return GiveRead(status, done);
}

std::uint8_t TLcd::ReadData(std::uint64_t now) {
  TLcdState& s = state_;
  const std::uint8_t value =
      s.cgramSelected ? s.cgram[s.addressCounter & 0x3F] : s.ddram[DdramIndex(s, s.addressCounter)];
  bool done = false;
  const std::uint8_t bus = GiveRead(value, done);
  if (done) {
    StartBusy(now, board_facts::kLcdBusyCycles);
    StepCounter(s.increment);
  }
  return bus;
}
