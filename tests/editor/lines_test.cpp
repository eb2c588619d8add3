#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "editor/lines.h"

namespace {

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  TLineBreak style;
  std::string written;
};

class FileBytes : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileBytes, ReadAndWriteBack) {
  const FileCase& c = GetParam();
  std::vector<std::string> lines;
  EXPECT_EQ(TEditorLines::SplitFileBytes(c.bytes, lines), c.style);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(TEditorLines::JoinFileBytes(lines, c.style), c.written);

  // The stored form must agree with the plain one.
  TEditorLines stored;
  stored.AssignFileBytes(c.bytes);
  ASSERT_EQ(stored.Count(), static_cast<int>(c.lines.size()));
  for (int i = 0; i < stored.Count(); ++i) EXPECT_EQ(stored.Text(i), c.lines[i]);
  EXPECT_EQ(stored.LineBreak(), c.style);
  EXPECT_EQ(stored.FileBytes(), c.written);
  std::ostringstream out;
  stored.WriteFileBytes(out);
  EXPECT_EQ(out.str(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileBytes,
    ::testing::Values(
        FileCase{"CrLfWithFinalBreak", "A\r\nB\r\n", {"A", "B", ""}, TLineBreak::CRLF, "A\r\nB\r\n"},
        FileCase{"LfOnly", "A\nB", {"A", "B"}, TLineBreak::LF, "A\nB"},
        FileCase{"CrOnly", "A\rB\r", {"A", "B", ""}, TLineBreak::CR, "A\rB\r"},
        FileCase{"MixedBecomesCrLf", "A\rB\nC", {"A", "B", "C"}, TLineBreak::CRLF, "A\r\nB\r\nC"},
        FileCase{"LfThenCrIsTwoBreaks", "A\n\rB", {"A", "", "B"}, TLineBreak::CRLF, "A\r\n\r\nB"},
        FileCase{"Empty", "", {}, TLineBreak::CRLF, ""},
        FileCase{"OnlyABreak", "\n", {"", ""}, TLineBreak::LF, "\n"},
        FileCase{"NoBreak", "x", {"x"}, TLineBreak::CRLF, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileBytes, EveryByteButBreaksSurvivesInALine) {
  std::string line;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') line += static_cast<char>(b);
  const std::string bytes = line + "\n" + line;
  TEditorLines stored;
  stored.AssignFileBytes(bytes);
  ASSERT_EQ(stored.Count(), 2);
  EXPECT_EQ(stored.Text(0), line);
  EXPECT_EQ(stored.FileBytes(), bytes);
}

// A file read in pieces gives the lines and style of the whole file,
// wherever the pieces are cut (inside a line, between CR and LF, after a
// final break). The reference follows the reading rules step by step.
TEST(FileBytes, PiecesGiveTheSameLinesAsTheWholeFile) {
  auto reference = [](const std::string& bytes, std::vector<std::string>& out) {
    out.clear();
    bool cr = false, lf = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t end = pos;
      while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
      out.push_back(bytes.substr(pos, end - pos));
      pos = end;
      if (pos < bytes.size() && bytes[pos] == '\r') ++pos, cr = true;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos, lf = true;
    }
    if (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n')) out.push_back("");
    return cr && !lf ? TLineBreak::CR : lf && !cr ? TLineBreak::LF : TLineBreak::CRLF;
  };
  std::mt19937 rng(1250);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 24, 'x');
    for (char& c : bytes) c = "xy\r\n"[rng() % 4];
    std::vector<std::string> expected;
    const TLineBreak style = reference(bytes, expected);
    // Cut at random places, with a few empty pieces among them.
    std::vector<std::string> pieces;
    for (std::size_t pos = 0; pos <= bytes.size();) {
      const std::size_t n = std::min<std::size_t>(rng() % 4, bytes.size() - pos);
      pieces.push_back(bytes.substr(pos, n));
      pos += n;
      if (n == 0 && pos == bytes.size()) break;
    }
    TEditorLines stored;
    stored.AssignFilePieces([&](const auto& sink) {
      for (const auto& p : pieces) sink(p);
    });
    std::vector<std::string> got;
    for (int i = 0; i < stored.Count(); ++i) got.emplace_back(stored.Text(i));
    ASSERT_EQ(got, expected) << "bytes " << ::testing::PrintToString(bytes);
    ASSERT_EQ(stored.LineBreak(), style) << "bytes " << ::testing::PrintToString(bytes);
  }
}

// The blocks must behave exactly like a plain vector of lines through
// inserts, batch inserts, deletes across block borders and replacements;
// so must ranges of lines joined across them.
TEST(LineBlocks, MatchAPlainListThroughRandomChanges) {
  std::mt19937 rng(42);
  TEditorLines lines;
  std::vector<std::string> model;
  auto randomText = [&] {
    std::string s(rng() % 12, 'a');
    for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
    return s;
  };
  for (int step = 0; step < 4000; ++step) {
    const int n = static_cast<int>(model.size());
    switch (rng() % 5) {
      case 0: {
        const int at = static_cast<int>(rng() % (n + 1));
        const std::string t = randomText();
        lines.Insert(at, t);
        model.insert(model.begin() + at, t);
        break;
      }
      case 1: {
        const int at = static_cast<int>(rng() % (n + 1));
        std::vector<std::string> batch(rng() % 1500);
        for (auto& t : batch) t = randomText();
        lines.InsertLines(at, std::vector<std::string_view>(batch.begin(), batch.end()));
        model.insert(model.begin() + at, batch.begin(), batch.end());
        break;
      }
      case 2:
      case 3: {
        if (n == 0) break;
        const int at = static_cast<int>(rng() % n);
        const int count = static_cast<int>(rng() % std::min(n - at, 1200) + 1);
        lines.Delete(at, count);
        model.erase(model.begin() + at, model.begin() + at + count);
        break;
      }
      case 4: {
        if (n == 0) break;
        const int at = static_cast<int>(rng() % n);
        const std::string t = randomText();
        lines.Set(at, t);
        lines.SetRange(at, static_cast<RangeState>(step));
        model[at] = t;
        EXPECT_EQ(lines.Range(at), static_cast<RangeState>(step));
        break;
      }
    }
    ASSERT_TRUE(lines.CheckConsistency()) << "step " << step;
    ASSERT_EQ(lines.Count(), static_cast<int>(model.size()));
    if (step % 50 == 0 || model.size() < 100) {
      for (int i = 0; i < lines.Count(); ++i) ASSERT_EQ(lines.Text(i), model[i]) << "step " << step;
    }
    // A range of lines joined, across blocks, cut inside its first and
    // last line (or past their ends).
    if (!model.empty()) {
      const int first = static_cast<int>(rng() % model.size());
      const int last = first + static_cast<int>(rng() % std::min<std::size_t>(model.size() - first, 3000));
      const std::size_t from = rng() % 14;
      const std::size_t to = first == last ? from + rng() % 14 : rng() % 14;
      std::string expected;
      for (int i = first; i <= last; ++i) expected += model[i] + (i < last ? "\n" : "");
      const std::size_t lastStart = expected.size() - model[last].size();
      expected = expected.substr(0, lastStart + std::min(to, model[last].size()));
      expected.erase(0, std::min(from, std::min(model[first].size(), expected.size())));
      ASSERT_EQ(lines.JoinedRange(first, from, last, to), expected) << "step " << step;
    }
  }
}

}  // namespace
