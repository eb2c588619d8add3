#pragma once
// Finding text in a document: a line matcher says where a pattern occurs in
// one line; the search walks the document's lines with it, forward or
// backward from a position, wrapping around at either end, and applies the
// whole-word rule with the editor's own word characters. Replacing goes
// through the document's recorded edits, one edit per match.
//
// The plain matcher compares the bytes as stored, with the Windows-1250
// letters folded to one case when asked (a and A, ą and Ą, ł and Ł). A
// regular-expression matcher lives on the toolkit side and plugs in through
// the same interface.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer_coord.h"

class TDocument;

// A match within one line: byte offset and length.
struct TLineMatch {
  std::size_t Start = 0;
  std::size_t Length = 0;
  bool operator==(const TLineMatch&) const = default;
};

class TLineMatcher {
 public:
  virtual ~TLineMatcher() = default;
  // Called before the first Find (or Replacement) on a line, with the same
  // bytes those calls get; a matcher may prepare the line here.
  virtual void StartLine(std::string_view line) const { (void)line; }
  // The first match in line that starts at or after from (from may equal
  // the line's size: an empty match there is possible).
  virtual std::optional<TLineMatch> Find(std::string_view line, std::size_t from) const = 0;
  // What a match is replaced by, given the text the user typed as the
  // replacement.
  virtual std::string Replacement(std::string_view line, const TLineMatch& match,
                                  std::string_view replaceText) const = 0;
  // Whether Find may run over several lines' bytes back to back: a match
  // found there that lies within one line is that line's match (true for
  // plain text; not for patterns that look at a line's ends).
  virtual bool SpansLines() const { return false; }
  // A pattern that finds nothing and why (empty for a usable one).
  virtual std::string Error() const { return {}; }
  // A match that gave up on a line (a limit of the matcher reached) since
  // the last call of this; the search treats that line as holding no
  // match.
  virtual bool TakeGaveUp() const { return false; }
};

// Bytes compared as stored, or with Windows-1250 letters of either case
// equal. An empty pattern finds nothing.
class TPlainMatcher final : public TLineMatcher {
 public:
  TPlainMatcher(std::string_view pattern, bool matchCase);
  std::optional<TLineMatch> Find(std::string_view line, std::size_t from) const override;
  std::string Replacement(std::string_view, const TLineMatch&, std::string_view replaceText) const override {
    return std::string(replaceText);
  }
  bool SpansLines() const override { return true; }

 private:
  std::string pattern_;  // folded when the case does not count
  bool matchCase_;
  unsigned char fold_[256];
  std::size_t skip_[256];  // Horspool shifts, by the folded byte
};

struct TSearchOptions {
  bool WholeWord = false;
  // A search taking longer than this stops and reports it (a matcher
  // that is slow on every line of a large file).
  std::chrono::milliseconds TimeLimit{1000};
};

// A found range within one line (1-based positions, From.Line == To.Line).
struct TSearchHit {
  TBufferCoord From;
  TBufferCoord To;
};

struct TSearchResult {
  std::optional<TSearchHit> Hit;
  bool Wrapped = false;   // found only after going on from the other end
  bool TimedOut = false;  // stopped at the time limit
  bool GaveUp = false;    // the matcher gave up on some line on the way
};

// Forward: the first match that starts at or after from; past the end it
// goes on from the start (a match starting before from then counts).
// skipEmptyAt: an empty match exactly there is passed over (the one found
// last time), so that searching again moves on.
TSearchResult FindForward(const TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                          TBufferCoord from, std::optional<TBufferCoord> skipEmptyAt = std::nullopt);
// Backward: the last match that starts before from; past the start it goes
// on from the end.
TSearchResult FindBackward(const TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                           TBufferCoord from);

// The matches within one line (0-based index) that lie inside [from, to)
// byte offsets, left to right, not overlapping, whole words checked.
void MatchesInLine(const TDocument& doc, const TLineMatcher& matcher, bool wholeWord, int index,
                   std::size_t from, std::size_t to, std::vector<TLineMatch>& out);

// Replaces every match inside [from, to) through the document's recorded
// edits (call it inside an undo step); a match whose replacement equals it
// is left alone. Returns the number of matches replaced and where to ends
// up after the replacements.
struct TReplaceResult {
  int Count = 0;
  TBufferCoord End;
  bool TimedOut = false;
  bool GaveUp = false;
};
TReplaceResult ReplaceAll(TDocument& doc, const TLineMatcher& matcher, const TSearchOptions& options,
                          std::string_view replaceText, TBufferCoord from, TBufferCoord to);
