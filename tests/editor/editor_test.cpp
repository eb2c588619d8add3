/*
 * Drives a TEditor through its calls and commands, as a user or host program would, and checks the
 * text, caret, selection, undo history, modified flag and scroll position that result. A typical
 * test loads lines, places the caret, runs commands, then compares the lines and often undoes and
 * compares again, so that each edit is also checked for being a single step. Status checks put a
 * recorder on the editor's OnChange once the setup is done, since whatever happened before would
 * be counted too. Lines and characters count from 1, and a caret at a line's end stands one past
 * its last character.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "text/ascii.h"
#include "tests/editor/editor_test_util.h"

namespace {

using L = std::vector<std::string>;

TEST(WholeText, GetAndSet) {
  TEditor ed;
  // Mixes all three kinds of break. The one at the very end closes "d" and does not open a fifth,
  // empty line, and the text read back puts breaks between lines only.
  ed.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(LinesOf(ed), (L{"a", "b", "c", "d"}));
  EXPECT_EQ(ed.GetText(), "a\r\nb\r\nc\r\nd");

  // Getting and setting the text again drops one empty last line, and
  // only one.
  Load(ed, {"nop", "", ""});
  // The lines come out as "nop", break, break. Read again, the second break closes the empty
  // second line, so the third is lost.
  ed.SetText(ed.GetText());
  EXPECT_EQ(LinesOf(ed), (L{"nop", ""}));
  Load(ed, {""});
  // One empty line gives the same empty text as no lines at all, and that text is read as no
  // lines.
  ed.SetText(ed.GetText());
  EXPECT_EQ(ed.LineCount(), 0);
  EXPECT_EQ(ed.GetText(), "");
}

TEST(WholeText, SetTextClearsHistoryButKeepsFlagAndStyle) {
  TEditor ed;
  Load(ed, {"x", "y"}, TLineBreak::LF);
  Type(ed, "ab");
  ASSERT_TRUE(ed.Modified());
  ed.SetCaretXY({3, 1});
  // Recording starts after the typing and the caret move, so the single report expected below can
  // come only from SetText.
  TStatusRecorder rec(ed);
  ed.SetText("AB");
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(ed.LineBreak(), TLineBreak::LF);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 1}));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0] & scAll);
  // The flag was set before and stays set, so the report must not name it as changed.
  EXPECT_FALSE(rec.calls[0] & scModified);
}

TEST(WholeText, ClearLinesSignalsOnlyWhenThereWereLines) {
  TEditor ed;
  TStatusRecorder rec(ed);
  ed.ClearLines();
  EXPECT_TRUE(rec.calls.empty());
  ed.SetText("a\r\nb");
  // The caret is moved away from the start and a step is recorded, so that the reset of both by
  // ClearLines can be seen.
  ed.SetCaretXY({2, 2});
  ed.ExecuteCommand(ecChar, 'z');
  rec.calls.clear();
  ed.ClearLines();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0] & scAll);
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 1}));
  EXPECT_EQ(ed.LineCount(), 0);
}

TEST(WholeText, ANewTextNeverInheritsTheOldOnesRedo) {
  // Typing into a document without lines and undoing it leaves it without
  // lines but with a redo step; a text loaded or set next must not get it.
  for (const auto& replace : std::vector<std::function<void(TEditor&)>>{
           [](TEditor& ed) { ed.LoadFromBytes("other\r\n"); },
           [](TEditor& ed) { ed.SetText("other"); },
           [](TEditor& ed) { ed.ClearLines(); }}) {
    TEditor ed;
    ed.ExecuteCommand(ecChar, 'q');
    ed.Undo();
    ASSERT_EQ(ed.LineCount(), 0);
    ASSERT_TRUE(ed.CanRedo());
    replace(ed);
    EXPECT_FALSE(ed.CanRedo());
    // None of the new texts holds a q, so finding one would mean that the old step had been played
    // into the new text.
    ed.Redo();
    EXPECT_EQ(ed.GetText().find('q'), std::string::npos);
  }
}

TEST(CaretLine, DirectChangesRecordNothing) {
  TEditor ed;
  EXPECT_EQ(ed.LineCount(), 0);
  ed.SetLineText("mov a");  // an empty list gets the line
  EXPECT_EQ(LinesOf(ed), (L{"mov a"}));
  ed.SetCaretXY({4, 1});
  // The text has changed, yet neither an undo step nor the modified flag comes of it: a direct
  // change stays outside the history. The caret keeps its place at character 4.
  ed.SetLineText("MOV A");
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 1}));
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_FALSE(ed.Modified());
  EXPECT_EQ(LinesOf(ed), (L{"MOV A"}));
  // A line cannot hold a break: the text becomes lines, no byte is lost.
  ed.SetLineText("one\r\ntwo\rthree");
  EXPECT_EQ(LinesOf(ed), (L{"one", "two", "three"}));
}

TEST(CaretLine, CapitalsTouchOnlySmallLettersAToZ) {
  TEditor ed;
  Load(ed, {"mov a,#0ffh ; \xB9\xB3 ok", "nop"});
  // Character 5 is the "a" after "mov ", so the typed x lands before it and the caret ends at 6,
  // where the conversion must leave it.
  ed.SetCaretXY({5, 1});
  ed.ExecuteCommand(ecChar, 'x');
  // Created after the typing, which has already set the flag. A scModified recorded from here on
  // could come only from the conversion.
  TStatusRecorder rec(ed);
  ed.UpperCaseCaretLine();
  EXPECT_EQ(LinesOf(ed), (L{"MOV XA,#0FFH ; \xB9\xB3 OK", "nop"}));  // ą and ł stay small
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{6, 1}));
  EXPECT_FALSE(rec.Any(scModified));
  // Undo takes back the typed letter, now a capital, and nothing else.
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"MOV A,#0FFH ; \xB9\xB3 OK", "nop"}));
  // The line is in capitals now and differs from what was loaded, yet counts as unmodified: the
  // flag follows the position in the undo history and does not compare text.
  EXPECT_FALSE(ed.Modified());
  // A line in capitals already is left alone: no change is reported.
  rec.calls.clear();
  int changes = 0;
  // The recorder already sits on OnChange, so its handler is copied into the new one and called
  // from there. Simply replacing it would leave rec.calls empty whatever happened, and the check
  // on it would prove nothing.
  ed.OnChange = [&, record = ed.OnChange](const TEditorChange& c) {
    ++changes;
    record(c);
  };
  ed.UpperCaseCaretLine();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(rec.calls.empty());
  // Without lines it adds one, as setting the caret line does.
  ed.ClearLines();
  ed.UpperCaseCaretLine();
  EXPECT_EQ(ed.LineCount(), 1);
}

// The small letters are looked for 32 bytes at a time from either end:
// wherever they stand against those chunks, the first and last are found.
TEST(CaretLine, TheFirstAndLastSmallLettersAreFoundWhereverTheyStand) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 rng(51);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 139: the empty text, texts shorter than one chunk, and up to four
    // whole chunks with 11 bytes left over.
    std::string text(rng() % 140, 'A');
    // The bytes next to the letter ranges are the likely mistakes: the backquote stands just
    // before a, the brace just after z, and \xE0 is negative where char is signed. The length 12
    // is given because the set ends in a zero byte, which would otherwise be cut off.
    for (char& c : text) c = std::string_view("AZ@[`{\xE0 a z\0", 12)[rng() % 12];
    // With over a hundred random bytes a text without small letters would hardly ever turn up, so
    // about a third of the rounds have them removed to reach the npos result.
    if (rng() % 3 == 0) std::replace_if(text.begin(), text.end(), IsAsciiLower, 'Q');
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto first = std::find_if(text.begin(), text.end(), isLower);
    const auto last = std::find_if(text.rbegin(), text.rend(), isLower);
    const std::size_t npos = std::string_view::npos;
    ASSERT_EQ(FindAsciiLower(text), first == text.end() ? npos : static_cast<std::size_t>(first - text.begin())) << text;
    // A reverse iterator is turned back into an index. In five bytes with the last small letter at
    // index 3, rend minus last is 4, and one less gives 3.
    ASSERT_EQ(FindLastAsciiLower(text), last == text.rend() ? npos : static_cast<std::size_t>(text.rend() - last - 1))
        << text;
  }
}

TEST(Undo, TakesBackWhatADirectChangeMadeOfTheTypedText) {
  TEditor ed;
  Load(ed, {"x"});
  ed.SetCaretXY({2, 1});
  ed.ExecuteCommand(ecChar, 'a');
  ed.SetLineText("XA");  // the caret line turned to capitals on key release
  // Undo takes away the character at column 2 whatever it has become, and Redo puts back what was
  // taken: "XA", not the "a" first typed.
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"X"}));
  EXPECT_FALSE(ed.Modified());
  ed.Redo();
  EXPECT_EQ(LinesOf(ed), (L{"XA"}));
  EXPECT_TRUE(ed.Modified());
}

TEST(ModifiedFlag, FollowsTheSavePoint) {
  TEditor ed;
  Load(ed, {"abc"});
  TStatusRecorder rec(ed);
  ed.SetCaretXY({4, 1});
  ed.ExecuteCommand(ecChar, 'd');
  EXPECT_TRUE(ed.Modified());
  EXPECT_TRUE(rec.Any(scModified));
  ed.SetModified(false);  // saved here
  // Without this the e would still be a step of its own because of the save, but it would land at
  // the end; here it goes to the front and gives "eabcd".
  ed.SetCaretXY({1, 1});  // ends the typing group
  ed.ExecuteCommand(ecChar, 'e');
  EXPECT_TRUE(ed.Modified());
  rec.calls.clear();
  // The states are "abc", "abcd" (saved) and "eabcd". Walking back and forth through them, the
  // flag is off at "abcd" alone and on at either side of it.
  ed.Undo();
  EXPECT_FALSE(ed.Modified());
  EXPECT_TRUE(rec.Any(scModified));
  ed.Undo();
  EXPECT_TRUE(ed.Modified());  // before the save point
  ed.Redo();
  EXPECT_FALSE(ed.Modified());
  ed.Redo();
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(LinesOf(ed), (L{"eabcd"}));

  // A new edit after undoing past the save point loses the way back.
  ed.Undo();
  ed.Undo();
  ed.SetCaretXY({1, 1});
  // Typing at "abc" drops the redo steps, and the saved "abcd" goes with them. Undoing the q
  // returns to "abc", which was never the saved state, so the flag stays on.
  ed.ExecuteCommand(ecChar, 'q');
  EXPECT_FALSE(ed.CanRedo());
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"abc"}));
  EXPECT_TRUE(ed.Modified());
}

TEST(ModifiedFlag, NoUndoStepReachesAcrossASave) {
  // The same kind of change before and after the save would otherwise join
  // one group, and the saved text could no longer be reached.
  struct Case {
    const char* name;
    std::function<void(TEditor&)> before, after;
    std::string saved;
  };
  const auto backspace = [](TEditor& ed) { ed.ExecuteCommand(ecDeleteLastChar); };
  // Each pair repeats one kind of change with no caret move after the save, so that nothing but
  // the save can part the two steps. For "delete" the move to the line's start therefore belongs
  // to the first half.
  for (const Case& c : {
           Case{"typing", [](TEditor& ed) { Type(ed, "a"); }, [](TEditor& ed) { Type(ed, "b"); }, "xyza"},
           Case{"backspace", backspace, backspace, "xy"},
           Case{"delete", [](TEditor& ed) { ed.ExecuteCommand(ecLineStart); ed.ExecuteCommand(ecDeleteChar); },
                [](TEditor& ed) { ed.ExecuteCommand(ecDeleteChar); }, "yz"},
           Case{"enter", [](TEditor& ed) { ed.ExecuteCommand(ecLineBreak); },
                [](TEditor& ed) { ed.ExecuteCommand(ecLineBreak); }, "xyz\r\n"},
       }) {
    SCOPED_TRACE(c.name);
    TEditor ed;
    Load(ed, {"xyz"});
    ed.ExecuteCommand(ecLineEnd);
    c.before(ed);
    ed.SetModified(false);  // saved here
    c.after(ed);
    EXPECT_TRUE(ed.Modified());
    // The first Undo must stop exactly at the saved text, the second goes on to the loaded one,
    // and Redo comes back to the save point.
    ed.Undo();
    EXPECT_EQ(ed.GetText(), c.saved);
    EXPECT_FALSE(ed.Modified());
    ed.Undo();
    EXPECT_EQ(LinesOf(ed), (L{"xyz"}));
    EXPECT_TRUE(ed.Modified());
    ed.Redo();
    EXPECT_FALSE(ed.Modified());
  }
}

TEST(ModifiedFlag, SavePointDroppedFromHistoryNeverComesBack) {
  TEditor ed;
  Load(ed, {""});
  // Three steps with room for two: the oldest, which typed the a, is dropped. Undoing ends at "a",
  // and the loaded empty line, the state that counted as unmodified, can no longer be reached.
  ed.SetMaxUndo(2);
  for (char c : std::string("abc")) {
    ed.SetCaretXY({100, 1});  // each character its own step
    ed.ExecuteCommand(ecChar, c);
  }
  while (ed.CanUndo()) ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"a"}));
  EXPECT_TRUE(ed.Modified());

  // When the save point itself is the oldest state kept, it still counts.
  TEditor ed2;
  Load(ed2, {""});
  ed2.SetMaxUndo(2);
  ed2.ExecuteCommand(ecChar, 'a');
  // Saved at "a", so dropping the step that led there loses nothing: the two steps kept, b and c,
  // lead back exactly to the save point.
  ed2.SetModified(false);
  for (char c : std::string("bc")) {
    ed2.SetCaretXY({100, 1});
    ed2.ExecuteCommand(ecChar, c);
  }
  while (ed2.CanUndo()) ed2.Undo();
  EXPECT_EQ(LinesOf(ed2), (L{"a"}));
  EXPECT_FALSE(ed2.Modified());
}

TEST(GroupUndo, LikeChangesInARowAreOneStep) {
  struct Case {
    const char* name;
    TEditorOptions options;
    bool moveBetween;
    int stepsToUndoAll;
  };
  // The same four characters make one step when grouped, two ("ab" and "cd") when the caret is set
  // in between, and four with grouping off.
  for (const Case& c : {Case{"grouped", kDefaultEditorOptions, false, 1},
                        Case{"move ends group", kDefaultEditorOptions, true, 2},
                        Case{"grouping off", kDefaultEditorOptions & ~eoGroupUndo, false, 4}}) {
    SCOPED_TRACE(c.name);
    TEditor ed;
    ed.SetOptions(c.options);
    Load(ed, {"x"});
    ed.SetCaretXY({2, 1});
    Type(ed, "ab");
    // Sets the caret to where it already stands. Even a call that moves nothing ends the group.
    if (c.moveBetween) ed.SetCaretXY(ed.CaretXY());
    Type(ed, "cd");
    int steps = 0;
    while (ed.CanUndo()) {
      ed.Undo();
      ++steps;
    }
    EXPECT_EQ(steps, c.stepsToUndoAll);
    EXPECT_EQ(LinesOf(ed), (L{"x"}));
    EXPECT_FALSE(ed.Modified());
    while (ed.CanRedo()) ed.Redo();
    EXPECT_EQ(LinesOf(ed), (L{"xabcd"}));
  }
}

TEST(GroupUndo, KindsDoNotMix) {
  TEditor ed;
  Load(ed, {"abcdef"});
  ed.SetCaretXY({7, 1});
  ed.ExecuteCommand(ecDeleteLastChar);
  ed.ExecuteCommand(ecDeleteLastChar);
  Type(ed, "XY");
  // Takes back "XY" as one step and leaves both backspaces done. The next Undo restores "ef" and
  // puts the caret back at 7, where the first backspace began.
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"abcd"}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{5, 1}));
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"abcdef"}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{7, 1}));
}

TEST(Editing, DeleteAndBackspaceJoinLines) {
  TEditor ed;
  Load(ed, {"ab", "cd"});
  ed.SetCaretXY({1, 2});
  ed.ExecuteCommand(ecDeleteLastChar);
  EXPECT_EQ(LinesOf(ed), (L{"abcd"}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 1}));
  // Splits the joined line again, leaving the caret at the start of "cd". One step left is then
  // the end of "ab", where Delete removes the break from the other side.
  ed.ExecuteCommand(ecLineBreak);
  ed.ExecuteCommand(ecLeft);
  ed.ExecuteCommand(ecDeleteChar);
  EXPECT_EQ(LinesOf(ed), (L{"abcd"}));
  ed.SetCaretXY({1, 1});
  ed.ExecuteCommand(ecDeleteLastChar);  // nothing before the start
  ed.ExecuteCommand(ecEditorBottom);
  ed.ExecuteCommand(ecDeleteChar);  // nothing after the end
  EXPECT_EQ(LinesOf(ed), (L{"abcd"}));
}

TEST(Editing, CtrlDeleteAndCtrlBackspaceTakeAWordAsOneStep) {
  struct Case {
    TEditorCommand command;
    TBufferCoord caret;
    std::vector<std::string> after;
    TBufferCoord caretAfter;
  };
  // Words are made of the highlighter's word characters (here the default:
  // letters, digits, '_'), as for a double click.
  const std::vector<std::string> text = {"mov a,  r0_1", "nop"};
  const Case cases[] = {
      {ecDeleteLastWord, {13, 1}, {"mov a,  ", "nop"}, {9, 1}},       // the word before the caret
      {ecDeleteLastWord, {9, 1}, {"mov r0_1", "nop"}, {5, 1}},        // blanks and comma, then "a"
      {ecDeleteLastWord, {3, 1}, {"v a,  r0_1", "nop"}, {1, 1}},      // inside a word: its start
      {ecDeleteLastWord, {1, 2}, {"mov a,  r0_1nop"}, {13, 1}},       // at a line's start: joins
      {ecDeleteWord, {1, 1}, {" a,  r0_1", "nop"}, {1, 1}},           // the word after the caret
      {ecDeleteWord, {6, 1}, {"mov a", "nop"}, {6, 1}},               // punctuation, blanks, word
      {ecDeleteWord, {2, 1}, {"m a,  r0_1", "nop"}, {2, 1}},          // inside a word: its end
      {ecDeleteWord, {13, 1}, {"mov a,  r0_1nop"}, {13, 1}},          // at a line's end: joins
  };
  for (const Case& c : cases) {
    // The cases carry no names, so a failure is identified by its key and caret position.
    SCOPED_TRACE(std::string(c.command == ecDeleteWord ? "Ctrl+Delete" : "Ctrl+Backspace") + " at " +
                 std::to_string(c.caret.Char) + "," + std::to_string(c.caret.Line));
    TEditor ed;
    Load(ed, text);
    ed.SetCaretXY(c.caret);
    ed.ExecuteCommand(c.command);
    EXPECT_EQ(LinesOf(ed), c.after);
    EXPECT_EQ(ed.CaretXY(), c.caretAfter);
    ed.Undo();
    EXPECT_EQ(LinesOf(ed), text);
    EXPECT_FALSE(ed.Modified());
    // Nothing is left after one Undo, which proves that the whole word, or the joined line, went
    // in a single step.
    EXPECT_FALSE(ed.CanUndo());
  }

  // Never merged with the plain Delete or Backspace around it.
  TEditor ed;
  Load(ed, {"one two three four"});
  ed.ExecuteCommand(ecLineEnd);
  // Seven commands but six edits, as the move to the line's start changes no text. Each edit must
  // be its own step, so the six expected texts below are the states in reverse order.
  for (TEditorCommand c : {ecDeleteLastChar, ecDeleteLastWord, ecDeleteLastChar, ecLineStart, ecDeleteChar,
                           ecDeleteWord, ecDeleteChar})
    ed.ExecuteCommand(c);
  EXPECT_EQ(LinesOf(ed), (L{"two three"}));
  const std::vector<std::string> steps = {" two three",     "ne two three",      "one two three",
                                          "one two three ", "one two three fou", "one two three four"};
  for (const std::string& expected : steps) {
    ed.Undo();
    EXPECT_EQ(LinesOf(ed), (L{expected}));
  }
}

TEST(Selection, SelectLineTakesTheLineBreakWithIt) {
  TEditor ed;
  Load(ed, {"one", "two", "three"});
  ed.SelectLine(2);
  EXPECT_EQ(ed.SelText(), "two\r\n");
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 3}));
  ed.SelectLine(3);  // the last line has no break
  EXPECT_EQ(ed.SelText(), "three");
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{6, 3}));
  // No break was selected with the last line, so deleting the selection empties the line but
  // leaves it in the list.
  ed.ExecuteCommand(ecDeleteChar);
  EXPECT_EQ(LinesOf(ed), (L{"one", "two", ""}));
}

TEST(Editing, OverwriteMode) {
  TEditor ed;
  Load(ed, {"abc"});
  TStatusRecorder rec(ed);
  ed.ExecuteCommand(ecToggleMode);
  EXPECT_FALSE(ed.InsertMode());
  EXPECT_TRUE(rec.Any(scInsertMode));
  ed.SetCaretXY({2, 1});
  Type(ed, "XYZ");  // replaces b and c, then appends at the end
  EXPECT_EQ(LinesOf(ed), (L{"aXYZ"}));
  // One Undo gives back the overwritten b and c and also removes the Z that was appended, so the
  // group remembers what it replaced.
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"abc"}));
}

TEST(Editing, TypingIntoADocumentWithoutLinesAndUndoingIt) {
  TEditor ed;
  Type(ed, "a");
  EXPECT_EQ(LinesOf(ed), (L{"a"}));
  ed.Undo();
  // The line that typing had to create goes as well: the result is no lines, not one empty line.
  EXPECT_EQ(ed.LineCount(), 0);
  EXPECT_FALSE(ed.Modified());
  ed.Redo();
  EXPECT_EQ(LinesOf(ed), (L{"a"}));
}

TEST(Editing, EnterIndentsLikeTheNearestNonEmptyLine) {
  struct Case {
    const char* name;
    L lines;
    TBufferCoord caret;
    TEditorOptions options;
    L expected;
    TBufferCoord caretAfter;
  };
  // The expected caret stands right after the copied indentation. With "\tMOV A" split at 5, the
  // rest " A" gets the TAB of the line above and the caret goes to 2. A split at 1 has no
  // indentation before the caret, so none is added and the line's own TAB is not doubled.
  const Case cases[] = {
      {"end of indented line", {"\t MOV"}, {6, 1}, kDefaultEditorOptions, {"\t MOV", "\t "}, {3, 2}},
      {"empty line takes the line above", {"  \tX", ""}, {1, 2}, kDefaultEditorOptions, {"  \tX", "", "  \t"}, {4, 3}},
      {"split inside the indentation", {"\tMOV"}, {1, 1}, kDefaultEditorOptions, {"", "\tMOV"}, {1, 2}},
      {"split in the middle", {"\tMOV A"}, {5, 1}, kDefaultEditorOptions, {"\tMOV", "\t A"}, {2, 2}},
      {"auto indent off", {"\tMOV"}, {5, 1}, kDefaultEditorOptions & ~eoAutoIndent, {"\tMOV", ""}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEditor ed;
    ed.SetOptions(c.options);
    Load(ed, c.lines);
    ed.SetCaretXY(c.caret);
    ed.ExecuteCommand(ecLineBreak);
    EXPECT_EQ(LinesOf(ed), c.expected);
    EXPECT_EQ(ed.CaretXY(), c.caretAfter);
    // The break and the indentation put in after it must go together in one step.
    ed.Undo();
    EXPECT_EQ(LinesOf(ed), c.lines);
  }
}

TEST(Editing, TabIndentsAndShiftTabUnindentsSelectedLines) {
  TEditor ed;
  Load(ed, {"a", "b", "c"});
  ed.SetSelection({1, 1}, {1, 3});  // ends at column 1: line 3 not included
  ed.ExecuteCommand(ecTab);
  EXPECT_EQ(LinesOf(ed), (L{"\ta", "\tb", "c"}));
  EXPECT_TRUE(ed.SelAvail());
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"a", "b", "c"}));
  // Both lines were indented as one step, so nothing remains to undo.
  EXPECT_FALSE(ed.CanUndo());

  Load(ed, {"\tx", "          y", "   z", "w"});
  ed.SetSelection({2, 1}, {2, 4});
  // Each line loses up to one tab stop of 8 columns: the TAB before x, 8 of the 10 blanks before
  // y, and all 3 before z. The start of the selection moves left with the removed TAB, from 2 to
  // 1.
  ed.ExecuteCommand(ecShiftTab);
  EXPECT_EQ(LinesOf(ed), (L{"x", "  y", "z", "w"}));
  EXPECT_EQ(ed.BlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(ed.BlockEnd(), (TBufferCoord{2, 4}));  // nothing to remove from "w"
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"\tx", "          y", "   z", "w"}));

  // Without a selection Tab is one TAB byte, even in the middle of a line.
  Load(ed, {"ab"});
  ed.SetCaretXY({2, 1});
  ed.ExecuteCommand(ecTab);
  EXPECT_EQ(LinesOf(ed), (L{"a\tb"}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 1}));
}

TEST(Caret, EnhancedEndAndHome) {
  TEditor ed;
  Load(ed, {"  mov a \t"});
  ed.SetCaretXY({4, 1});
  ed.ExecuteCommand(ecLineEnd);
  EXPECT_EQ(ed.CaretX(), 8);  // just past the last non-blank
  ed.ExecuteCommand(ecLineEnd);
  EXPECT_EQ(ed.CaretX(), 10);  // the true end
  ed.ExecuteCommand(ecLineStart);
  // Home goes to the first column, not to the "m" at 3. With the enhanced End switched off, one
  // press then reaches the true end at once.
  EXPECT_EQ(ed.CaretX(), 1);
  ed.SetOptions(kDefaultEditorOptions & ~eoEnhanceEndKey);
  ed.ExecuteCommand(ecLineEnd);
  EXPECT_EQ(ed.CaretX(), 10);
}

TEST(Caret, StaysInsideLinesAndKeepsTheDisplayColumnOnVerticalMoves) {
  TEditor ed;
  Load(ed, {"abcdefghijkl", "ab", "\tx", "abcdefghijkl"});
  ed.SetCaretXY({50, 1});
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{13, 1}));
  ed.SetCaretXY({10, 1});  // display column 10
  ed.ExecuteCommand(ecDown);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 2}));  // line end
  ed.ExecuteCommand(ecDown);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 3}));  // column 10 is past "x" at 9
  // The two shorter lines have not worn down the column: the caret comes back to 10 as soon as a
  // line is long enough.
  ed.ExecuteCommand(ecDown);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{10, 4}));
  ed.ExecuteCommand(ecRight);
  ed.ExecuteCommand(ecUp);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 3}));
  ed.ExecuteCommand(ecRight);  // past the end goes to the next line
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 4}));
  ed.ExecuteCommand(ecLeft);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 3}));
  ed.ExecuteCommand(ecEditorBottom);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{13, 4}));
  ed.ExecuteCommand(ecSelEditorTop);
  // Selecting from the very end to the very start covers the whole text, with the TAB as one byte
  // and the breaks as CR LF.
  EXPECT_EQ(ed.SelText(), "abcdefghijkl\r\nab\r\n\tx\r\nabcdefghijkl");
}

TEST(Caret, ColumnsCountTabStops) {
  TEditor ed;
  Load(ed, {"a\tb\t\tc"});
  std::string expanded = "a";
  // A TAB fills up to the next multiple of 8 and is shown as repeated TAB bytes. After "a" in
  // column 1 it takes 7 columns, so b stands in 9; the two TABs after b take 7 and 8, so c stands
  // in 25.
  expanded.append(7, '\t');
  expanded += 'b';
  expanded.append(15, '\t');
  expanded += 'c';
  EXPECT_EQ(ed.ExpandTabs(1), expanded);
  EXPECT_EQ(ed.CharToColumn(1, 3), 9);
  EXPECT_EQ(ed.CharToColumn(1, 6), 25);
  EXPECT_EQ(ed.ColumnToChar(1, 9), 3);
  EXPECT_EQ(ed.ColumnToChar(1, 5), 2);  // inside the first tab
  // The line ends after c at character 7, column 26, so column 27 is one character further on.
  EXPECT_EQ(ed.ColumnToChar(1, 27), 8);  // past the end, one char a column
}

TEST(Caret, WordMovement) {
  TEditor ed;
  Load(ed, {"mov a,#10h ; x_1", "next"});
  std::vector<int> stops;
  ed.SetCaretXY({1, 1});
  for (int i = 0; i < 6; ++i) {
    ed.ExecuteCommand(ecWordRight);
    stops.push_back(ed.CaretX() + 100 * ed.CaretY());
  }
  // The stops are the starts of "a", "10h" and "x_1", then the line's end at 17, then the start
  // and the end of the second line. Punctuation is no stop, but a line's end is one of its own.
  EXPECT_EQ(stops, (std::vector<int>{105, 108, 114, 117, 201, 205}));
  stops.clear();
  for (int i = 0; i < 5; ++i) {
    ed.ExecuteCommand(ecWordLeft);
    stops.push_back(ed.CaretX() + 100 * ed.CaretY());
  }
  EXPECT_EQ(stops, (std::vector<int>{201, 117, 114, 108, 105}));
  // The caret is at "a" after the moves left, and the next word starts at 8, so the selection
  // takes the comma and the number sign with it.
  ed.ExecuteCommand(ecSelWordRight);
  EXPECT_EQ(ed.SelText(), "a,#");
  ed.SelectWordAt({10, 1});
  EXPECT_EQ(ed.SelText(), "10h");
}

TEST(Clipboard, CopyCutPaste) {
  TEditor ed;
  Load(ed, {"one", "two", "three"});
  ed.Clipboard().SetText("keep");
  ed.CopyToClipboard();  // no selection: nothing happens
  EXPECT_EQ(ed.Clipboard().GetText(), "keep");

  // Runs across a break: "ne", the break and "tw" are taken out and the two remaining ends "o" and
  // "o" join to "oo".
  ed.SetSelection({2, 1}, {3, 2});
  ed.CutToClipboard();
  EXPECT_EQ(ed.Clipboard().GetText(), "ne\r\ntw");
  EXPECT_EQ(LinesOf(ed), (L{"oo", "three"}));
  ed.SetCaretXY({1, 2});
  ed.PasteFromClipboard();
  EXPECT_EQ(LinesOf(ed), (L{"oo", "ne", "twthree"}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 3}));
  // The paste and the cut are separate steps, undone one after the other.
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"oo", "three"}));
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"one", "two", "three"}));

  // Pasting replaces the selection; a text with any of the three breaks.
  // Undo and redo give back both texts.
  ed.Clipboard().SetText("A\nB\rC\r\nD");
  ed.SetSelection({1, 2}, {4, 2});
  ed.PasteFromClipboard();
  EXPECT_EQ(LinesOf(ed), (L{"one", "A", "B", "C", "D", "three"}));
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"one", "two", "three"}));
  ed.Redo();
  EXPECT_EQ(LinesOf(ed), (L{"one", "A", "B", "C", "D", "three"}));
}

TEST(Clipboard, InstalledClipboardIsUsedAndEmptyOneIgnored) {
  struct TEmpty : TClipboard {
    bool HasText() const override { return false; }
    // Would show up in the text if pasting asked for the content without first asking HasText.
    std::string GetText() const override { return "never"; }
    void SetText(std::string_view t) override { got = std::string(t); }
    std::string got;
  } cb;
  TEditor ed;
  Load(ed, {"abc"});
  ed.SetClipboard(&cb);
  ed.SelectAll();
  ed.CopyToClipboard();
  EXPECT_EQ(cb.got, "abc");
  // The whole text is still selected here. A paste with nothing to insert must leave the
  // selection's text alone and record no step.
  ed.PasteFromClipboard();
  EXPECT_EQ(LinesOf(ed), (L{"abc"}));
  EXPECT_FALSE(ed.CanUndo());
  ed.SetClipboard(nullptr);
  // The copy went to the installed clipboard, so the one used again after nullptr has received
  // nothing.
  EXPECT_FALSE(ed.Clipboard().HasText());
}

TEST(Selection, SelectAll) {
  TEditor ed;
  Load(ed, {"ab", "", "cd"});
  ed.SelectAll();
  EXPECT_EQ(ed.BlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{3, 3}));
  EXPECT_EQ(ed.SelText(), ed.GetText());
  ed.ExecuteCommand(ecChar, 'z');
  EXPECT_EQ(LinesOf(ed), (L{"z"}));
}

TEST(Selection, DragAndDropMovesOrCopies) {
  TEditor ed;
  Load(ed, {"abcdef", "ghi"});
  ed.SetSelection({2, 1}, {4, 1});  // "bc"
  // The target lies inside the selection, so the move is refused and the text stays as it was.
  EXPECT_FALSE(ed.MoveSelectionTo({3, 1}, false));
  // The target is given in the text as it is before the move. Taking "bc" out shifts character 6
  // to 4, so the text lands before the f, and it stays selected.
  EXPECT_TRUE(ed.MoveSelectionTo({6, 1}, false));
  EXPECT_EQ(LinesOf(ed), (L{"adebcf", "ghi"}));
  EXPECT_EQ(ed.SelText(), "bc");
  ed.Undo();
  EXPECT_EQ(LinesOf(ed), (L{"abcdef", "ghi"}));

  ed.SetSelection({5, 1}, {2, 2});  // "ef" + break + "g"
  EXPECT_TRUE(ed.MoveSelectionTo({1, 1}, false));
  EXPECT_EQ(LinesOf(ed), (L{"ef", "gabcdhi"}));
  ed.Undo();
  ed.SetSelection({1, 2}, {4, 2});
  // A copy may go to the selection's own end, which here doubles "ghi".
  EXPECT_TRUE(ed.MoveSelectionTo({4, 2}, true));
  EXPECT_EQ(LinesOf(ed), (L{"abcdef", "ghighi"}));
}

TEST(Status, OneEventPerCallWithWhatChanged) {
  TEditor ed;
  Load(ed, {"abc", "def"});
  TStatusRecorder rec(ed);
  int changes = 0;
  ed.OnChange = [&, record = ed.OnChange](const TEditorChange& c) {
    ++changes;
    record(c);
  };
  ed.SetCaretXY({2, 1});
  ed.ExecuteCommand(ecChar, 'x');
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], scCaretX);
  // The first edit after loading turns the flag on. The line break further down changes text too,
  // but reports only the caret, because the flag is on already.
  EXPECT_EQ(rec.calls[1], scCaretX | scModified);
  EXPECT_EQ(changes, 2);
  ed.ExecuteCommand(ecLineBreak);
  EXPECT_EQ(rec.calls.back(), scCaretX | scCaretY);
  ed.ExecuteCommand(ecSelLineEnd);
  EXPECT_EQ(rec.calls.back(), scCaretX | scSelection);
  ed.ExecuteCommand(ecSelUp);  // same column on the line above
  EXPECT_EQ(rec.calls.back(), scCaretY | scSelection);
  rec.calls.clear();
  ed.ExecuteCommand(ecLineStart);  // selection gone, caret moved
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], scCaretX | scSelection);
  rec.calls.clear();
  ed.ExecuteCommand(ecLeft);  // nothing moves: nothing to report
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Status, ScrollingFollowsTheCaret) {
  TEditor ed;
  L lines;
  for (int i = 0; i < 50; ++i) lines.push_back("line " + std::to_string(i) + std::string(40, 'x'));
  Load(ed, lines);
  ed.SetWindowSize(10, 20);
  TStatusRecorder rec(ed);
  for (int i = 0; i < 15; ++i) ed.ExecuteCommand(ecDown);
  EXPECT_EQ(ed.TopLine(), 7);
  EXPECT_TRUE(rec.Any(scTopLine));
  ed.ExecuteCommand(ecLineEnd);
  EXPECT_EQ(ed.LeftChar(), 48 - 20 + 1);
  EXPECT_TRUE(rec.Any(scLeftChar));
  ed.ExecuteCommand(ecPageDown);
  // A page moves caret and top alike by the ten lines shown: 16 to 26 and 7 to 17.
  EXPECT_EQ(ed.CaretY(), 26);
  EXPECT_EQ(ed.TopLine(), 17);
  ed.ExecuteCommand(ecEditorBottom);
  ed.ExecuteCommand(ecPageDown);
  EXPECT_EQ(ed.TopLine(), 41);  // no scrolling past the last line
}

TEST(Status, ScrollingByLinesMovesTheCaretOnlyToKeepItShown) {
  TEditor ed;
  L lines(50, "abcdef");
  Load(ed, lines);
  ed.SetWindowSize(10, 20);
  ed.SetCaretXY({4, 5});
  TStatusRecorder rec(ed);
  ed.ScrollLines(3);
  EXPECT_EQ(ed.TopLine(), 4);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 5}));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], scTopLine);
  // Pushed down with the top, then up with the bottom, one report each.
  ed.ScrollLines(4);
  EXPECT_EQ(ed.TopLine(), 8);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 8}));
  EXPECT_EQ(rec.calls.back(), scTopLine | scCaretY);
  ed.SetCaretXY({4, 30});
  ed.EnsureCursorPosVisible();
  EXPECT_EQ(ed.TopLine(), 21);
  ed.ScrollLines(-5);
  EXPECT_EQ(ed.TopLine(), 16);
  EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 25}));
  EXPECT_EQ(rec.calls.back(), scTopLine | scCaretY);
  // Kept within the text.
  ed.ScrollLines(-100);
  EXPECT_EQ(ed.TopLine(), 1);
  ed.ScrollLines(100);
  // The last ten of the 50 lines start at 41, and the caret is pushed down to the first of them.
  EXPECT_EQ(ed.TopLine(), 41);
  EXPECT_EQ(ed.CaretY(), 41);
}

}  // namespace
