#include "editor/search.h"

#include <algorithm>

#include "editor/document.h"
#include "text/codepage1250.h"

// ------------------------------------------------------------ the plain ---

TPlainMatcher::TPlainMatcher(std::string_view pattern, bool matchCase) : pattern_(pattern), matchCase_(matchCase) {
  for (int c = 0; c < 256; ++c) {
    fold_[c] = matchCase ? static_cast<unsigned char>(c) : Cp1250UpperChar(static_cast<unsigned char>(c));
  }
  for (char& c : pattern_) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  const std::size_t m = pattern_.size();
  std::fill(std::begin(skip_), std::end(skip_), m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[static_cast<unsigned char>(pattern_[i])] = m - 1 - i;
}

std::optional<TLineMatch> TPlainMatcher::Find(std::string_view line, std::size_t from) const {
  const std::size_t m = pattern_.size();
  if (m == 0 || from > line.size() || line.size() - from < m) return std::nullopt;
  if (matchCase_) {
    const std::size_t at = line.find(pattern_, from);
    if (at == std::string_view::npos) return std::nullopt;
    return TLineMatch{at, m};
  }
  // Horspool over the folded bytes: the last byte of the window decides
  // how far the pattern can move.
  const auto* text = reinterpret_cast<const unsigned char*>(line.data());
  const auto* pat = reinterpret_cast<const unsigned char*>(pattern_.data());
  const unsigned char last = pat[m - 1];
  for (std::size_t i = from; i + m <= line.size();) {
    const unsigned char tail = fold_[text[i + m - 1]];
    if (tail == last) {
      std::size_t j = m - 1;
      while (j > 0 && fold_[text[i + j - 1]] == pat[j - 1]) --j;
      if (j == 0) return TLineMatch{i, m};
    }
    i += skip_[tail];
  }
  return std::nullopt;
}

// ----------------------------------------------------------- the search ---

namespace {

class TLineScan {
 public:
  TLineScan(const TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options)
      : doc_(doc), matcher_(matcher), options_(options), started_(std::chrono::steady_clock::now()) {}

  bool IsWholeWord(int index, std::string_view line, const TLineMatch& m) {
    if (wordLine_ != index) {
      words_ = doc_.WordCharsAt(index);
      wordLine_ = index;
    }
    const bool before = m.Start > 0 && words_[static_cast<unsigned char>(line[m.Start - 1])];
    const std::size_t end = m.Start + m.Length;
    const bool after = end < line.size() && words_[static_cast<unsigned char>(line[end])];
    return !before && !after;
  }

  // The first acceptable match starting at or after from.
  std::optional<TLineMatch> First(int index, std::string_view line, std::size_t from,
                                  std::optional<std::size_t> skipEmptyAt = std::nullopt) {
    std::size_t pos = from;
    while (pos <= line.size()) {
      const std::optional<TLineMatch> m = matcher_.Find(line, pos);
      NoteGaveUp();
      if (!m) return std::nullopt;
      const bool skipped = m->Length == 0 && skipEmptyAt && m->Start == *skipEmptyAt;
      if (!skipped && (!options_.WholeWord || IsWholeWord(index, line, *m))) return m;
      pos = m->Start + 1;
    }
    return std::nullopt;
  }

  // The last acceptable match starting before limit.
  std::optional<TLineMatch> Last(int index, std::string_view line, std::size_t limit) {
    matcher_.StartLine(line);
    std::optional<TLineMatch> best;
    std::size_t pos = 0;
    while (pos <= line.size()) {
      const std::optional<TLineMatch> m = matcher_.Find(line, pos);
      NoteGaveUp();
      if (!m || m->Start >= limit) break;
      if (!options_.WholeWord || IsWholeWord(index, line, *m)) best = m;
      pos = m->Start + 1;
    }
    return best;
  }

  // Checked every so many lines, and after a line the matcher gave up on:
  // true once the time is up.
  bool OutOfTime(int step) {
    if ((step & 63) != 0 && !gaveUp_) return false;
    return std::chrono::steady_clock::now() - started_ > options_.TimeLimit;
  }

  bool TimeUp() const { return std::chrono::steady_clock::now() - started_ > options_.TimeLimit; }
  bool WholeWord() const { return options_.WholeWord; }

  void NoteGaveUp() {
    if (matcher_.TakeGaveUp()) gaveUp_ = true;
  }
  bool GaveUp() const { return gaveUp_; }

 private:
  const TDocument& doc_;
  const TLineMatcher& matcher_;
  const TSearchOptions& options_;
  std::chrono::steady_clock::time_point started_;
  int wordLine_ = -1;
  TCharSet words_;
  bool gaveUp_ = false;
};

TSearchHit HitAt(int index, const TLineMatch& m) {
  const int start = static_cast<int>(m.Start) + 1;
  return {{start, index + 1}, {start + static_cast<int>(m.Length), index + 1}};
}

// Forward over whole lines first..last (0-based) a block of lines at a
// time, for a matcher that can run over several lines at once: the first
// acceptable match, or none (timedOut set when the time ran out).
std::optional<TSearchHit> ForwardOverBlocks(const TDocument& doc, const TLineMatcher& matcher, TLineScan& scan,
                                            int first, int last, bool& timedOut) {
  if (first > last) return std::nullopt;
  const TEditorLines& lines = doc.Lines();
  TEditorLines::Cursor cursor = lines.Locate(first);
  int line = first;
  while (line <= last) {
    const TEditorLines::BlockView block = lines.BlockAt(cursor);
    const int from = line - block.firstLine;
    const int to = std::min(last - block.firstLine, static_cast<int>(block.ends.size()) - 1);
    const std::size_t begin = from == 0 ? 0 : block.ends[from - 1];
    const std::size_t end = block.ends[to];
    const std::string_view region = block.bytes.substr(0, end);
    std::size_t pos = begin;
    while (pos < end) {
      const std::optional<TLineMatch> m = matcher.Find(region, pos);
      if (!m) break;
      const auto holder = std::upper_bound(block.ends.begin() + from, block.ends.begin() + to + 1, m->Start);
      const int local = static_cast<int>(holder - block.ends.begin());
      const std::size_t lineBegin = local == 0 ? 0 : block.ends[local - 1];
      if (m->Start + m->Length <= block.ends[local]) {
        const std::string_view text = block.bytes.substr(lineBegin, block.ends[local] - lineBegin);
        const TLineMatch inLine{m->Start - lineBegin, m->Length};
        if (!scan.WholeWord() || scan.IsWholeWord(block.firstLine + local, text, inLine))
          return HitAt(block.firstLine + local, inLine);
      }
      pos = m->Start + 1;
    }
    line = block.firstLine + to + 1;
    if (scan.TimeUp()) {
      timedOut = true;
      return std::nullopt;
    }
    cursor = {cursor.block + 1, 0};
  }
  return std::nullopt;
}

// Forward from a position within one line, then through the lines after
// it, then from the top back to that line: with a matcher that runs over
// many lines at once.
TSearchResult ForwardSpanning(const TDocument& doc, const TLineMatcher& matcher, TLineScan& scan, TBufferCoord from,
                              std::optional<TBufferCoord> skipEmptyAt) {
  TSearchResult result;
  const int n = doc.LineCount();
  const int first = from.Line - 1;
  auto inLine = [&](int index, std::size_t start) -> std::optional<TSearchHit> {
    const std::string_view line = doc.Line(index);
    std::optional<std::size_t> skip;
    if (skipEmptyAt && skipEmptyAt->Line == index + 1) skip = static_cast<std::size_t>(skipEmptyAt->Char - 1);
    matcher.StartLine(line);
    if (const auto m = scan.First(index, line, start, skip)) return HitAt(index, *m);
    return std::nullopt;
  };
  std::optional<TSearchHit> hit = inLine(first, static_cast<std::size_t>(from.Char - 1));
  if (!hit) hit = ForwardOverBlocks(doc, matcher, scan, first + 1, n - 1, result.TimedOut);
  if (!hit && !result.TimedOut) {
    hit = ForwardOverBlocks(doc, matcher, scan, 0, first - 1, result.TimedOut);
    if (!hit && !result.TimedOut) hit = inLine(first, 0);
    result.Wrapped = hit.has_value();
  }
  result.Hit = hit;
  return result;
}

}  // namespace

TSearchResult FindForward(const TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                          TBufferCoord from, std::optional<TBufferCoord> skipEmptyAt) {
  TSearchResult result;
  const int n = doc.LineCount();
  if (n == 0 || !matcher.Error().empty()) return result;
  from = doc.Clamp(from);
  TLineScan scan(doc, matcher, options);
  if (matcher.SpansLines()) {
    result = ForwardSpanning(doc, matcher, scan, from, skipEmptyAt);
    result.GaveUp = scan.GaveUp();
    return result;
  }
  const TEditorLines& lines = doc.Lines();
  const int first = from.Line - 1;
  TEditorLines::Cursor cursor = lines.Locate(first);
  // Line first from the position, the lines below it, then from the top
  // down to line first again, whole.
  for (int step = 0; step <= n; ++step) {
    const int index = (first + step) % n;
    if (index == 0 && step > 0) cursor = lines.Locate(0);
    const std::string_view line = lines.TextAt(cursor);
    const std::size_t start = step == 0 ? static_cast<std::size_t>(from.Char - 1) : 0;
    std::optional<std::size_t> skip;
    if (skipEmptyAt && skipEmptyAt->Line == index + 1) skip = static_cast<std::size_t>(skipEmptyAt->Char - 1);
    matcher.StartLine(line);
    if (const auto m = scan.First(index, line, start, skip)) {
      result.Hit = HitAt(index, *m);
      result.Wrapped = first + step >= n;
      break;
    }
    if (scan.OutOfTime(step + 1)) {
      result.TimedOut = true;
      break;
    }
    if (index + 1 < n) lines.Advance(cursor);
  }
  result.GaveUp = scan.GaveUp();
  return result;
}

TSearchResult FindBackward(const TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                           TBufferCoord from) {
  TSearchResult result;
  const int n = doc.LineCount();
  if (n == 0 || !matcher.Error().empty()) return result;
  from = doc.Clamp(from);
  TLineScan scan(doc, matcher, options);
  const int first = from.Line - 1;
  for (int step = 0; step <= n; ++step) {
    const int index = ((first - step) % n + n) % n;
    const std::string_view line = doc.Line(index);
    const std::size_t limit = step == 0 ? static_cast<std::size_t>(from.Char - 1) : line.size() + 1;
    if (const auto m = scan.Last(index, line, limit)) {
      result.Hit = HitAt(index, *m);
      result.Wrapped = first - step < 0;
      break;
    }
    if (scan.OutOfTime(step + 1)) {
      result.TimedOut = true;
      break;
    }
  }
  result.GaveUp = scan.GaveUp();
  return result;
}

void MatchesInLine(const TDocument& doc, const TLineMatcher& matcher, bool wholeWord, int index, std::size_t from,
                   std::size_t to, std::vector<TLineMatch>& out) {
  out.clear();
  if (!matcher.Error().empty()) return;
  TSearchOptions options;
  options.WholeWord = wholeWord;
  TLineScan scan(doc, matcher, options);
  const std::string_view line = doc.Line(index);
  to = std::min(to, line.size());
  matcher.StartLine(line);
  std::size_t pos = from;
  while (pos <= to) {
    const std::optional<TLineMatch> m = scan.First(index, line, pos);
    if (!m || m->Start > to || (m->Start == to && m->Length > 0)) break;
    if (m->Start + m->Length > to) {
      pos = m->Start + 1;
      continue;
    }
    out.push_back(*m);
    pos = m->Length == 0 ? m->Start + 1 : m->Start + m->Length;
  }
}

TReplaceResult ReplaceAll(TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                          std::string_view replaceText, TBufferCoord from, TBufferCoord to) {
  TReplaceResult result;
  result.End = to;
  if (doc.LineCount() == 0 || !matcher.Error().empty()) return result;
  from = doc.Clamp(from);
  to = doc.Clamp(to);
  if (to < from) std::swap(from, to);
  const auto started = std::chrono::steady_clock::now();
  std::vector<TLineMatch> matches;
  std::vector<std::string> replacements;
  for (int lineNo = from.Line; lineNo <= to.Line; ++lineNo) {
    const int index = lineNo - 1;
    const std::size_t start = lineNo == from.Line ? static_cast<std::size_t>(from.Char - 1) : 0;
    const std::size_t end =
        lineNo == to.Line ? static_cast<std::size_t>(to.Char - 1) : doc.Line(index).size();
    MatchesInLine(doc, matcher, options.WholeWord, index, start, end, matches);
    if (matcher.TakeGaveUp()) result.GaveUp = true;
    if (!matches.empty()) {
      const std::string_view line = doc.Line(index);
      const std::size_t oldSize = line.size();
      replacements.clear();
      for (const TLineMatch& m : matches) replacements.push_back(matcher.Replacement(line, m, replaceText));
      // Right to left, so that the offsets found stay valid.
      for (std::size_t i = matches.size(); i-- > 0;) {
        const TLineMatch& m = matches[i];
        if (doc.Line(index).substr(m.Start, m.Length) == replacements[i]) continue;
        const int s = static_cast<int>(m.Start) + 1;
        doc.EditOwning({s, lineNo}, {s + static_cast<int>(m.Length), lineNo}, std::move(replacements[i]));
        ++result.Count;
      }
      if (lineNo == to.Line) result.End.Char += static_cast<int>(doc.Line(index).size()) - static_cast<int>(oldSize);
    }
    if ((((lineNo - from.Line) & 63) == 63 || result.GaveUp) && std::chrono::steady_clock::now() - started > options.TimeLimit) {
      result.TimedOut = true;
      break;
    }
  }
  return result;
}
