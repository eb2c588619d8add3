#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/codepage1250.h"

namespace {

using TCodePoints = std::vector<char32_t>;

TCodePoints Decode(std::string_view bytes) {
  TCodePoints out;
  DecodeUtf8(bytes, [&](char32_t cp) { out.push_back(cp); });
  return out;
}

// The same text fed to one decoder in pieces cut at the given places.
TCodePoints DecodeInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  TCodePoints out;
  TUtf8Decoder decoder;
  std::size_t from = 0;
  const auto sink = [&](char32_t cp) { out.push_back(cp); };
  for (const std::size_t cut : cuts) {
    decoder.Feed(bytes.substr(from, cut - from), sink);
    from = cut;
  }
  decoder.Feed(bytes.substr(from), sink);
  decoder.Finish(sink);
  return out;
}

bool ValidInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  TUtf8Validator validator;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    validator.Feed(bytes.substr(from, cut - from));
    from = cut;
  }
  validator.Feed(bytes.substr(from));
  return validator.Valid();
}

constexpr char32_t R = kReplacementCharacter;

// The one rule for what is not UTF-8, as every reader of UTF-8 applies it:
// a broken sequence is one replacement character however the bytes are
// cut into pieces, and validity agrees with it.
TEST(Utf8, OneReplacementPerBrokenSequenceWhateverThePieces) {
  struct Case {
    const char* name;
    std::string bytes;
    TCodePoints expected;
  };
  const Case cases[] = {
      {"ASCII", "a\x7F", {U'a', 0x7F}},
      {"shortest forms at each length's edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
      {"the replacement character itself", "\xEF\xBF\xBD", {R}},
      {"two-byte sequence cut at the end", "a\xC5", {U'a', R}},
      {"three-byte sequence cut at the end", "\xE2\x82", {R}},
      {"four-byte sequence cut at the end", "\xF0\x9F\x98", {R}},
      {"cut before ASCII", "\xE2\x82(", {R, U'('}},
      {"cut before another lead", "\xC5\xC5\x82", {R, 0x142}},
      {"stray continuation bytes", "\x80\xBF" "b", {R, R, U'b'}},
      {"one continuation byte too many", "\xC5\x82\x82", {0x142, R}},
      {"never a lead byte", "\xF8\xFF\xFE", {R, R, R}},
      {"overlong NUL", "\xC0\x80", {R}},
      {"overlong two-byte", "\xC1\xBF", {R}},
      {"overlong three-byte", "\xE0\x80\xAF", {R}},
      {"overlong three-byte at the edge", "\xE0\x9F\xBF", {R}},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", {R}},
      {"high surrogate", "\xED\xA0\x80", {R}},
      {"low surrogate", "\xED\xBF\xBF", {R}},
      {"just beyond U+10FFFF", "\xF4\x90\x80\x80", {R}},
      {"lead bytes beyond Unicode", "\xF5\x80\x80\x80\xF7\xBF\xBF\xBF", {R, R}},
      {"broken, then a character", "\xED\xA0\x80\xC4\x85", {R, 0x105}},
      {"overlong cut short", "\xE0\x80", {R}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.expected);
    // Well formed: nothing replaced (U+FFFD written out is a character).
    const bool wellFormed =
        std::find(c.expected.begin(), c.expected.end(), R) == c.expected.end() || c.bytes == "\xEF\xBF\xBD";
    EXPECT_EQ(IsValidUtf8(c.bytes), wellFormed);
    // Every cut into two and into three pieces, and one byte at a time.
    for (std::size_t i = 0; i <= c.bytes.size(); ++i) {
      EXPECT_EQ(DecodeInPieces(c.bytes, {i}), c.expected) << "cut at " << i;
      EXPECT_EQ(ValidInPieces(c.bytes, {i}), wellFormed) << "cut at " << i;
      for (std::size_t j = i; j <= c.bytes.size(); ++j) {
        EXPECT_EQ(DecodeInPieces(c.bytes, {i, j}), c.expected) << "cut at " << i << ", " << j;
      }
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < c.bytes.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(ValidInPieces(c.bytes, everyByte), wellFormed);
  }
}

// What the readers make of a broken sequence: U+FFFD where the text goes
// on as UTF-8, '?' where it becomes Windows-1250.
TEST(Utf8, ReadersReplaceAlike) {
  const std::string bytes = "a\xC5.\xC0\xAF\xED\xA0\x80\xE2\x82";
  EXPECT_EQ(ValidUtf8(bytes), "a\xEF\xBF\xBD.\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Cp1250FromUtf8(bytes), "a?.???");
  EXPECT_EQ(ValidUtf8("zażółć"), "zażółć");
}

TEST(Utf8, EncodingComesBackThroughTheDecoder) {
  for (const char32_t cp : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                            char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000},
                            char32_t{0x10FFFF}}) {
    const std::string bytes(EncodeUtf8(cp).View());
    EXPECT_EQ(Decode(bytes), TCodePoints{cp}) << std::hex << static_cast<unsigned>(cp);
    EXPECT_TRUE(IsValidUtf8(bytes)) << std::hex << static_cast<unsigned>(cp);
  }
}

// A plain byte-at-a-time check written from the table of well-formed
// sequences, to hold the validator's word-at-a-time path against. Returns
// the code points above U+007F, or nothing when ill formed.
std::optional<TCodePoints> Reference(std::string_view text) {
  TCodePoints out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[k])); };
    const unsigned lead = b(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    struct Form {
      unsigned leadLow, leadHigh, secondLow, secondHigh;
      std::size_t length;
    };
    static constexpr Form kForms[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (lead >= f.leadLow && lead <= f.leadHigh) form = &f;
    }
    if (form == nullptr || i + form->length > text.size()) return std::nullopt;
    if (b(i + 1) < form->secondLow || b(i + 1) > form->secondHigh) return std::nullopt;
    char32_t cp = lead & (0x7F >> form->length);
    for (std::size_t k = 1; k < form->length; ++k) {
      if (b(i + k) < 0x80 || b(i + k) > 0xBF) return std::nullopt;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    out.push_back(cp);
    i += form->length;
  }
  return out;
}

// The replacement rule written out over a whole text, index by index.
TCodePoints ReferenceDecode(std::string_view text) {
  TCodePoints out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[k])); };
    const unsigned lead = b(i);
    std::size_t announced = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (lead >= 0xC0 && lead <= 0xDF) announced = 1, minimum = 0x80;
    if (lead >= 0xE0 && lead <= 0xEF) announced = 2, minimum = 0x800;
    if (lead >= 0xF0 && lead <= 0xF7) announced = 3, minimum = 0x10000;
    if (announced == 0) {
      out.push_back(R);
      ++i;
      continue;
    }
    char32_t cp = lead & (0x3F >> announced);
    std::size_t taken = 0;
    while (taken < announced && i + 1 + taken < text.size() && (b(i + 1 + taken) & 0xC0) == 0x80) {
      cp = (cp << 6) | (b(i + 1 + taken) & 0x3F);
      ++taken;
    }
    const bool ok = taken == announced && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back(ok ? cp : R);
    i += 1 + taken;
  }
  return out;
}

// Texts as files hold them: long ASCII runs, Polish letters, now and then
// a character from further up and, in some texts, a byte that breaks it.
std::string RandomText(std::mt19937& rng) {
  std::string text;
  const int parts = std::uniform_int_distribution<int>(0, 12)(rng);
  const bool breakIt = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
  for (int p = 0; p < parts; ++p) {
    const int run = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int k = 0; k < run; ++k) text += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng));
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0: text += "\xC5\x82"; break;              // ł
      case 1: text += "\xC4\x85\xC4\x99"; break;      // ąę
      case 2: text += "\xE2\x82\xAC"; break;          // €
      case 3: text += "\xF0\x9F\x98\x80"; break;      // beyond the BMP
      case 4: text += "\r\n"; break;
      default: break;
    }
  }
  if (breakIt) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    text.insert(at, 1, static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng)));
  }
  return text;
}

TEST(Utf8, WordAtATimeAgreesWithTheByteAtATimeReference) {
  std::mt19937 rng(20270101);
  int broken = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng);
    // Every alignment of the text's start against an eight-byte word.
    for (std::size_t skip = 0; skip < 16 && skip <= text.size(); ++skip) {
      const std::string_view view = std::string_view(text).substr(skip);
      const std::optional<TCodePoints> expected = Reference(view);
      broken += !expected;
      TUtf8Validator validator;
      TUtf8Decoder decoder;
      TCodePoints seen;
      TCodePoints decoded;
      const auto onDecoded = [&](char32_t cp) { decoded.push_back(cp); };
      // In pieces cut at random places, as a file is read.
      std::size_t from = 0;
      while (from < view.size()) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 24)(rng);
        const std::string_view piece = view.substr(from, n);
        validator.Feed(piece, [&](char32_t cp) { seen.push_back(cp); });
        decoder.Feed(piece, onDecoded, [&](std::string_view ascii) {
          for (const char c : ascii) decoded.push_back(static_cast<unsigned char>(c));
        });
        from += n;
      }
      decoder.Finish(onDecoded);
      ASSERT_EQ(decoded, ReferenceDecode(view)) << "text " << text << " from " << skip;
      ASSERT_EQ(validator.Valid(), expected.has_value()) << "text " << text << " from " << skip;
      ASSERT_EQ(IsValidUtf8(view), expected.has_value()) << "text " << text << " from " << skip;
      if (expected) {
        ASSERT_EQ(seen, *expected);
        ASSERT_EQ(validator.SawNonAscii(), !expected->empty());
        ASSERT_EQ(HasNonAscii(view), !expected->empty());
      }
    }
  }
  // Both verdicts came up often.
  EXPECT_GT(broken, 3000);
}

TEST(Utf8, TheFirstByteAboveAsciiIsFoundAtEveryPlaceOfAWord) {
  for (std::size_t length = 1; length < 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'x');
      text[at] = '\x80';
      EXPECT_FALSE(IsValidUtf8(text)) << length << " " << at;
      EXPECT_TRUE(HasNonAscii(text)) << length << " " << at;
      text.replace(at, 1, "\xC5\x82");
      TUtf8Validator validator;
      TCodePoints seen;
      validator.Feed(text, [&](char32_t cp) { seen.push_back(cp); });
      EXPECT_TRUE(validator.Valid()) << length << " " << at;
      EXPECT_EQ(seen, TCodePoints{0x142}) << length << " " << at;
      // Cut short at the end of the text.
      EXPECT_FALSE(IsValidUtf8(std::string_view(text).substr(0, at + 1))) << length << " " << at;
    }
    EXPECT_FALSE(HasNonAscii(std::string(length, 'x')));
  }
}

}  // namespace
