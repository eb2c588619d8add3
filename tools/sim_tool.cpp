#include "tools/sim_tool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <string>

#include "platform/file_io.h"
#include "sim/board.h"
#include "sim/board_facts.h"
#include "sim/cpu8051.h"
#include "tools/console_out.h"

namespace bf = board_facts;

const char* const kSimHelp =
    "Usage: velmora-sim [--time T | --cycles N] [--key T:K]... [--json] PROG.hex\n"
    "Runs an 8051 program (Intel HEX) on a simulated DSM-51 board and prints\n"
    "what the board shows: the LCD, the 7-segment display, the TEST LED, the\n"
    "buzzer, the bytes sent on the serial port, and the CPU's registers.\n"
    "\n"
    "Options:\n"
    "  --time T        simulated time to run: 250ms, 3.5s, 800us (default 1s)\n"
    "  --cycles N      machine cycles to run instead (921600 a second)\n"
    "  --key T:K       at time T press key K for 100 ms; K is a matrix key\n"
    "                  0-15 as WAIT_KEY returns it, or ENTER, ESC, LEFT,\n"
    "                  RIGHT, UP, DOWN (the sequential keyboard and the matrix\n"
    "                  key of the same label); repeatable\n"
    "  --json          one JSON object instead of the text for a person\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "The run also ends at a fault (A5H, a jump into the monitor's area where\n"
    "no routine starts).\n"
    "Exit status: 0 the run ended at its time or cycles, 1 at a fault or when\n"
    "the HEX file cannot be read or loaded, 2 for a usage error.\n";

namespace {

constexpr const char* kProgram = "velmora-sim";
constexpr const char* kVersion = "velmora-sim 0.2\n";
// The longest run asked for: a day of simulated time.
constexpr std::uint64_t kMaxCycles = bf::kCyclesPerSecond * 86'400;
// A HEX file of 64 KB of data is below 200 KB; larger files are no HEX.
constexpr std::uint64_t kMaxHexBytes = 16u << 20;

// A line for the user on err, as its console expects it (console_out.h).
void Say(std::FILE* err, const std::string& text) { ConsoleWrite(err, std::string(kProgram) + ": " + text + "\n"); }

int Usage(std::FILE* err, const std::string& message) {
  Say(err, message + "\nTry '" + kProgram + " --help' for more information.");
  return 2;
}

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}
std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

void JsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
}

template <typename TList>
void JsonNumbers(std::string& out, const TList& list) {
  out += '[';
  bool first = true;
  for (auto v : list) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(static_cast<unsigned>(v));
  }
  out += ']';
}

// What a digit's segments show as a character, or '?' for a pattern that
// is no usual one.
char DigitChar(std::uint8_t segments) {
  static constexpr struct {
    std::uint8_t code;
    char c;
  } kCodes[] = {{0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'},
                {0x07, '7'}, {0x7F, '8'}, {0x6F, '9'}, {0x77, 'A'}, {0x7C, 'b'}, {0x39, 'C'}, {0x5E, 'd'},
                {0x79, 'E'}, {0x71, 'F'}, {0x58, 'c'}, {0x40, '-'}, {0x00, ' '}, {0x76, 'H'}, {0x38, 'L'},
                {0x73, 'P'}, {0x3E, 'U'}, {0x5C, 'o'}, {0x54, 'n'}, {0x50, 'r'}, {0x08, '_'}, {0x27, '7'},
                {0x1C, 'u'}, {0x78, 't'}};
  for (const auto& k : kCodes)
    if (k.code == (segments & 0x7F)) return k.c;
  return '?';
}

// Pieces put together with append: GCC 12 warns falsely (-Wrestrict) about
// chains of operator+ on strings.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string SerialText(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    text += u >= 0x20 && u < 0x7F ? c : '.';
  }
  return text;
}

}  // namespace

std::optional<std::uint64_t> ParseSimTime(std::string_view text) {
  std::size_t i = 0;
  long double value = 0;
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i++] - '0');
    digits = true;
    if (value > 1e12L) return std::nullopt;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    long double scale = 0.1L;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value += (text[i++] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  const std::string_view unit = text.substr(i);
  long double seconds = 0;
  if (unit == "s") {
    seconds = value;
  } else if (unit == "ms") {
    seconds = value / 1e3L;
  } else if (unit == "us") {
    seconds = value / 1e6L;
  } else {
    return std::nullopt;
  }
  const long double cycles = std::floor(seconds * bf::kCyclesPerSecond + 0.5L);
  if (cycles > static_cast<long double>(kMaxCycles)) return std::nullopt;
  return static_cast<std::uint64_t>(cycles);
}

std::optional<TSimKey> ParseSimKey(std::string_view text, std::string& why) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    why = Join({"'", text, "' is no T:K (a time, a colon and a key)"});
    return std::nullopt;
  }
  const std::optional<std::uint64_t> cycle = ParseSimTime(text.substr(0, colon));
  if (!cycle) {
    why = Join({"'", text.substr(0, colon), "' in '", text, "' is no time (250ms, 3.5s, 800us)"});
    return std::nullopt;
  }
  const std::string_view name = text.substr(colon + 1);
  TSimKey key;
  key.cycle = *cycle;
  if (!name.empty() && name.size() <= 2 &&
      std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    key.key = std::stoi(std::string(name));
    if (key.key <= 15) return key;
  } else if (const std::optional<TSeqKey> seq = SeqKeyFromName(name)) {
    key.matrix = false;
    key.key = static_cast<int>(*seq);
    return key;
  }
  why = Join({"'", name, "' in '", text, "' is no key (0-15, ENTER, ESC, LEFT, RIGHT, UP, DOWN)"});
  return std::nullopt;
}

std::string SimJson(const TBoard& board, std::string_view stop, const std::string& fault) {
  const TCpuState cpu = board.Cpu().State();
  const TBoardView view = board.View();
  std::string out = "{";
  out += "\"stop\":";
  JsonString(out, stop);
  out += ",\"fault\":";
  if (fault.empty()) {
    out += "null";
  } else {
    JsonString(out, fault);
  }
  out += ",\"cycles\":" + std::to_string(cpu.cycles);
  out += ",\"pc\":" + std::to_string(cpu.pc);
  out += ",\"a\":" + std::to_string(cpu.A());
  out += ",\"b\":" + std::to_string(cpu.B());
  out += ",\"psw\":" + std::to_string(cpu.Psw());
  out += ",\"sp\":" + std::to_string(cpu.Sp());
  out += ",\"dptr\":" + std::to_string(cpu.Dptr());
  std::array<std::uint8_t, 8> r{};
  for (int n = 0; n < 8; ++n) r[n] = cpu.R(n);
  out += ",\"r\":";
  JsonNumbers(out, r);
  std::array<std::uint8_t, 256> iram{};
  // The CPU keeps FFH at the addresses above 7FH that have no SFR.
  for (unsigned a = 0; a < 256; ++a) iram[a] = a < 0x80 ? cpu.iram[a] : cpu.Sfr(static_cast<std::uint8_t>(a));
  out += ",\"iram\":";
  JsonNumbers(out, iram);
  out += ",\"lcd\":[";
  JsonString(out, view.lcdLines[0]);
  out += ',';
  JsonString(out, view.lcdLines[1]);
  out += "],\"digits\":";
  JsonNumbers(out, std::array<std::uint8_t, 6>{view.display.seen[0], view.display.seen[1], view.display.seen[2],
                                                view.display.seen[3], view.display.seen[4], view.display.seen[5]});
  out += ",\"led\":";
  out += view.led ? "true" : "false";
  out += ",\"buzzer\":";
  out += view.buzzer ? "true" : "false";
  out += ",\"serial\":\"";
  for (char c : view.serialOut) out += Hex2(static_cast<unsigned char>(c));
  out += '"';
  // Beyond the fields above.
  out += ",\"seconds\":" + std::to_string(static_cast<double>(cpu.cycles) / bf::kCyclesPerSecond);
  out += ",\"instructions\":" + std::to_string(cpu.instructions);
  out += ",\"serial_sent\":" + std::to_string(view.serialSent);
  out += ",\"lamps\":" + std::to_string(view.display.seen[6]);
  out += ",\"led_ms\":" + std::to_string(view.ledOnCycles * 1000 / bf::kCyclesPerSecond);
  out += ",\"buzzer_ms\":" + std::to_string(view.buzzerOnCycles * 1000 / bf::kCyclesPerSecond);
  out += ",\"lcd_cursor\":";
  {
    int line = -1, column = -1;
    for (int l = 0; l < 2 && line < 0; ++l)
      if ((column = view.lcd.CursorColumn(l)) >= 0) line = l;
    if (line < 0) {
      out += "null";
    } else {
      out += "[" + std::to_string(line) + "," + std::to_string(column) + "]";
    }
  }
  out += ",\"lcd_cgram\":";
  JsonNumbers(out, view.lcd.cgram);
  out += "}\n";
  return out;
}

std::string SimText(const TBoard& board, std::string_view stop, const std::string& fault) {
  const TCpuState cpu = board.Cpu().State();
  const TBoardView view = board.View();
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "Czas: %.6f s (%llu cykli maszynowych, %llu rozkazów), koniec: %s\n",
                static_cast<double>(cpu.cycles) / bf::kCyclesPerSecond,
                static_cast<unsigned long long>(cpu.cycles), static_cast<unsigned long long>(cpu.instructions),
                std::string(stop).c_str());
  out += line;
  if (!fault.empty()) out += "Błąd: " + fault + "\n";
  out += "\nLCD\n┌────────────────┐\n";
  for (int l = 0; l < 2; ++l) out += "│" + view.lcdLines[l] + "│\n";
  out += "└────────────────┘\n";
  {
    int cursorLine = -1, column = -1;
    for (int l = 0; l < 2 && cursorLine < 0; ++l)
      if ((column = view.lcd.CursorColumn(l)) >= 0) cursorLine = l;
    if (cursorLine >= 0) {
      std::snprintf(line, sizeof line, "kursor: wiersz %d, kolumna %d%s\n", cursorLine + 1, column + 1,
                    view.lcd.blinkOn ? ", miga" : "");
      out += line;
    }
  }
  // The program's own characters on the glass, drawn from CGRAM.
  {
    std::vector<int> used;
    for (int l = 0; l < 2; ++l)
      for (int c = 0; c < 16; ++c) {
        const int code = view.lcd.CodeAt(l, c);
        if (code >= 0 && code < 16 && std::find(used.begin(), used.end(), code & 7) == used.end())
          used.push_back(code & 7);
      }
    std::sort(used.begin(), used.end());
    if (!used.empty()) {
      out += "znaki własne:";
      for (int code : used) out += Join({"  ", LcdCharText(static_cast<std::uint8_t>(code)), "    "});
      out += "\n";
      for (int row = 0; row < 8; ++row) {
        out += "             ";
        for (int code : used) {
          out += "  ";
          const std::uint8_t bits = view.lcd.cgram[code * 8 + row];
          for (int dot = 4; dot >= 0; --dot) out += (bits >> dot) & 1 ? "█" : "·";
        }
        out += "\n";
      }
    }
  }
  // The digits as segments, the leftmost (CSDS bit 5) first.
  out += "\nWyświetlacz\n";
  std::string rows[3];
  std::string chars;
  for (int pos = 5; pos >= 0; --pos) {
    const std::uint8_t s = view.display.seen[pos];
    const auto on = [s](int bit, char yes) { return (s & (1u << bit)) ? yes : ' '; };
    rows[0] += {' ', on(0, '_'), ' ', ' '};
    rows[1] += {on(5, '|'), on(6, '_'), on(1, '|'), ' '};
    rows[2] += {on(4, '|'), on(3, '_'), on(2, '|'), on(7, '.')};
    chars += DigitChar(s);
    if (s & 0x80) chars += '.';
  }
  for (const std::string& row : rows) out += "  " + row + "\n";
  out += "cyfry: \"" + chars + "\"";
  static constexpr const char* kLamps[] = {"F1", "F2", "F3", "F4", "OK", "ER"};
  std::string lamps;
  for (int bit = 0; bit < 6; ++bit)
    if (view.display.seen[6] & (1u << bit)) lamps += std::string(lamps.empty() ? "" : " ") + kLamps[bit];
  out += ", lampki: " + (lamps.empty() ? std::string("żadna") : lamps) + "\n";
  std::snprintf(line, sizeof line, "\nDioda TEST: %s (świeciła %llu ms)\nBrzęczyk: %s (brzęczał %llu ms)\n",
                view.led ? "świeci" : "nie świeci",
                static_cast<unsigned long long>(view.ledOnCycles * 1000 / bf::kCyclesPerSecond),
                view.buzzer ? "brzęczy" : "cicho",
                static_cast<unsigned long long>(view.buzzerOnCycles * 1000 / bf::kCyclesPerSecond));
  out += line;
  out += Join({"Port szeregowy: ", std::to_string(view.serialSent), " B"});
  if (!view.serialOut.empty()) {
    out += ":";
    const std::size_t shown = std::min<std::size_t>(view.serialOut.size(), 64);
    for (std::size_t i = 0; i < shown; ++i) out += Join({" ", Hex2(static_cast<unsigned char>(view.serialOut[i]))});
    if (shown < view.serialOut.size()) out += " ...";
    out += Join({"\n  \"", SerialText(view.serialOut.substr(0, 256)), view.serialOut.size() > 256 ? "\"..." : "\""});
  }
  out += "\n\nRejestry\n";
  std::snprintf(line, sizeof line, "PC=%sH A=%sH B=%sH PSW=%sH SP=%sH DPTR=%sH bank %d\n", Hex4(cpu.pc).c_str(),
                Hex2(cpu.A()).c_str(), Hex2(cpu.B()).c_str(), Hex2(cpu.Psw()).c_str(), Hex2(cpu.Sp()).c_str(),
                Hex4(cpu.Dptr()).c_str(), cpu.Bank());
  out += line;
  for (int n = 0; n < 8; ++n) out += Join({"R", std::to_string(n), "=", Hex2(cpu.R(n)), "H", n < 7 ? " " : "\n"});
  std::snprintf(line, sizeof line, "P1=%sH P3=%sH IE=%sH IP=%sH TMOD=%sH TCON=%sH SCON=%sH\n",
                Hex2(cpu.Sfr(kSfrP1)).c_str(), Hex2(cpu.Sfr(kSfrP3)).c_str(), Hex2(cpu.Sfr(kSfrIe)).c_str(),
                Hex2(cpu.Sfr(kSfrIp)).c_str(), Hex2(cpu.Sfr(kSfrTmod)).c_str(), Hex2(cpu.Sfr(kSfrTcon)).c_str(),
                Hex2(cpu.Sfr(kSfrScon)).c_str());
  out += line;
  return out;
}

int RunSimTool(const std::vector<std::string>& args, const TSimStreams& streams) {
  std::optional<std::uint64_t> timeCycles;
  std::optional<std::uint64_t> cycles;
  std::vector<TSimKey> keys;
  bool json = false;
  bool onlyFiles = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      return ConsoleWrite(streams.out, kSimHelp) ? 0 : 1;
    }
    if (arg == "--version") {
      return ConsoleWrite(streams.out, kVersion) ? 0 : 1;
    }
    if (arg == "--json") {
      json = true;
      continue;
    }
    // --time T and --time=T alike.
    std::string value;
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    } else if (arg == "--time" || arg == "--cycles" || arg == "--key") {
      if (i + 1 == args.size()) return Usage(streams.err, "option '" + arg + "' needs a value");
      value = args[++i];
    }
    if (arg == "--time") {
      if (timeCycles) return Usage(streams.err, "--time given twice");
      timeCycles = ParseSimTime(value);
      if (!timeCycles)
        return Usage(streams.err, "'" + value + "' is no time for --time (250ms, 3.5s, 800us; at most a day)");
    } else if (arg == "--cycles") {
      if (cycles) return Usage(streams.err, "--cycles given twice");
      const bool digits = !value.empty() && value.size() <= 15 &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits || std::stoull(value) > kMaxCycles)
        return Usage(streams.err, "'" + value + "' is no number of cycles for --cycles (at most a day's)");
      cycles = std::stoull(value);
    } else if (arg == "--key") {
      std::string why;
      const std::optional<TSimKey> key = ParseSimKey(value, why);
      if (!key) return Usage(streams.err, "--key: " + why);
      keys.push_back(*key);
    } else {
      return Usage(streams.err, "unknown option '" + args[i] + "'");
    }
  }
  if (timeCycles && cycles) return Usage(streams.err, "--time and --cycles cannot be given together");
  if (files.size() != 1) return Usage(streams.err, files.empty() ? "no PROG.hex given" : "only one PROG.hex at a time");
  const std::string& path = files[0];

  TBoard board;
  try {
    std::string text;
    ReadFileInPieces(path, [&text](std::string_view piece) { text.append(piece); }, kMaxHexBytes);
    board.LoadHex(text);
  } catch (const std::exception& e) {
    Say(streams.err, path + ": " + e.what());
    return 1;
  }
  for (const TSimKey& k : keys) {
    for (bool down : {true, false}) {
      const std::uint64_t at = down ? k.cycle : k.cycle + bf::kScriptKeyCycles;
      if (k.matrix) {
        board.ScheduleKey({at, true, k.key, TSeqKey::Enter, down});
      } else {
        const auto seq = static_cast<TSeqKey>(k.key);
        board.ScheduleKey({at, false, 0, seq, down});
        if (bf::kNamedKeysPressMatrixToo) board.ScheduleKey({at, true, MatrixKeyOf(seq), seq, down});
      }
    }
  }
  const std::uint64_t target = cycles ? *cycles : timeCycles ? *timeCycles : bf::kCyclesPerSecond;
  const TBoardRun run = board.RunUntil(target);
  std::string stop = cycles ? "cycles" : "time";
  // A breakpoint is never set here; a run ends at its end or at a fault.
  if (run.stop == TBoardStop::Fault) stop = "fault";
  const std::string report = json ? SimJson(board, stop, run.fault) : SimText(board, stop, run.fault);
  if (!ConsoleWrite(streams.out, report)) {
    Say(streams.err, "write error on standard output");
    return 1;
  }
  if (run.stop == TBoardStop::Fault) {
    Say(streams.err, path + ": " + run.fault);
    return 1;
  }
  return 0;
}
