#include "bench/corpus.h"

#include <array>
#include <string_view>

namespace {

// PCG32 (XSH RR): small, fast and fully specified, unlike the engines and
// distributions of the standard library, whose outputs differ between
// implementations.
class TPcg32 {
 public:
  explicit TPcg32(std::uint64_t seed) {
    Next();
    state_ += seed;
    Next();
  }

  std::uint32_t Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kIncrement;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rot = static_cast<std::uint32_t>(old >> 59U);
    return (xorShifted >> rot) | (xorShifted << ((32U - rot) & 31U));
  }

  // 0 <= result < bound, by multiply-and-shift (no modulo bias worth noting
  // for the small bounds used here, and the same on every platform).
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(Next()) * bound) >> 32U);
  }

  bool Percent(std::uint32_t chance) { return Below(100) < chance; }

  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
  std::uint64_t state_ = 0;
};

using namespace std::string_view_literals;

constexpr std::array kLabelStems = {
    "START"sv, "MAIN"sv,  "LOOP"sv, "DELAY"sv, "WAIT"sv,  "INIT"sv,  "SEND"sv,
    "RECV"sv,  "NEXT"sv,  "SKIP"sv, "DONE"sv,  "TABLE"sv, "COUNT"sv, "TIMER"sv,
    "KEY"sv,   "SHOW"sv,  "LCD"sv,  "PRINT"sv, "ERR"sv,   "READ"sv,  "WRITE"sv,
};

constexpr std::array kRegisters = {"R0"sv, "R1"sv, "R2"sv, "R3"sv,
                                   "R4"sv, "R5"sv, "R6"sv, "R7"sv};

constexpr std::array kDirectAddresses = {"30H"sv, "31H"sv, "40H"sv, "7FH"sv, "P1"sv,
                                         "P3"sv,  "TMOD"sv, "TH0"sv, "TL0"sv, "SBUF"sv,
                                         "SCON"sv, "IE"sv,   "B"sv};

constexpr std::array kBits = {"ACC.7"sv, "ACC.0"sv, "P1.0"sv, "P1.5"sv, "P3.2"sv,
                              "TR0"sv,   "TF0"sv,   "RI"sv,   "TI"sv,   "C"sv,
                              "EA"sv,    "20H.3"sv, "F0"sv};

// Plain ASCII and Windows-1250 comment words; 0xEA is e with ogonek, 0xF3
// o acute, 0xB3 l with stroke, 0x9C s acute, 0xB9 a with ogonek, 0xBF z dot.
constexpr std::array kCommentWords = {
    "licznik"sv,  "petla"sv,        "p\xEAtla"sv,   "op\xF3\x9Fnienia"sv, "wy\x9Clij"sv,
    "znak"sv,     "do"sv,           "portu"sv,      "zerowanie"sv,        "flagi"sv,
    "bajt"sv,     "odbierz"sv,      "z"sv,          "UART"sv,             "tablica"sv,
    "warto\x9C\xE6"sv, "pocz\xB9tkowa"sv, "ustaw"sv, "timer"sv,          "przerwanie"sv,
    "koniec"sv,   "we\xBF"sv,       "nast\xEApny"sv, "wy\x9Cwietlacz"sv, "b\xB3\xB9" "d"sv,
    "sprawdz"sv,  "klawisz"sv,      "load"sv,       "the"sv,              "counter"sv,
    "0FFH"sv,     "10"sv,           "'x'"sv,        "R7"sv,               "MOV"sv,
};

constexpr std::array kStringTexts = {
    "Hello, world"sv, "Velmora 8051"sv, "Wynik: "sv,   "ERROR"sv,
    "ABC;DEF"sv,      "12345"sv,        "Gotowe."sv,   "Temp = "sv,
};

class TCorpusWriter {
 public:
  explicit TCorpusWriter(std::uint32_t seed) : rng_(seed) {}

  // Appends one line, without its break.
  void Line(std::string& out) {
    const std::size_t begin = out.size();
    if (pendingStringTail_) {
      pendingStringTail_ = false;
      out += "continued on this line'";
      Comment(out, 30);
      return;
    }
    const std::uint32_t kind = rng_.Below(1000);
    if (kind < 60) {
      // blank
    } else if (kind < 130) {
      out += ';';
      Words(out, 2 + rng_.Below(6));
    } else if (kind < 180) {
      Label(out);
      out += ':';
    } else if (kind < 280) {
      Label(out);
      out += ":\t";
      Instruction(out);
      Comment(out, 25);
    } else if (kind < 380) {
      Directive(out);
    } else if (kind < 381) {
      // A string left open: the next line closes it.
      out += "\tDB\t'Komunikat ";
      pendingStringTail_ = true;
      return;
    } else {
      out += '\t';
      Instruction(out);
      Comment(out, 30);
    }
    if (rng_.Percent(8)) LowerCase(out, begin);
  }

 private:
  void Label(std::string& out) {
    out += rng_.Pick(kLabelStems);
    if (rng_.Percent(60)) out += std::to_string(rng_.Below(40));
  }

  void Register(std::string& out) { out += rng_.Pick(kRegisters); }

  void Immediate(std::string& out) {
    out += '#';
    switch (rng_.Below(6)) {
      case 0: out += std::to_string(rng_.Below(256)); break;
      case 1: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const std::uint32_t value = rng_.Below(256);
        if (value >= 0xA0) out += '0';
        out += kHex[value >> 4U];
        out += kHex[value & 15U];
        out += 'H';
        break;
      }
      case 2: out += "0FFH"; break;
      case 3: out += "1010B"; break;
      case 4: out += "'A'"; break;
      default: Label(out); break;
    }
  }

  void Instruction(std::string& out) {
    switch (rng_.Below(32)) {
      case 0: out += "MOV\tA,"; Immediate(out); break;
      case 1: out += "MOV\tA,"; Register(out); break;
      case 2: out += "MOV\t"; Register(out); out += ",A"; break;
      case 3: out += "MOV\tA,@R"; out += static_cast<char>('0' + rng_.Below(2)); break;
      case 4: out += "MOV\t@R0,A"; break;
      case 5: out += "MOV\tDPTR,#"; Label(out); break;
      case 6: out += "MOV\t"; out += rng_.Pick(kDirectAddresses); out += ','; Immediate(out); break;
      case 7: out += "MOVC\tA,@A+DPTR"; break;
      case 8: out += rng_.Percent(50) ? "MOVX\tA,@DPTR" : "MOVX\t@DPTR,A"; break;
      case 9: out += "ADD\tA,"; Immediate(out); break;
      case 10: out += "ADDC\tA,"; Register(out); break;
      case 11: out += "SUBB\tA,"; Immediate(out); break;
      case 12: out += "INC\t"; Register(out); break;
      case 13: out += rng_.Percent(50) ? "INC\tDPTR" : "DEC\tA"; break;
      case 14: out += rng_.Percent(50) ? "MUL\tAB" : "DIV\tAB"; break;
      case 15: out += "ANL\tA,#0FH"; break;
      case 16: out += "ORL\t"; out += rng_.Pick(kDirectAddresses); out += ",A"; break;
      case 17: out += "XRL\tA,"; Register(out); break;
      case 18: out += rng_.Percent(50) ? "CLR\tC" : "CLR\tA"; break;
      case 19: out += "SETB\t"; out += rng_.Pick(kBits); break;
      case 20: out += "CPL\t"; out += rng_.Pick(kBits); break;
      case 21: out += "CJNE\tA,"; Immediate(out); out += ','; Label(out); break;
      case 22: out += "DJNZ\t"; Register(out); out += ','; Label(out); break;
      case 23: {
        static constexpr std::array kJumps = {"JZ\t"sv, "JNZ\t"sv, "JC\t"sv, "JNC\t"sv,
                                              "SJMP\t"sv, "LJMP\t"sv, "AJMP\t"sv};
        out += rng_.Pick(kJumps);
        Label(out);
        break;
      }
      case 24: out += rng_.Percent(50) ? "JB\t" : "JNB\t"; out += rng_.Pick(kBits); out += ','; Label(out); break;
      case 25: out += rng_.Percent(50) ? "LCALL\t" : "ACALL\t"; Label(out); break;
      case 26: out += rng_.Percent(70) ? "RET" : "RETI"; break;
      case 27: out += "NOP"; break;
      case 28: out += rng_.Percent(50) ? "PUSH\tACC" : "POP\tPSW"; break;
      case 29: {
        static constexpr std::array kRotates = {"SWAP\tA"sv, "RL\tA"sv, "RLC\tA"sv, "RR\tA"sv,
                                                "RRC\tA"sv, "DA\tA"sv};
        out += rng_.Pick(kRotates);
        break;
      }
      case 30: out += "XCH\tA,"; Register(out); break;
      default: out += "JMP\t@A+DPTR"; break;
    }
  }

  void Directive(std::string& out) {
    switch (rng_.Below(8)) {
      case 0: out += "\tORG\t"; out += rng_.Percent(50) ? "0000H" : "100H"; break;
      case 1: Label(out); out += "\tEQU\t"; out += std::to_string(rng_.Below(128)); break;
      case 2: Label(out); out += " EQU 0"; out += std::to_string(rng_.Below(10)); out += "AH"; break;
      case 3: out += "\tDB\t'"; out += rng_.Pick(kStringTexts); out += "',0"; break;
      case 4: out += "\tDB\t"; out += std::to_string(rng_.Below(256)); out += ','; out += std::to_string(rng_.Below(256)); out += ",0FFH"; break;
      case 5: out += "\tDW\t"; Label(out); break;
      case 6: out += "\tDS\t"; out += std::to_string(1 + rng_.Below(16)); break;
      default: out += rng_.Percent(10) ? "\tEND" : "\tUSING\t0"; break;
    }
    Comment(out, 20);
  }

  void Comment(std::string& out, std::uint32_t chance) {
    if (!rng_.Percent(chance)) return;
    out += rng_.Percent(50) ? "\t; " : " ;";
    Words(out, 1 + rng_.Below(5));
  }

  void Words(std::string& out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += rng_.Pick(kCommentWords);
    }
  }

  static void LowerCase(std::string& out, std::size_t begin) {
    for (std::size_t i = begin; i < out.size(); ++i) {
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
  }

  TPcg32 rng_;
  bool pendingStringTail_ = false;
};

}  // namespace

std::string GenerateCorpus(std::size_t lines, std::uint32_t seed, TCorpusBreak lineBreak) {
  std::string out;
  out.reserve(lines * 24);
  TCorpusWriter writer(seed);
  const std::string_view breakBytes = lineBreak == TCorpusBreak::CRLF ? "\r\n" : "\n";
  for (std::size_t i = 0; i < lines; ++i) {
    writer.Line(out);
    out += breakBytes;
  }
  return out;
}

std::vector<std::string> GenerateCorpusLines(std::size_t lines, std::uint32_t seed) {
  std::vector<std::string> out;
  out.reserve(lines);
  TCorpusWriter writer(seed);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line;
    writer.Line(line);
    out.push_back(std::move(line));
  }
  return out;
}

std::string CorpusAsOneLine(std::size_t bytes) {
  std::string line;
  line.reserve(bytes + 256);
  // Past 400,000 lines' worth the same lines come round again.
  const std::vector<std::string> lines = GenerateCorpusLines(400'000);
  while (line.size() < bytes) {
    for (const std::string& l : lines) {
      if (line.size() >= bytes) break;
      line += l;
      line += ' ';
    }
  }
  return line;
}
