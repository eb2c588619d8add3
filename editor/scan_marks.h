#pragma once
// Token ends along a long line, each with the highlighter's state after
// it, so that a scan can go on from the middle of the line instead of from
// its start: the document's rescan after an edit within the line, and its
// painting of some columns of it.
//
// The rescan scans the line as it is stored, painting with its TABs
// expanded; the highlighter may cut the two differently, so each keeps
// marks of its own form, of the long line it scanned last. Where the two
// forms are the same bytes (the line holds no TAB) painting reads and adds
// to the rescan's marks, which the rescan keeps right across edits.

#include <cstddef>
#include <string_view>
#include <vector>

#include "hlbase/highlighter_base.h"

class TScanMarks {
 public:
  // Lines of this many bytes or more keep marks, one every kSpacing bytes
  // (columns, in painting's form) or so.
  static constexpr std::size_t kLongLine = std::size_t{1} << 16;
  static constexpr int kSpacing = 1 << 14;

  struct TMark {
    int column;        // where a token ends, in the line as scanned
    int byte;          // the byte of the stored line that begins there
    RangeState state;  // the state after the token
  };
  // Sorted by column, no two at one.
  using TMarks = std::vector<TMark>;

  // The rescan's marks of a line that starts in `start`, or none: when
  // they are of another line (they stay), or of the line when it started
  // in another state (they go).
  TMarks* Stored(int line, RangeState start);
  // The same, emptied first when they are of another line or start state.
  TMarks& StoredAnew(int line, RangeState start);
  void ForgetStored() { stored_.line = -1; }

  // The marks for painting `text`, line `line`, with TABs expanded to
  // tabWidth: the rescan's where they serve (see above), otherwise
  // painting's own, emptied first when they are of another line, start
  // state or tab width.
  TMarks& Painted(int line, RangeState start, int tabWidth, std::string_view text);

  // Bytes [from, from + removed.size()) of line are about to be replaced
  // by `inserted`: painting's own marks stay where the bytes before them
  // and the `lookahead` bytes after did not change; the rescan keeps its
  // marks itself.
  void EditWithin(int line, std::size_t from, std::string_view removed, std::string_view inserted, int lookahead);
  // Lines came or went, or every state is stale.
  void Forget();

 private:
  struct TLine {
    int line = -1;  // -1: none
    RangeState start = kRangeNotScanned;
    int tabWidth = 0;
    TMarks marks;
  };
  TLine stored_;
  TLine painted_;
  // Whether the stored marks' line holds a TAB: 1 yes, 0 no, -1 not known.
  int storedHasTab_ = -1;
};
