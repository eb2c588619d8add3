// The editor control on a generated 8051 file of a million lines: loading
// with the scan of every line's end state, typing one character in the middle, painting one
// screen near the end, and the memory the loaded document takes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/corpus.h"
#include "editor/editor.h"
#include "highlighter/rule_highlighter.h"
#include "text/codepage1250.h"
#include "platform/file_io.h"
#include "resources/builtin_resources.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

// Writes the generated source to a file once per process.
std::string CorpusFile(std::size_t lines) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("velmora-bench-editor-" + std::to_string(lines) + ".asm"))
                               .string();
  static std::size_t written = 0;
  if (written != lines) {
    const std::string text = GenerateCorpus(lines);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    written = lines;
  }
  return path;
}

void LoadBuiltinRules(TRuleHighlighter& highlighter) {
  std::istringstream stream{std::string(BuiltinResource("ID_AM8051"))};
  highlighter.LoadFromStream(stream);
}

// Every line's end state scanned, as the window's idle slices leave a
// document.
void ScanEveryLine(TEditor& editor) {
  while (editor.ContinueColouring(65536)) {
  }
}

// A document loaded once and shared by the benchmarks that edit or paint.
// An editor with the built-in rules.
struct THighlighted {
  TRuleHighlighter rules;
  TEditor editor;
  THighlighted() {
    LoadBuiltinRules(rules);
    editor.SetHighlighter(&rules);
  }
};

struct TLoaded : THighlighted {
  explicit TLoaded(std::size_t lines) {
    editor.LoadFile([&](const std::function<void(std::string_view)>& sink) { ReadFileInPieces(CorpusFile(lines), sink); });
    editor.SetWindowSize(40, 100);
    ScanEveryLine(editor);
  }
};

TLoaded& Loaded(std::size_t lines) {
  static std::unique_ptr<TLoaded> big;
  static std::unique_ptr<TLoaded> small;
  auto& slot = lines == kLines ? big : small;
  if (!slot) slot = std::make_unique<TLoaded>(lines);
  return *slot;
}

void BM_LoadWithLineEndPass(benchmark::State& state) {
  const std::string file = CorpusFile(kLines);
  TRuleHighlighter rules;
  LoadBuiltinRules(rules);
  for (auto _ : state) {
    auto editor = std::make_unique<TEditor>();
    editor->SetHighlighter(&rules);
    editor->LoadFile([&](const std::function<void(std::string_view)>& sink) { ReadFileInPieces(file, sink); });
    ScanEveryLine(*editor);
    benchmark::DoNotOptimize(editor->LineCount());
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(kLines);
}
BENCHMARK(BM_LoadWithLineEndPass)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// One keystroke in the middle of the file, with the rescan it causes. The
// caret moves to the next line every 32 characters so that no line grows
// long.
void BM_TypeCharInTheMiddle(benchmark::State& state) {
  TEditor& ed = Loaded(kLines).editor;
  const int middle = ed.LineCount() / 2;
  int line = middle;
  int typed = 0;
  long rescanned = 0;
  ed.SetCaretXY({2, line});
  for (auto _ : state) {
    ed.ExecuteCommand(ecChar, 'x');
    rescanned += ed.LastRescanLineCount();
    if (++typed % 32 == 0) {
      state.PauseTiming();
      line = middle + (typed / 32) % 200000;
      ed.SetCaretXY({2, line});
      state.ResumeTiming();
    }
  }
  state.counters["rescanned_lines_per_key"] = static_cast<double>(rescanned) / static_cast<double>(typed);
}
BENCHMARK(BM_TypeCharInTheMiddle)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// One screen of 40 lines at the end of the document; the same screen in a
// document of 100 lines is the yardstick.
void BM_PaintScreenNearTheEnd(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  TEditor& ed = Loaded(lines).editor;
  const int first = ed.LineCount() - 40;
  for (auto _ : state) {
    int runs = 0;
    for (int i = first; i < first + 40; ++i)
      ed.PaintTokens(i, [&](const TPaintToken& t) {
        benchmark::DoNotOptimize(t.Attr);
        ++runs;
      });
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_PaintScreenNearTheEnd)->Arg(100)->Arg(kLines)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Work on the whole document, each on a fresh copy of the loaded file.
// Select All with Copy to the (in-memory) clipboard.
void BM_SelectAllAndCopy(benchmark::State& state) {
  TEditor& ed = Loaded(kLines).editor;
  for (auto _ : state) {
    ed.SelectAll();
    ed.CopyToClipboard();
    benchmark::DoNotOptimize(ed.Clipboard().HasText());
    state.PauseTiming();
    ed.SetCaretXY({1, 1});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The whole file pasted into an empty document, with the rescan.
void BM_PasteTheWholeFile(benchmark::State& state) {
  THighlighted h;
  TEditor& ed = h.editor;
  ed.Clipboard().SetText(Loaded(kLines).editor.GetText());
  for (auto _ : state) {
    ed.PasteFromClipboard();
    benchmark::DoNotOptimize(ed.LineCount());
    state.PauseTiming();
    ed.ClearLines();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteTheWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// "Zmień całość na DUŻE LITERY": the whole text, through the code page's
// capitals, set again (with the scan of every line).
void BM_WholeTextToCapitals(benchmark::State& state) {
  THighlighted h;
  TEditor& ed = h.editor;
  const std::string file = CorpusFile(kLines);
  for (auto _ : state) {
    state.PauseTiming();
    ed.LoadFile([&](const std::function<void(std::string_view)>& sink) { ReadFileInPieces(file, sink); });
    state.ResumeTiming();
    ed.SetText(Cp1250UpperCase(ed.GetText()));
    ScanEveryLine(ed);
    benchmark::DoNotOptimize(ed.LineCount());
  }
}
BENCHMARK(BM_WholeTextToCapitals)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// A key typed on one long line (5 MB and 50 MB) and the capitals that its
// release makes of the caret line, as the window does it. Either costs
// about what a few screens' worth of the line around the caret cost.
void BM_KeystrokeWithCapitalsOnALongLine(benchmark::State& state) {
  THighlighted h;
  TEditor& ed = h.editor;
  const std::string line = CorpusAsOneLine(static_cast<std::size_t>(state.range(0)) * 1'000'000);
  ed.SetText(Cp1250UpperCase(line));
  ScanEveryLine(ed);
  ed.SetCaretXY({static_cast<int>(line.size() / 2), 1});
  int typed = 0;
  for (auto _ : state) {
    ed.ExecuteCommand(ecChar, 'a');
    ed.UpperCaseCaretLine();
    if (++typed % 64 == 0) {
      state.PauseTiming();
      ed.SetCaretXY({static_cast<int>(line.size() / 2), 1});
      state.ResumeTiming();
    }
  }
  state.counters["line_MB"] = static_cast<double>(ed.LineBytes(0).size()) / 1e6;
}
BENCHMARK(BM_KeystrokeWithCapitalsOnALongLine)->ArgName("MB")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs in a fresh process (see main): the peak resident size that loading
// the file adds, against the file's size.
int MeasureLoadMemory(const std::string& file) {
  THighlighted h;
  TEditor& editor = h.editor;
  const long before = PeakRssKb();
  editor.LoadFile([&](const std::function<void(std::string_view)>& sink) { ReadFileInPieces(file, sink); });
  const long after = PeakRssKb();
  const auto size = std::filesystem::file_size(file);
  std::printf("%ld %llu %d\n", after - before, static_cast<unsigned long long>(size), editor.LineCount());
  return 0;
}

std::string g_self;

void BM_LoadedDocumentMemory(benchmark::State& state) {
  const std::string file = CorpusFile(kLines);
  double ratio = 0;
  double growthMb = 0;
  double fileMb = 0;
  for (auto _ : state) {
    const std::string command = "'" + g_self + "' --measure-load-memory '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    long growthKb = 0;
    unsigned long long bytes = 0;
    int lines = 0;
    if (!pipe || std::fscanf(pipe, "%ld %llu %d", &growthKb, &bytes, &lines) != 3) {
      state.SkipWithError("the measuring process gave no figures");
      if (pipe) pclose(pipe);
      return;
    }
    pclose(pipe);
    growthMb = growthKb / 1024.0;
    fileMb = bytes / (1024.0 * 1024.0);
    ratio = growthKb * 1024.0 / static_cast<double>(bytes);
  }
  state.counters["peak_rss_growth_MB"] = growthMb;
  state.counters["file_MB"] = fileMb;
  state.counters["growth_per_file_byte"] = ratio;
}
BENCHMARK(BM_LoadedDocumentMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure-load-memory") return MeasureLoadMemory(argv[2]);
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
