#include "dsm51ass/assembler_watch.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "text/ascii.h"
#include "text/output_names.h"

namespace {

// Far beyond any listing of a 64 KB program; a file that large is not one.
constexpr std::uint64_t kMaxListingBytes = 64u << 20;

#ifndef _WIN32
// wine opens an existing file whatever its letter case, so an old
// "PROG.LST" is the one the run writes over; a name that is there in no
// case is created as given.
std::filesystem::path AsWineFindsIt(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path exact = folder / PathFromUtf8(name);
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (SameAsciiLetters(Utf8FromPath(entry.path().filename()), name)) return entry.path();
  }
  return exact;
}
#endif

std::FILE* OpenForWriting(const std::filesystem::path& path, bool append) {
#ifdef _WIN32
  return _wfopen(path.c_str(), append ? L"ab" : L"wb");
#else
  return std::fopen(path.c_str(), append ? "ab" : "wb");
#endif
}

std::filesystem::path OutputPath(const std::filesystem::path& folder, const std::string& name) {
#ifdef _WIN32
  return folder / PathFromUtf8(name);
#else
  return AsWineFindsIt(folder, name);
#endif
}

// A file that another program would make there, made and removed.
bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path probe =
        folder / PathFromUtf8(".velmora-zapis-" + std::to_string(std::random_device()()) + ".tmp");
    std::error_code ec;
    if (std::filesystem::exists(probe, ec)) continue;
    std::FILE* file = OpenForWriting(probe, false);
    if (!file) return false;
    std::fclose(file);
    std::filesystem::remove(probe, ec);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> OutputsUnwritable(const std::string& folder, const std::string& fileName) {
  const std::filesystem::path dir = PathFromUtf8(folder);
  bool folderChecked = false;
  for (const std::string& name : {ListingNameFor(fileName), HexNameFor(fileName)}) {
    const std::filesystem::path path = OutputPath(dir, name);
    std::error_code ec;
    const std::string shownName = Utf8FromPath(path.filename());
    if (std::filesystem::exists(path, ec)) {
      // Opened to append, which changes nothing in it.
      std::FILE* file = std::filesystem::is_regular_file(path, ec) ? OpenForWriting(path, true) : nullptr;
      if (file) {
        std::fclose(file);
        continue;
      }
      return "Nie można zapisać pliku " + shownName + " w katalogu " + Utf8FromPath(dir) +
             ": plik jest tylko do odczytu albo nie jest zwykłym plikiem.";
    }
    if (folderChecked) continue;
    folderChecked = true;
    if (!FolderTakesNewFiles(dir)) {
      return "Nie można zapisać pliku " + shownName + " w katalogu " + Utf8FromPath(dir) +
             ": katalog nie pozwala tworzyć plików (jest tylko do odczytu albo brak w nim uprawnień do zapisu).";
    }
  }
  return std::nullopt;
}

std::unique_ptr<TAssemblerWatch> TAssemblerWatch::Start(const std::string& program, const std::string& fileName,
                                                        const std::string& workDir, const std::string& windowHelper) {
  const std::string listing = Utf8FromPath(OutputPath(PathFromUtf8(workDir), ListingNameFor(fileName)));
  // Before the start, so that nothing the run writes is taken for the old.
  const TFileIdentity before = FileIdentityOf(listing);
  return std::make_unique<TAssemblerWatch>(StartWatchedAssembler(program, fileName, workDir, windowHelper), listing,
                                           before);
}

TAssemblerWatch::TAssemblerWatch(std::unique_ptr<TAssemblerRun> run, std::string listingPath, TFileIdentity before)
    : run_(std::move(run)), listingPath_(std::move(listingPath)), before_(before) {}

std::string TAssemblerWatch::HexPath() const {
  const std::filesystem::path listing = PathFromUtf8(listingPath_);
  return Utf8FromPath(listing.parent_path() / PathFromUtf8(HexNameFor(Utf8FromPath(listing.filename()))));
}

TAssemblerWatch::TNews TAssemblerWatch::Poll(TClock::time_point now) {
  TNews news;
  if (!ended_ && run_->Poll()) {
    ended_ = true;
    news.ended = true;
  }
  // Looked at after the end is known: a listing seen after the program's
  // end is all it will ever write.
  if (ListingComplete(now)) {
    listingReady_ = true;
    news.listingReady = true;
  }
  return news;
}

bool TAssemblerWatch::ListingComplete(TClock::time_point now) {
  const TFileIdentity current = FileIdentityOf(listingPath_);
  if (!current.exists || !current.regular || current == before_) {
    seen_ = {};
    return false;
  }
  // Read already as it is. A listing that changed after it was read had
  // only paused in its writing: it is read again once complete.
  if (listingReady_ && current == readAs_) return false;
  if (!(current == seen_)) {
    seen_ = current;
    seenSince_ = now;
  }
  if (!ended_ && now - seenSince_ < (current.size == 0 ? kEmptyStable : kStable)) return false;
  std::string bytes;
  TFileIdentity read;
  try {
    read = ReadFileInPieces(listingPath_, [&](std::string_view piece) { bytes.append(piece); }, kMaxListingBytes);
  } catch (const EFOpenError&) {
    return false;
  }
  // Written again between the look and the read: not complete after all.
  if (!(read == current) || bytes.size() != current.size) {
    if (!(FileIdentityOf(listingPath_) == seen_)) seen_ = {};
    return false;
  }
  listing_ = std::move(bytes);
  readAs_ = read;
  return true;
}
