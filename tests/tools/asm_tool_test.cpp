// velmora-asm: the files it writes beside a source, what it prints and its
// exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/scratch_file.h"
#include "text/output_names.h"
#include "tools/asm_tool.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TRun {
  int status;
  std::string out;
  std::string err;
};

TRun RunAsm(const std::vector<std::string>& args) {
  const TScratchFile out, err;
  const int status = RunAsmTool(args, TAsmStreams{out.Get(), err.Get()});
  return {status, StreamContents(out.Get()), StreamContents(err.Get())};
}

class AsmTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-asm-test-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A case's source copied into the test's folder under a name of its own.
  std::string CopyCase(const std::string& name, const std::string& as) {
    const fs::path target = dir_ / as;
    fs::copy_file(Case(name) / "PROG.ASM", target);
    return target.string();
  }
  static fs::path Case(const std::string& name) {
    return fs::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "dsm51-cases" / name;
  }

  fs::path dir_;
};

TEST_F(AsmTool, WritesTheListingAndHexBesideTheSourceAndPrintsTheSummary) {
  const std::string source = CopyCase("sample", "Miganie.ASM");
  const TRun run = RunAsm({source});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(dir_ / "Miganie.lst"), ReadAll(Case("sample") / "PROG.lst"));
  EXPECT_EQ(ReadAll(dir_ / "Miganie.hex"), ReadAll(Case("sample") / "PROG.hex"));
  EXPECT_EQ(run.out,
            "Liczba asemblowanych linii: 31\n"
            "Liczba błędów: 0\n"
            "Liczba ostrzeżeń: 0\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(AsmTool, ErrorsGiveAnEmptyHexAndExitOne) {
  const std::string source = CopyCase("expr1", "e.asm");
  std::ofstream(dir_ / "e.hex") << "stale";
  const TRun run = RunAsm({source});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadAll(dir_ / "e.lst"), ReadAll(Case("expr1") / "PROG.lst"));
  EXPECT_TRUE(fs::exists(dir_ / "e.hex"));
  EXPECT_EQ(fs::file_size(dir_ / "e.hex"), 0u);
  EXPECT_NE(run.out.find("Liczba błędów: 13\nLiczba ostrzeżeń: 1\n"), std::string::npos) << run.out;
}

TEST_F(AsmTool, CheckPrintsTheRecordsAndWritesNothing) {
  const std::string source = CopyCase("sym1", "s.asm");
  const TRun run = RunAsm({"--check", source});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, source + ":4: BŁĄD 26: NIEZNANY SYMBOL\n" + source + ":12: BŁĄD 29: WIELOKROTNA DEFINICJA SYMBOLU\n" +
                         source + ":14: BŁĄD 22: ZŁA SKŁADNIA WYRAŻENIA\n" + source +
                         ":16: BŁĄD 28: REJESTR NIE JEST ADRESOWALNY BITOWO\n");
  EXPECT_FALSE(fs::exists(dir_ / "s.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "s.hex"));

  std::ofstream(dir_ / "w.asm", std::ios::binary) << "\tMOV\t0FFH,A\r\n";
  const TRun warning = RunAsm({(dir_ / "w.asm").string(), "--check"});
  EXPECT_EQ(warning.status, 0);
  EXPECT_EQ(warning.out, (dir_ / "w.asm").string() + ":1: OSTRZEŻENIE 1: NIE ISTNIEJĄCY ADRES WEWNĘTRZNEGO RAMU\n");
}

TEST_F(AsmTool, NamesWithoutExtensionOrWithDotsInFolders) {
  EXPECT_EQ(OutputNameFor("a.b/PROG", ".lst"), "a.b/PROG.lst");
  EXPECT_EQ(OutputNameFor("x\\PROG.ASM", ".hex"), "x\\PROG.hex");
  EXPECT_EQ(OutputNameFor(".asm", ".hex"), ".asm.hex");
  fs::create_directories(dir_ / "v1.2");
  std::ofstream((dir_ / "v1.2" / "prog").string(), std::ios::binary) << "\tNOP\n";
  EXPECT_EQ(RunAsm({(dir_ / "v1.2" / "prog").string()}).status, 0);
  EXPECT_EQ(ReadAll(dir_ / "v1.2" / "prog.hex"), ":0100000000FF\r\n:00000001FF\r\n");
}

TEST_F(AsmTool, UnreadableSourceOrUnwritableOutputExitOne) {
  const TRun missing = RunAsm({(dir_ / "none.asm").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.asm"), std::string::npos) << missing.err;

  std::ofstream(dir_ / "p.asm") << "\tNOP\n";
  fs::create_directories(dir_ / "p.lst");  // a folder where the listing would go
  const TRun blocked = RunAsm({(dir_ / "p.asm").string()});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find("p.lst"), std::string::npos) << blocked.err;
}

TEST_F(AsmTool, UsageFaultsExitTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--bogus", "a.asm"}, {"a.asm", "b.asm"}, {"prog.HEX"}, {"prog.lst"}}) {
    const TRun run = RunAsm(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(run.err.find("--help"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  const TRun help = RunAsm({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: velmora-asm", 0), 0u);
  EXPECT_EQ(RunAsm({"--version"}).out, "velmora-asm 0.2\n");
}

}  // namespace
