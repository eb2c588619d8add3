// The instructions and the run loop. Kept in one file so that the loop and
// the instruction switch are compiled together: the loop only counts
// cycles and looks at the next event's cycle, everything slower (SFRs,
// peripherals, the board) sits behind a call that most instructions never
// make.

#include "sim/cpu8051.h"
#include "sim/cpu8051_p.h"

#include <cstdio>

// Case lists for the register forms: eight registers, two indirect ones.
#define VM_RN(base) \
  case base: case base + 1: case base + 2: case base + 3: \
  case base + 4: case base + 5: case base + 6: case base + 7
#define VM_RI(base) case base: case base + 1
#define VM_PAGES(base) \
  case base: case base + 0x20: case base + 0x40: case base + 0x60: \
  case base + 0x80: case base + 0xA0: case base + 0xC0: case base + 0xE0

bool TCpu8051::Execute() {
  TCpuState& s = state_;
  std::uint8_t* const mem = memory_;
  const std::uint16_t pc = s.pc;
  const std::uint8_t op = mem[pc];
  std::uint8_t& acc = s.sfr[kSfrAcc - 0x80];
  std::uint8_t& psw = s.sfr[kSfrPsw - 0x80];
  std::uint8_t& sp = s.sfr[kSfrSp - 0x80];
  std::uint8_t& dpl = s.sfr[kSfrDpl - 0x80];
  std::uint8_t& dph = s.sfr[kSfrDph - 0x80];
  std::uint8_t* const iram = s.iram.data();

  const auto arg = [&](int i) -> std::uint8_t { return mem[static_cast<std::uint16_t>(pc + i)]; };
  const auto reg = [&](int n) -> std::uint8_t& { return iram[(psw & 0x18) + n]; };
  const auto rd = [&](std::uint8_t a) -> std::uint8_t { return a < 0x80 ? iram[a] : ReadSfr(a); };
  const auto rdLatch = [&](std::uint8_t a) -> std::uint8_t { return a < 0x80 ? iram[a] : ReadSfrLatch(a); };
  const auto wr = [&](std::uint8_t a, std::uint8_t v) {
    if (a < 0x80) iram[a] = v;
    else WriteSfr(a, v);
  };
  const auto ind = [&](std::uint8_t a) -> std::uint8_t { return a < 0x80 ? iram[a] : kMissingRead; };
  const auto wrInd = [&](std::uint8_t a, std::uint8_t v) {
    if (a < 0x80) iram[a] = v;
  };
  const auto rel = [&](int length, std::uint8_t offset) {
    return static_cast<std::uint16_t>(pc + length + static_cast<std::int8_t>(offset));
  };
  const auto push = [&](std::uint8_t v) { wrInd(++sp, v); };
  const auto pop = [&]() -> std::uint8_t { return ind(sp--); };
  const auto setCy = [&](bool c) { psw = static_cast<std::uint8_t>((psw & 0x7F) | (c ? 0x80 : 0)); };
  const auto cy = [&]() -> int { return psw >> 7; };
  const auto add = [&](std::uint8_t v, int c) {
    const unsigned a = acc;
    const unsigned r = a + v + c;
    const unsigned half = ((a & 0x0F) + (v & 0x0F) + c) >> 4;
    const unsigned c6 = ((a & 0x7F) + (v & 0x7F) + c) >> 7;
    const unsigned c7 = r >> 8;
    psw = static_cast<std::uint8_t>((psw & 0x3B) | c7 << 7 | half << 6 | (c6 ^ c7) << 2);
    acc = static_cast<std::uint8_t>(r);
  };
  const auto subb = [&](std::uint8_t v) {
    const int c = cy();
    const int a = acc;
    const int r = a - v - c;
    const unsigned b7 = r < 0;
    const unsigned half = ((a & 0x0F) - (v & 0x0F) - c) < 0;
    const unsigned b6 = ((a & 0x7F) - (v & 0x7F) - c) < 0;
    psw = static_cast<std::uint8_t>((psw & 0x3B) | b7 << 7 | half << 6 | (b6 ^ b7) << 2);
    acc = static_cast<std::uint8_t>(r);
  };
  // The operand of the A-register forms: low nibble 4 #data, 5 direct,
  // 6-7 @Ri, 8-F Rn.
  const auto src = [&]() -> std::uint8_t {
    const int lo = op & 0x0F;
    if (lo >= 8) return reg(lo - 8);
    if (lo >= 6) return ind(reg(lo - 6));
    if (lo == 5) return rd(arg(1));
    return arg(1);
  };
  const auto srcLength = [&]() -> std::uint16_t { return (op & 0x0F) <= 5 ? 2 : 1; };
  // The destination of INC/DEC/XCH/MOV forms: 6-7 @Ri, 8-F Rn.
  const auto dstRef = [&]() -> std::uint8_t* {
    const int lo = op & 0x0F;
    if (lo >= 8) return &reg(lo - 8);
    const std::uint8_t a = reg(lo - 6);
    return a < 0x80 ? &iram[a] : nullptr;
  };
  const auto setDst = [&](std::uint8_t v) {
    if (std::uint8_t* p = dstRef()) *p = v;
  };
  const auto getDst = [&]() -> std::uint8_t {
    const std::uint8_t* p = dstRef();
    return p ? *p : kMissingRead;
  };
  const auto dptr = [&]() -> std::uint16_t { return static_cast<std::uint16_t>(dph << 8 | dpl); };

  std::uint16_t next = static_cast<std::uint16_t>(pc + 1);
  switch (op) {
    case 0x00: break;  // NOP
    VM_PAGES(0x01): {  // AJMP
      next = static_cast<std::uint16_t>(((pc + 2) & 0xF800) | (op >> 5) << 8 | arg(1));
      break;
    }
    VM_PAGES(0x11): {  // ACALL
      const std::uint16_t ret = static_cast<std::uint16_t>(pc + 2);
      push(static_cast<std::uint8_t>(ret));
      push(static_cast<std::uint8_t>(ret >> 8));
      next = static_cast<std::uint16_t>((ret & 0xF800) | (op >> 5) << 8 | arg(1));
      break;
    }
    case 0x02: next = static_cast<std::uint16_t>(arg(1) << 8 | arg(2)); break;  // LJMP
    case 0x12: {  // LCALL
      const std::uint16_t ret = static_cast<std::uint16_t>(pc + 3);
      push(static_cast<std::uint8_t>(ret));
      push(static_cast<std::uint8_t>(ret >> 8));
      next = static_cast<std::uint16_t>(arg(1) << 8 | arg(2));
      break;
    }
    case 0x22: {  // RET
      const std::uint8_t hi = pop();
      next = static_cast<std::uint16_t>(hi << 8 | pop());
      break;
    }
    case 0x32: {  // RETI
      const std::uint8_t hi = pop();
      next = static_cast<std::uint16_t>(hi << 8 | pop());
      if (s.inService & 2) s.inService &= 1;
      else s.inService = 0;
      s.holdOffUntil = s.instructions + 2;
      irqCheck_ = true;
      break;
    }
    case 0x03: acc = static_cast<std::uint8_t>(acc >> 1 | acc << 7); break;  // RR A
    case 0x13: {  // RRC A
      const int c = acc & 1;
      acc = static_cast<std::uint8_t>(acc >> 1 | cy() << 7);
      setCy(c);
      break;
    }
    case 0x23: acc = static_cast<std::uint8_t>(acc << 1 | acc >> 7); break;  // RL A
    case 0x33: {  // RLC A
      const int c = acc >> 7;
      acc = static_cast<std::uint8_t>(acc << 1 | cy());
      setCy(c);
      break;
    }
    case 0x04: ++acc; break;
    case 0x14: --acc; break;
    case 0x05: {  // INC direct
      const std::uint8_t a = arg(1);
      wr(a, static_cast<std::uint8_t>(rdLatch(a) + 1));
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0x15: {  // DEC direct
      const std::uint8_t a = arg(1);
      wr(a, static_cast<std::uint8_t>(rdLatch(a) - 1));
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    VM_RI(0x06): VM_RN(0x08): setDst(static_cast<std::uint8_t>(getDst() + 1)); break;
    VM_RI(0x16): VM_RN(0x18): setDst(static_cast<std::uint8_t>(getDst() - 1)); break;
    case 0x10: {  // JBC bit,rel
      const std::uint8_t b = arg(1);
      next = static_cast<std::uint16_t>(pc + 3);
      if (ReadBitLatch(b)) {
        WriteBit(b, false);
        next = rel(3, arg(2));
      }
      break;
    }
    case 0x20:  // JB bit,rel
      next = ReadBit(arg(1)) ? rel(3, arg(2)) : static_cast<std::uint16_t>(pc + 3);
      break;
    case 0x30:  // JNB bit,rel
      next = !ReadBit(arg(1)) ? rel(3, arg(2)) : static_cast<std::uint16_t>(pc + 3);
      break;
    case 0x40: next = cy() ? rel(2, arg(1)) : static_cast<std::uint16_t>(pc + 2); break;
    case 0x50: next = !cy() ? rel(2, arg(1)) : static_cast<std::uint16_t>(pc + 2); break;
    case 0x60: next = acc == 0 ? rel(2, arg(1)) : static_cast<std::uint16_t>(pc + 2); break;
    case 0x70: next = acc != 0 ? rel(2, arg(1)) : static_cast<std::uint16_t>(pc + 2); break;
    case 0x80: next = rel(2, arg(1)); break;  // SJMP
    case 0x73: next = static_cast<std::uint16_t>(acc + dptr()); break;  // JMP @A+DPTR

    case 0x24: case 0x25: VM_RI(0x26): VM_RN(0x28): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      add(v, 0);
      break;
    }
    case 0x34: case 0x35: VM_RI(0x36): VM_RN(0x38): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      add(v, cy());
      break;
    }
    case 0x94: case 0x95: VM_RI(0x96): VM_RN(0x98): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      subb(v);
      break;
    }
    case 0x44: case 0x45: VM_RI(0x46): VM_RN(0x48): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      acc |= v;
      break;
    }
    case 0x54: case 0x55: VM_RI(0x56): VM_RN(0x58): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      acc &= v;
      break;
    }
    case 0x64: case 0x65: VM_RI(0x66): VM_RN(0x68): {
      const std::uint8_t v = src();
      next = static_cast<std::uint16_t>(pc + srcLength());
      acc ^= v;
      break;
    }
    case 0x74: acc = arg(1); next = static_cast<std::uint16_t>(pc + 2); break;  // MOV A,#
    case 0xE5: {  // MOV A,direct
      const std::uint8_t v = rd(arg(1));
      acc = v;
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    VM_RI(0xE6): VM_RN(0xE8): acc = getDst(); break;
    case 0x42: case 0x52: case 0x62: {  // ORL/ANL/XRL direct,A
      const std::uint8_t a = arg(1);
      const std::uint8_t v = rdLatch(a);
      wr(a, static_cast<std::uint8_t>(op == 0x42 ? v | acc : op == 0x52 ? v & acc : v ^ acc));
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0x43: case 0x53: case 0x63: {  // ORL/ANL/XRL direct,#data
      const std::uint8_t a = arg(1), d = arg(2);
      const std::uint8_t v = rdLatch(a);
      wr(a, static_cast<std::uint8_t>(op == 0x43 ? v | d : op == 0x53 ? v & d : v ^ d));
      next = static_cast<std::uint16_t>(pc + 3);
      break;
    }
    case 0x72: setCy(cy() | ReadBit(arg(1))); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xA0: setCy(cy() | !ReadBit(arg(1))); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0x82: setCy(cy() & ReadBit(arg(1))); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xB0: setCy(cy() & !ReadBit(arg(1))); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xA2: setCy(ReadBit(arg(1))); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0x92: WriteBit(arg(1), cy()); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xB2: {  // CPL bit
      const std::uint8_t b = arg(1);
      WriteBit(b, !ReadBitLatch(b));
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0xC2: WriteBit(arg(1), false); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xD2: WriteBit(arg(1), true); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0xB3: psw ^= 0x80; break;
    case 0xC3: psw &= 0x7F; break;
    case 0xD3: psw |= 0x80; break;

    case 0x75: wr(arg(1), arg(2)); next = static_cast<std::uint16_t>(pc + 3); break;  // MOV dir,#
    VM_RI(0x76): VM_RN(0x78): setDst(arg(1)); next = static_cast<std::uint16_t>(pc + 2); break;
    case 0x85: {  // MOV dest,src is coded source first
      const std::uint8_t v = rd(arg(1));
      wr(arg(2), v);
      next = static_cast<std::uint16_t>(pc + 3);
      break;
    }
    VM_RI(0x86): VM_RN(0x88): wr(arg(1), getDst()); next = static_cast<std::uint16_t>(pc + 2); break;
    VM_RI(0xA6): VM_RN(0xA8): {
      const std::uint8_t v = rd(arg(1));
      setDst(v);
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0xF5: wr(arg(1), acc); next = static_cast<std::uint16_t>(pc + 2); break;  // MOV dir,A
    VM_RI(0xF6): VM_RN(0xF8): setDst(acc); break;
    case 0x90: dph = arg(1); dpl = arg(2); next = static_cast<std::uint16_t>(pc + 3); break;
    case 0xA3: if (++dpl == 0) ++dph; break;  // INC DPTR

    case 0x83: acc = mem[static_cast<std::uint16_t>(pc + 1 + acc)]; break;  // MOVC A,@A+PC
    case 0x93: acc = mem[static_cast<std::uint16_t>(dptr() + acc)]; break;  // MOVC A,@A+DPTR
    case 0xE0: {  // MOVX A,@DPTR
      const std::uint16_t a = dptr();
      acc = a < xramEnd_ ? mem[a] : bus_.XRead(a);
      break;
    }
    VM_RI(0xE2): {  // MOVX A,@Ri
      const std::uint16_t a = static_cast<std::uint16_t>(s.sfr[kSfrP2 - 0x80] << 8 | reg(op & 1));
      acc = a < xramEnd_ ? mem[a] : bus_.XRead(a);
      break;
    }
    case 0xF0: {  // MOVX @DPTR,A
      const std::uint16_t a = dptr();
      if (a < xramEnd_) mem[a] = acc;
      else bus_.XWrite(a, acc);
      break;
    }
    VM_RI(0xF2): {  // MOVX @Ri,A
      const std::uint16_t a = static_cast<std::uint16_t>(s.sfr[kSfrP2 - 0x80] << 8 | reg(op & 1));
      if (a < xramEnd_) mem[a] = acc;
      else bus_.XWrite(a, acc);
      break;
    }

    case 0x84: {  // DIV AB; by zero: OV set, A and B kept
      std::uint8_t& b = s.sfr[kSfrB - 0x80];
      psw &= 0x7B;
      if (b == 0) {
        psw |= kPswOv;
      } else {
        const std::uint8_t q = static_cast<std::uint8_t>(acc / b);
        b = static_cast<std::uint8_t>(acc % b);
        acc = q;
      }
      break;
    }
    case 0xA4: {  // MUL AB
      std::uint8_t& b = s.sfr[kSfrB - 0x80];
      const unsigned r = unsigned{acc} * b;
      psw = static_cast<std::uint8_t>((psw & 0x7B) | (r > 0xFF ? kPswOv : 0));
      acc = static_cast<std::uint8_t>(r);
      b = static_cast<std::uint8_t>(r >> 8);
      break;
    }
    case 0xA5: {
      char text[80];
      std::snprintf(text, sizeof text, "Nieznany rozkaz A5H pod adresem %04XH", pc);
      s.fault = text;
      return false;
    }
    case 0xB4: case 0xB5: VM_RI(0xB6): VM_RN(0xB8): {  // CJNE
      std::uint8_t left, right;
      if (op == 0xB4) {
        left = acc;
        right = arg(1);
      } else if (op == 0xB5) {
        left = acc;
        right = rd(arg(1));
      } else {
        left = getDst();
        right = arg(1);
      }
      setCy(left < right);
      next = left != right ? rel(3, arg(2)) : static_cast<std::uint16_t>(pc + 3);
      break;
    }
    case 0xC0: {  // PUSH
      const std::uint8_t v = rd(arg(1));
      push(v);
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0xD0: {  // POP: the byte is read before SP moves, written after
      const std::uint8_t v = pop();
      wr(arg(1), v);
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0xC4: acc = static_cast<std::uint8_t>(acc << 4 | acc >> 4); break;  // SWAP
    case 0xC5: {  // XCH A,direct
      const std::uint8_t a = arg(1);
      const std::uint8_t v = rd(a);
      wr(a, acc);
      acc = v;
      next = static_cast<std::uint16_t>(pc + 2);
      break;
    }
    VM_RI(0xC6): VM_RN(0xC8): {
      const std::uint8_t v = getDst();
      setDst(acc);
      acc = v;
      break;
    }
    VM_RI(0xD6): {  // XCHD A,@Ri
      const std::uint8_t v = getDst();
      setDst(static_cast<std::uint8_t>((v & 0xF0) | (acc & 0x0F)));
      acc = static_cast<std::uint8_t>((acc & 0xF0) | (v & 0x0F));
      break;
    }
    case 0xD4: {  // DA A
      unsigned v = acc;
      if ((v & 0x0F) > 9 || (psw & kPswAc)) v += 0x06;
      if (v > 0xFF) psw |= kPswCy;
      if ((v & 0x1F0) > 0x90 || (psw & kPswCy)) v += 0x60;
      if (v > 0xFF) psw |= kPswCy;
      acc = static_cast<std::uint8_t>(v);
      break;
    }
    case 0xD5: {  // DJNZ direct,rel
      const std::uint8_t a = arg(1);
      const std::uint8_t v = static_cast<std::uint8_t>(rdLatch(a) - 1);
      wr(a, v);
      next = v != 0 ? rel(3, arg(2)) : static_cast<std::uint16_t>(pc + 3);
      break;
    }
    VM_RN(0xD8): {  // DJNZ Rn,rel
      std::uint8_t& r = reg(op & 7);
      --r;
      next = r != 0 ? rel(2, arg(1)) : static_cast<std::uint16_t>(pc + 2);
      break;
    }
    case 0xE4: acc = 0; break;
    case 0xF4: acc = static_cast<std::uint8_t>(~acc); break;
  }
  s.pc = next;
  s.cycles += kCycles[op];
  ++s.instructions;
  psw = static_cast<std::uint8_t>((psw & 0xFE) | kParity[acc]);
  return true;
}

template <bool kTrace, bool kBreak>
TRunResult TCpu8051::RunLoop(std::uint64_t cycles, bool single) {
  TCpuState& s = state_;
  const std::uint64_t start = s.cycles;
  runEnd_ = single ? kNeverCycle : (cycles > kNeverCycle - start ? kNeverCycle : start + cycles);
  stopRequested_ = false;
  s.fault.clear();
  TStopReason reason = TStopReason::Cycles;
  bool first = true;
  for (;;) {
    if (s.cycles >= nextEvent_) HandleEvents();
    if (s.cycles >= runEnd_) {
      reason = stopRequested_ ? TStopReason::Stopped : TStopReason::Cycles;
      break;
    }
    if (irqCheck_ && TakeInterrupt()) {
      first = false;
      if (single) break;
      continue;
    }
    if (s.Sfr(kSfrPcon) & 0x03) [[unlikely]] {
      if (!Idle(single)) {
        reason = TStopReason::Fault;
        break;
      }
      if (single) break;
      continue;
    }
    if constexpr (kBreak) {
      if (!first && ((*breakpoints_)[s.pc >> 6] >> (s.pc & 63) & 1)) {
        reason = TStopReason::Breakpoint;
        break;
      }
    }
    first = false;
    if (s.pc >= monitorBase_) {
      if (!MonitorStep(runEnd_)) {
        reason = TStopReason::Fault;
        break;
      }
    } else {
      if constexpr (kTrace) trace_(traceContext_, *this, s.pc);
      if (!Execute()) {
        reason = TStopReason::Fault;
        break;
      }
    }
    if (single) {
      if (stopRequested_) reason = TStopReason::Stopped;
      break;
    }
  }
  if (s.cycles >= nextEvent_) HandleEvents();
  runEnd_ = 0;
  return {reason, s.cycles - start};
}

TRunResult TCpu8051::Run(std::uint64_t cycles) {
  const bool tracing = trace_ != nullptr;
  const bool breaking = breakpointCount_ != 0;
  if (tracing) return breaking ? RunLoop<true, true>(cycles, false) : RunLoop<true, false>(cycles, false);
  return breaking ? RunLoop<false, true>(cycles, false) : RunLoop<false, false>(cycles, false);
}

TRunResult TCpu8051::Step() {
  if (trace_) return RunLoop<true, false>(0, true);
  return RunLoop<false, false>(0, true);
}
