#include "meaning/builtin_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/asm_syntax_p.h"
#include "assembler/asm_tables_p.h"
#include "assembler/assembler.h"
#include "assembler/builtin_names.h"
#include "sim/cpu8051.h"

using meaning::TFormCard;
using meaning::TInstructionCard;

namespace {

// An operand written one way, and the slots of a form it can fill.
struct TSample {
  const char* text;
  std::vector<TSlot> fills;
  int opcodeOffset;  // what it adds to the form's first opcode
};

const std::vector<TSample>& Samples() {
  static const std::vector<TSample> samples = {
      {"A", {TSlot::A}, 0},
      {"C", {TSlot::C}, 0},
      {"AB", {TSlot::AB}, 0},
      {"DPTR", {TSlot::Dptr}, 0},
      {"@DPTR", {TSlot::AtDptr}, 0},
      {"@A+DPTR", {TSlot::AtAPlusDptr}, 0},
      {"@A+PC", {TSlot::AtAPlusPc}, 0},
      {"R3", {TSlot::Rn}, 3},
      {"@R1", {TSlot::AtRi}, 1},
      {"#12H", {TSlot::Imm8, TSlot::Imm16}, 0},
      {"/20H", {TSlot::NotBit}, 0},
      {"20H", {TSlot::Direct, TSlot::Bit, TSlot::Rel, TSlot::Addr11, TSlot::Addr16}, 0},
  };
  return samples;
}

bool Fills(const TSample& sample, TSlot slot) {
  for (TSlot s : sample.fills)
    if (s == slot) return true;
  return false;
}

// The HEX's first record: its byte count and its first byte.
bool FirstRecord(const std::string& hex, int& count, int& first) {
  if (hex.size() < 11 || hex[0] != ':') return false;
  count = std::stoi(hex.substr(1, 2), nullptr, 16);
  first = std::stoi(hex.substr(9, 2), nullptr, 16);
  return true;
}

}  // namespace

// Every way of writing each mnemonic's operands from the samples: the
// assembler accepts it exactly when a card's form takes it, and then
// lays down that form's bytes, its opcode first.
TEST(BuiltinCards, FormsAgreeWithTheAssembler) {
  const auto& samples = Samples();
  int accepted = 0;
  for (const TInstructionCard& card : meaning::InstructionCards()) {
    SCOPED_TRACE(std::string(card.mnemonic));
    const TMnemonic* m = FindMnemonic(card.mnemonic);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(card.forms.size(), m->forms.size());
    std::vector<std::size_t> pick(static_cast<std::size_t>(card.operands), 0);
    for (;;) {
      std::string line = "        " + std::string(card.mnemonic);
      for (std::size_t i = 0; i < pick.size(); ++i) {
        line += i == 0 ? ' ' : ',';
        line += samples[pick[i]].text;
      }
      SCOPED_TRACE(line);
      // The form a card gives for these operands, if any.
      int match = -1;
      for (std::size_t f = 0; f < m->forms.size() && match < 0; ++f) {
        bool all = true;
        for (std::size_t i = 0; i < pick.size(); ++i) all = all && Fills(samples[pick[i]], m->forms[f].slots[i]);
        if (all) match = static_cast<int>(f);
      }
      const TAsmResult result = Assemble({line});
      if (match < 0) {
        EXPECT_GT(result.errors, 0) << "accepted with no card";
      } else {
        EXPECT_EQ(result.errors, 0) << "refused although a card has it";
        const TFormCard& form = card.forms[static_cast<std::size_t>(match)];
        int offset = 0;
        for (std::size_t i = 0; i < pick.size(); ++i) offset += samples[pick[i]].opcodeOffset;
        int count = 0, first = 0;
        ASSERT_TRUE(FirstRecord(result.hex, count, first)) << result.hex;
        EXPECT_EQ(count, form.bytes);
        EXPECT_EQ(first, form.opcode + offset);
        EXPECT_TRUE(form.cycles == 1 || form.cycles == 2 || form.cycles == 4);
        ++accepted;
      }
      std::size_t k = 0;
      while (k < pick.size() && ++pick[k] == samples.size()) pick[k++] = 0;
      if (k == pick.size()) break;
    }
  }
  // Every form of the table was reached by some sample.
  std::size_t forms = 0;
  for (const TInstructionCard& card : meaning::InstructionCards()) forms += card.forms.size();
  EXPECT_GE(static_cast<std::size_t>(accepted), forms);
}

// The assembler's forms and the simulator's decoding agree on every
// opcode a form spans: its length, and the one cycle count the card gives
// for all of them.
TEST(BuiltinCards, FormLengthsAgreeWithTheSimulator) {
  for (const TInstructionCard& card : meaning::InstructionCards()) {
    for (const TFormCard& form : card.forms) {
      for (int k = 0; k < form.opcodes; ++k) {
        // addr11's pages are 20H apart, Rn's and @Ri's opcodes 1.
        const int step = form.operands.find("adr11") != std::string::npos ? 0x20 : 1;
        const auto op = static_cast<std::uint8_t>(form.opcode + k * step);
        EXPECT_EQ(form.bytes, InstructionLength(op)) << card.mnemonic << " " << form.operands << " " << int(op);
        EXPECT_EQ(form.cycles, InstructionCycles(op)) << card.mnemonic << " " << form.operands << " " << int(op);
      }
    }
  }
}

TEST(BuiltinCards, EveryMnemonicHasItsTexts) {
  EXPECT_EQ(meaning::InstructionCards().size(), AllMnemonics().size());
  for (const TInstructionCard& card : meaning::InstructionCards()) {
    EXPECT_FALSE(card.description.empty()) << card.mnemonic;
    EXPECT_EQ(meaning::FindInstruction(card.mnemonic), &card);
  }
}

// Cycles the 8051's data sheet gives, one or two per timing class.
TEST(BuiltinCards, CyclesOfKnownForms) {
  struct TCase {
    const char* mnemonic;
    const char* operands;
    int bytes;
    int cycles;
  };
  const TCase cases[] = {
      {"NOP", "", 1, 1},          {"MUL", "AB", 1, 4},           {"DIV", "AB", 1, 4},
      {"MOV", "adres, adres", 3, 2}, {"MOV", "A, #dana", 2, 1},  {"MOV", "bit, C", 2, 2},
      {"MOV", "C, bit", 2, 1},    {"MOV", "DPTR, #dana16", 3, 2}, {"MOVX", "A, @DPTR", 1, 2},
      {"DJNZ", "Rn, rel", 2, 2},  {"CJNE", "A, #dana, rel", 3, 2}, {"AJMP", "adr11", 2, 2},
      {"INC", "DPTR", 1, 2},      {"INC", "adres", 2, 1},        {"ORL", "adres, #dana", 3, 2},
      {"ANL", "C, /bit", 2, 2},   {"PUSH", "adres", 2, 2},       {"MOV", "Rn, adres", 2, 2},
  };
  for (const TCase& c : cases) {
    const TInstructionCard* card = meaning::FindInstruction(c.mnemonic);
    ASSERT_NE(card, nullptr) << c.mnemonic;
    const TFormCard* form = nullptr;
    for (const TFormCard& f : card->forms)
      if (f.operands == c.operands) form = &f;
    ASSERT_NE(form, nullptr) << c.mnemonic << " " << c.operands;
    EXPECT_EQ(form->bytes, c.bytes) << c.mnemonic << " " << c.operands;
    EXPECT_EQ(form->cycles, c.cycles) << c.mnemonic << " " << c.operands;
  }
}

// Every name the assembler knows has a card of the right kind with a
// description, its value the assembler's.
TEST(BuiltinCards, EveryBuiltinNameHasACard) {
  for (const TBuiltinName& b : BuiltinNames()) {
    SCOPED_TRACE(std::string(b.name));
    const meaning::TNameCard* card = meaning::FindNameCard(b.name);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->description.empty());
    EXPECT_EQ(card->value, static_cast<int>(b.value));
    switch (b.kind) {
      case TBuiltinKind::Sfr: EXPECT_EQ(card->kind, meaning::TNameKind::Sfr); break;
      case TBuiltinKind::Bit: EXPECT_EQ(card->kind, meaning::TNameKind::Bit); break;
      case TBuiltinKind::Routine: EXPECT_EQ(card->kind, meaning::TNameKind::Routine); break;
      case TBuiltinKind::IoAddress: EXPECT_EQ(card->kind, meaning::TNameKind::BoardAddress); break;
    }
    if (card->kind == meaning::TNameKind::Routine) {
      EXPECT_FALSE(card->inOut.empty());
    }
  }
  // Each directive on its card is one the assembler reads.
  for (const meaning::TNameCard& card : meaning::NameCards()) {
    if (card.kind == meaning::TNameKind::Directive) {
      EXPECT_NE(asm51::FindDirective(card.name), asm51::TDirective::None) << card.name;
    }
  }
}

TEST(BuiltinCards, CardTexts) {
  const std::string mov = meaning::CardText(*meaning::FindInstruction("DJNZ"));
  EXPECT_NE(mov.find("DJNZ Rn, rel: 2 bajty, 2 cykle, kod 0D8H (+7)"), std::string::npos) << mov;
  const std::string routine = meaning::CardText(*meaning::FindNameCard("WRITE_TEXT"));
  EXPECT_NE(routine.find("WRITE_TEXT — procedura monitora DSM-51, 8100H"), std::string::npos) << routine;
  EXPECT_NE(routine.find("Stos: 2 B"), std::string::npos) << routine;
}
