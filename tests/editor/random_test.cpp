// Random sessions of edits, saves, opens, undo and redo, checked against a
// plain list of lines and against the bytes last saved; with a real file,
// another program writes, replaces or deletes it in between, and no text,
// ours or the other program's, may be lost without a question answered.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/file_guard.h"

#include "editor/editor.h"
#include "editor/search.h"
#include "tests/editor/editor_test_util.h"
#include "tests/editor/fake_highlighter.h"

namespace {

using Lines = std::vector<std::string>;

struct Pos {
  int ch, line;  // 1-based
};

bool Before(Pos a, Pos b) { return a.line < b.line || (a.line == b.line && a.ch < b.ch); }

// The plain model: replace [from, to) by text ('\n' between lines).
Lines Replace(Lines lines, Pos from, Pos to, const std::string& text) {
  if (lines.empty()) lines.push_back("");
  if (Before(to, from)) std::swap(from, to);
  const std::string prefix = lines[from.line - 1].substr(0, from.ch - 1);
  const std::string suffix = lines[to.line - 1].substr(to.ch - 1);
  Lines pieces;
  std::size_t pos = 0;
  while (true) {
    auto br = text.find('\n', pos);
    pieces.push_back(text.substr(pos, br == std::string::npos ? std::string::npos : br - pos));
    if (br == std::string::npos) break;
    pos = br + 1;
  }
  pieces.front() = prefix + pieces.front();
  pieces.back() += suffix;
  lines.erase(lines.begin() + from.line - 1, lines.begin() + to.line);
  lines.insert(lines.begin() + from.line - 1, pieces.begin(), pieces.end());
  return lines;
}

// End states of the fake highlighter, computed from scratch.
std::vector<RangeState> FreshStates(const Lines& lines) {
  std::vector<RangeState> out;
  RangeState s = 0;
  for (const auto& l : lines) {
    for (char c : l) {
      if (c == '\0') break;
      if (c == '"') s ^= 1;
    }
    out.push_back(s);
  }
  return out;
}

// Find and replace in the model: Windows-1250 letters of the random lines
// folded by hand (a-z, and the one letter beyond ASCII they use: 0xE5 and
// its capital 0xC5); the fake highlighter's word characters are a-z, A-Z.
char FoldForModel(char c, bool matchCase) {
  if (matchCase) return c;
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == '\xE5') return '\xC5';
  return c;
}
bool ModelWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Matches of pattern in line within [from, to), left to right, not
// overlapping, as (start, 0-based).
std::vector<std::size_t> ModelMatches(const std::string& line, const std::string& pattern, bool matchCase,
                                      bool whole, std::size_t from, std::size_t to) {
  std::vector<std::size_t> out;
  const std::size_t m = pattern.size();
  for (std::size_t i = from; m > 0 && i + m <= std::min(to, line.size());) {
    bool same = true;
    for (std::size_t j = 0; j < m && same; ++j) same = FoldForModel(line[i + j], matchCase) == FoldForModel(pattern[j], matchCase);
    if (same && whole) same = (i == 0 || !ModelWordChar(line[i - 1])) && (i + m == line.size() || !ModelWordChar(line[i + m]));
    if (same) {
      out.push_back(i);
      i += m;
    } else {
      ++i;
    }
  }
  return out;
}

class TRandomSession {
 public:
  TRandomSession(std::uint32_t seed, bool grouping, bool withFile = false)
      : rng_(seed), grouping_(grouping), withFile_(withFile) {}

  void Run(int operations) {
    Lines original;
    const int n = static_cast<int>(rng_() % 6);
    for (int i = 0; i < n; ++i) original.push_back(RandomLine());
    if (original.size() == 1 && original[0].empty()) original[0] = "x";
    ed_.SetOptions(grouping_ ? kDefaultEditorOptions : kDefaultEditorOptions & ~eoGroupUndo);
    Load(ed_, original);
    ed_.SetHighlighter(&hl_);
    StartHistory(original, true);
    if (withFile_) {
      file_ = dir_.File("doc.asm");
      WriteBytes(file_, savedBytes_);
      guard_.Remember(file_);
      knownDisk_ = savedBytes_;
      clock_ = std::filesystem::last_write_time(file_);
    }
    for (int op = 0; op < operations; ++op) {
      Step();
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (side_ == Side::Ahead) {
      UndoToSavePoint();
      if (::testing::Test::HasFatalFailure()) return;
    }
    while (ed_.CanUndo()) ed_.Undo();
    ASSERT_EQ(LinesOf(ed_), base_) << "undoing everything";
    if (baseIsSaved_) {
      EXPECT_FALSE(ed_.Modified());
    }
  }

 private:
  std::string RandomLine() {
    static const char kBytes[] = {'a', 'b', ' ', '\t', '"', '\0', '\xE5', 'Z'};
    std::string s(rng_() % 7, ' ');
    for (auto& c : s) c = kBytes[rng_() % sizeof kBytes];
    return s;
  }
  std::string RandomText(bool breaks) {
    std::string s = RandomLine();
    if (breaks && rng_() % 2) {
      static const char* kBreaks[] = {"\r\n", "\n", "\r"};
      const int k = static_cast<int>(rng_() % 3);
      for (int i = 0; i <= k; ++i) s += kBreaks[rng_() % 3] + RandomLine();
    }
    return s;
  }
  static std::string Inner(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  const Lines& Now() const { return history_[at_]; }
  Pos RandomPos() {
    const Lines& l = Now();
    if (l.empty()) return {1, 1};
    const int line = static_cast<int>(rng_() % l.size()) + 1;
    return {static_cast<int>(rng_() % (l[line - 1].size() + 1)) + 1, line};
  }
  // Half the time the caret stays where the last command left it, so that
  // like changes in a row can join one undo group (a selection is cleared
  // by placing the caret).
  Pos PlaceCaret() {
    if (rng_() % 2 && !ed_.SelAvail()) {
      const TBufferCoord c = ed_.CaretXY();
      return {c.Char, c.Line};
    }
    const Pos p = RandomPos();
    ed_.SetCaretXY({p.ch, p.line});
    return p;
  }
  Pos End() const {
    if (Now().empty()) return {1, 1};
    return {static_cast<int>(Now().back().size()) + 1, static_cast<int>(Now().size())};
  }
  void Record(Lines next) {
    // With grouping, typing in a row joins a step; this model follows
    // steps only without grouping.
    if (saved_ > at_) saved_ = -1;
    history_.resize(at_ + 1);
    history_.push_back(std::move(next));
    ++at_;
    if (side_ == Side::At) side_ = Side::Ahead;
    if (side_ == Side::Behind) side_ = Side::Lost;
    if (side_ == Side::Lost) baseIsSaved_ = false;
  }

  // A history that starts with these lines: after a load, or after the
  // whole text was set (which empties the history).
  void StartHistory(const Lines& lines, bool saved) {
    base_ = lines;
    baseIsSaved_ = saved;
    history_ = {lines};
    at_ = 0;
    saved_ = saved ? 0 : -1;
    if (saved) {
      side_ = Side::At;
      savedBytes_ = ed_.SaveToBytes();
    } else {
      side_ = Side::Lost;
    }
  }

  bool OnDisk() const { return std::filesystem::exists(file_); }

  void Save() {
    if (withFile_) {
      // As the window saves: a file another program changed is written
      // over only when the question is answered Tak.
      bool answered = false;
      if (guard_.Look(file_) == TFileGuard::TState::Changed) {
        answered = true;
        if (rng_() % 2) return;  // Nie: nothing written, nothing else changes
      }
      if (OnDisk() && !answered) {
        ASSERT_EQ(ReadBytes(file_), knownDisk_) << "another program's text overwritten without a question";
      }
      WriteFileBytes(file_, ed_.SaveToBytes());
      guard_.Remember(file_);
      knownDisk_ = ed_.SaveToBytes();
    }
    savedBytes_ = ed_.SaveToBytes();
    ed_.SetModified(false);
    saved_ = at_;
    side_ = Side::At;
    baseIsSaved_ = !ed_.CanUndo();
  }

  // Undo and redo move through the steps; the flag tells when they reach
  // the save point (and the text is then checked against the saved bytes).
  void AfterUndoRedo(bool moved, bool undo) {
    if (!moved) return;
    switch (side_) {
      case Side::At: side_ = undo ? Side::Behind : Side::Ahead; break;
      case Side::Ahead:
        if (undo && !ed_.Modified()) side_ = Side::At;
        break;
      case Side::Behind:
        if (!undo && !ed_.Modified()) side_ = Side::At;
        break;
      case Side::Lost: break;
    }
  }

  // Undo from after the save point must arrive at it, never jump over it.
  void UndoToSavePoint() {
    while (side_ == Side::Ahead) {
      ASSERT_TRUE(ed_.CanUndo()) << "the save point cannot be reached by undo";
      ed_.Undo();
      if (at_ > 0) --at_;
      AfterUndoRedo(true, true);
    }
    if (grouping_) history_[at_] = LinesOf(ed_);
    ASSERT_EQ(ed_.SaveToBytes(), savedBytes_) << "undone to the save point";
    ASSERT_FALSE(ed_.Modified());
    if (!grouping_) {
      ASSERT_EQ(at_, saved_);
    }
  }
  void Select(Pos a, Pos b) { ed_.SetSelection({a.ch, a.line}, {b.ch, b.line}); }

  // Another program writes the file in place, replaces it by a new one or
  // deletes it. Its clock moves on a second each time, as a person's
  // would, so that equal sizes within one tick of a coarse file-system
  // clock do not hide a change.
  void OtherProgram() {
    clock_ += std::chrono::seconds(1);
    const std::string bytes = RandomText(true);
    switch (rng_() % 3) {
      case 0:
        WriteBytes(file_, bytes);
        break;
      case 1:
        WriteBytes(file_ + ".new", bytes);
        std::filesystem::rename(file_ + ".new", file_);
        break;
      default:
        std::filesystem::remove(file_);
        return;
    }
    std::filesystem::last_write_time(file_, clock_);
  }

  // The window got the focus back or the watcher reported: it looks.
  void LookAtTheFile() {
    switch (guard_.Look(file_)) {
      case TFileGuard::TState::Gone:
        // The text exists only here now: it counts as changed.
        guard_.Remember(file_);
        ed_.SetModified(true);
        saved_ = -1;
        side_ = Side::Lost;
        baseIsSaved_ = false;
        break;
      case TFileGuard::TState::Changed:
        if (rng_() % 2) {
          // Tak: reloaded; our unsaved text goes, as the question said.
          const TFileIdentity read = LoadFromFile(ed_, file_);
          ed_.SetModified(false);
          guard_.Remember(file_, read);
          knownDisk_ = ReadBytes(file_);
          StartHistory(LinesOf(ed_), true);
        } else {
          // Nie: both stay as they are, and this change is known now.
          guard_.Remember(file_);
          knownDisk_ = ReadBytes(file_);
        }
        break;
      default:
        break;
    }
  }

  void Step() {
    const Lines& now = Now();
    int kind = static_cast<int>(rng_() % (withFile_ ? 18 : 15));
    // One step in eight is a replace-all or a search.
    if (rng_() % 8 == 0) kind = 18 + static_cast<int>(rng_() % 2);
    switch (kind) {
      case 0:
      case 1: {  // type
        const Pos p = PlaceCaret();
        const char c = "ab\" \t"[rng_() % 5];
        ed_.ExecuteCommand(ecChar, c);
        Record(Replace(now, p, p, std::string(1, c)));
        break;
      }
      case 2: {  // Delete
        const Pos p = PlaceCaret();
        ed_.ExecuteCommand(ecDeleteChar);
        if (now.empty()) break;
        const int len = static_cast<int>(now[p.line - 1].size());
        if (p.ch <= len) Record(Replace(now, p, {p.ch + 1, p.line}, ""));
        else if (p.line < static_cast<int>(now.size())) Record(Replace(now, p, {1, p.line + 1}, ""));
        break;
      }
      case 3: {  // Backspace
        const Pos p = PlaceCaret();
        ed_.ExecuteCommand(ecDeleteLastChar);
        if (p.ch > 1) Record(Replace(now, {p.ch - 1, p.line}, p, ""));
        else if (p.line > 1)
          Record(Replace(now, {static_cast<int>(now[p.line - 2].size()) + 1, p.line - 1}, p, ""));
        break;
      }
      case 4:
      case 5: {  // replace a selection, through SetSelText or the clipboard
        const Pos a = RandomPos();
        const Pos b = RandomPos();
        const std::string text = RandomText(true);
        Select(a, b);
        if (kind == 4) {
          ed_.SetSelText(text);
        } else {
          ed_.Clipboard().SetText(text);
          ed_.PasteFromClipboard();
        }
        const bool same = a.ch == b.ch && a.line == b.line;
        if (!(same && text.empty())) Record(Replace(now, a, b, Inner(text)));
        break;
      }
      case 6: {  // Enter with auto indent
        const Pos p = PlaceCaret();
        ed_.ExecuteCommand(ecLineBreak);
        std::string indent;
        for (int l = p.line; l >= 1 && !now.empty(); --l) {
          const std::string& t = now[l - 1];
          if (t.empty()) continue;
          std::size_t k = 0;
          while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
          if (l == p.line) k = std::min<std::size_t>(k, p.ch - 1);
          indent = t.substr(0, k);
          break;
        }
        Record(Replace(now, p, p, "\n" + indent));
        break;
      }
      case 7: {  // indent or unindent the selected lines
        if (now.empty()) break;
        Pos a = RandomPos();
        Pos b = RandomPos();
        if (a.ch == b.ch && a.line == b.line) break;
        Select(a, b);
        if (Before(b, a)) std::swap(a, b);
        int last = b.line;
        if (b.ch == 1 && b.line > a.line) --last;
        Lines next = now;
        const bool indent = rng_() % 2;
        ed_.ExecuteCommand(indent ? ecTab : ecShiftTab);
        bool changed = false;
        for (int l = a.line; l <= last; ++l) {
          std::string& t = next[l - 1];
          if (indent) {
            t.insert(0, 1, '\t');
            changed = true;
          } else if (!t.empty() && t[0] == '\t') {
            t.erase(0, 1);
            changed = true;
          } else {
            std::size_t k = 0;
            while (k < 8 && k < t.size() && t[k] == ' ') ++k;
            if (k > 0) changed = true;
            t.erase(0, k);
          }
        }
        if (changed) Record(next);
        break;
      }
      case 8: {
        const bool moved = ed_.CanUndo();
        ed_.Undo();
        if (at_ > 0) --at_;
        AfterUndoRedo(moved, true);
        break;
      }
      case 9: {
        const bool moved = ed_.CanRedo();
        ed_.Redo();
        if (at_ + 1 < static_cast<int>(history_.size())) ++at_;
        AfterUndoRedo(moved, false);
        break;
      }
      case 10: {
        ed_.SelectAll();
        const Pos e = End();
        ASSERT_EQ(ed_.CaretXY(), (TBufferCoord{e.ch, e.line}));
        break;
      }
      case 11:
      case 12:
        Save();
        break;
      case 13:
        if (side_ == Side::Ahead) UndoToSavePoint();
        break;
      case 14: {
        if (rng_() % 2) {
          // Open: the saved file again, or another one.
          std::string bytes = savedBytes_;
          if (rng_() % 2) bytes = RandomText(true);
          ed_.LoadFromBytes(bytes);
          ed_.SetModified(false);
          StartHistory(LinesOf(ed_), true);
        } else {
          // The whole text set anew (as the conversion to capitals does):
          // no history, the flag as it was.
          const bool wasModified = ed_.Modified();
          ed_.SetText(ed_.GetText());
          ASSERT_EQ(ed_.Modified(), wasModified);
          Lines next = now;
          if (!next.empty() && next.back().empty()) next.pop_back();
          const bool atSave = side_ == Side::At;
          StartHistory(next, atSave);
          ASSERT_EQ(LinesOf(ed_), next);
        }
        break;
      }
      case 15:
        OtherProgram();
        break;
      case 16:
      case 17:
        LookAtTheFile();
        break;
    }
    if (kind == 18) ReplaceAllStep(now);
    if (kind == 19) FindStep(now);
    if (::testing::Test::HasFatalFailure()) return;
    if (side_ == Side::At) {
      ASSERT_FALSE(ed_.Modified()) << "at the save point after operation kind " << kind;
      ASSERT_EQ(ed_.SaveToBytes(), savedBytes_) << "after operation kind " << kind;
    } else {
      ASSERT_TRUE(ed_.Modified()) << "away from the save point after operation kind " << kind;
    }
    if (grouping_) {
      // Only the final undo-all is checked: the steps differ from the model.
      history_[at_] = LinesOf(ed_);
      return;
    }
    ASSERT_EQ(LinesOf(ed_), Now()) << "after operation kind " << kind;
    ASSERT_EQ(ed_.Modified(), at_ != saved_) << "after operation kind " << kind;
    // The states as the screen asks for them: down to some line (reading
    // them scans them), after a slice of the idle pass now and then. The
    // lines below stay unscanned into the next step's edits.
    if (rng_() % 2) ed_.ContinueColouring(1 + static_cast<int>(rng_() % 4));
    const int asked = static_cast<int>(rng_() % (ed_.LineCount() + 1));
    std::vector<RangeState> states;
    for (int i = 0; i < asked; ++i) states.push_back(ed_.LineRange(i));
    std::vector<RangeState> expected = FreshStates(Now());
    expected.resize(static_cast<std::size_t>(asked));
    ASSERT_EQ(states, expected) << "after operation kind " << kind;
    for (int i = 0; i < ed_.LineCount(); ++i)
      ASSERT_EQ(ed_.LineBytes(i).find_first_of("\r\n"), std::string_view::npos);
  }

  std::string RandomPattern() {
    static const char* kPatterns[] = {"a", "b", "ab", "A", "\xC5", "Z", "a b", "\t"};
    return kPatterns[rng_() % (sizeof kPatterns / sizeof *kPatterns)];
  }

  // "Zamień wszystko": in the whole text or in a selection, one undo step
  // when anything changed.
  void ReplaceAllStep(const Lines& now) {
    const std::string pattern = RandomPattern();
    const bool matchCase = rng_() % 2;
    const bool whole = rng_() % 3 == 0;
    static const char* kWith[] = {"", "b", "ZZ", "a", "\xE5"};
    const std::string with = kWith[rng_() % 5];
    Pos from{1, 1};
    Pos to = End();
    if (rng_() % 2) {
      from = RandomPos();
      to = RandomPos();
      if (Before(to, from)) std::swap(from, to);
    }
    TPlainMatcher matcher(pattern, matchCase);
    TSearchOptions options;
    options.WholeWord = whole;
    int count = 0;
    ed_.EditAsOneStep([&](TDocument& doc) {
      count = ReplaceAll(doc, matcher, options, with, {from.ch, from.line}, {to.ch, to.line}).Count;
    });
    Lines next = now;
    int expected = 0;
    for (int l = from.line; l <= to.line && l <= static_cast<int>(next.size()); ++l) {
      std::string& line = next[l - 1];
      const std::size_t start = l == from.line ? static_cast<std::size_t>(from.ch - 1) : 0;
      const std::size_t end = l == to.line ? static_cast<std::size_t>(to.ch - 1) : line.size();
      const auto found = ModelMatches(line, pattern, matchCase, whole, start, end);
      for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (line.compare(*it, pattern.size(), with) == 0) continue;
        line.replace(*it, pattern.size(), with);
        ++expected;
      }
    }
    ASSERT_EQ(count, expected) << "replacing \"" << pattern << "\" by \"" << with << "\"";
    if (expected > 0) Record(next);
    if (grouping_) {
      ASSERT_EQ(LinesOf(ed_), next);
    }
  }

  // Find next or previous from a random place against the model's first
  // match that way (with wrap-around).
  void FindStep(const Lines& now) {
    const std::string pattern = RandomPattern();
    const bool matchCase = rng_() % 2;
    const bool whole = rng_() % 3 == 0;
    const bool forward = rng_() % 2;
    const Pos at = RandomPos();
    TPlainMatcher matcher(pattern, matchCase);
    TSearchOptions options;
    options.WholeWord = whole;
    const TBufferCoord from{at.ch, at.line};
    const TSearchResult r = forward ? FindForward(ed_.Document(), matcher, options, from)
                                    : FindBackward(ed_.Document(), matcher, options, from);
    // Every match start (any overlap) in document order.
    std::vector<Pos> all;
    for (int l = 1; l <= static_cast<int>(now.size()); ++l) {
      const std::string& line = now[l - 1];
      for (std::size_t i = 0; i < line.size(); ++i)
        for (std::size_t s : ModelMatches(line, pattern, matchCase, whole, i, line.size()))
          if (s == i) all.push_back({static_cast<int>(i) + 1, l});
    }
    if (all.empty()) {
      ASSERT_FALSE(r.Hit);
      return;
    }
    Pos expected = forward ? all.front() : all.back();
    bool wrapped = true;
    if (forward) {
      for (const Pos& p : all)
        if (!Before(p, at)) {
          expected = p;
          wrapped = false;
          break;
        }
    } else {
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (Before(*it, at)) {
          expected = *it;
          wrapped = false;
          break;
        }
    }
    ASSERT_TRUE(r.Hit) << pattern;
    ASSERT_EQ(r.Hit->From, (TBufferCoord{expected.ch, expected.line})) << pattern << (forward ? " forward" : " backward");
    ASSERT_EQ(r.Wrapped, wrapped);
  }

  std::mt19937 rng_;
  bool grouping_;
  bool withFile_;
  TTempDir dir_;
  std::string file_;
  TFileGuard guard_;
  // What the document knows of the file: read, written, or seen and kept.
  std::string knownDisk_;
  std::filesystem::file_time_type clock_;
  TFakeHighlighter hl_;
  TEditor ed_;
  std::vector<Lines> history_;
  int at_ = 0;
  int saved_ = 0;
  // Where the text stands against the save point: at it, ahead of it (it
  // is reached by undo), behind it (reached by redo), or out of reach.
  enum class Side { At, Ahead, Behind, Lost };
  Side side_ = Side::At;
  std::string savedBytes_;
  Lines base_;  // the text at the start of the history
  bool baseIsSaved_ = true;
};

TEST(RandomEdits, MatchAPlainModelStepByStep) {
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomSession(seed, false).Run(40);
    if (HasFatalFailure()) return;
  }
}

TEST(RandomEdits, AnotherProgramsChangesAreNeverLostWithoutAQuestion) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomSession(seed, false, true).Run(60);
    if (HasFatalFailure()) return;
  }
}

TEST(RandomEdits, UndoingEverythingWithGroupingRestoresTheText) {
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomSession(seed, true).Run(40);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
