// What the window's thread pays for one recovery copy of a million-line
// document: the bytes a save would write, handed to the writer's thread.
// The writing itself runs on that thread and is timed apart.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench/corpus.h"
#include "editor/editor.h"
#include "platform/recovery_store.h"
#include "text/file_codec.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

struct TSetup {
  TEditor editor;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-bench-recovery-" + std::to_string(std::random_device{}()));
  TRecoveryStore store{folder.string()};
  explicit TSetup(bool utf8) {
    const std::string text = GenerateCorpus(kLines);
    if (utf8) {
      editor.LoadFile([&](const std::function<void(std::string_view)>& sink) { sink(Utf8From1250(text)); });
    } else {
      editor.LoadFromBytes(text);
    }
    editor.ExecuteCommand(ecChar, 'x');
  }
  ~TSetup() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// The window's share: SaveToBytes and the hand-over.
void BM_CopyOnTheWindowThread(benchmark::State& state) {
  TSetup setup(state.range(0) != 0);
  TRecoveryWriter writer(setup.store, nullptr);
  for (auto _ : state) {
    writer.Write({"/x/prog.asm", 1, 0, {}}, setup.editor.SaveToBytes());
    state.PauseTiming();
    writer.Flush();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(kLines);
  state.counters["bytes"] = static_cast<double>(setup.editor.SaveToBytes().size());
}
BENCHMARK(BM_CopyOnTheWindowThread)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer's share: the copy written whole and renamed into place.
void BM_CopyOnTheWriterThread(benchmark::State& state) {
  TSetup setup(false);
  const std::string bytes = setup.editor.SaveToBytes();
  for (auto _ : state) setup.store.Write({"/x/prog.asm", 1, 0, {}}, bytes);
}
BENCHMARK(BM_CopyOnTheWriterThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
