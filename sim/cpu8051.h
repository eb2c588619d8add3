#pragma once
// The 8051 core: the basic 8051's 255 instructions with their flags and
// machine cycles, 128 bytes of internal RAM and the 21 SFRs, Timers 0 and 1,
// the serial port, the external interrupts and the two-level interrupt
// system. Standard library only.
//
// The board around the core is a TBus8051 (below) and a 64 KB memory the
// board owns:
//  - code fetch and MOVC read the memory directly;
//  - MOVX below XramEnd() (8000H by default: the DSM-51's program RAM, which
//    is also its external data) reads and writes the same bytes directly;
//    MOVX at XramEnd() and above goes to TBus8051::XRead/XWrite with the
//    full 16-bit address (P2 as the high byte for MOVX @Ri);
//  - when the PC is at MonitorBase() or above (8000H by default: the
//    monitor's ROM) before an instruction is fetched, TBus8051::Monitor is
//    asked what the routine there does (see TMonitorAction);
//  - writes to a port latch (P0-P3) are told to PortWrite; instructions that
//    read a port's pins ask PortRead; read-modify-write instructions (ANL,
//    ORL, XRL, INC, DEC, DJNZ, CPL, CLR, SETB, JBC, MOV bit,C) use the latch,
//    as the chip does;
//  - the levels the outside world drives on the pins that the core itself
//    samples (INT0 P3.2, INT1 P3.3, T0 P3.4, T1 P3.5) are pushed in by the
//    board with SetPortInput whenever they change, so the core never asks
//    for them in its loop;
//  - the serial port's transmitted bytes go to SerialOut when their frame
//    has been sent (when TI is set); FeedSerial queues received bytes.
//
// Time is counted in machine cycles (12 clocks; 921,600 a second at the
// board's 11.0592 MHz). Run(n) executes whole instructions until at least n
// cycles have passed (it may go past by the rest of the last instruction),
// a breakpoint is reached, RequestStop is called from a callback, or a fault
// stops the program; it returns why. The peripherals are brought up to date
// lazily (when the program reads or writes them, and at the next event: a
// timer overflow, the end of a serial frame), so the loop itself only counts
// cycles. Time spent waiting in a monitor routine is skipped over in one go,
// up to the next event, so a waiting program costs the host next to nothing.
//
// What the basic 8051 lacks, in one place (sim/cpu8051_p.h holds the
// table): an SFR address with no register reads FFH and takes no writes;
// indirect access (@R0, @R1, PUSH, POP, calls) above 7FH reads FFH and
// writes nothing, as there is no RAM there. A5H is no instruction: the run
// stops with a fault naming its address.
//
// Simplifications, each a choice: an SFR is read and written at its
// instruction's first cycle; a serial frame's length comes from the mode,
// SMOD and Timer 1 as they are when it starts (with Timer 1 stopped it
// never ends). PCON's IDL stops the instructions, not the time, until an
// interrupt is taken; PD stops the run with a fault (only a reset would
// wake the chip). The core's own memory is under 1 KB (8 KB more once a
// breakpoint is set).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TCpu8051;

// Machine cycles per second of the DSM-51 (11.0592 MHz / 12), for pacing.
constexpr std::uint32_t kMachineCyclesPerSecond = 921600;

// SFR addresses of the basic 8051.
enum TSfr : std::uint8_t {
  kSfrP0 = 0x80, kSfrSp = 0x81, kSfrDpl = 0x82, kSfrDph = 0x83, kSfrPcon = 0x87,
  kSfrTcon = 0x88, kSfrTmod = 0x89, kSfrTl0 = 0x8A, kSfrTl1 = 0x8B, kSfrTh0 = 0x8C,
  kSfrTh1 = 0x8D, kSfrP1 = 0x90, kSfrScon = 0x98, kSfrSbuf = 0x99, kSfrP2 = 0xA0,
  kSfrIe = 0xA8, kSfrP3 = 0xB0, kSfrIp = 0xB8, kSfrPsw = 0xD0, kSfrAcc = 0xE0,
  kSfrB = 0xF0,
};

// PSW bits.
constexpr std::uint8_t kPswCy = 0x80, kPswAc = 0x40, kPswF0 = 0x20, kPswRs1 = 0x10,
                       kPswRs0 = 0x08, kPswOv = 0x04, kPswP = 0x01;

constexpr std::uint64_t kNeverCycle = ~std::uint64_t{0};

// The whole state of the core as a value: copy it to keep a snapshot,
// SetState to go back to one. The memory the board owns is not in it.
struct TCpuState {
  std::array<std::uint8_t, 128> iram{};  // internal RAM 00H-7FH
  std::array<std::uint8_t, 128> sfr{};   // [address - 80H]; SBUF here is the transmit side
  std::uint16_t pc = 0;
  std::uint64_t cycles = 0;        // machine cycles since the core was made
  std::uint64_t instructions = 0;  // instructions executed (interrupt entries not counted)

  // Interrupt system: which levels have a handler running (bit 0 low,
  // bit 1 high), and the instruction count an interrupt must wait for (one
  // more instruction runs after RETI and after a write to IE or IP).
  std::uint8_t inService = 0;
  std::uint64_t holdOffUntil = 0;

  // Levels the outside drives on each port's pins (1: released, as the
  // pull-ups leave them). A pin reads as latch AND this.
  std::array<std::uint8_t, 4> portInput{0xFF, 0xFF, 0xFF, 0xFF};

  // Timers: the cycle up to which TL/TH are counted.
  std::uint64_t timersAt = 0;

  // Serial port: the receive side of SBUF, the frame being sent and the
  // one being received, and the bytes fed in and not yet received.
  std::uint8_t sbufIn = 0;
  std::uint64_t txDoneAt = kNeverCycle;
  std::uint64_t rxDoneAt = kNeverCycle;
  std::vector<std::uint8_t> serialIn;
  std::size_t serialInNext = 0;

  // Monitor routines that are done but still spending their time
  // (TMonitorAction::Return with cycles), innermost last: the one at pc
  // with sp has `left` cycles to go (interrupt handlers' time not counted,
  // as a delay loop's is not), then it returns as RET would. A handler
  // may call a routine while the code it interrupted is in one.
  struct TMonitorBusy {
    std::uint16_t pc = 0;
    std::uint8_t sp = 0;
    std::uint64_t left = 0;
  };
  std::array<TMonitorBusy, 4> monitorBusy{};
  int monitorBusyCount = 0;
  // A wait the monitor asked for (TMonitorAction::Wait): the routine at
  // waitPc is asked again at waitUntil.
  bool monitorWaiting = false;
  std::uint16_t waitPc = 0;
  std::uint64_t waitUntil = 0;

  // Why the program stopped, in Polish for the user; empty while it may run.
  std::string fault;

  std::uint8_t Sfr(std::uint8_t address) const { return sfr[address - 0x80]; }
  std::uint8_t& Sfr(std::uint8_t address) { return sfr[address - 0x80]; }
  std::uint8_t A() const { return Sfr(kSfrAcc); }
  std::uint8_t B() const { return Sfr(kSfrB); }
  std::uint8_t Psw() const { return Sfr(kSfrPsw); }
  std::uint8_t Sp() const { return Sfr(kSfrSp); }
  std::uint16_t Dptr() const { return static_cast<std::uint16_t>(Sfr(kSfrDph) << 8 | Sfr(kSfrDpl)); }
  int Bank() const { return (Psw() >> 3) & 3; }
  std::uint8_t R(int n) const { return iram[Bank() * 8 + n]; }
  bool Carry() const { return (Psw() & kPswCy) != 0; }
};

// An opcode's bytes and machine cycles (A5H: 1 and 1), for a debugger's
// step over a call and its disassembly.
int InstructionLength(std::uint8_t opcode);
int InstructionCycles(std::uint8_t opcode);

// What a monitor routine does when the PC reaches it.
struct TMonitorAction {
  enum class TKind {
    // The routine has done its work on the CPU's state; the core spends
    // `cycles` at this address (interrupts may be taken meanwhile and return
    // here; their time does not count) and then returns as RET would
    // (`cycles` include the routine's own RET). A routine that moved the
    // PC itself is not returned from again.
    Return,
    // Not done yet (waiting for a key): stay at this address for `cycles`,
    // with timers and interrupts running, then ask again.
    Wait,
    // No routine here: the run stops with `fault` as the reason.
    Fault,
  };
  TKind kind = TKind::Return;
  std::uint64_t cycles = 0;
  std::string fault;

  static TMonitorAction Done(std::uint64_t cycles) { return {TKind::Return, cycles, {}}; }
  static TMonitorAction WaitFor(std::uint64_t cycles) { return {TKind::Wait, cycles, {}}; }
  static TMonitorAction Fail(std::string reason) { return {TKind::Fault, 0, std::move(reason)}; }
};

// The board as the core sees it. The calls come from inside Run, on its
// thread; the core's state may be read and changed through the TCpu8051
// during them (the monitor routines do).
class TBus8051 {
public:
  virtual ~TBus8051() = default;
  // MOVX at or above XramEnd(), with the whole address.
  virtual std::uint8_t XRead(std::uint16_t address) { (void)address; return 0xFF; }
  virtual void XWrite(std::uint16_t address, std::uint8_t value) { (void)address; (void)value; }
  // A port latch was written (port 0-3), with its new value.
  virtual void PortWrite(int port, std::uint8_t latch) { (void)port; (void)latch; }
  // An instruction reads port `port`'s pins; `pins` is latch AND
  // SetPortInput's levels, which the board may change (e.g. P3.5 from the
  // keys the display latch selects).
  virtual std::uint8_t PortRead(int port, std::uint8_t pins) { (void)port; return pins; }
  // A byte has left the serial port (its frame is over, TI is set).
  virtual void SerialOut(std::uint8_t byte) { (void)byte; }
  // The PC is at MonitorBase() or above.
  virtual TMonitorAction Monitor(TCpu8051& cpu);
};

enum class TStopReason {
  Cycles,      // the cycles asked for have passed
  Breakpoint,  // the PC reached a breakpoint (the instruction there not yet run)
  Stopped,     // RequestStop was called
  Fault,       // A5H, or the monitor said so: State().fault says why
};

struct TRunResult {
  TStopReason reason = TStopReason::Cycles;
  std::uint64_t cycles = 0;  // machine cycles this call ran
};

// Called before each instruction with its address, when set.
using TTraceFn = void (*)(void* context, const TCpu8051& cpu, std::uint16_t pc);

class TCpu8051 {
public:
  // `memory` is the board's 64 KB (code, MOVC, and MOVX below XramEnd());
  // it and `bus` must outlive the core.
  TCpu8051(std::uint8_t* memory, TBus8051& bus);
  ~TCpu8051();
  TCpu8051(const TCpu8051&) = delete;
  TCpu8051& operator=(const TCpu8051&) = delete;

  // The chip's reset: PC 0, SP 07H, P0-P3 FFH, the other SFRs 0 (SBUF
  // undefined: 0 here). Internal RAM and the cycle count are kept.
  void Reset();
  // How the DSM-51's monitor leaves the chip when it starts a user
  // program: as Reset, and bank 0's R1 = 40H.
  void ResetForProgram();

  // Runs for at least `cycles` machine cycles (see the top of this file).
  // A run that starts on a breakpoint runs that instruction first.
  TRunResult Run(std::uint64_t cycles);
  // One instruction; or the entry into an interrupt when one is due; or one
  // monitor action (a routine's call, or a slice of its wait).
  TRunResult Step();
  // From a callback: the run returns (reason Stopped) after this instruction.
  void RequestStop();

  // A copy, with the timers counted up to now and PSW's parity bit set.
  TCpuState State() const;
  // The state as it is kept: TL/TH may lag behind the cycle count.
  const TCpuState& Raw() const { return state_; }
  void SetState(const TCpuState& state);

  void SetBreakpoint(std::uint16_t address, bool on);
  bool Breakpoint(std::uint16_t address) const;
  void ClearBreakpoints();
  void SetTrace(TTraceFn fn, void* context);

  // Where MOVX stops reaching the memory and goes to the bus (8000H; 10000H:
  // all MOVX to the memory), and where the monitor's area starts (8000H;
  // 10000H: none, code runs from the memory everywhere).
  void SetXramEnd(std::uint32_t end) { xramEnd_ = end; }
  std::uint32_t XramEnd() const { return xramEnd_; }
  void SetMonitorBase(std::uint32_t base) { monitorBase_ = base; }
  std::uint32_t MonitorBase() const { return monitorBase_; }

  // The outside world's levels on port `port`'s pins (see TBus8051).
  void SetPortInput(int port, std::uint8_t levels);
  // A byte for the serial port to receive (queued; received while REN is
  // set, one frame's time each, each waiting until RI has been cleared).
  void FeedSerial(std::uint8_t byte);

  // For the monitor's routines: the state with the same rules as the
  // instructions (SFR writes reach the peripherals and the ports).
  std::uint64_t Cycles() const { return state_.cycles; }
  std::uint16_t Pc() const { return state_.pc; }
  std::uint8_t A() const { return state_.A(); }
  void SetA(std::uint8_t value);
  std::uint8_t R(int n) const { return state_.R(n); }
  void SetR(int n, std::uint8_t value) { state_.iram[state_.Bank() * 8 + n] = value; }
  bool Carry() const { return state_.Carry(); }
  void SetCarry(bool on);
  std::uint16_t Dptr() const { return state_.Dptr(); }
  void SetDptr(std::uint16_t value);
  std::uint8_t ReadDirect(std::uint8_t address);  // as MOV A,direct
  void WriteDirect(std::uint8_t address, std::uint8_t value);  // as MOV direct,A
  std::uint8_t ReadIndirect(std::uint8_t address) const;  // as MOV A,@Ri
  void WriteIndirect(std::uint8_t address, std::uint8_t value);
  std::uint8_t ReadCode(std::uint16_t address) const { return memory_[address]; }
  std::uint8_t ReadX(std::uint16_t address);  // as MOVX A,@DPTR
  void WriteX(std::uint16_t address, std::uint8_t value);
  std::uint8_t* Memory() { return memory_; }

private:
  template <bool kTrace, bool kBreak>
  TRunResult RunLoop(std::uint64_t cycles, bool single);
  bool Execute();
  std::uint8_t ReadSfr(std::uint8_t address);
  std::uint8_t ReadSfrLatch(std::uint8_t address);
  void WriteSfr(std::uint8_t address, std::uint8_t value);
  bool ReadBit(std::uint8_t bit);
  bool ReadBitLatch(std::uint8_t bit);
  void WriteBit(std::uint8_t bit, bool value);
  void Push(std::uint8_t value);
  std::uint8_t Pop();
  void SyncTimers();
  void AdvanceTimers(std::uint64_t cycles);
  void ScheduleEvents();
  void HandleEvents();
  bool TakeInterrupt();
  void PinsChanged(std::uint8_t oldP3);
  void StartTransmit();
  void TryReceive();
  std::uint64_t FrameCycles(int bits) const;
  std::uint8_t P3Pins() const { return state_.Sfr(kSfrP3) & state_.portInput[3]; }
  bool MonitorStep(std::uint64_t end);
  bool Idle(bool single);

  TCpuState state_;
  std::uint8_t* memory_;
  TBus8051& bus_;
  std::uint32_t xramEnd_ = 0x8000;
  std::uint32_t monitorBase_ = 0x8000;
  std::uint64_t nextEvent_ = kNeverCycle;  // earliest cycle at which a peripheral acts
  std::uint64_t runEnd_ = 0;
  bool irqCheck_ = true;  // something that may start an interrupt changed
  bool stopRequested_ = false;
  std::unique_ptr<std::array<std::uint64_t, 1024>> breakpoints_;  // 64K bits, made on first use
  std::size_t breakpointCount_ = 0;
  TTraceFn trace_ = nullptr;
  void* traceContext_ = nullptr;
};
