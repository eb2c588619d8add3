#include "debugger/board_target.h"

#include "sim/board.h"
#include "sim/cpu8051.h"

namespace {

class TBoardTarget final : public TDebugTarget {
 public:
  void Reset() override {
    board_.Reset();
    serialTaken_ = 0;
  }
  void Load(std::string_view hex) override {
    try {
      board_.LoadHex(hex);
    } catch (const THexError& e) {
      throw std::runtime_error("Plik HEX, wiersz " + std::to_string(e.line) + ": " + e.reason);
    }
    serialTaken_ = 0;
  }
  void SetStop(std::uint16_t address, bool on) override { board_.SetBreakpoint(address, on); }
  TTargetRun Run(std::uint64_t cycles) override {
    const TBoardRun run = board_.Run(cycles);
    TTargetRun result;
    switch (run.stop) {
      case TBoardStop::Cycles: result.end = TTargetRun::TEnd::Cycles; break;
      case TBoardStop::Breakpoint: result.end = TTargetRun::TEnd::Breakpoint; break;
      case TBoardStop::Fault:
        result.end = TTargetRun::TEnd::Fault;
        result.fault = run.fault;
        break;
    }
    return result;
  }
  TTargetRun Step() override {
    TCpu8051& cpu = board_.Cpu();
    TTargetRun result;
    if (board_.Faulted()) {
      result.end = TTargetRun::TEnd::Fault;
      result.fault = board_.Fault();
      return result;
    }
    const std::uint8_t inServiceBefore = cpu.Raw().inService;
    const TRunResult run = cpu.Step();
    if (run.reason == TStopReason::Fault) {
      result.end = TTargetRun::TEnd::Fault;
      result.fault = cpu.Raw().fault;
      return result;
    }
    // A level of the interrupt system that was not in service before.
    result.interrupt = (cpu.Raw().inService & ~inServiceBefore) != 0;
    return result;
  }

  TCpuShown Cpu() const override {
    const TCpuState& state = board_.Cpu().Raw();
    TCpuShown shown;
    shown.pc = state.pc;
    std::copy(state.iram.begin(), state.iram.end(), shown.iram.begin());
    std::copy(state.sfr.begin(), state.sfr.end(), shown.iram.begin() + 128);
    // PSW's parity bit follows A, as the chip keeps it.
    bool parity = false;
    for (std::uint8_t a = state.A(); a != 0; a &= static_cast<std::uint8_t>(a - 1)) parity = !parity;
    shown.iram[0xD0] = static_cast<std::uint8_t>((shown.iram[0xD0] & ~1) | (parity ? 1 : 0));
    shown.cycles = board_.Cycles();
    return shown;
  }

  TBoardShown Shown() override {
    board_.View(view_);
    TBoardShown shown;
    const TLcdState& lcd = view_.lcd;
    for (int k = 0; k < 0x28; ++k) {
      shown.lcd.ddram[static_cast<std::size_t>(k)] = lcd.ddram[static_cast<std::size_t>(k)];
      shown.lcd.ddram[static_cast<std::size_t>(0x40 + k)] = lcd.ddram[static_cast<std::size_t>(0x28 + k)];
    }
    shown.lcd.cgram = lcd.cgram;
    shown.lcd.shift = lcd.shift;
    // While the counter points into CGRAM the cursor stands on no line.
    shown.lcd.cursor = lcd.cgramSelected ? 0x80 : lcd.addressCounter;
    shown.lcd.displayOn = lcd.displayOn;
    shown.lcd.cursorOn = lcd.cursorOn;
    shown.lcd.blinkOn = lcd.blinkOn;
    for (int k = 0; k < 6; ++k) shown.digits[static_cast<std::size_t>(k)] = view_.display.seen[static_cast<std::size_t>(k)];
    shown.lamps = view_.display.seen[6];
    shown.led = view_.led;
    shown.buzzer = view_.buzzer;
    return shown;
  }

  std::uint8_t Code(std::uint16_t address) const override { return board_.Cpu().ReadCode(address); }
  std::uint8_t Xram(std::uint16_t address) const override {
    // The program RAM itself: a look at the I/O addresses would act on
    // the devices there.
    return const_cast<TBoard&>(board_).Cpu().Memory()[address];
  }
  void WriteIram(std::uint8_t address, std::uint8_t value) override {
    TCpu8051& cpu = board_.Cpu();
    if (address < 0x80) {
      TCpuState state = cpu.Raw();
      state.iram[address] = value;
      cpu.SetState(state);
    } else {
      cpu.WriteDirect(address, value);
    }
  }
  void WriteXram(std::uint16_t address, std::uint8_t value) override {
    if (address < 0x8000) board_.Cpu().Memory()[address] = value;
  }
  void SetPc(std::uint16_t pc) override {
    TCpu8051& cpu = board_.Cpu();
    TCpuState state = cpu.Raw();
    state.pc = pc;
    cpu.SetState(state);
  }
  std::vector<std::uint8_t> TakeSerialOut() override {
    board_.View(view_);
    const std::string& out = view_.serialOut;
    if (out.size() < serialTaken_) serialTaken_ = 0;
    std::vector<std::uint8_t> bytes(out.begin() + static_cast<std::ptrdiff_t>(serialTaken_), out.end());
    serialTaken_ = out.size();
    return bytes;
  }
  void SerialIn(const std::vector<std::uint8_t>& bytes) override {
    for (std::uint8_t b : bytes) board_.SerialIn(b);
  }
  void SetKey(TBoardKey key, bool down) override {
    const int k = static_cast<int>(key);
    if (k < 16) {
      board_.SetMatrixKey(k, down);
      return;
    }
    static const TSeqKey kSequential[] = {TSeqKey::Enter, TSeqKey::Esc, TSeqKey::Left,
                                          TSeqKey::Right, TSeqKey::Up,  TSeqKey::Down};
    board_.SetSequentialKey(kSequential[k - 16], down);
  }

 private:
  TBoard board_;
  TBoardView view_;
  std::size_t serialTaken_ = 0;
};

}  // namespace

std::unique_ptr<TDebugTarget> MakeBoardTarget() { return std::make_unique<TBoardTarget>(); }
