// The golden programs: every tests/highlighter/golden/NAME.asm scanned by
// velmora-highlight --format tokens gives the bytes of NAME.tokens beside
// it. scripts/golden shows how the output differs and writes it anew when
// a change of the colouring is meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/scratch_file.h"
#include "tools/highlight_tool.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TokensOf(const fs::path& program) {
  const TScratchFile out, err;
  THighlightStreams streams;
  streams.out = out.Get();
  streams.err = err.Get();
  EXPECT_EQ(RunHighlightTool({"--format", "tokens", program.string()}, streams), 0) << program;
  return StreamContents(streams.out);
}

// The first line where two outputs part, for the message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "none";
    if (x != y || moreA != moreB) {
      return "output line " + std::to_string(line) + ": expected \"" + (moreA ? x : "(end)") + "\", got \"" +
             (moreB ? y : "(end)") + "\"";
    }
  }
}

}  // namespace

TEST(Golden, TokensOfTheGoldenProgramsAreTheCommittedOnes) {
  const fs::path folder = fs::path(VELMORA_SOURCE_DIR) / "tests" / "highlighter" / "golden";
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".asm") programs.push_back(entry.path());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_GE(programs.size(), 3u) << folder;
  for (const fs::path& program : programs) {
    fs::path expectedPath = program;
    expectedPath.replace_extension(".tokens");
    ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath << " is missing: scripts/golden --write makes it";
    const std::string expected = ReadFile(expectedPath);
    const std::string actual = TokensOf(program);
    EXPECT_FALSE(expected.empty()) << expectedPath;
    EXPECT_TRUE(actual == expected) << program.filename() << ", " << FirstDifference(expected, actual)
                                    << " (scripts/golden shows the whole difference)";
  }
}
