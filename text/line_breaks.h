#pragma once
// Line-break conversion, each rule once. Outside texts (files, the
// clipboard, rule texts) break lines with CR LF, a lone LF or a lone CR;
// inside the editor control a lone LF separates lines.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_split.h"

// Every break (CR LF, LF, CR) as one LF. In place: the text only shrinks,
// and a text without a CR comes back as it came.
inline std::string BreaksToLF(std::string text) {
  const void* cr = std::memchr(text.data(), '\r', text.size());
  if (cr == nullptr) return text;
  char* o = text.data() + (static_cast<const char*>(cr) - text.data());
  const char* p = o;
  const char* const end = text.data() + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '\r') {
      *o++ = '\n';
      if (p < end && *p == '\n') ++p;
    } else {
      *o++ = c;
    }
  }
  text.resize(static_cast<std::size_t>(o - text.data()));
  return text;
}

// A text's lines joined by LF: as BreaksToLF, but a final break starts no
// line ("a\r\n" is "a").
inline std::string LinesJoinedByLF(std::string_view text) {
  std::string inner = BreaksToLF(std::string(text));
  if (!inner.empty() && inner.back() == '\n') inner.pop_back();
  return inner;
}

// Every break (CR LF, LF, CR) as CR LF.
inline std::string BreaksToCRLF(std::string_view text) {
  std::size_t breaks = 0;
  for (const char c : text) breaks += (c == '\n') | (c == '\r');
  std::string out(text.size() + breaks, '\0');
  char* o = out.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && p < end && *p == '\n') ++p;
      *o++ = '\r';
      *o++ = '\n';
    } else {
      *o++ = c;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// Every LF as CR LF (for a text whose lines a lone LF separates).
inline std::string LFToCRLF(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    out.append(text, pos, at - pos);
    if (at == text.size()) break;
    out += "\r\n";
    pos = at + 1;
  }
  return out;
}

// Every CR LF pair as LF; a lone CR or LF stays.
inline std::string CRLFToLF(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// A text's lines (a final break starts no line: "a\r\n" is one line).
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(text, TFinalBreak::NoLine, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}
