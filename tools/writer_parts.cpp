#include "tools/writer_parts_p.h"

#include "text/codepage1250.h"
#include "text/utf8.h"

// The tables are built at start-up, the display table first: the others
// are made from it, so they stay in this one file.
namespace writers {
namespace {

std::array<TUtf8Bytes, 256> MakeDisplayTable() {
  std::array<TUtf8Bytes, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(b));
    if (b == '\t') {
      cp = b;
    } else if (cp < 0x20) {
      cp = 0x2400 + cp;  // control pictures
    } else if (cp == 0x7F) {
      cp = 0x2421;
    } else if (cp >= 0x80 && cp < 0xA0) {
      cp = kReplacementCharacter;  // unassigned in the code page
    }
    table[b] = EncodeUtf8(cp);
  }
  return table;
}

const std::array<TUtf8Bytes, 256> kDisplay = MakeDisplayTable();

std::uint64_t Pack(std::string_view bytes) {
  std::array<char, 8> word{};
  for (std::size_t i = 0; i < bytes.size(); ++i) word[i] = bytes[i];
  word[7] = static_cast<char>(bytes.size());
  std::uint64_t packed = 0;
  std::memcpy(&packed, word.data(), 8);
  return packed;
}

TByteTable MakeDisplayBytes(bool html) {
  TByteTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    const TUtf8Bytes& u = kDisplay[b];
    std::string_view bytes = u.View();
    if (html && b == '&') bytes = "&amp;";
    if (html && b == '<') bytes = "&lt;";
    if (html && b == '>') bytes = "&gt;";
    table[b] = Pack(bytes);
  }
  return table;
}

TByteTable MakeTokenBytes() {
  static constexpr char kHex[] = "0123456789abcdef";
  TByteTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char plain = static_cast<char>(b);
    const char escape[] = {'\\', 'x', kHex[b >> 4U], kHex[b & 15U]};
    std::string_view bytes(escape, 4);
    if (b == '\\') {
      bytes = "\\\\";
    } else if (b == '\t') {
      bytes = "\\t";
    } else if (b == '\r') {
      bytes = "\\r";
    } else if (b == '\n') {
      bytes = "\\n";
    } else if (b >= 0x20) {
      bytes = std::string_view(&plain, 1);
    }
    table[b] = Pack(bytes);
  }
  return table;
}

}  // namespace

const TByteTable kAnsiBytes = MakeDisplayBytes(false);
const TByteTable kHtmlBytes = MakeDisplayBytes(true);
const TByteTable kTokenBytes = MakeTokenBytes();

void WriteThroughTable(TOutputBuffer& out, std::string_view text, const TByteTable& table) {
  constexpr std::size_t kPiece = 1 << 16;
  while (!text.empty()) {
    const std::size_t n = text.size() < kPiece ? text.size() : kPiece;
    char* const begin = out.Reserve(n * 5 + 8);
    char* d = begin;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t word = table[static_cast<unsigned char>(text[i])];
      std::memcpy(d, &word, 8);
      d += word >> 56U;
    }
    out.Commit(static_cast<std::size_t>(d - begin));
    text.remove_prefix(n);
  }
}

}  // namespace writers

std::string_view DisplayUtf8(unsigned char byte) {
  return writers::kDisplay[byte].View();
}
