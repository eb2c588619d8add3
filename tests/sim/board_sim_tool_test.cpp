// velmora-sim started as a process, as a teacher's script or a grader
// starts it: its output for a person and as JSON, the key script, and its
// exit status for every kind of bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/sim/board_test_support.h"
#include "tools/sim_tool.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  int status = -1;
  std::string output;  // standard output and error together, LF lines
};

// Runs velmora-sim; a run that has not ended after a minute is a hang.
TRun RunSim(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELMORA_SIM_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  TProcessOptions options;
  options.output = TProcessOutput::Captured;
  const std::unique_ptr<TProcess> process = TProcess::Start(argv, options);
  TRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (process->ReadOutput(run.output)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "velmora-sim did not end within a minute";
      return run;
    }
    process->WaitForOutput(200);
  }
  run.status = process->Wait();
  // On Windows the tool's text streams end lines with CR LF.
  std::erase(run.output, '\r');
  return run;
}

class SimTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-sim-test-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A lab program assembled into the test's folder; its HEX file's path.
  std::string Hex(const std::string& name) {
    const fs::path path = dir_ / (name + ".hex");
    std::ofstream(path, std::ios::binary) << AssembleLab(name);
    return path.string();
  }
  static std::string Data(const std::string& name) { return (LabFolder() / name).string(); }

  fs::path dir_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SimTool, JsonHasTheFieldsByTheirNames) {
  const TRun run = RunSim({"--json", "--time", "250ms", Hex("display6")});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* field :
       {"{\"stop\":\"time\",\"fault\":null,\"cycles\":2304", "\"pc\":", "\"a\":", "\"b\":", "\"psw\":", "\"sp\":",
        "\"dptr\":", "\"r\":[", "\"iram\":[", "\"lcd\":[\"DSM-51v2  MODE 1\",\">> SIMULATOR << \"]",
        "\"digits\":[125,109,102,79,91,6]", "\"led\":false", "\"buzzer\":false", "\"serial\":\"\""})
    EXPECT_TRUE(Has(run.output, field)) << field << "\n" << run.output;
  // iram: 256 numbers, the SFRs above 80H (SP = 09H inside a routine's call
  // at 81H is the 130th number).
  const std::size_t iram = run.output.find("\"iram\":[");
  const std::size_t end = run.output.find(']', iram);
  const std::string numbers = run.output.substr(iram + 8, end - iram - 8);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), ','), 255);
  EXPECT_EQ(run.output.back(), '\n');
}

TEST_F(SimTool, CyclesSerialAndKeysFromTheCommandLine) {
  TRun run = RunSim({"--cycles", "50000", "--json", Hex("serial")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "\"stop\":\"cycles\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "\"serial\":\"48656C6C6F2C2044534D210D0A\"")) << run.output;

  run = RunSim({"--key", "200ms:7", "--key=0.5s:ENTER", "--key", "800ms:12", "--json", Hex("wait_key")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "\"lcd\":[\"07 0F 0C        \"")) << run.output;
  EXPECT_TRUE(Has(run.output, "\"led\":true")) << run.output;
}

TEST_F(SimTool, TextForAPerson) {
  TRun run = RunSim({"--time", "0.3s", Hex("display6")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "┌────────────────┐\n│DSM-51v2  MODE 1│\n│>> SIMULATOR << │\n└────────────────┘"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "cyfry: \"123456\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "       _   _       _   _  \n")) << run.output;
  EXPECT_TRUE(Has(run.output, "SP=09H")) << run.output;
  run = RunSim({Hex("buzzer_led")});
  EXPECT_TRUE(Has(run.output, "Dioda TEST: świeci")) << run.output;
  EXPECT_TRUE(Has(run.output, "Brzęczyk: cicho (brzęczał 200 ms)")) << run.output;
  EXPECT_TRUE(Has(run.output, "Czas: 1.000000 s")) << run.output;
  // The program's own characters, drawn dot by dot under the frame.
  run = RunSim({"--time", "100ms", Hex("cgram")});
  EXPECT_TRUE(Has(run.output, "│Znaki: <₀₁>     │")) << run.output;
  EXPECT_TRUE(Has(run.output, "znaki własne:  ₀      ₁    \n               ·███·  █████\n")) << run.output;
  run = RunSim({Hex("serial")});
  EXPECT_TRUE(Has(run.output, "Port szeregowy: 13 B: 48 65 6C 6C 6F 2C 20 44 53 4D 21 0D 0A\n  \"Hello, DSM!..\""))
      << run.output;
}

TEST_F(SimTool, FaultsAndBrokenHexExitWithOne) {
  struct {
    std::string file;
    const char* words;
  } const cases[] = {
      {Hex("a5"), "A5H pod adresem 0003H"},
      {Hex("monitor_empty"), "8101H"},
      {Data("bad_checksum.hex"), "Wiersz 2: zła suma kontrolna"},
      {Data("over_64k.hex"), "Wiersz 2: adres poza 64 KB"},
      {Data("above_ram.hex"), "Wiersz 2: dane pod adresem 8000H"},
      {Data("empty.hex"), "Wiersz 1:"},
      {(dir_ / "missing.hex").string(), "missing.hex"},
  };
  for (const auto& c : cases) {
    const TRun run = RunSim({"--json", c.file});
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, c.words)) << c.file << "\n" << run.output;
  }
  const TRun fault = RunSim({"--json", Hex("a5")});
  EXPECT_TRUE(Has(fault.output, "{\"stop\":\"fault\",\"fault\":\"")) << fault.output;
}

TEST_F(SimTool, UsageErrorsExitWithTwoAndSayWhy) {
  const std::string hex = Hex("buzzer_led");
  struct {
    std::vector<std::string> args;
    const char* words;
  } const cases[] = {
      {{}, "no PROG.hex"},
      {{hex, hex}, "only one"},
      {{"--frobnicate", hex}, "unknown option '--frobnicate'"},
      {{"--time", "1s", "--cycles", "10", hex}, "cannot be given together"},
      {{"--time", "5", hex}, "'5' is no time"},
      {{"--time", "1.5h", hex}, "is no time"},
      {{"--cycles", "-3", hex}, "is no number of cycles"},
      {{"--cycles", hex}, "is no number of cycles"},
      {{"--time"}, "needs a value"},
      {{"--key", "1s", hex}, "is no T:K"},
      {{"--key", "1s:16", hex}, "'16' in '1s:16' is no key"},
      {{"--key", "soon:7", hex}, "'soon' in 'soon:7' is no time"},
      {{"--key", "1s:F1", hex}, "is no key"},
  };
  for (const auto& c : cases) {
    const TRun run = RunSim(c.args);
    EXPECT_EQ(run.status, 2) << c.words << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, c.words)) << run.output;
    EXPECT_TRUE(Has(run.output, "--help")) << run.output;
  }
  const TRun help = RunSim({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: velmora-sim [--time T | --cycles N] [--key T:K]... [--json] PROG.hex\n", 0), 0u);
}

TEST(SimToolParsing, TimesAndKeys) {
  EXPECT_EQ(ParseSimTime("250ms"), 230'400u);
  EXPECT_EQ(ParseSimTime("3.5s"), 3'225'600u);
  EXPECT_EQ(ParseSimTime("1s"), 921'600u);
  EXPECT_EQ(ParseSimTime("100us"), 92u);
  EXPECT_EQ(ParseSimTime(".5s"), 460'800u);
  for (const char* bad : {"", "s", "1", "1 s", "1.2.3s", "-1s", "1e3s", "99999999s"})
    EXPECT_FALSE(ParseSimTime(bad).has_value()) << bad;
  std::string why;
  const auto enter = ParseSimKey("2s:enter", why);
  ASSERT_TRUE(enter.has_value());
  EXPECT_FALSE(enter->matrix);
  EXPECT_EQ(enter->cycle, 1'843'200u);
  const auto fifteen = ParseSimKey("0ms:15", why);
  ASSERT_TRUE(fifteen.has_value());
  EXPECT_TRUE(fifteen->matrix);
  EXPECT_EQ(fifteen->key, 15);
  for (const char* bad : {"2s", "2s:", ":3", "2s:-1", "2s:007", "2s:ENTERX"})
    EXPECT_FALSE(ParseSimKey(bad, why).has_value()) << bad;
}

}  // namespace
