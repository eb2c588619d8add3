#pragma once
// Reading the DSM51ASS cases and cutting sources into lines for the
// assembler's tests.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/line_split.h"

inline std::filesystem::path CasesFolder() {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "dsm51-cases";
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> SourceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  TLineSplitter splitter(TFinalBreak::NoLine);
  const auto onLine = [&lines](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed(bytes, onLine);
  splitter.Finish(onLine);
  return lines;
}

inline std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(CasesFolder(), ec))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
