// The UTF-8 check that every opened file is read through, and the
// conversion of a UTF-8 file to the Windows-1250 lines a document holds,
// on the generated corpus: as it is (Windows-1250, where the check ends at
// the first Polish letter), as UTF-8, and as plain ASCII.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "text/file_codec.h"

namespace {

constexpr std::size_t kLines = 100'000;
// The size of the pieces a file is read in.
constexpr std::size_t kPiece = 1 << 16;

enum TText { kWindows1250, kUtf8, kAscii };

const std::string& Text(int which) {
  static const std::string cp1250 = GenerateCorpus(kLines);
  static const std::string utf8 = Utf8From1250(cp1250);
  static const std::string ascii = [] {
    std::string text = cp1250;
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
    }
    return text;
  }();
  switch (which) {
    case kUtf8: return utf8;
    case kAscii: return ascii;
    default: return cp1250;
  }
}

void BM_Utf8Detector(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TUtf8Detector detector;
    for (std::size_t i = 0; i < text.size(); i += kPiece) detector.Feed(std::string_view(text).substr(i, kPiece));
    benchmark::DoNotOptimize(detector.Finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8Detector)->ArgName("text")->Arg(kWindows1250)->Arg(kUtf8)->Arg(kAscii);

void BM_IsValidUtf8(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(IsValidUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IsValidUtf8)->ArgName("text")->Arg(kUtf8)->Arg(kAscii);

void BM_Utf8To1250(benchmark::State& state) {
  const std::string& text = Text(kUtf8);
  for (auto _ : state) benchmark::DoNotOptimize(Utf8To1250(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8To1250);

}  // namespace

BENCHMARK_MAIN();
