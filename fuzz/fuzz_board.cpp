// The board under the fuzzer, three ways by the first byte: the rest as an
// Intel HEX file (refused with a line and a reason, or loaded and run), as
// raw code at 0000H with keys pressed at times the bytes give, or as the
// command line's time and key arguments. Every run must end within its
// cycles, and a fault must name its reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board.h"
#include "tools/sim_tool.h"

namespace {

constexpr std::uint64_t kCycles = 200'000;

void Check(TBoard& board) {
  const std::uint64_t start = board.Cycles();
  const TBoardRun run = board.Run(kCycles);
  // An instruction is never cut: at most its four cycles past the end.
  if (board.Cycles() > start + kCycles + 4) std::abort();
  if (run.stop == TBoardStop::Cycles && board.Cycles() < start + kCycles) std::abort();
  if (run.stop == TBoardStop::Fault && run.fault.empty()) std::abort();
  const TBoardView view = board.View();
  if (view.lcdLines[0].empty() || view.lcdLines[1].empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  TBoard board;
  switch (data[0] % 3) {
    case 0:
      try {
        board.LoadHex(rest);
      } catch (const THexError& e) {
        if (e.line < 1 || e.reason.empty()) std::abort();
        return 0;
      }
      Check(board);
      break;
    case 1: {
      std::vector<std::uint8_t> code(rest.begin(), rest.end());
      if (code.size() > 0x8000) code.resize(0x8000);
      board.LoadBytes(0, code);
      for (std::size_t i = 0; i + 1 < code.size() && i < 16; i += 2)
        board.ScheduleKey({std::uint64_t{code[i]} * 800, true, code[i + 1] & 15, TSeqKey::Enter, (code[i + 1] & 16) == 0});
      Check(board);
      break;
    }
    default: {
      std::string why;
      std::size_t pos = 0;
      while (pos <= rest.size()) {
        std::size_t end = rest.find('\n', pos);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view arg = rest.substr(pos, end - pos);
        ParseSimTime(arg);
        if (!ParseSimKey(arg, why) && why.empty()) std::abort();
        why.clear();
        pos = end + 1;
      }
      break;
    }
  }
  return 0;
}
