#pragma once
// Watching a run of the assembler for its verdict, without ever waiting.
//
// DSM51ASS.EXE is a window program: it prints nothing, writes its listing
// X.lst beside the source while its window is still open, and ends only
// when the user closes that window. So the verdict comes from the listing,
// not from the program's end: a run has spoken once its X.lst has been
// written after the start and is complete (the same size, time and file at
// two polls at least kStableMs apart), or once the program has ended (then
// a listing written after the start is complete, however recent). A
// listing that was there before the start and has not changed is never
// read: its size, modification time and file id are taken before the
// program starts, so a coarse file-system clock cannot make an old listing
// look new (only a change to one of the three counts).
//
// Wiring in the window (a timer of about 100 ms calls Poll):
//   F9, after the question, the capitals, the save and the existence test:
//     if (watch_ && watch_->Running())  -> "Asembler jeszcze pracuje."
//     watch_ = TAssemblerWatch::Start(program, bareName, folder);
//       (EAssemblerStart -> the "Błąd" box, as today)
//     status bar: "Asembler pracuje..."
//   on the timer:
//     const auto news = watch_->Poll();
//     news.listingReady -> watch_->Listing() holds the bytes of X.lst
//       (Windows-1250) for the verdict panel; watch_->HexPath() names X.hex
//     news.ended -> watch_->Outcome(): failure set -> the "Błąd" box with
//       it; else output not empty -> the output box with "Kod wyjścia";
//       else, without a listing, the program said nothing at all
//     !watch_->Running() -> stop the timer; the status bar text goes
// Running() stays true after the listing is ready, while the assembler's
// window is still open: a second run then would write the same files.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "dsm51ass/assembler.h"
#include "platform/file_io.h"

// Whether the run can write its listing and HEX beside the source (folder
// and bare name in UTF-8): nothing when it can, else why not, in Polish,
// naming the file and the folder. An existing output must open for
// writing; a missing one needs a folder that takes a new file, which a
// file made and removed at once tells (the only sure test, whatever
// permissions, ACLs or a read-only mount say).
std::optional<std::string> OutputsUnwritable(const std::string& folder, const std::string& fileName);

class TAssemblerWatch {
 public:
  using TClock = std::chrono::steady_clock;
  // How long a listing must stay the same while the program runs.
  static constexpr std::chrono::milliseconds kStable{150};
  // An empty listing is what a program that has only opened it leaves;
  // while it runs one counts only after this long.
  static constexpr std::chrono::milliseconds kEmptyStable{1000};

  // Takes the listing's state, then starts the assembler as
  // StartWatchedAssembler does (program a full path, fileName the bare
  // name, workDir its folder; all UTF-8). Throws EAssemblerStart.
  static std::unique_ptr<TAssemblerWatch> Start(const std::string& program, const std::string& fileName,
                                                const std::string& workDir, const std::string& windowHelper = {});
  // Watches run for listingPath, whose state before the start was before.
  TAssemblerWatch(std::unique_ptr<TAssemblerRun> run, std::string listingPath, TFileIdentity before);

  // What became true in this call; each is reported once.
  struct TNews {
    bool listingReady = false;
    bool ended = false;
  };
  TNews Poll() { return Poll(TClock::now()); }
  TNews Poll(TClock::time_point now);

  const std::string& ListingPath() const { return listingPath_; }
  std::string HexPath() const;
  bool ListingReady() const { return listingReady_; }
  // The listing's bytes, once ready.
  const std::string& Listing() const { return listing_; }
  // The program has not ended yet (as last polled).
  bool Running() const { return !ended_; }
  bool Ended() const { return ended_; }
  // Meaningful once Ended(): exit status, captured output, wine's failure.
  const TAssemblerOutcome& Outcome() const { return run_->Outcome(); }

 private:
  bool ListingComplete(TClock::time_point now);

  std::unique_ptr<TAssemblerRun> run_;
  std::string listingPath_;
  TFileIdentity before_;
  TFileIdentity seen_;  // the listing's state when first seen as it is now
  TClock::time_point seenSince_{};
  bool listingReady_ = false;
  bool ended_ = false;
  std::string listing_;
};
