// Random sessions with marked lines: edits within lines, lines inserted,
// deleted, split and joined, pastes of several lines, undo and redo, saves
// and undo back to the save point, new marks of either kind (also marks
// found in the text as it was some edits ago), the conversion to capitals
// and another program rewriting the file, each
// checked against a model that keeps a list of marks per line and moves
// whole lines as each step means to.
//
// Every line of the sessions holds text, so that what an edit does to a
// line is never in doubt (an empty line is at once its own start and end);
// the empty lines' rules have cases of their own in line_marks_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/line_marks.h"
#include "text/codepage1250.h"

namespace {

struct TModelMark {
  int id;
  TMarkKind kind;
  bool operator==(const TModelMark&) const = default;
};
using TModelLine = std::vector<TModelMark>;

// What a step does to the lines, as the user means it.
struct TEffect {
  enum TKind {
    None,    // within one line
    Insert,  // count lines before line (0-based; line may be the count)
    Erase,   // count lines from line on
    Split,   // count lines after line, its marks staying on it
    Across,  // line joined to line + count, with breaks new lines between
  };
  TKind kind = None;
  int line = 0;
  int count = 0;
  int breaks = 0;
};

TEffect Inverse(const TEffect& e) {
  switch (e.kind) {
    case TEffect::None: return e;
    case TEffect::Insert: return {TEffect::Erase, e.line, e.count};
    case TEffect::Erase: return {TEffect::Insert, e.line, e.count};
    case TEffect::Split: return {TEffect::Across, e.line, e.count, 0};
    case TEffect::Across:
      if (e.breaks == 0) return {TEffect::Split, e.line, e.count};
      return {TEffect::Across, e.line, e.breaks, e.count};
  }
  return e;
}

void Apply(std::vector<TModelLine>& marks, const TEffect& e) {
  auto at = [&](int line) { return marks.begin() + line; };
  switch (e.kind) {
    case TEffect::None: break;
    case TEffect::Insert: marks.insert(at(e.line), static_cast<std::size_t>(e.count), {}); break;
    case TEffect::Erase: marks.erase(at(e.line), at(e.line + e.count)); break;
    case TEffect::Split: marks.insert(at(e.line + 1), static_cast<std::size_t>(e.count), {}); break;
    case TEffect::Across: {
      const TModelLine joined = marks[static_cast<std::size_t>(e.line + e.count)];
      marks.erase(at(e.line + 1), at(e.line + e.count + 1));
      marks.insert(at(e.line + 1), static_cast<std::size_t>(e.breaks), {});
      TModelLine& target = marks[static_cast<std::size_t>(e.line + e.breaks)];
      target.insert(target.end(), joined.begin(), joined.end());
      break;
    }
  }
}

class TSession {
 public:
  explicit TSession(unsigned seed) : rng_(seed), marks_(editor_.Document()) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) lines.push_back(Word(1, 8));
    editor_.SetText(Join(lines, "\n"));
    model_.assign(lines.size(), {});
  }

  void Step() {
    const int pick = Pick(0, 99);
    if (pick < 14) TypeWithin();
    else if (pick < 22) DeleteWithin();
    else if (pick < 32) InsertLines();
    else if (pick < 42) EraseLines();
    else if (pick < 50) Split();
    else if (pick < 58) Across();
    else if (pick < 68) Undo();
    else if (pick < 74) Redo();
    else if (pick < 80) SetMarks();
    else if (pick < 84) SetMarksFoundEarlier();
    else if (pick < 88) Reload();
    else if (pick < 90) Capitals();
    else if (pick < 95) Save();
    else UndoToSavePoint();
  }

  // The walk first, while the marks moved by the last edits may not be
  // brought up to date; then, after some steps, the marks of every line,
  // through All or through MarksOf in a random order of lines.
  void Check(int step) {
    ASSERT_EQ(editor_.LineCount(), static_cast<int>(model_.size())) << "step " << step;
    for (int i = 0; i < 3; ++i) {
      const int from = Pick(1, editor_.LineCount());
      const bool forward = Pick(0, 1) == 1;
      const TMarkKinds kinds = std::array{kAllMarks, kVerdictMarks, kLiveMarks, kProblemMarks}[static_cast<std::size_t>(Pick(0, 3))];
      ASSERT_EQ(marks_.NextMarkedLine(from, forward, kinds), ModelNext(from, forward, kinds))
          << "step " << step << " after " << last_ << " from " << from;
    }
    // Not after every step, so that the moves of several edits wait.
    if (Pick(0, 2) > 0) return;
    std::vector<TModelLine> real(model_.size());
    if (Pick(0, 1) == 0) {
      for (const TLineMark& m : marks_.All()) {
        ASSERT_GE(m.Line, 1);
        ASSERT_LE(m.Line, editor_.LineCount());
        // Every tag is given once: its line is the mark's.
        ASSERT_EQ(marks_.LineOf(m.Kind, m.Tag), m.Line) << "step " << step << " after " << last_;
        real[static_cast<std::size_t>(m.Line - 1)].push_back({static_cast<int>(m.Tag), m.Kind});
      }
    } else {
      std::vector<int> order(model_.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
      std::shuffle(order.begin(), order.end(), rng_);
      for (int line : order) {
        for (const TLineMark& m : marks_.MarksOf(line)) {
          ASSERT_EQ(m.Line, line);
          real[static_cast<std::size_t>(line - 1)].push_back({static_cast<int>(m.Tag), m.Kind});
        }
      }
    }
    ASSERT_EQ(real, model_) << "step " << step << " after " << last_;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string Word(int least, int most) {
    static const char kChars[] = "abcXYZ ,@#\xB3\xA3";  // ł and Ł in Windows-1250
    std::string w;
    for (int n = Pick(least, most); n > 0; --n) w.push_back(kChars[Pick(0, sizeof kChars - 2)]);
    return w;
  }
  static std::string Join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out += sep;
      out += parts[i];
    }
    return out;
  }
  int Count() const { return editor_.LineCount(); }
  int Len(int line) const { return static_cast<int>(editor_.LineBytes(line).size()); }
  // A new text of breaks lines' worth: pieces between breaks hold text,
  // the outer ones may be empty.
  std::string Pieces(int breaks) {
    std::string text = Word(0, 2);
    for (int i = 0; i < breaks; ++i) {
      text += '\n';
      text += i + 1 < breaks ? Word(1, 4) : Word(0, 2);
    }
    return text;
  }

  // One recorded edit (line numbers 0-based, chars 1-based).
  void Edit(int fromChar, int fromLine, int toChar, int toLine, const std::string& text, TEffect effect,
            const char* what) {
    TDocument& doc = editor_.Document();
    doc.BeginStep(TChangeKind::Replace, {});
    doc.Edit({fromChar, fromLine + 1}, {toChar, toLine + 1}, text);
    doc.EndStep({}, false);
    ApplyToModel(effect);
    if (savedDepth_ && static_cast<int>(undo_.size()) < *savedDepth_) savedDepth_.reset();
    undo_.push_back(effect);
    redo_.clear();
    last_ = what;
  }

  void TypeWithin() {
    const int line = Pick(0, Count() - 1);
    const int at = Pick(1, Len(line) + 1);
    Edit(at, line, at, line, Word(1, 3), {}, "typing");
  }
  void DeleteWithin() {
    const int line = Pick(0, Count() - 1);
    if (Len(line) < 2) return;
    const int at = Pick(1, Len(line));
    const int n = Pick(1, std::min(Len(line) - 1, Len(line) + 1 - at));
    Edit(at, line, at + n, line, "", {}, "deleting in a line");
  }
  void InsertLines() {
    const int at = Pick(0, Count());
    const int n = Pick(1, 3);
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(Word(1, 6));
    if (at < Count()) {
      Edit(1, at, 1, at, Join(lines, "\n") + "\n", {TEffect::Insert, at, n}, "lines inserted");
    } else {
      const int last = Count() - 1;
      Edit(Len(last) + 1, last, Len(last) + 1, last, std::string("\n").append(Join(lines, "\n")), {TEffect::Insert, at, n},
           "lines appended");
    }
  }
  void EraseLines() {
    if (Count() < 2) return;
    const int at = Pick(0, Count() - 1);
    const int n = Pick(1, std::min(3, Count() - at));
    if (n == Count()) return;
    if (at + n < Count()) {
      Edit(1, at, 1, at + n, "", {TEffect::Erase, at, n}, "lines deleted");
    } else {
      const int last = Count() - 1;
      Edit(Len(at - 1) + 1, at - 1, Len(last) + 1, last, "", {TEffect::Erase, at, n}, "last lines deleted");
    }
  }
  void Split() {
    const int line = Pick(0, Count() - 1);
    if (Len(line) < 2) return;
    const int n = Pick(1, 3);
    const int at = Pick(2, Len(line));
    Edit(at, line, at, line, Pieces(n), {TEffect::Split, line, n}, "a line split by a paste");
  }
  void Across() {
    if (Count() < 2) return;
    const int line = Pick(0, Count() - 2);
    const int span = Pick(1, std::min(3, Count() - 1 - line));
    const int breaks = Pick(0, 2);
    const int from = Pick(2, Len(line) + 1);
    const int to = Pick(1, Len(line + span));
    Edit(from, line, to, line + span, Pieces(breaks), {TEffect::Across, line, span, breaks}, "text across lines");
  }
  void Undo() {
    if (undo_.empty()) return;
    ASSERT_TRUE(editor_.Document().CanUndo());
    editor_.Document().Undo(false);
    ApplyToModel(Inverse(undo_.back()));
    redo_.push_back(undo_.back());
    undo_.pop_back();
    last_ = "undo";
  }
  void Redo() {
    if (redo_.empty()) return;
    ASSERT_TRUE(editor_.Document().CanRedo());
    editor_.Document().Redo(false);
    ApplyToModel(redo_.back());
    undo_.push_back(redo_.back());
    redo_.pop_back();
    last_ = "redo";
  }
  void SetMarks() {
    // Mostly a verdict, sometimes a check's errors or breakpoints.
    const int group = Pick(0, 5);
    const bool verdict = group > 2;
    const bool breakpoints = group == 0;
    const TMarkKinds kinds = verdict ? kVerdictMarks : breakpoints ? MarkKindBit(TMarkKind::Breakpoint) : kLiveMarks;
    for (TModelLine& line : model_)
      std::erase_if(line, [&](const TModelMark& m) { return (MarkKindBit(m.kind) & kinds) != 0; });
    std::vector<TLineMark> marks;
    for (int n = Pick(0, 6); n > 0; --n) {
      TLineMark m;
      m.Line = Pick(1, Count());
      m.Kind = verdict       ? (Pick(0, 1) ? TMarkKind::VerdictError : TMarkKind::VerdictWarning)
               : breakpoints ? TMarkKind::Breakpoint
                             : TMarkKind::LiveError;
      m.Tag = static_cast<TMarkTag>(nextId_++);
      marks.push_back(m);
    }
    // A line's new marks follow its marks of the other kinds, in the
    // order given.
    for (const TLineMark& m : marks) model_[static_cast<std::size_t>(m.Line - 1)].push_back({static_cast<int>(m.Tag), m.Kind});
    marks_.SetMarks(kinds, std::move(marks));
    last_ = "new marks";
  }
  void ApplyToModel(const TEffect& effect) {
    Apply(model_, effect);
    if (stamp_ && !stamp_->expired) stamp_->effects.push_back(effect);
  }
  // A check's marks found in the text as it was at the stamp, handed in
  // now; or a new stamp, as a check starting over a copy of the lines.
  void SetMarksFoundEarlier() {
    if (!stamp_ || Pick(0, 2) == 0) {
      stamp_ = TStamp{marks_.Stamp(), Count(), {}, false};
      last_ = "stamp";
      return;
    }
    std::vector<TLineMark> marks;
    std::vector<TModelLine> then(static_cast<std::size_t>(stamp_->count));
    for (int n = Pick(0, 6); n > 0; --n) {
      TLineMark m;
      m.Line = Pick(1, stamp_->count);
      m.Kind = TMarkKind::LiveError;
      m.Tag = static_cast<TMarkTag>(nextId_++);
      then[static_cast<std::size_t>(m.Line - 1)].push_back({static_cast<int>(m.Tag), m.Kind});
      marks.push_back(m);
    }
    if (!stamp_->expired)
      for (const TEffect& effect : stamp_->effects) Apply(then, effect);
    for (TModelLine& line : model_)
      std::erase_if(line, [](const TModelMark& m) { return m.kind == TMarkKind::LiveError; });
    const bool taken = marks_.SetMarks(kLiveMarks, std::move(marks), stamp_->real);
    EXPECT_EQ(taken, !stamp_->expired);
    if (taken) {
      ASSERT_EQ(then.size(), model_.size());
      for (std::size_t i = 0; i < then.size(); ++i) model_[i].insert(model_[i].end(), then[i].begin(), then[i].end());
    }
    last_ = "marks found earlier";
  }

  // Another program wrote the file: some lines the same, some only in
  // other letters' case, some changed, lines added or cut at the end.
  void Reload() {
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) {
      std::string line(editor_.LineBytes(i));
      const int fate = Pick(0, 9);
      if (fate < 2) line = Word(1, 8);
      else if (fate < 4) line = Cp1250UpperCase(line);
      lines.push_back(line);
    }
    const int more = Pick(-3, 3);
    if (more < 0) lines.resize(static_cast<std::size_t>(std::max(1, Count() + more)));
    for (int i = 0; i < more; ++i) lines.push_back(Word(1, 8));
    std::vector<TModelLine> kept(lines.size());
    for (std::size_t i = 0; i < lines.size() && i < model_.size(); ++i) {
      if (Cp1250UpperCase(lines[i]) == Cp1250UpperCase(editor_.LineBytes(static_cast<int>(i)))) kept[i] = model_[i];
    }
    editor_.LoadFromBytes(Join(lines, "\r\n"));
    model_ = std::move(kept);
    Forget();
    last_ = "reload";
  }
  void Capitals() {
    editor_.SetText(Cp1250UpperCase(editor_.GetText()));
    Forget();
    last_ = "capitals";
  }
  void Save() {
    (void)editor_.SaveToBytes();
    editor_.SetModified(false);
    savedDepth_ = static_cast<int>(undo_.size());
    last_ = "save";
  }
  void UndoToSavePoint() {
    if (!savedDepth_ || static_cast<int>(undo_.size()) < *savedDepth_) return;
    while (static_cast<int>(undo_.size()) > *savedDepth_) Undo();
    EXPECT_FALSE(editor_.Modified());
    last_ = "undo to the save point";
  }
  void Forget() {
    if (stamp_) stamp_->expired = true;
    undo_.clear();
    redo_.clear();
    savedDepth_.reset();
  }

  std::optional<int> ModelNext(int from, bool forward, TMarkKinds kinds) const {
    const int n = static_cast<int>(model_.size());
    for (int step = 1; step <= n; ++step) {
      const int line = ((from - 1 + (forward ? step : -step)) % n + n) % n;
      for (const TModelMark& m : model_[static_cast<std::size_t>(line)])
        if (MarkKindBit(m.kind) & kinds) return line + 1;
    }
    return std::nullopt;
  }

  std::mt19937 rng_;
  TEditor editor_;
  TLineMarks marks_;
  std::vector<TModelLine> model_;
  std::vector<TEffect> undo_;
  std::vector<TEffect> redo_;
  std::optional<int> savedDepth_;
  // The stamp taken last: the line count then, the model's effects since,
  // and whether a new text came since.
  struct TStamp {
    TMarkStamp real;
    int count;
    std::vector<TEffect> effects;
    bool expired;
  };
  std::optional<TStamp> stamp_;
  int nextId_ = 1;
  const char* last_ = "start";
};

TEST(LineMarksRandomTest, MarksFollowARandomSessionAsTheModelSays) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TSession session(seed);
    for (int step = 0; step < 400; ++step) {
      session.Step();
      session.Check(step);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
