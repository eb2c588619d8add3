#include "platform/assembler_output.h"

#include <array>

#include "platform/codepage1250.h"
#include "platform/codepage852.h"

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

// Length of the valid UTF-8 sequence at text[i] (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t length;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool HasHighBytes(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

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

// Calls onLine(line, lineBreak) for every line of text, the last one
// possibly without a break.
template <typename F>
void ForEachLine(std::string_view text, F&& onLine) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      onLine(text.substr(start), std::string_view());
      return;
    }
    onLine(text.substr(start, end - start), text.substr(end, 1));
    start = end + 1;
  }
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<TConsoleEncoding> EncodingEvidence(std::string_view bytes) {
  if (!HasHighBytes(bytes)) return std::nullopt;
  if (IsValidUtf8(bytes)) return TConsoleEncoding::Utf8;
  return SingleByteChoice(CountPolish(bytes));
}

std::string DecodeAs(TConsoleEncoding encoding, std::string_view bytes) {
  switch (encoding) {
    case TConsoleEncoding::Cp852: return Cp852ToUtf8(bytes);
    case TConsoleEncoding::Cp1250: return Cp1250ToUtf8(bytes);
    case TConsoleEncoding::Utf8: break;
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceAt(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string DecodeConsoleOutput(std::string_view bytes) {
  // The code page of the whole output, from the lines that are not UTF-8:
  // one line may well not tell, the whole output seldom fails to.
  TCounts counts;
  ForEachLine(bytes, [&](std::string_view line, std::string_view) {
    if (HasHighBytes(line) && !IsValidUtf8(line)) {
      const TCounts c = CountPolish(line);
      counts.cp852 += c.cp852;
      counts.cp1250 += c.cp1250;
    }
  });
  const TConsoleEncoding codePage = SingleByteChoice(counts).value_or(TConsoleEncoding::Cp852);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  ForEachLine(bytes, [&](std::string_view line, std::string_view lineBreak) {
    line = WithoutCr(line);
    out += DecodeAs(IsValidUtf8(line) ? TConsoleEncoding::Utf8 : codePage, line);
    out += lineBreak;
  });
  return out;
}

bool IsWineNoise(std::string_view line) {
  line = WithoutCr(line);
  const bool channel = line.size() > 5 && line[4] == ':' &&
                       line.substr(0, 4).find_first_not_of("0123456789abcdef") == std::string_view::npos &&
                       (line.substr(5).rfind("err:", 0) == 0 || line.substr(5).rfind("warn:", 0) == 0 ||
                        line.substr(5).rfind("fixme:", 0) == 0 || line.substr(5).rfind("trace:", 0) == 0);
  // What wine says while it sets up a new prefix, before the program runs
  // (its own rundll32 is missing where the 32-bit part is).
  const bool setup = line.rfind("wine: created the configuration directory ", 0) == 0 ||
                     line.rfind("wine: configuration in ", 0) == 0 ||
                     (line.rfind("wine: failed to open ", 0) == 0 &&
                      line.find("\\rundll32.exe\"") != std::string_view::npos);
  return channel || setup || line == "it looks like wine32 is missing, you should install it." ||
         line == "multiarch needs to be enabled first.  as root, please" ||
         line == "execute \"dpkg --add-architecture i386 && apt-get update &&" || line == "apt-get install wine32:i386\"";
}

std::string WithoutWineNoise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachLine(text, [&](std::string_view line, std::string_view lineBreak) {
    if (IsWineNoise(line)) return;
    out.append(line);
    out.append(lineBreak);
  });
  return out;
}

std::string TConsoleDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  const std::size_t lastBreak = pending_.rfind('\n');
  if (lastBreak == std::string::npos) return {};
  std::string out;
  ForEachLine(std::string_view(pending_).substr(0, lastBreak + 1),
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
