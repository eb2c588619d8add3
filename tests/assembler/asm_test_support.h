#pragma once
// Reading the DSM51ASS cases and cutting sources into lines for the
// assembler's tests.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "text/line_split.h"

// The folders of cases, each holding one folder per case with PROG.ASM
// and what DSM51ASS 2.1 wrote for it.
inline std::vector<std::filesystem::path> CaseFolders() {
  const auto data = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "data";
  return {data / "dsm51-cases", data / "dsm51-cases2"};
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

// The bytes an Intel HEX text holds, in the order written.
inline std::vector<int> HexBytes(const std::string& hex) {
  std::vector<int> bytes;
  for (const std::string& record : SourceLines(hex)) {
    if (record.size() < 11 || record[0] != ':') continue;
    const int count = std::stoi(record.substr(1, 2), nullptr, 16);
    for (int k = 0; k < count; ++k) bytes.push_back(std::stoi(record.substr(9 + 2 * k, 2), nullptr, 16));
  }
  return bytes;
}

// Bytes as "7F 64".
inline std::string Hex(const std::vector<int>& bytes) {
  std::string text;
  char b[4];
  for (int v : bytes) {
    std::snprintf(b, sizeof b, text.empty() ? "%02X" : " %02X", v);
    text += b;
  }
  return text;
}

// Every case of every folder, as its folder's path.
inline std::vector<std::filesystem::path> CasePaths() {
  std::vector<std::filesystem::path> cases;
  for (const auto& folder : CaseFolders()) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.is_directory()) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

// A case's source as DSM51ASS reads it.
inline std::vector<std::string> CaseSource(const std::filesystem::path& folder) {
  return Dsm51SourceLines(ReadBytes(folder / "PROG.ASM"));
}
