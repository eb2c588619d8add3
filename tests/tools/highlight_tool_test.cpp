#include "tools/highlight_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "highlighter/rule_highlighter.h"
#include "tests/tools/scratch_file.h"
#include "tools/token_writers.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

class HighlightTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-highlight-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteFixture(const std::string& name, std::string_view bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  static TToolResult Run(const std::vector<std::string>& args, std::string_view input = {}) {
    const TScratchFile in, out, err;
    THighlightStreams streams;
    streams.in = in.Get();
    streams.out = out.Get();
    streams.err = err.Get();
    if (!input.empty()) std::fwrite(input.data(), 1, input.size(), streams.in);
    std::rewind(streams.in);
    TToolResult result;
    result.status = RunHighlightTool(args, streams);
    result.out = StreamContents(streams.out);
    result.err = StreamContents(streams.err);
    return result;
  }

  fs::path dir_;
};

// Looks of the built-in rules, as the tokens format writes them:
// foreground, background, style.
constexpr const char* kPlain = "0\t16777215\t-";
constexpr const char* kNumber = "16711680\t16777215\t-";
constexpr const char* kDirective = "32768\t16777215\tB";
constexpr const char* kInstruction = "16711680\t16777215\tB";
constexpr const char* kRegister = "16711808\t16777215\tB";
constexpr const char* kOperator = "33023\t16777215\t-";
constexpr const char* kComment = "8421504\t12572607\t-";
constexpr const char* kString = "255\t16777215\t-";

std::string Token(int line, int start, int length, const char* look, const char* text) {
  return std::to_string(line) + "\t" + std::to_string(start) + "\t" + std::to_string(length) + "\t" + look +
         "\t" + text + "\n";
}

TEST_F(HighlightTool, TokensFormatCarriesRangesAcrossLines) {
  // A comment that ends with its line, an empty line, and a string left
  // open on one line and closed on the next; CR LF and LF breaks mixed.
  const std::string file = WriteFixture("a.asm", "\tmov\tA,#10 ; x\\y\r\n\r\nDB 'a;\nb' X=5\n");
  const TToolResult r = Run({"--format", "tokens", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string expected = Token(1, 0, 1, kPlain, "\\t") + Token(1, 1, 3, kInstruction, "mov") +
                               Token(1, 4, 1, kPlain, "\\t") + Token(1, 5, 1, kRegister, "A") +
                               Token(1, 6, 1, kPlain, ",") + Token(1, 7, 1, kOperator, "#") +
                               Token(1, 8, 2, kNumber, "10") + Token(1, 10, 1, kPlain, " ") +
                               Token(1, 11, 1, kComment, ";") + Token(1, 12, 1, kComment, " ") +
                               Token(1, 13, 1, kComment, "x") + Token(1, 14, 1, kComment, "\\\\") +
                               Token(1, 15, 1, kComment, "y") +  //
                               Token(2, 0, 0, kPlain, "") +      //
                               Token(3, 0, 2, kDirective, "DB") + Token(3, 2, 1, kPlain, " ") +
                               Token(3, 3, 1, kString, "'") + Token(3, 4, 1, kString, "a") +
                               Token(3, 5, 1, kString, ";") +  //
                               Token(4, 0, 1, kString, "b") + Token(4, 1, 1, kString, "'") +
                               Token(4, 2, 1, kPlain, " ") + Token(4, 3, 3, kPlain, "X=5") +  //
                               Token(5, 0, 0, kPlain, "");
  EXPECT_EQ(r.out, expected);
}

TEST_F(HighlightTool, TokensFormatEscapesControlBytesAndReadsStandardInput) {
  // The rules make the whole line one plain token, so the escaping of
  // every kind of byte shows in one text.
  const std::string rules = WriteFixture("plain.rules",
                                         "<Highlighter><Range Name=\"Root\"><DelimiterChars>!</DelimiterChars>"
                                         "</Range></Highlighter>");
  const TToolResult r = Run({"--rules", rules, "--format=tokens"}, std::string("a\\b\x01\x1f\tc\xB3\x7f", 9));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\t0\t9\t536870911\t536870911\t-\ta\\\\b\\x01\\x1f\\tc\xB3\x7f\n");
}

TEST_F(HighlightTool, AnsiFormatColoursTokensAndResetsAtLineEnd) {
  const TToolResult r = Run({"--format", "ansi"}, "MOV A\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\x1b[0;1;38;2;0;0;255;48;2;255;255;255mMOV"
            "\x1b[0;38;2;0;0;0;48;2;255;255;255m "
            "\x1b[0;1;38;2;128;0;255;48;2;255;255;255mA"
            "\x1b[0m\n");
}

TEST_F(HighlightTool, SourceFormatsKeepTheBytesAfterAZeroByte) {
  // The scan stops at the zero byte; the rest of the line still shows.
  const std::string_view line("NOP\0X", 5);
  EXPECT_EQ(Run({"--format", "ansi"}, line).out,
            "\x1b[0;1;38;2;0;0;255;48;2;255;255;255mNOP\x1b[0m\xE2\x90\x80X\n");
  EXPECT_NE(Run({"--format", "html"}, line).out.find("font-weight:bold\">NOP</span>\xE2\x90\x80X\n</pre>"),
            std::string::npos);
  // The rest is one more token, without colours.
  EXPECT_EQ(Run({"--format", "tokens"}, line).out,
            Token(1, 0, 3, kInstruction, "NOP") + Token(1, 3, 2, "536870911\t536870911\t-", "\\x00X"));
}

// The tokens format's escapes undone.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'x') {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
  }
  return out;
}

TEST_F(HighlightTool, TokensCoverEveryByteOnceWhateverFollowsAZeroByte) {
  const std::vector<std::string> inputs = {
      std::string("MOV A,B\0 ; MOV A,B\n", 20),
      std::string("\0", 1),
      std::string("NOP\0\0\0\nNOP", 10),
      // A string open at the zero byte, and a long line after it.
      std::string("DB 'ab\0cd'\nMOV A,#1\n", 21),
      std::string("; c\0") + std::string(5000, 'x') + std::string("\0y\n", 3),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 30));
    const TToolResult r = Run({"--format", "tokens"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    // Line by line: the tokens follow each other from 0 without gap or
    // overlap, and their texts make up the line.
    std::vector<std::string> lines(1);
    for (const char c : input) {
      if (c == '\n') {
        lines.emplace_back();
      } else {
        lines.back() += c;
      }
    }
    std::vector<std::string> rebuilt(lines.size());
    std::vector<std::size_t> next(lines.size(), 0);
    std::istringstream tokens(r.out);
    std::string row;
    while (std::getline(tokens, row)) {
      std::vector<std::string> fields;
      std::size_t from = 0;
      for (int f = 0; f < 6; ++f) {
        const std::size_t tab = row.find('\t', from);
        fields.push_back(row.substr(from, tab - from));
        from = tab + 1;
      }
      const std::size_t line = std::stoul(fields[0]) - 1;
      ASSERT_LT(line, lines.size());
      EXPECT_EQ(std::stoul(fields[1]), next[line]) << row;
      const std::string text = Unescape(std::string_view(row).substr(from));
      EXPECT_EQ(text.size(), std::stoul(fields[2])) << row;
      next[line] += text.size();
      rebuilt[line] += text;
    }
    EXPECT_EQ(rebuilt, lines);
  }
}

TEST_F(HighlightTool, DefaultFormatFollowsTheTerminal) {
  const TScratchFile in, out;
  THighlightStreams streams;
  streams.in = in.Get();
  streams.out = out.Get();
  std::fputs("NOP", streams.in);
  std::rewind(streams.in);
  streams.outIsTerminal = true;
  EXPECT_EQ(RunHighlightTool({}, streams), 0);
  EXPECT_EQ(StreamContents(streams.out), "\x1b[0;1;38;2;0;0;255;48;2;255;255;255mNOP\x1b[0m\n");

  EXPECT_EQ(Run({}, "NOP").out, Token(1, 0, 3, kInstruction, "NOP"));
}

TEST_F(HighlightTool, HtmlEscapesMarkupAndDecodesWindows1250) {
  // 0xBF is z with dot above in Windows-1250; 0x01 shows as its control
  // picture.
#ifdef _WIN32
  // < and > cannot appear in Windows file names.
  const std::string file = WriteFixture("&b.asm", "DB '<&>' ;\xBF\x01\n");
  const std::string title = (dir_ / "&amp;b.asm").string();
#else
  const std::string file = WriteFixture("<&b>.asm", "DB '<&>' ;\xBF\x01\n");
  const std::string title = (dir_ / "&lt;&amp;b&gt;.asm").string();
#endif
  const TToolResult r = Run({"--format", "html", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<title>" + title + "</title>"), std::string::npos) << r.out;
  const std::string body =
      "<pre style=\"color:#000000;background-color:#ffffff\">\n"
      "<span style=\"color:#008000;background-color:#ffffff;font-weight:bold\">DB</span> "
      "<span style=\"color:#ff0000;background-color:#ffffff\">'&lt;&amp;&gt;'</span> "
      "<span style=\"color:#808080;background-color:#bfd7bf\">;\xC5\xBC\xE2\x90\x81</span>\n"
      "</pre>\n"
      "</body>\n</html>\n";
  ASSERT_GE(r.out.size(), body.size());
  EXPECT_EQ(r.out.substr(r.out.size() - body.size()), body) << r.out;
  EXPECT_EQ(r.out.rfind("<!DOCTYPE html>\n", 0), 0u);
}

TEST_F(HighlightTool, FileNamesBeyondAsciiOpenAndGiveAValidUtf8Page) {
  struct TCase {
    std::string name;       // as the file system holds it, UTF-8 on Windows
    std::string pageName;   // in the title and the heading
  };
  std::vector<TCase> cases = {
      // No single ANSI code page holds both the Polish and the Greek
      // letters.
      {"żółw-ωμέγα.asm", "żółw-ωμέγα.asm"},
  };
#ifndef _WIN32
  // A name in Windows-1250 bytes (0xBF is z with dot above; 0xF3 0xB3 is
  // a sequence cut short), truncated and overlong sequences, and a UTF-16
  // surrogate: none of it is UTF-8, and each broken sequence is one U+FFFD.
  cases.push_back({"\xBF\xF3\xB3w.asm", "\xEF\xBF\xBD\xEF\xBF\xBDw.asm"});
  cases.push_back({"a\xC5.\xC0\xAF\xED\xA0\x80", "a\xEF\xBF\xBD.\xEF\xBF\xBD\xEF\xBF\xBD"});
#endif
  for (const TCase& c : cases) {
    const fs::path path = dir_ / fs::path(std::u8string(c.name.begin(), c.name.end()));
    std::ofstream(path, std::ios::binary) << "NOP\n";
    const std::u8string u8 = path.u8string();
    const std::string arg(u8.begin(), u8.end());
    const std::u8string dirU8 = dir_.u8string();
    const std::string pageDir(dirU8.begin(), dirU8.end());
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));

    const TToolResult r = Run({"--format", "html", arg, arg});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string pagePath = pageDir + sep + c.pageName;
    EXPECT_NE(r.out.find("<title>" + pagePath + ", " + pagePath + "</title>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<h2>" + pagePath + "</h2>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(">NOP</span>"), std::string::npos) << r.out;
    fs::remove(path);
  }
}

#ifdef _WIN32
// The program as a user starts it: the command line arrives as wide text.
TEST_F(HighlightTool, ProgramTakesWideArguments) {
  const std::wstring name = L"żółw-ωμέγα.asm";
  std::ofstream(dir_ / name, std::ios::binary) << "NOP\n";
  const fs::path program = fs::absolute(VELMORA_HIGHLIGHT_EXE).make_preferred();
  const fs::path outPath = dir_ / "out.html";
  const fs::path errPath = dir_ / "err.txt";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = err;
  std::wstring commandLine = L"\"" + program.wstring() + L"\" --format html " + name;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      dir_.c_str(), &si, &pi);
  CloseHandle(out);
  CloseHandle(err);
  ASSERT_TRUE(started) << GetLastError();
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD exitCode = 99;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(ReadFile(errPath), "");
  const std::string page = ReadFile(outPath);
  EXPECT_NE(page.find("<title>żółw-ωμέγα.asm</title>"), std::string::npos) << page;
  EXPECT_NE(page.find(">NOP</span>"), std::string::npos) << page;
}
#endif

TEST_F(HighlightTool, UnreadableFileIsReportedAndTheOthersStillScanned) {
  const std::string good = WriteFixture("good.asm", "NOP");
  const std::string missing = (dir_ / "missing.asm").string();
  const TToolResult r = Run({missing, good, dir_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmora-highlight: " + missing + ": No such file or directory\n" +
                       "velmora-highlight: " + dir_.string() + ": Is a directory\n");
  EXPECT_EQ(r.out, Token(1, 0, 3, kInstruction, "NOP"));
}

TEST_F(HighlightTool, FailedOutputIsReportedNotSuccess) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  const TScratchFile in, err;
  THighlightStreams streams;
  streams.in = in.Get();
  streams.out = full;
  streams.err = err.Get();
  std::fputs("NOP\n", streams.in);
  std::rewind(streams.in);
  EXPECT_EQ(RunHighlightTool({"--format", "html"}, streams), 1);
  EXPECT_EQ(StreamContents(streams.err), "velmora-highlight: write error: No space left on device\n");
  std::fclose(full);
}

TEST_F(HighlightTool, RuleTextErrorsGiveTheReadersMessage) {
  struct TCase {
    const char* text;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {"", "Highlighter header tag (\"<Highlighter>\") was not found."},
      {"<Highlighter>\r\n<Range>\r\n<Bogus>", "Tag \"Bogus\" is unknown (line 2)"},
      {"<Highlighter><Info><General><Name>x</Email>", "Close tag: /Name is not found. Line 0"},
  };
  for (const TCase& c : cases) {
    const std::string rules = WriteFixture("bad.rules", c.text);
    for (const char* mode : {"--check-rules", "--dump-rules"}) {
      const TToolResult r = Run({"--rules", rules, mode});
      EXPECT_EQ(r.status, 2) << c.text;
      EXPECT_EQ(r.err, std::string("velmora-highlight: ") + c.message + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST_F(HighlightTool, ExitCodesAndWhatIsWrittenOnFailure) {
  const std::string good = WriteFixture("good.asm", "NOP\n");
  const std::string bad = WriteFixture("bad.rules", "<Highlighter>\r\n<Range>\r\n<Bogus>");
  const std::string missing = (dir_ / "missing.asm").string();
  const std::string noRules = (dir_ / "none.rules").string();
  struct TCase {
    std::vector<std::string> args;
    int status;
    // The output's start, or "" for none at all.
    std::string out;
    std::string err;
  };
  const std::string notFound = ": No such file or directory\n";
  const std::vector<TCase> cases = {
      // A file that cannot be read is 1, the rules file too.
      {{"--rules", noRules, "--check-rules"}, 1, "", noRules + notFound},
      {{"--rules", noRules, "--format", "html", good}, 1, "", noRules + notFound},
      {{"--format", "tokens", missing}, 1, "", missing + notFound},
      // No page at all when no file could be read; a page of the others
      // when some could.
      {{"--format", "html", missing}, 1, "", missing + notFound},
      {{"--format", "html", missing, good}, 1, "<!DOCTYPE html>", missing + notFound},
      // Rule text and usage errors are 2.
      {{"--rules", bad, "--format", "html", good}, 2, "", "Tag \"Bogus\" is unknown (line 2)\n"},
      {{"--version"}, 0, "velmora-highlight 0.2\n", ""},
      {{"--version=1"}, 2, "", "option --version takes no argument\n"},
  };
  for (const TCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const TToolResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("velmora-highlight: " + c.err, 0), 0u) << r.err;
    }
  }
}

TEST_F(HighlightTool, UsageErrorsExitWithTwo) {
  struct TCase {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--format", "xml"}, "unknown format 'xml' (expected tokens, ansi, html or none)"},
      {{"--format"}, "option --format needs an argument"},
      {{"--rules"}, "option --rules needs an argument"},
      {{"--check-rules=yes"}, "option --check-rules takes no argument"},
      {{"--decimal-separator", ",,"}, "--decimal-separator needs a single character"},
      {{"--dump-rules", "a.asm"}, "--dump-rules and --check-rules take no FILE"},
  };
  for (const TCase& c : cases) {
    const TToolResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, std::string("velmora-highlight: ") + c.message +
                         "\nTry 'velmora-highlight --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
  const TToolResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kHighlightHelp);
}

TEST_F(HighlightTool, OptionsAfterDoubleDashAreFiles) {
  const std::string file = WriteFixture("--format", "NOP");
  const TToolResult r = Run({"--format=none", "--", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(HighlightTool, DumpRulesReproducesTheBuiltinText) {
  const std::string builtin = ReadFile(fs::path(VELMORA_SOURCE_DIR) / "resources" / "am8051.rules");
  ASSERT_FALSE(builtin.empty());
  // The built-in text writes its date with a decimal comma, the default.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dump-rules"}, {"--dump-rules", "--decimal-separator", ","}}) {
    const TToolResult comma = Run(args);
    EXPECT_EQ(comma.status, 0) << comma.err;
    EXPECT_EQ(comma.out, builtin);
  }

  // With '.', the date does not read and comes back as 0; every other line
  // is unchanged.
  const TToolResult dot = Run({"--dump-rules", "--decimal-separator", "."});
  EXPECT_EQ(dot.status, 0) << dot.err;
  const std::string dateLine = "   <Date>39365,7189038889</Date>\n";
  std::string expected = builtin;
  const std::size_t at = expected.find(dateLine);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, dateLine.size(), "   <Date>0</Date>\n");
  EXPECT_EQ(dot.out, expected);
}

}  // namespace

// The writers cut corners for speed (runs of one look, one reservation per
// short line, padded markup, separate paths for long lines and long
// tokens); here they must agree with writers that follow the token
// protocol token by token, over lines and tokens long enough to take
// every path and a look with the longest markup.
namespace {

constexpr const char* kLongestLookRules =
    "<Highlighter><Range Name=\"Root\">"
    "<Def><Back>536870911</Back><Fore>536870911</Fore><Style></Style></Def>"
    "<Num><Back>536870911</Back><Fore>255</Fore><Style>I</Style></Num>"
    "<KW Name=\"all\"><Attri><Back>16777215</Back><Fore>16777215</Fore><Style>BIUS</Style></Attri>"
    "<W>KW1</W></KW>"
    "<KW Name=\"back\"><Attri><Back>12345</Back><Fore>536870911</Fore><Style>U</Style></Attri>"
    "<W>KW2</W></KW>"
    "<Range Name=\"C\"><OpenSymbol>;</OpenSymbol><CloseOnEol>True</CloseOnEol><AnyTerm>True</AnyTerm>"
    "<Def><Back>1</Back><Fore>2</Fore><Style>B</Style></Def></Range>"
    "</Range></Highlighter>";

struct TReferenceLook {
  TColor foreground = clNone;
  TColor background = clNone;
  TFontStyles style = 0;
  bool operator==(const TReferenceLook&) const = default;
};

TReferenceLook LookOf(const THighlighterAttributes* a) {
  return a == nullptr ? TReferenceLook{} : TReferenceLook{a->Foreground(), a->Background(), a->Style()};
}

std::string Sgr(const TReferenceLook& look) {
  std::string s = "\x1b[0";
  if (look.style & fsBold) s += ";1";
  if (look.style & fsItalic) s += ";3";
  if (look.style & fsUnderline) s += ";4";
  if (look.style & fsStrikeOut) s += ";9";
  for (const auto& [selector, colour] : {std::pair{"38", look.foreground}, std::pair{"48", look.background}}) {
    if (colour == clNone) continue;
    const auto v = static_cast<std::uint32_t>(colour);
    s += std::string(";") + selector + ";2;" + std::to_string(v & 255) + ";" + std::to_string((v >> 8) & 255) +
         ";" + std::to_string((v >> 16) & 255);
  }
  return s + "m";
}

// Both formats, token by token, for source lines separated by LF.
void ReferenceOutputs(const std::string& rules, const std::vector<std::string>& lines, std::string& tokens,
                      std::string& ansi) {
  TRuleHighlighter hl;
  std::istringstream stream(rules);
  hl.LoadFromStream(stream, '.');
  hl.ResetState();
  TReferenceLook current;  // the base look of ansi: no colours, no style
  const auto appendEscaped = [&](std::string_view text) {
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      static constexpr char kHex[] = "0123456789abcdef";
      if (b == '\\') tokens += "\\\\";
      else if (b == '\t') tokens += "\\t";
      else if (b < 0x20) tokens += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
      else tokens += c;
    }
    tokens += '\n';
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (i > 0) ansi += '\n';
    hl.StartLine(line, static_cast<int>(i));
    std::size_t end = 0;
    while (!hl.AtEndOfLine()) {
      const std::string_view text = hl.TokenText();
      const TReferenceLook look = LookOf(hl.TokenAttribute());
      tokens += std::to_string(i + 1) + "\t" + std::to_string(hl.TokenStart()) + "\t" +
                std::to_string(text.size()) + "\t" + std::to_string(look.foreground) + "\t" +
                std::to_string(look.background) + "\t" + StyleLetters(look.style) + "\t";
      appendEscaped(text);
      if (!text.empty() && !(look == current)) {
        ansi += Sgr(look);
        current = look;
      }
      for (const char c : text) ansi += DisplayUtf8(static_cast<unsigned char>(c));
      end = static_cast<std::size_t>(hl.TokenStart()) + text.size();
      hl.NextToken();
    }
    // What the scan left (after a zero byte) is one token without colours.
    if (end < line.size()) {
      tokens += std::to_string(i + 1) + "\t" + std::to_string(end) + "\t" + std::to_string(line.size() - end) +
                "\t536870911\t536870911\t-\t";
      appendEscaped(std::string_view(line).substr(end));
    }
    if (end < line.size() && !(current == TReferenceLook{})) {
      current = TReferenceLook{};
      ansi += Sgr(current);
    }
    for (const char c : line.substr(end)) ansi += DisplayUtf8(static_cast<unsigned char>(c));
    if (!(current == TReferenceLook{})) {
      current = TReferenceLook{};
      ansi += Sgr(current);
    }
  }
  if (!lines.empty() && !lines.back().empty()) ansi += '\n';
}

}  // namespace

TEST_F(HighlightTool, WritersAgreeWithTokenByTokenOutputOnLongLinesAndTheLongestMarkup) {
  std::vector<std::string> lines = {
      "KW1 kw2 12 x\t;c \xB9\x01\\ KW1",
      "",
      std::string("NOP\0KW1 x", 10),
  };
  std::string longLine;  // many runs, longer than a line written at once
  while (longLine.size() < 3000) longLine += "KW1 kw2,x1 12;";
  lines.push_back(longLine);
  lines.push_back("KW2 " + std::string(20000, 'a') + " KW2");  // a long token
  lines.push_back("x ;" + std::string(70000, 'b'));           // a run longer than a piece
  lines.push_back("; " + std::string(2000, '\x01'));         // escapes in a long comment
  lines.push_back("end");
  std::string source;
  for (std::size_t i = 0; i < lines.size(); ++i) source += (i > 0 ? "\n" : "") + lines[i];
  const std::string rules = WriteFixture("longest.rules", kLongestLookRules);
  const std::string file = WriteFixture("long.asm", source);

  std::string tokens;
  std::string ansi;
  ReferenceOutputs(kLongestLookRules, lines, tokens, ansi);
  const TToolResult t = Run({"--rules", rules, "--format", "tokens", file});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_TRUE(t.out == tokens);  // megabytes: no dump of both on failure
  const TToolResult a = Run({"--rules", rules, "--format", "ansi", file});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_TRUE(a.out == ansi);
  EXPECT_NE(a.out.find("\x1b[0;1;3;4;9;38;2;255;255;255;48;2;255;255;255mKW1"), std::string::npos);

  const TToolResult h = Run({"--rules", rules, "--format", "html", file});
  EXPECT_EQ(h.status, 0) << h.err;
  EXPECT_NE(h.out.find("<span style=\"color:#ffffff;background-color:#ffffff;font-weight:bold;"
                       "font-style:italic;text-decoration: underline line-through\">KW1</span>"),
            std::string::npos);
}
