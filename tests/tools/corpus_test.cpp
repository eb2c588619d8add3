#include "bench/corpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

TEST(Corpus, SameBytesForTheSameSeedOnEveryPlatform) {
  const std::string text = GenerateCorpus(2000);
  EXPECT_EQ(text, GenerateCorpus(2000, 8051));
  EXPECT_NE(text, GenerateCorpus(2000, 8052));
  // Pinned, so that a change of generator or standard library that alters
  // the benchmark input shows here.
  EXPECT_EQ(Fnv1a(text), 0x25a1f14c5157a3d8ULL) << std::hex << Fnv1a(text);
}

TEST(Corpus, LinesAndBreaks) {
  const std::string lf = GenerateCorpus(500, 7);
  const std::string crlf = GenerateCorpus(500, 7, TCorpusBreak::CRLF);
  const auto lines = GenerateCorpusLines(500, 7);
  ASSERT_EQ(lines.size(), 500u);
  std::string joinedLf;
  std::string joinedCrlf;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    joinedLf += line + "\n";
    joinedCrlf += line + "\r\n";
  }
  EXPECT_EQ(lf, joinedLf);
  EXPECT_EQ(crlf, joinedCrlf);
  EXPECT_TRUE(GenerateCorpus(0).empty());
}

TEST(Corpus, LooksLike8051Source) {
  const std::string text = GenerateCorpus(5000);
  for (const char* piece : {"\n\n", ":\n", "\tMOV\tA,#", "@R0", "@A+DPTR", "ACC.7", "\tORG\t", "EQU", "\tDB\t'",
                            "\tEND", "; ", "0FFH", "\t", "mov\t", "\xEA"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  // A string left open on one line is closed on the next.
  const std::size_t open = text.find("\tDB\t'Komunikat \n");
  ASSERT_NE(open, std::string::npos);
  EXPECT_EQ(text.compare(open + 16, 23, "continued on this line'"), 0);
}

}  // namespace
