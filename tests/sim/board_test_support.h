#pragma once
// The lab programs of tests/data/sim, assembled with Velmora's assembler.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "text/line_split.h"

inline std::filesystem::path LabFolder() {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "sim";
}

inline std::string ReadLabFile(const std::string& name) {
  std::ifstream in(LabFolder() / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The HEX text of a program; a source with an error fails the test.
inline std::string AssembleLines(const std::vector<std::string>& lines) {
  const TAsmResult result = Assemble(lines);
  for (const TAsmRecord& r : result.records) ADD_FAILURE() << "line " << r.line << ": " << r.code << " " << r.text;
  return result.hex;
}

inline std::string AssembleLab(const std::string& name) {
  std::vector<std::string> lines;
  TLineSplitter splitter(TFinalBreak::NoLine);
  const auto onLine = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(ReadLabFile(name + ".asm"), onLine);
  splitter.Finish(onLine);
  return AssembleLines(lines);
}
