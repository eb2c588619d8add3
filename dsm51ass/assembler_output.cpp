#include "dsm51ass/assembler_output.h"

#include "text/console_decoder.h"

namespace {

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool IsWineNoise(std::string_view line) {
  line = WithoutCr(line);
  const bool channel = line.size() > 5 && line[4] == ':' &&
                       line.substr(0, 4).find_first_not_of("0123456789abcdef") == std::string_view::npos &&
                       (line.substr(5).rfind("err:", 0) == 0 || line.substr(5).rfind("warn:", 0) == 0 ||
                        line.substr(5).rfind("fixme:", 0) == 0 || line.substr(5).rfind("trace:", 0) == 0);
  // What wine says while it sets up a new prefix, before the program runs
  // (its own rundll32 is missing where the 32-bit part is).
  const bool setup = line.rfind("wine: created the configuration directory ", 0) == 0 ||
                     line.rfind("wine: configuration in ", 0) == 0 ||
                     (line.rfind("wine: failed to open ", 0) == 0 &&
                      line.find("\\rundll32.exe\"") != std::string_view::npos);
  return channel || setup || line == "it looks like wine32 is missing, you should install it." ||
         line == "multiarch needs to be enabled first.  as root, please" ||
         line == "execute \"dpkg --add-architecture i386 && apt-get update &&" || line == "apt-get install wine32:i386\"";
}

std::string WithoutWineNoise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachOutputLine(text, [&](std::string_view line, std::string_view lineBreak) {
    if (IsWineNoise(line)) return;
    out.append(line);
    out.append(lineBreak);
  });
  return out;
}

