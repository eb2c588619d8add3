// The watch over an assembler's run: when its listing counts as its
// verdict, and when the run has ended.
#include "dsm51ass/assembler_watch.h"
#include "text/output_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/folder_test.h"

#ifndef _WIN32
#include "tests/platform/script_folder.h"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(ListingName, TheExtensionReplacedInSmallLetters) {
  struct Case {
    const char* source;
    const char* listing;
    const char* hex;
  };
  const Case cases[] = {
      {"PROG.ASM", "PROG.lst", "PROG.hex"},
      {"mój program.asm", "mój program.lst", "mój program.hex"},
      {"a.b.Asm", "a.b.lst", "a.b.hex"},
      {"prog", "prog.lst", "prog.hex"},
      // The rule of velmora-asm: a leading dot starts no extension.
      {".asm", ".asm.lst", ".asm.hex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingNameFor(c.source), c.listing);
    EXPECT_EQ(HexNameFor(c.source), c.hex);
  }
}

// A run whose end the test decides.
class TFakeRun : public TAssemblerRun {
 public:
  explicit TFakeRun(bool* ended) : ended_(ended) { outcome_.exitStatus = 7; }
  bool Poll() override { return *ended_; }
  const TAssemblerOutcome& Outcome() const override { return outcome_; }

 private:
  bool* ended_;
  TAssemblerOutcome outcome_;
};

class ListingWatchTest : public TFolderTest {
 protected:
  ListingWatchTest() : TFolderTest("velmora-watch") {}

  // A watch over PROG.lst, its state taken now, as before a start.
  std::unique_ptr<TAssemblerWatch> Watch() {
    return std::make_unique<TAssemblerWatch>(std::make_unique<TFakeRun>(&ended_), Path("PROG.lst"),
                                             FileIdentityOf(Path("PROG.lst")));
  }

  bool ended_ = false;
  TAssemblerWatch::TClock::time_point t0_ = TAssemblerWatch::TClock::now();
};

TEST_F(ListingWatchTest, ANewListingCountsOnceItHasStayedTheSameWhileTheProgramRuns) {
  auto watch = Watch();
  EXPECT_EQ(watch->ListingPath(), Path("PROG.lst"));
  EXPECT_EQ(watch->HexPath(), Path("PROG.hex"));
  EXPECT_FALSE(watch->Poll(t0_).listingReady);

  Write(Path("PROG.lst"), "     1  0000 00         NOP\r\n");
  EXPECT_FALSE(watch->Poll(t0_ + 100ms).listingReady) << "seen only once";
  // It grows: the time starts again.
  Write(Path("PROG.lst"), "     1  0000 00         NOP\r\n     2  0001 00   NOP\r\n");
  EXPECT_FALSE(watch->Poll(t0_ + 200ms).listingReady);
  EXPECT_FALSE(watch->Poll(t0_ + 300ms).listingReady);
  const auto news = watch->Poll(t0_ + 360ms);
  EXPECT_TRUE(news.listingReady);
  EXPECT_FALSE(news.ended);
  EXPECT_EQ(watch->Listing(), "     1  0000 00         NOP\r\n     2  0001 00   NOP\r\n");
  // Ready while the assembler's window is still open: a second F9 waits.
  EXPECT_TRUE(watch->Running());
  // Reported once.
  EXPECT_FALSE(watch->Poll(t0_ + 500ms).listingReady);

  ended_ = true;
  const auto end = watch->Poll(t0_ + 600ms);
  EXPECT_TRUE(end.ended);
  EXPECT_FALSE(end.listingReady);
  EXPECT_FALSE(watch->Running());
  EXPECT_EQ(watch->Outcome().exitStatus, 7);
}

// A pause in the writing longer than the wait for a still listing (a slow
// disk, a busy machine) makes a part of it look complete: what comes after
// is read too, and is the verdict.
TEST_F(ListingWatchTest, AListingThatGrowsAfterItWasReadIsReadAgain) {
  auto watch = Watch();
  const std::string first = "     1  0000 00         NOP\r\n";
  const std::string whole = first + "     2                  FOO\r\n***** B\xA3\xA5" "D 2 : NIEZNANY MNEMONIK *****\r\n";
  Write(Path("PROG.lst"), first);
  watch->Poll(t0_);
  ASSERT_TRUE(watch->Poll(t0_ + 200ms).listingReady);
  EXPECT_EQ(watch->Listing(), first);

  Write(Path("PROG.lst"), whole);
  EXPECT_FALSE(watch->Poll(t0_ + 300ms).listingReady) << "changed: still again first";
  EXPECT_TRUE(watch->Poll(t0_ + 500ms).listingReady);
  EXPECT_EQ(watch->Listing(), whole);
  EXPECT_FALSE(watch->Poll(t0_ + 700ms).listingReady) << "the same listing once";

  // Grown again just before the end: read at the end, without a wait.
  Write(Path("PROG.lst"), whole + "     3                  END\r\n");
  ended_ = true;
  const auto end = watch->Poll(t0_ + 710ms);
  EXPECT_TRUE(end.ended);
  EXPECT_TRUE(end.listingReady);
  EXPECT_EQ(watch->Listing(), whole + "     3                  END\r\n");
}

TEST_F(ListingWatchTest, AnOldListingIsNeverRead) {
  Write(Path("PROG.lst"), "stary listing\r\n");
  auto watch = Watch();
  for (auto t = 0ms; t < 3s; t += 100ms) ASSERT_FALSE(watch->Poll(t0_ + t).listingReady);
  ended_ = true;
  const auto news = watch->Poll(t0_ + 3s);
  EXPECT_TRUE(news.ended);
  EXPECT_FALSE(news.listingReady);
  EXPECT_FALSE(watch->ListingReady());
  EXPECT_TRUE(watch->Listing().empty());
}

TEST_F(ListingWatchTest, ARewrittenListingCountsEvenWithTheOldTimeOnACoarseClock) {
  Write(Path("PROG.lst"), "stary listing\r\n");
  const auto oldTime = fs::last_write_time(Path("PROG.lst"));
  auto watch = Watch();
  // The same size, the same time (a clock of whole seconds), another file.
  Write(Path("PROG.new"), "nowy listing!\r\n");
  fs::rename(Path("PROG.new"), Path("PROG.lst"));
  fs::last_write_time(Path("PROG.lst"), oldTime);
  watch->Poll(t0_);
  EXPECT_TRUE(watch->Poll(t0_ + 200ms).listingReady);
  EXPECT_EQ(watch->Listing(), "nowy listing!\r\n");
}

TEST_F(ListingWatchTest, AtTheEndAFreshListingCountsAtOnce) {
  auto watch = Watch();
  watch->Poll(t0_);
  Write(Path("PROG.lst"), "     1  0000 00         NOP\r\n");
  ended_ = true;
  const auto news = watch->Poll(t0_ + 1ms);
  EXPECT_TRUE(news.ended);
  EXPECT_TRUE(news.listingReady);
  EXPECT_EQ(watch->Listing(), "     1  0000 00         NOP\r\n");
}

TEST_F(ListingWatchTest, AnEmptyListingWaitsLongerWhileTheProgramRuns) {
  auto watch = Watch();
  Write(Path("PROG.lst"), "");
  watch->Poll(t0_);
  EXPECT_FALSE(watch->Poll(t0_ + 500ms).listingReady) << "only opened so far";
  EXPECT_TRUE(watch->Poll(t0_ + 1100ms).listingReady);
  EXPECT_EQ(watch->Listing(), "");
}

TEST_F(ListingWatchTest, AFolderUnderTheListingsNameIsNoListing) {
  auto watch = Watch();
  fs::create_directory(Path("PROG.lst"));
  ended_ = true;
  EXPECT_FALSE(watch->Poll(t0_ + 1s).listingReady);
}

#ifndef _WIN32

// The whole route with a stand-in that behaves as the real assembler
// does: it prints nothing, writes its listing while it runs and stays
// until its window is closed (here: until a file appears).
class AssemblerWatchTest : public TScriptFolderTest {
 protected:
  AssemblerWatchTest() : TScriptFolderTest("velmora-watch-run", {}) {}

  fs::path Assembler(const std::string& body) {
    const fs::path program = dir_ / "DSM51ASS.EXE";
    WriteScript(program, body);
    return program;
  }
  // Polls as the window's timer does until done() or 20 seconds.
  template <typename F>
  static bool PollUntil(TAssemblerWatch& watch, F&& done, TAssemblerWatch::TNews* seen = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto news = watch.Poll();
      if (seen) {
        seen->listingReady |= news.listingReady;
        seen->ended |= news.ended;
      }
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(AssemblerWatchTest, TheListingIsTheVerdictWhileTheWindowStaysOpen) {
  const fs::path closed = dir_ / "closed";
  // The listing grows in pieces 30 ms apart, then the window waits.
  const fs::path program = Assembler(
      "sleep 0.3; : > \"${1%.*}.lst\"\n"
      "for i in 1 2 3 4 5 6 7 8; do printf '     %d  0000 00         NOP\\r\\n' $i >> \"${1%.*}.lst\"; sleep 0.03; "
      "done\n"
      ": > \"${1%.*}.hex\"\n"
      "while [ ! -e '" + closed.string() + "' ]; do sleep 0.02; done\n");
  // An old listing of an earlier run is there, and is written over in
  // place.
  std::ofstream(dir_ / "mój program.lst", std::ios::binary) << "stary\r\n";
  auto watch = TAssemblerWatch::Start(program.string(), "mój program.asm", dir_.string());
  EXPECT_EQ(watch->ListingPath(), (dir_ / "mój program.lst").string());
  EXPECT_EQ(watch->HexPath(), (dir_ / "mój program.hex").string());

  ASSERT_TRUE(PollUntil(*watch, [&] { return watch->ListingReady(); }));
  std::string expected;
  for (int i = 1; i <= 8; ++i) expected += "     " + std::to_string(i) + "  0000 00         NOP\r\n";
  EXPECT_EQ(watch->Listing(), expected);
  EXPECT_TRUE(watch->Running());
  EXPECT_FALSE(watch->Ended());

  std::ofstream{closed};
  ASSERT_TRUE(PollUntil(*watch, [&] { return watch->Ended(); }));
  EXPECT_EQ(watch->Outcome().exitStatus, 0);
  EXPECT_EQ(watch->Outcome().output, "");
  EXPECT_FALSE(watch->Outcome().failure);
}

TEST_F(AssemblerWatchTest, AProgramThatEndsWithoutAListingGivesItsEndAndWhatItPrinted) {
  const fs::path program = Assembler("echo \"Błąd: Nie można otworzyć pliku: $1\"; exit 2\n");
  auto watch = TAssemblerWatch::Start(program.string(), "a.asm", dir_.string());
  TAssemblerWatch::TNews seen;
  ASSERT_TRUE(PollUntil(*watch, [&] { return watch->Ended(); }, &seen));
  EXPECT_TRUE(seen.ended);
  EXPECT_FALSE(seen.listingReady);
  EXPECT_FALSE(watch->ListingReady());
  EXPECT_EQ(watch->Outcome().exitStatus, 2);
  EXPECT_EQ(watch->Outcome().output, "Błąd: Nie można otworzyć pliku: a.asm\n");
}

TEST_F(AssemblerWatchTest, AnOldListingInCapitalsIsTheOneWatched) {
  // As wine does: the existing file, whatever its letter case, is written.
  const fs::path program = Assembler("sleep 0.2; for f in *; do case \"$f\" in *.LST) printf 'nowy\\r\\n' > \"$f\";; esac; done\n");
  std::ofstream(dir_ / "PROG.LST", std::ios::binary) << "stary\r\n";
  auto watch = TAssemblerWatch::Start(program.string(), "PROG.ASM", dir_.string());
  EXPECT_EQ(watch->ListingPath(), (dir_ / "PROG.LST").string());
  ASSERT_TRUE(PollUntil(*watch, [&] { return watch->Ended(); }));
  EXPECT_TRUE(watch->ListingReady());
  EXPECT_EQ(watch->Listing(), "nowy\r\n");
}

TEST_F(AssemblerWatchTest, AProgramThatCannotStartIsReportedAtTheStart) {
  EXPECT_THROW(TAssemblerWatch::Start((dir_ / "DSM51ASS.EXE").string(), "a.asm", dir_.string()), EAssemblerStart);
  const fs::path program = Assembler("exit 0\n");
  EXPECT_THROW(TAssemblerWatch::Start(program.string(), "a.asm", (dir_ / "brak").string()), EAssemblerStart);
}

#endif

}  // namespace
