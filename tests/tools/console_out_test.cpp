// What the command-line tools write: a console gets characters (however
// the UTF-8 is cut into pieces), a file or pipe the UTF-8 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/tools/scratch_file.h"
#include "tools/asm_tool.h"
#include "tools/console_out.h"
#include "tools/highlight_tool.h"
#include "tools/sim_tool.h"

namespace {

namespace fs = std::filesystem;

class TFakeConsole : public TConsoleSink {
 public:
  bool WriteWide(std::u16string_view text) override {
    shown.append(text);
    return true;
  }
  std::u16string shown;
};

// The stream counts as a console for as long as it lives.
class ConsoleStream {
 public:
  ConsoleStream() { TConsoleOut::UseSinkFor(file_.Get(), console_); }
  ~ConsoleStream() { TConsoleOut::UseSinkFor(file_.Get(), nullptr); }
  std::FILE* Get() const { return file_.Get(); }
  const std::u16string& Shown() const { return console_->shown; }

 private:
  TScratchFile file_;
  std::shared_ptr<TFakeConsole> console_ = std::make_shared<TFakeConsole>();
};

TEST(Utf16Pieces, TheSameCharactersHoweverTheTextIsCut) {
  const std::string text = "B\xC5\x81\xC4\x84" "D 26: \xE2\x80\x9Ez\xC5\xBC\xE2\x80\x9D \xF0\x9F\x98\x80!";
  const std::u16string whole = u"BŁĄD 26: „zż” \U0001F600!";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t second = cut; second <= text.size(); ++second) {
      TUtf16Pieces pieces;
      std::u16string got = pieces.Feed(text.substr(0, cut));
      got += pieces.Feed(text.substr(cut, second - cut));
      got += pieces.Feed(text.substr(second));
      got += pieces.Finish();
      ASSERT_EQ(got, whole) << "cut at " << cut << " and " << second;
    }
  }
}

TEST(Utf16Pieces, BrokenSequencesBecomeOneReplacementEach) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string shown;
  };
  const Case cases[] = {
      {"a lead byte at the end", "A\xC5", u"A\uFFFD"},
      {"a lead byte before ASCII", "\xC5" "A", u"\uFFFDA"},
      {"a lone continuation byte", "A\x81" "B", u"A\uFFFDB"},
      {"a code page 1250 letter", "\xA5", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUtf16Pieces pieces;
    std::u16string got = pieces.Feed(c.bytes);
    got += pieces.Finish();
    EXPECT_EQ(got, c.shown);
  }
}

class ToolOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-console-test-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
    source_ = (dir_ / "prog.asm").string();
    std::ofstream(source_, std::ios::binary) << "\tMOV A,#NIC\r\n\tEND\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string source_;
};

TEST_F(ToolOutput, TheAssemblersRecordsReachAConsoleAsCharactersAndAFileAsUtf8) {
  {
    const ConsoleStream out, err;
    EXPECT_EQ(RunAsmTool({"--check", source_}, {out.Get(), err.Get()}), 1);
    std::u16string expected;
    for (const char c : source_) expected.push_back(static_cast<unsigned char>(c));
    expected += u":1: BŁĄD 26: NIEZNANY SYMBOL\n";
    EXPECT_EQ(out.Shown(), expected);
    EXPECT_EQ(StreamContents(out.Get()), "") << "no bytes beside the characters";
    // The summary of a full run too.
    EXPECT_EQ(RunAsmTool({source_}, {out.Get(), err.Get()}), 1);
    EXPECT_NE(out.Shown().find(u"Liczba błędów: 1\n"), std::u16string::npos);
    // And a usage error on the error stream.
    EXPECT_EQ(RunAsmTool({}, {out.Get(), err.Get()}), 2);
    EXPECT_EQ(err.Shown().substr(0, 13), u"velmora-asm: ");
  }
  const TScratchFile file, errFile;
  EXPECT_EQ(RunAsmTool({"--check", source_}, {file.Get(), errFile.Get()}), 1);
  EXPECT_EQ(StreamContents(file.Get()), source_ + ":1: B\xC5\x81\xC4\x84" "D 26: NIEZNANY SYMBOL\n");
}

TEST_F(ToolOutput, TheHighlightersTextAndMessagesReachAConsoleAsCharacters) {
  std::ofstream(source_, std::ios::binary | std::ios::trunc) << "; \xBF\xF3\xB3w\r\n";  // "żółw" in 1250
  const TScratchFile in;
  const ConsoleStream out, err;
  THighlightStreams streams;
  streams.in = in.Get();
  streams.out = out.Get();
  streams.err = err.Get();
  EXPECT_EQ(RunHighlightTool({"--format", "html", source_}, streams), 0);
  EXPECT_NE(out.Shown().find(u"żółw"), std::u16string::npos);
  EXPECT_EQ(StreamContents(out.Get()), "");
  // The tools take their arguments as UTF-8 on every system.
  const std::u8string folder = dir_.u8string();
  const std::string missing = std::string(folder.begin(), folder.end()) + "/brak-\xC5\xBC\xC3\xB3\xC5\x82wia.asm";
  EXPECT_EQ(RunHighlightTool({missing}, streams), 1);
  EXPECT_NE(err.Shown().find(u"brak-żółwia.asm"), std::u16string::npos) << StreamContents(err.Get());
  EXPECT_EQ(StreamContents(err.Get()), "");
}

}  // namespace

TEST_F(ToolOutput, TheSimulatorsBoardAndFaultReachAConsoleAsCharacters) {
  // One byte of code, A5H, which is no instruction: the run stops at once.
  const std::string hex = (dir_ / "a5.hex").string();
  std::ofstream(hex, std::ios::binary) << ":01000000A55A\r\n:00000001FF\r\n";
  const ConsoleStream out, err;
  EXPECT_EQ(RunSimTool({"--time", "10ms", hex}, {out.Get(), err.Get()}), 1);
  EXPECT_NE(out.Shown().find(u"┌────────────────┐"), std::u16string::npos);
  EXPECT_NE(out.Shown().find(u"Wyświetlacz"), std::u16string::npos);
  EXPECT_NE(err.Shown().find(u"A5H"), std::u16string::npos);
  EXPECT_EQ(err.Shown().substr(0, 13), u"velmora-sim: ");
  EXPECT_EQ(StreamContents(out.Get()), "") << "no bytes beside the characters";
  EXPECT_EQ(StreamContents(err.Get()), "");
  // A usage error as well.
  EXPECT_EQ(RunSimTool({"--time", "soon", hex}, {out.Get(), err.Get()}), 2);
  EXPECT_NE(err.Shown().find(u"'soon' is no time"), std::u16string::npos);
}
