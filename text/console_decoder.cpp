#include "text/console_decoder.h"

#include <array>

#include "text/codepage1250.h"
#include "text/codepage852.h"
#include "text/utf8.h"

namespace {

// The bytes of the eighteen Polish letters, small and capital.
constexpr std::array<unsigned char, 18> kPolish852 = {0xA5, 0xA4, 0x86, 0x8F, 0xA9, 0xA8, 0x88, 0x9D, 0xE4,
                                                      0xE3, 0xA2, 0xE0, 0x98, 0x97, 0xAB, 0x8D, 0xBE, 0xBD};
constexpr std::array<unsigned char, 18> kPolish1250 = {0xB9, 0xA5, 0xE6, 0xC6, 0xEA, 0xCA, 0xB3, 0xA3, 0xF1,
                                                       0xD1, 0xF3, 0xD3, 0x9C, 0x8C, 0x9F, 0x8F, 0xBF, 0xAF};

struct TPolishTable {
  std::array<bool, 256> cp852{};
  std::array<bool, 256> cp1250{};
  constexpr TPolishTable() {
    for (const unsigned char b : kPolish852) cp852[b] = true;
    for (const unsigned char b : kPolish1250) cp1250[b] = true;
  }
};
constexpr TPolishTable kPolish;

// Polish letters each single-byte reading finds.
struct TCounts {
  std::size_t cp852 = 0;
  std::size_t cp1250 = 0;
};

TCounts CountPolish(std::string_view text) {
  TCounts counts;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    counts.cp852 += kPolish.cp852[b];
    counts.cp1250 += kPolish.cp1250[b];
  }
  return counts;
}

std::optional<TConsoleEncoding> SingleByteChoice(TCounts counts) {
  if (counts.cp852 == counts.cp1250) return std::nullopt;
  return counts.cp852 > counts.cp1250 ? TConsoleEncoding::Cp852 : TConsoleEncoding::Cp1250;
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<TConsoleEncoding> EncodingEvidence(std::string_view bytes) {
  if (!HasNonAscii(bytes)) return std::nullopt;
  if (IsValidUtf8(bytes)) return TConsoleEncoding::Utf8;
  return SingleByteChoice(CountPolish(bytes));
}

std::string DecodeAs(TConsoleEncoding encoding, std::string_view bytes) {
  switch (encoding) {
    case TConsoleEncoding::Cp852: return Cp852ToUtf8(bytes);
    case TConsoleEncoding::Cp1250: return Cp1250ToUtf8(bytes);
    case TConsoleEncoding::Utf8: break;
  }
  return ValidUtf8(bytes);
}

std::string DecodeConsoleOutput(std::string_view bytes) {
  // The code page of the whole output, from the lines that are not UTF-8:
  // one line may well not tell, the whole output seldom fails to.
  TCounts counts;
  ForEachOutputLine(bytes, [&](std::string_view line, std::string_view) {
    if (HasNonAscii(line) && !IsValidUtf8(line)) {
      const TCounts c = CountPolish(line);
      counts.cp852 += c.cp852;
      counts.cp1250 += c.cp1250;
    }
  });
  const TConsoleEncoding codePage = SingleByteChoice(counts).value_or(TConsoleEncoding::Cp852);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  ForEachOutputLine(bytes, [&](std::string_view line, std::string_view lineBreak) {
    line = WithoutCr(line);
    out += DecodeAs(IsValidUtf8(line) ? TConsoleEncoding::Utf8 : codePage, line);
    out += lineBreak;
  });
  return out;
}

std::string TConsoleDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  const std::size_t lastBreak = pending_.rfind('\n');
  if (lastBreak == std::string::npos) return {};
  std::string out;
  ForEachOutputLine(std::string_view(pending_).substr(0, lastBreak + 1),
                    [&](std::string_view line, std::string_view lineBreak) {
                      out += DecodeLine(line);
                      out += lineBreak;
                    });
  pending_.erase(0, lastBreak + 1);
  return out;
}

std::string TConsoleDecoder::Flush() {
  std::string out = DecodeLine(pending_);
  pending_.clear();
  return out;
}

std::string TConsoleDecoder::DecodeLine(std::string_view line) {
  if (const auto evidence = EncodingEvidence(line)) {
    // UTF-8 lines (wine's own) do not say how the program's next lines are
    // written; a code page does.
    if (*evidence != TConsoleEncoding::Utf8) last_ = evidence;
    return DecodeAs(*evidence, line);
  }
  if (IsValidUtf8(line)) return std::string(line);
  return DecodeAs(last_.value_or(TConsoleEncoding::Cp852), line);
}
