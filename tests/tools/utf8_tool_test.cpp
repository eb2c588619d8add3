// velmora-highlight on UTF-8 sources: coloured as the editor reads them,
// the text shown as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/scratch_file.h"
#include "tools/highlight_tool.h"

namespace {

namespace fs = std::filesystem;

std::string RunOn(const std::vector<std::string>& args) {
  const TScratchFile in, out, err;
  THighlightStreams streams;
  streams.in = in.Get();
  streams.out = out.Get();
  streams.err = err.Get();
  EXPECT_EQ(RunHighlightTool(args, streams), 0);
  return StreamContents(streams.out);
}

TEST(HighlightToolUtf8, ShowsTheTextAsItWasAndColoursItAsTheEditorDoes) {
  const fs::path dir = fs::temp_directory_path() / "velmora-highlight-utf8";
  fs::create_directories(dir);
  struct Case {
    std::string name;
    std::string bytes;
    std::string shown;   // in the html page
    std::string tokens;  // the comment's word in the tokens format
  };
  for (const Case& c : {
           Case{"bom.asm", "\xEF\xBB\xBF; zażółć\nNOP\n", "; zażółć", "za\xBF\xF3\xB3\xE6"},
           Case{"plain.asm", "; Łódź\r\nNOP", "; Łódź", "\xA3\xF3\x64\x9F"},
           // Windows-1250 bytes stay what they are.
           Case{"cp.asm", "; \xB3\xF3\x64\x9F\nNOP", "; łódź", "\xB3\xF3\x64\x9F"},
       }) {
    const std::string file = (dir / c.name).string();
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::string html = RunOn({"--format", "html", file});
    EXPECT_NE(html.find(">" + c.shown + "<"), std::string::npos) << c.name << html;
    const std::string tokens = RunOn({"--format", "tokens", file});
    EXPECT_NE(tokens.find("\t" + c.tokens + "\n"), std::string::npos) << c.name << tokens;
    // The same lines either way: NOP on line 2.
    EXPECT_NE(tokens.find("2\t0\t3\t"), std::string::npos) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
