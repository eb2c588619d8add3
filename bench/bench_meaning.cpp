// The questions an editor asks about a program after its last check, on
// the assembler's benchmark program of 5,000 lines (targets: a tooltip
// card, go to definition and the completion list within 5 ms each, find
// references within 10 ms), and velmora-lsp answering a hover (5 ms) and
// re-checking after a change (20 ms), in-process with its JSON.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/corpus.h"
#include "meaning/describe.h"
#include "meaning/symbols.h"
#include "tools/lsp_server.h"

namespace {

constexpr std::size_t kLines = 5000;

// As the assembler's benchmark has it: the corpus's ENDs but a last one
// made comments.
std::vector<std::string> Program() {
  std::vector<std::string> program = GenerateCorpusLines(kLines);
  for (std::string& line : program) {
    std::string upper = line;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.rfind("\tEND", 0) == 0 && (upper.size() == 4 || upper[4] == '\t' || upper[4] == ' ' || upper[4] == ';'))
      line.insert(line.begin(), ';');
  }
  program.back() = "\tEND";
  return program;
}

const meaning::TProgramSymbols& Checked() {
  static const meaning::TProgramSymbols symbols = meaning::TProgramSymbols::Analyse(Program());
  return symbols;
}

// The symbol used most, and every place of a name in the program.
const meaning::TSymbol& MostUsed() {
  const meaning::TSymbol* best = &Checked().Symbols().front();
  for (const meaning::TSymbol& s : Checked().Symbols())
    if (s.uses.size() > best->uses.size()) best = &s;
  return *best;
}

std::vector<meaning::TSpan> NamePlaces() {
  std::vector<meaning::TSpan> places;
  for (const meaning::TSymbol& s : Checked().Symbols())
    for (const meaning::TSpan& use : s.uses) places.push_back(use);
  return places;
}

void BM_CheckWithSymbols(benchmark::State& state) {
  const std::vector<std::string> program = Program();
  std::size_t symbols = 0;
  for (auto _ : state) {
    const meaning::TProgramSymbols s = meaning::TProgramSymbols::Analyse(program);
    symbols = s.Symbols().size();
  }
  state.counters["symbols"] = static_cast<double>(symbols);
}

// Each iteration: one name under the pointer, its card built.
void BM_TooltipCard(benchmark::State& state) {
  const std::vector<meaning::TSpan> places = NamePlaces();
  std::size_t k = 0;
  for (auto _ : state) {
    const meaning::TSpan& at = places[k++ % places.size()];
    const std::string_view name = Checked().NameAt(at.line, at.begin + 1);
    std::string card = meaning::DescribeName(Checked(), name);
    benchmark::DoNotOptimize(card.data());
  }
  state.counters["places"] = static_cast<double>(places.size());
}

void BM_GoToDefinition(benchmark::State& state) {
  const std::vector<meaning::TSpan> places = NamePlaces();
  std::size_t k = 0;
  for (auto _ : state) {
    const meaning::TSpan& at = places[k++ % places.size()];
    const meaning::TSymbol* s = Checked().Find(Checked().NameAt(at.line, at.begin));
    benchmark::DoNotOptimize(s->definition);
  }
}

void BM_CompletionList(benchmark::State& state) {
  std::size_t items = 0;
  for (auto _ : state) {
    const std::vector<meaning::TCompletionItem> list = meaning::CompletionItems(Checked(), "");
    items = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_FindReferences(benchmark::State& state) {
  const meaning::TSymbol& symbol = MostUsed();
  std::size_t count = 0;
  for (auto _ : state) {
    const std::vector<meaning::TSpan> all = Checked().Occurrences(*Checked().Find(symbol.name));
    count = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["references"] = static_cast<double>(count);
}

// ---- velmora-lsp, its messages as JSON text in and out ----

std::string ProgramText() {
  std::string text;
  for (const std::string& line : Program()) {
    text += line;
    text += '\n';
  }
  return text;
}

struct TServer {
  std::size_t sent = 0;
  TLspServer server{[this](const std::string& body) { sent += body.size(); }};
  TServer() {
    server.Receive(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    nlohmann::json open = {{"jsonrpc", "2.0"},
                           {"method", "textDocument/didOpen"},
                           {"params", {{"textDocument", {{"uri", "file:///b.asm"}, {"languageId", "asm"}, {"version", 1}, {"text", ProgramText()}}}}}};
    // The corpus's comments hold Windows-1250 bytes: as a client would send them, in UTF-8.
    server.Receive(open.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
};

void BM_LspHover(benchmark::State& state) {
  TServer s;
  const std::vector<meaning::TSpan> places = NamePlaces();
  std::vector<std::string> requests;
  for (std::size_t k = 0; k < places.size(); k += std::max<std::size_t>(1, places.size() / 256)) {
    requests.push_back(nlohmann::json{{"jsonrpc", "2.0"},
                                      {"id", 2},
                                      {"method", "textDocument/hover"},
                                      {"params", {{"textDocument", {{"uri", "file:///b.asm"}}},
                                                  {"position", {{"line", places[k].line - 1}, {"character", places[k].begin}}}}}}
                           .dump());
  }
  std::size_t k = 0;
  for (auto _ : state) s.server.Receive(requests[k++ % requests.size()]);
  state.counters["bytes_out"] = static_cast<double>(s.sent) / static_cast<double>(state.iterations());
}

// A key typed and taken back again, as a client sends them: one small
// change, after which the whole program is checked and its records told.
void BM_LspChangeAndCheck(benchmark::State& state) {
  TServer s;
  const std::string insert =
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///b.asm","version":2},)"
      R"("contentChanges":[{"range":{"start":{"line":2500,"character":0},"end":{"line":2500,"character":0}},"text":";"}]}})";
  const std::string remove =
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///b.asm","version":3},)"
      R"("contentChanges":[{"range":{"start":{"line":2500,"character":0},"end":{"line":2500,"character":1}},"text":""}]}})";
  bool odd = false;
  for (auto _ : state) {
    s.server.Receive(odd ? remove : insert);
    odd = !odd;
  }
}

}  // namespace

BENCHMARK(BM_CheckWithSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TooltipCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoToDefinition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompletionList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindReferences)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LspHover)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LspChangeAndCheck)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
