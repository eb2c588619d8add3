#include "assembler/asm_tables_p.h"

#include "assembler/builtin_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace {

using S = TSlot;

std::vector<TMnemonic> BuildMnemonics() {
  return {
      {"NOP", 0, {{0x00, {}}}},
      {"RET", 0, {{0x22, {}}}},
      {"RETI", 0, {{0x32, {}}}},
      {"AJMP", 1, {{0x01, {S::Addr11}}}},
      {"ACALL", 1, {{0x11, {S::Addr11}}}},
      {"LJMP", 1, {{0x02, {S::Addr16}}}},
      {"LCALL", 1, {{0x12, {S::Addr16}}}},
      // The dialect's generic CALL is always the long one; its JMP is only
      // the indirect jump.
      {"CALL", 1, {{0x12, {S::Addr16}}}},
      {"JMP", 1, {{0x73, {S::AtAPlusDptr}}}},
      {"SJMP", 1, {{0x80, {S::Rel}}}},
      {"JC", 1, {{0x40, {S::Rel}}}},
      {"JNC", 1, {{0x50, {S::Rel}}}},
      {"JZ", 1, {{0x60, {S::Rel}}}},
      {"JNZ", 1, {{0x70, {S::Rel}}}},
      {"JB", 2, {{0x20, {S::Bit, S::Rel}}}},
      {"JNB", 2, {{0x30, {S::Bit, S::Rel}}}},
      {"JBC", 2, {{0x10, {S::Bit, S::Rel}}}},
      {"RR", 1, {{0x03, {S::A}}}},
      {"RRC", 1, {{0x13, {S::A}}}},
      {"RL", 1, {{0x23, {S::A}}}},
      {"RLC", 1, {{0x33, {S::A}}}},
      {"SWAP", 1, {{0xC4, {S::A}}}},
      {"DA", 1, {{0xD4, {S::A}}}},
      {"MUL", 1, {{0xA4, {S::AB}}}},
      {"DIV", 1, {{0x84, {S::AB}}}},
      {"INC", 1, {{0x04, {S::A}}, {0x08, {S::Rn}}, {0x06, {S::AtRi}}, {0xA3, {S::Dptr}}, {0x05, {S::Direct}}}},
      {"DEC", 1, {{0x14, {S::A}}, {0x18, {S::Rn}}, {0x16, {S::AtRi}}, {0x15, {S::Direct}}}},
      {"ADD", 2, {{0x28, {S::A, S::Rn}}, {0x26, {S::A, S::AtRi}}, {0x24, {S::A, S::Imm8}}, {0x25, {S::A, S::Direct}}}},
      {"ADDC", 2, {{0x38, {S::A, S::Rn}}, {0x36, {S::A, S::AtRi}}, {0x34, {S::A, S::Imm8}}, {0x35, {S::A, S::Direct}}}},
      {"SUBB", 2, {{0x98, {S::A, S::Rn}}, {0x96, {S::A, S::AtRi}}, {0x94, {S::A, S::Imm8}}, {0x95, {S::A, S::Direct}}}},
      {"ORL", 2, {{0x48, {S::A, S::Rn}}, {0x46, {S::A, S::AtRi}}, {0x44, {S::A, S::Imm8}}, {0x45, {S::A, S::Direct}},
                  {0x42, {S::Direct, S::A}}, {0x43, {S::Direct, S::Imm8}}, {0xA0, {S::C, S::NotBit}}, {0x72, {S::C, S::Bit}}}},
      {"ANL", 2, {{0x58, {S::A, S::Rn}}, {0x56, {S::A, S::AtRi}}, {0x54, {S::A, S::Imm8}}, {0x55, {S::A, S::Direct}},
                  {0x52, {S::Direct, S::A}}, {0x53, {S::Direct, S::Imm8}}, {0xB0, {S::C, S::NotBit}}, {0x82, {S::C, S::Bit}}}},
      {"XRL", 2, {{0x68, {S::A, S::Rn}}, {0x66, {S::A, S::AtRi}}, {0x64, {S::A, S::Imm8}}, {0x65, {S::A, S::Direct}},
                  {0x62, {S::Direct, S::A}}, {0x63, {S::Direct, S::Imm8}}}},
      {"CLR", 1, {{0xE4, {S::A}}, {0xC3, {S::C}}, {0xC2, {S::Bit}}}},
      {"CPL", 1, {{0xF4, {S::A}}, {0xB3, {S::C}}, {0xB2, {S::Bit}}}},
      {"SETB", 1, {{0xD3, {S::C}}, {0xD2, {S::Bit}}}},
      {"PUSH", 1, {{0xC0, {S::Direct}}}},
      {"POP", 1, {{0xD0, {S::Direct}}}},
      {"XCH", 2, {{0xC8, {S::A, S::Rn}}, {0xC6, {S::A, S::AtRi}}, {0xC5, {S::A, S::Direct}}}},
      {"XCHD", 2, {{0xD6, {S::A, S::AtRi}}}},
      {"MOVC", 2, {{0x93, {S::A, S::AtAPlusDptr}}, {0x83, {S::A, S::AtAPlusPc}}}},
      {"MOVX", 2, {{0xE2, {S::A, S::AtRi}}, {0xE0, {S::A, S::AtDptr}}, {0xF2, {S::AtRi, S::A}}, {0xF0, {S::AtDptr, S::A}}}},
      {"MOV", 2, {{0xE8, {S::A, S::Rn}}, {0xE6, {S::A, S::AtRi}}, {0x74, {S::A, S::Imm8}}, {0xE5, {S::A, S::Direct}},
                  {0xF8, {S::Rn, S::A}}, {0x78, {S::Rn, S::Imm8}}, {0xA8, {S::Rn, S::Direct}},
                  {0xF6, {S::AtRi, S::A}}, {0x76, {S::AtRi, S::Imm8}}, {0xA6, {S::AtRi, S::Direct}},
                  {0x90, {S::Dptr, S::Imm16}}, {0xA2, {S::C, S::Bit}}, {0x92, {S::Bit, S::C}},
                  {0xF5, {S::Direct, S::A}}, {0x88, {S::Direct, S::Rn}}, {0x86, {S::Direct, S::AtRi}},
                  {0x75, {S::Direct, S::Imm8}}, {0x85, {S::Direct, S::Direct}}}},
      {"CJNE", 3, {{0xB4, {S::A, S::Imm8, S::Rel}}, {0xB5, {S::A, S::Direct, S::Rel}},
                   {0xB8, {S::Rn, S::Imm8, S::Rel}}, {0xB6, {S::AtRi, S::Imm8, S::Rel}}}},
      {"DJNZ", 2, {{0xD8, {S::Rn, S::Rel}}, {0xD5, {S::Direct, S::Rel}}}},
  };
}

}  // namespace

const std::vector<TMnemonic>& AllMnemonics() {
  static const std::vector<TMnemonic> table = BuildMnemonics();
  return table;
}

const TMnemonic* FindMnemonic(std::string_view name) {
  static const std::vector<TMnemonic>& table = AllMnemonics();
  static const std::unordered_map<std::string_view, const TMnemonic*> index = [] {
    std::unordered_map<std::string_view, const TMnemonic*> map;
    for (const TMnemonic& m : table) map.emplace(m.name, &m);
    return map;
  }();
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

bool IsSfrAddress(int address) {
  static const std::array<bool, 256> sfr = [] {
    std::array<bool, 256> table{};
    for (const TBuiltinName& s : BuiltinNames())
      if (s.kind == TBuiltinKind::Sfr) table[s.value & 0xFF] = true;
    return table;
  }();
  return address >= 0 && address <= 0xFF && sfr[static_cast<std::size_t>(address)];
}
