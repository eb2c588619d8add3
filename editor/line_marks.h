#pragma once
// Marks on lines of a document: the assembler's errors and warnings of the
// last run (the verdict), the errors the check while typing found, the
// breakpoints and the line a running program has reached. A mark is its
// kind, a tag that whoever set it chose (what it stands for is theirs: the
// marks hold no words) and the line it is on now. They listen to the
// document and move with the text they mark until their kind is set again:
//
// - a line inserted or removed above a mark moves it down or up;
// - editing the marked line keeps the mark on it (a byte range in it moves
//   with the bytes around it, or widens to the whole line when the edit
//   cut into it);
// - a mark whose line is removed goes; when a line's text survives joined
//   to another line (two lines made one), its marks join that line;
// - a whole new text keeps a mark only where its line still reads the same
//   with the letters' case aside (the conversion to capitals, or a reload
//   of a file that another program changed elsewhere) and drops the rest.
//
// A mark removed with its line does not come back when the removal is
// undone: the next verdict or check says again what is wrong.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/document.h"
#include "editor/search.h"

enum class TMarkKind : std::uint8_t {
  VerdictError,    // the assembler's error after F9
  VerdictWarning,  // the assembler's warning after F9
  LiveError,       // found by the check while typing
  Breakpoint,      // where a running program is to stop
  CurrentLine,     // the line a running program has reached
};
inline constexpr std::size_t kMarkKindCount = 5;

// Whoever sets a mark names it: the record it stands for, a breakpoint's
// number. Marks of one kind should not share a tag.
using TMarkTag = std::uint64_t;

// A point in a document's history of edits (TLineMarks::Stamp).
using TMarkStamp = std::uint64_t;

// A set of kinds, as bits.
using TMarkKinds = unsigned;
constexpr TMarkKinds MarkKindBit(TMarkKind kind) { return 1u << static_cast<unsigned>(kind); }
constexpr TMarkKinds kVerdictMarks = MarkKindBit(TMarkKind::VerdictError) | MarkKindBit(TMarkKind::VerdictWarning);
constexpr TMarkKinds kLiveMarks = MarkKindBit(TMarkKind::LiveError);
// What is wrong with a line: the kinds F8 walks through.
constexpr TMarkKinds kProblemMarks = kVerdictMarks | kLiveMarks;
constexpr TMarkKinds kDebugMarks = MarkKindBit(TMarkKind::Breakpoint) | MarkKindBit(TMarkKind::CurrentLine);
constexpr TMarkKinds kAllMarks = kProblemMarks | kDebugMarks;

struct TLineMark {
  int Line = 1;  // 1-based, like TBufferCoord::Line
  TMarkKind Kind = TMarkKind::VerdictError;
  TMarkTag Tag = 0;
  // The bytes of the line meant (0-based start and length); none: the line
  // as a whole.
  std::optional<TLineMatch> Range;

  bool IsError() const { return Kind == TMarkKind::VerdictError || Kind == TMarkKind::LiveError; }
  bool IsWarning() const { return Kind == TMarkKind::VerdictWarning; }
  bool operator==(const TLineMark&) const = default;
};

// Where marks go for whoever finds them: the widget that shows them, or a
// test. As TLineMarks's own calls; see there.
class TMarkPlace {
 public:
  virtual ~TMarkPlace() = default;
  virtual TMarkStamp MarkStamp() const = 0;
  virtual void SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks) = 0;
  virtual bool SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since) = 0;
  virtual void ClearMarks(TMarkKinds kinds) = 0;
};

class TLineMarks final : public TDocumentListener {
 public:
  // Listens to the document until destroyed; the document must outlive it.
  explicit TLineMarks(TDocument& document);
  ~TLineMarks() override;
  TLineMarks(const TLineMarks&) = delete;
  TLineMarks& operator=(const TLineMarks&) = delete;

  // Replaces every mark of the kinds given by marks (whose kinds should
  // be among them; others are left out). Lines past the text go to its
  // last line, lines before it to the first; without lines there is no
  // mark. A line's marks keep the order they were given in.
  void SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks);
  void Clear(TMarkKinds kinds = kAllMarks);
  // A point in the text's history, for marks found in the text as it was
  // then (by a check over a copy of the lines, or an assembler run on the
  // saved file) and handed in later: SetMarks with the stamp moves them
  // through the edits made since, as if they had been set at once. A
  // whole new text since, or more than kLoggedEdits edits, make them
  // worthless: the kinds' marks are cleared and the call says false.
  TMarkStamp Stamp() const;
  bool SetMarks(TMarkKinds kinds, std::vector<TLineMark> marks, TMarkStamp since);
  static constexpr std::size_t kLoggedEdits = 4096;
  bool Any(TMarkKinds kinds = kAllMarks) const;

  // Every mark, by line.
  const std::vector<TLineMark>& All() const;
  // The marks of a line (1-based); empty when it has none.
  std::span<const TLineMark> MarksOf(int line) const;
  // The first line after line (forward) or before it with a mark of the
  // kinds, going on from the other end of the text; line itself when it is
  // the only one. None without such marks.
  std::optional<int> NextMarkedLine(int line, bool forward, TMarkKinds kinds = kAllMarks) const;
  // The line the mark of kind and tag is on now (the first such mark);
  // none when there is none, or it went with its line. Constant time but
  // for the first question after the marks were set or some went.
  std::optional<int> LineOf(TMarkKind kind, TMarkTag tag) const;

  void TextChanging(int firstLine, int lastLine) override;
  void TextChanged(const TTextChange& change) override;

 private:
  // An edit as marks see it: lines 1-based, as in TTextChange otherwise,
  // and whether bytes follow the edit in its last line.
  struct TEditStep {
    int first = 1;
    int lastBefore = 0;
    int lastAfter = 0;
    int firstChar = 1;
    int lastCharBefore = 1;
    int lastCharAfter = 1;
    bool bytesAfter = false;
  };
  TEditStep StepOf(const TTextChange& change) const;
  // Moves the marks [from, after) of lines step.first..step.lastBefore
  // to where the edit leaves them, in place; returns the end of those
  // kept.
  static std::vector<TLineMark>::iterator MoveReplacedLines(std::vector<TLineMark>::iterator from,
                                                            std::vector<TLineMark>::iterator after,
                                                            const TEditStep& step);
  void MoveWithEdit(const TEditStep& step);
  void Log(const TEditStep& step);
  void KeepUnchangedLines();
  // The line mark i is on now.
  int LineAt(std::size_t i) const { return marks_[i].Line + (i >= split_ ? pending_ : 0); }
  // The first mark on line or after it.
  std::size_t FirstFrom(int line) const;
  // Brings the marks between split_ and to up to date, and puts split_
  // there.
  void MoveSplit(std::size_t to) const;
  void Settle() const;
  // The marks are set or some went: the tags' places are to be found anew.
  void Reordered() { indexed_ = false; }

  TDocument& document_;
  // By line; within a line in their order. The marks from split_ on are
  // pending_ lines further down than their Line says: lines inserted or
  // removed above them add to pending_ instead of touching each of them,
  // so that Enter on the line of many marks costs only the marks between
  // it and the last edit. Readers bring up to date what they hand out.
  mutable std::vector<TLineMark> marks_;
  mutable std::size_t split_ = 0;
  mutable int pending_ = 0;
  // Where each kind's tags are in marks_, made when first asked for after
  // the marks were set or some went (moving lines keeps the places).
  mutable std::array<std::unordered_map<TMarkTag, std::size_t>, kMarkKindCount> places_;
  mutable bool indexed_ = false;
  // The marked lines as they read before the whole text was replaced.
  std::vector<std::pair<int, std::string>> before_;
  // The edits counted (a new text counts one), and the edits from
  // logStart_ on as they came, kept once a stamp was asked for; a new text
  // empties the log.
  TMarkStamp edits_ = 0;
  TMarkStamp logStart_ = 0;
  mutable bool logging_ = false;
  std::deque<TEditStep> log_;
};
