// The built-in assembler in the window: the check while typing (marks,
// tooltip, status bar, the switch, edits racing a running check) and
// Ctrl+F9, which writes what velmora-asm writes.

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>

#include "app/live_check.h"
#include "app/verdict_panel.h"
#include "assembler/assembler.h"
#include "text/codepage1250.h"
#include "text/file_codec.h"
#include "tests/app/window_fixture.h"
#include "tools/asm_tool.h"

namespace {

class LiveCheckTest : public WindowTest {
 protected:
  // Runs the event loop until the check has caught up with the text.
  bool WaitForCheck(int seconds = 10) {
    return QTest::qWaitFor([this] { return !window->LiveCheck().Busy(); }, seconds * 1000);
  }
  std::vector<const TLineMark*> LiveMarks() {
    std::vector<const TLineMark*> out;
    for (const TLineMark& m : window->Edytor->Marks().All()) {
      if (m.Kind == TMarkKind::LiveError) out.push_back(&m);
    }
    return out;
  }
  // What the assembler says of the text after the conversion to capitals:
  // its errors as (line, code).
  static std::set<std::pair<int, int>> ErrorsOf(std::vector<std::string> lines) {
    for (std::string& line : lines) line = Cp1250UpperCase(line);
    std::set<std::pair<int, int>> out;
    for (const TAsmRecord& r : Assemble(lines, TAsmOptions{.checkOnly = true}).records) {
      if (r.kind == TAsmRecord::TKind::Error) out.insert({std::max(1, r.line), r.code});
    }
    return out;
  }
  std::set<std::pair<int, int>> Shown() {
    std::set<std::pair<int, int>> out;
    const std::vector<TVerdictRecord>& records = window->LiveCheck().Records();
    for (const TLineMark* m : LiveMarks()) out.insert({m->Line, records.at(m->Tag).code});
    return out;
  }
  static std::string Message(const std::string& line) {
    const TAsmResult r = Assemble({line, "\tEND"});
    EXPECT_FALSE(r.records.empty()) << line;
    if (r.records.empty()) return {};
    return "BŁĄD " + std::to_string(r.records[0].code) + ": " + Cp1250ToUtf8(r.records[0].text);
  }
};

TEST_F(LiveCheckTest, ATypedFaultyLineIsMarkedAndTheMarkGoesWhenItIsFixed) {
  StartShown();
  ASSERT_TRUE(WaitForCheck());
  EXPECT_TRUE(LiveMarks().empty()) << "the skeleton assembles";
  TEditor& editor = Editor();
  editor.SetCaretXY({7, 3});  // after "START:"
  QTest::keyClick(window->Edytor, Qt::Key_Return);
  // Small letters, as typed; the key releases make them capitals.
  QTest::keyClicks(window->Edytor, "\tmovx a,b");
  ASSERT_EQ(Lines()[3], "\tMOVX A,B");
  EXPECT_TRUE(window->LiveCheck().Busy());
  ASSERT_TRUE(WaitForCheck());

  const auto marks = LiveMarks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->Line, 4);
  const QString message = QString::fromStdString(Message("\tMOVX A,B"));
  EXPECT_EQ(window->Edytor->CaretMarkMessage(), message);
  EXPECT_EQ(window->MarkNote()->text(), message);
  EXPECT_FALSE(window->MarkNote()->isHidden());
  const QPoint onLine = window->Edytor->PixelForCoord({3, 4}) + QPoint(2, window->Edytor->LineHeight() / 2);
  EXPECT_EQ(window->Edytor->MarkToolTipAt(onLine), message);
  // Without a verdict F8 and Shift+F8 walk the live records.
  QTest::keyClick(window->Edytor, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(window->Edytor, Qt::Key_F8);
  EXPECT_EQ(editor.CaretY(), 4);
  QTest::keyClick(window->Edytor, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(window->Edytor, Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(editor.CaretY(), 4);

  // The caret off the line: the note goes; back on it, it comes back.
  QTest::keyClick(window->Edytor, Qt::Key_Up);
  EXPECT_TRUE(window->MarkNote()->isHidden());
  QTest::keyClick(window->Edytor, Qt::Key_Down);
  EXPECT_EQ(window->MarkNote()->text(), message);

  // Fixed: B becomes A, which MOVX takes through @DPTR only, so the whole
  // operand is typed again.
  QTest::keyClick(window->Edytor, Qt::Key_End);
  for (int i = 0; i < 3; ++i) QTest::keyClick(window->Edytor, Qt::Key_Backspace);
  QTest::keyClicks(window->Edytor, "a,@dptr");
  ASSERT_EQ(Lines()[3], "\tMOVX A,@DPTR");
  ASSERT_TRUE(WaitForCheck());
  EXPECT_TRUE(LiveMarks().empty());
  EXPECT_TRUE(window->MarkNote()->isHidden());
  QTest::keyClick(window->Edytor, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(window->Edytor, Qt::Key_F8);
  EXPECT_EQ(editor.CaretY(), 1) << "nothing to walk";
}

TEST_F(LiveCheckTest, SmallLettersTheConversionChangesAreNeverFlagged) {
  // Without the conversion while typing, and with Polish letters in a
  // string: the assembler refuses these lines in small letters, and none
  // after the conversion to capitals.
  const std::string source =
      "\tljmp start\r\n"
      "\torg 100h\r\n"
      "start:\tmov a,#stala\r\n"
      "\tdb 'ąę'\r\n"
      "stala\tequ 5\r\n"
      "\tend\r\n";
  ASSERT_GT(Assemble({"\tmov a,#1", "\tEND"}).errors, 0) << "small letters are an error to the assembler";
  WriteBytes(Path("small.asm"), Cp1250FromUtf8(source));
  StartShown({Path("small.asm")});
  window->Automatycznie->trigger();
  ASSERT_FALSE(window->Automatycznie->isChecked());
  ASSERT_TRUE(WaitForCheck());
  EXPECT_TRUE(LiveMarks().empty()) << window->Edytor->MarkMessages(LiveMarks()[0]->Line, "; ").toStdString();
  // Typed in small letters too.
  Editor().SetCaretXY({1, 6});
  QTest::keyClicks(window->Edytor, "\tcpl a\r");
  ASSERT_EQ(Lines()[5], "\tcpl a");
  ASSERT_TRUE(WaitForCheck());
  EXPECT_TRUE(LiveMarks().empty());
}

TEST_F(LiveCheckTest, TheCheckSeesTheBytesASaveWouldWrite) {
  // UTF-8 with its byte-order mark: the assembler reads the mark as part
  // of the first line, and as DSM51ASS does, skips a line that starts
  // with a byte above 7FH, so the label on it is unknown further down;
  // without the mark the same text, Polish letters in a string included,
  // passes.
  struct Case {
    const char* name;
    std::string bytes;
    std::set<std::pair<int, int>> errors;
  };
  const std::string text = "L:\tDB\t'źle'\r\n\tLJMP\tL\r\n\tEND\r\n";
  const std::string withMark = std::string(kUtf8Bom) + text;
  const Case cases[] = {
      {"bom", withMark, {{2, 26}}},  // NIEZNANY SYMBOL
      {"utf8", text, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QString::fromLatin1(c.name) + ".asm");
    WriteBytes(file, c.bytes);
    StartShown({file});
    ASSERT_EQ(window->EncodingPanel()->text(), "UTF-8");
    ASSERT_TRUE(WaitForCheck());
    EXPECT_EQ(Shown(), c.errors);
    window.reset();
  }
}

// A file read is nobody's typing: its marks come as soon as the window
// shows it, not a pause later.
TEST_F(LiveCheckTest, AnOpenedFileIsCheckedWithoutThePause) {
  const QString file = Path("faulty.asm");
  WriteBytes(file, "\tMOV\tA,\r\n\tEND\r\n");
  QElapsedTimer clock;
  clock.start();
  StartShown({file});
  ASSERT_TRUE(WaitForCheck());
  EXPECT_LT(clock.elapsed(), TLiveCheck::kPauseMs);
  EXPECT_EQ(LiveMarks().size(), 1u);
}

TEST_F(LiveCheckTest, TheSwitchOffClearsTheMarksAndOnChecksAgain) {
  WriteBytes(Path("bad.asm"), "\tMOV A,#NOWHERE\r\n\tEND\r\n");
  StartShown({Path("bad.asm")});
  ASSERT_TRUE(WaitForCheck());
  ASSERT_EQ(Shown(), ErrorsOf(Lines()));
  ASSERT_FALSE(Shown().empty());

  window->Sprawdzajskladnie1->trigger();
  EXPECT_FALSE(window->Sprawdzajskladnie1->isChecked());
  EXPECT_TRUE(LiveMarks().empty());
  EXPECT_FALSE(window->LiveCheck().Busy());
  // Off, a new fault stays unmarked.
  Editor().SetCaretXY({1, 1});
  QTest::keyClicks(window->Edytor, "\tNOPE\r");
  QTest::qWait(2 * TLiveCheck::kPauseMs);
  EXPECT_TRUE(LiveMarks().empty());

  window->Sprawdzajskladnie1->trigger();
  EXPECT_TRUE(window->LiveCheck().Busy());
  ASSERT_TRUE(WaitForCheck());
  EXPECT_EQ(Shown(), ErrorsOf(Lines()));
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(LiveCheckTest, EditsWhileACheckRunsEndInTheMarksOfTheFinalText) {
  // A program long enough that its check takes a while, so that edits land
  // while one runs; the user types, undoes, saves, converts to capitals,
  // and another program writes the file, at random moments.
  std::string big;
  for (int i = 0; i < 250000; ++i) big += "\tMOV A,#1\r\n";
  big += "\tEND\r\n";
  const QString file = Path("big.asm");
  WriteBytes(file, big);
  StartShown({file});
  std::mt19937 random(24);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const faults[] = {"\tMOVX A,B", "\tmov a,#nowhere", "\tDB", "X Y Z", "\tSJMP"};
  for (int step = 0; step < 40; ++step) {
    TEditor& editor = Editor();
    const int line = 1 + pick(std::max(1, std::min(editor.LineCount(), 40)));
    switch (pick(7)) {
      case 0:
      case 1:  // a faulty line typed
        editor.SetCaretXY({1, line});
        QTest::keyClicks(window->Edytor, QString::fromUtf8(faults[pick(5)]) + "\r");
        break;
      case 2:  // a line removed
        editor.SetCaretXY({1, line});
        QTest::keyClick(window->Edytor, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(window->Edytor, Qt::Key_Delete);
        QTest::keyClick(window->Edytor, Qt::Key_Delete);
        break;
      case 3:
        QTest::keyClick(window->Edytor, Qt::Key_Z, Qt::ControlModifier);
        break;
      case 4:
        QTest::keyClick(window->Edytor, Qt::Key_S, Qt::ControlModifier);
        break;
      case 5:
        window->Zmienaduelitery1->trigger();
        break;
      case 6: {  // another program: a faulty line at the top, read again
        WriteBytes(file, std::string(faults[pick(5)]) + "\r\n" + ReadBytes(file));
        dialogs->answers.push_back(QMessageBox::Yes);
        window->CheckFileNow();
        dialogs->answers.clear();
        break;
      }
    }
    // Around the pause, so that the next edit often meets a running check.
    QTest::qWait(pick(TLiveCheck::kPauseMs + 150));
  }
  ASSERT_TRUE(WaitForCheck(30));
  const auto expected = ErrorsOf(Lines());
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Shown(), expected);
  EXPECT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].text.toStdString();
}

// Ctrl+F9 on a saved file: the question, the capitals and the save as F9,
// then the listing and HEX that velmora-asm writes for the saved source.
TEST_F(LiveCheckTest, CtrlF9WritesWhatVelmoraAsmWritesAndShowsTheVerdict) {
  struct Case {
    const char* name;
    std::string source;
    const char* summary;
    int markedLine;  // 0: none
  };
  const Case cases[] = {
      {"dobry", "\torg 0\r\nstart:\tmov a,#0ffh\r\n\tsjmp start\r\n\tend\r\n", "Bez błędów: dobry.hex, 4 bajty", 0},
      {"zły program", "\tmov a,#1\r\n\tmov a,#nic\r\n\tend\r\n", "1 błąd, 0 ostrzeżeń", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = Path(QString::fromUtf8(c.name) + ".asm");
    WriteBytes(source, c.source);
    StartShown({source});
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::keyClick(window->Edytor, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].text, "Uwaga! Plik zostanie nadpisany! Czy chcesz kontynuować?");
    EXPECT_TRUE(dialogs->errors.empty());
    const std::string saved = ReadBytes(source);
    EXPECT_EQ(saved.find("mov"), std::string::npos) << "saved in capitals";

    // The tool on a copy of the saved source, in a folder of its own.
    const QString toolDir = Path(QString("tool-") + QString::fromUtf8(c.name));
    ASSERT_TRUE(QDir().mkpath(toolDir));
    const QString copy = QDir(toolDir).filePath(QString::fromUtf8(c.name) + ".asm");
    WriteBytes(copy, saved);
    std::FILE* sink = std::tmpfile();
    RunAsmTool({PathToNative(copy)}, {sink, sink});
    std::fclose(sink);
    for (const char* ext : {".lst", ".hex"}) {
      const std::string ours = ReadBytes(Path(QString::fromUtf8(c.name) + ext));
      EXPECT_EQ(ours, ReadBytes(QDir(toolDir).filePath(QString::fromUtf8(c.name) + ext))) << ext;
      EXPECT_NE(ours, "(unreadable)") << ext;
    }
    EXPECT_EQ(window->AssemblerNote()->text(), QString::fromUtf8(c.summary));
    EXPECT_EQ(window->VerdictPanel->isVisible(), c.markedLine != 0) << "the records in the panel";
    std::vector<int> verdictLines;
    for (const TLineMark& m : window->Edytor->Marks().All()) {
      if (m.Kind == TMarkKind::VerdictError) verdictLines.push_back(m.Line);
    }
    EXPECT_EQ(verdictLines, c.markedLine ? std::vector<int>{c.markedLine} : std::vector<int>{});
    if (c.markedLine == 0) {
      // Another document: the summary was about this file only.
      window->Nowy1->trigger();
      EXPECT_TRUE(window->AssemblerNote()->isHidden() || window->AssemblerNote()->text().isEmpty());
    }
    if (c.markedLine) {
      EXPECT_EQ(Editor().CaretY(), c.markedLine);
      // The check while typing finds the same on the converted text: the
      // line's message is said once.
      ASSERT_TRUE(WaitForCheck());
      ASSERT_EQ(LiveMarks().size(), 1u);
      EXPECT_EQ(window->MarkNote()->text().toStdString(), Message(Lines()[c.markedLine - 1]));
    }
    window.reset();
  }
}

TEST_F(LiveCheckTest, CtrlF9AnsweredNoChangesNothingAndASourceNamedLikeItsOutputIsRefused) {
  const QString source = Path("prog.asm");
  WriteBytes(source, "\tnop\r\n\tend\r\n");
  StartShown({source});
  dialogs->answers.push_back(QMessageBox::No);
  QTest::keyClick(window->Edytor, Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(dialogs->questions.size(), 1u);
  // The key's release converts the caret's line as any key does; the rest
  // and the file stay.
  EXPECT_EQ(Lines()[1], "\tend");
  EXPECT_EQ(ReadBytes(source), "\tnop\r\n\tend\r\n");
  EXPECT_FALSE(QFile::exists(Path("prog.lst")));
  window.reset();

  // Its own listing would be written over it: refused before the
  // question, nothing converted or saved.
  const QString listing = Path("old.LST");
  WriteBytes(listing, "\tnop\r\n");
  StartShown({listing});
  QTest::keyClick(window->Edytor, Qt::Key_F9, Qt::ControlModifier);
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
  EXPECT_TRUE(dialogs->errors[0].text.contains(".lst")) << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(ReadBytes(listing), "\tnop\r\n");
}


// A document without a file has nothing to overwrite: Ctrl+F9 asks for the
// name first, and the warning about overwriting is not given.
TEST_F(LiveCheckTest, CtrlF9OnADocumentWithoutAFileGoesToTheSaveDialogWithoutTheWarning) {
  StartShown();
  Editor().SetText("\tnop\r\n\tend\r\n");
  // Cancelled: nothing converted, nothing written.
  dialogs->saveChoices = {std::nullopt};
  window->Asemblujprogramem1->trigger();
  EXPECT_EQ(dialogs->saveShown, 1);
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"\tnop", "\tend"}));

  const QString source = Path("nowy.asm");
  dialogs->saveChoices = {source};
  window->Asemblujprogramem1->trigger();
  EXPECT_EQ(dialogs->saveShown, 2);
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(ReadBytes(source), "\tNOP\r\n\tEND");
  EXPECT_TRUE(QFile::exists(Path("nowy.lst")));
  EXPECT_EQ(window->AssemblerNote()->text(), "Bez błędów: nowy.hex, 1 bajt");
}


// The default window is 648 pixels wide: a long note in the status bar is
// cut with "…" instead of at a letter, says the whole text as its tooltip,
// and leaves the encoding panel whole.
TEST_F(LiveCheckTest, StatusBarNotesThatDoNotFitAreCutWithAnEllipsisAndTellTheWholeTextAsTheTooltip) {
  const QString source = Path("dluga nazwa programu do sprawdzenia.asm");
  WriteBytes(source, "A:\tNOP\r\nA:\tNOP\r\n\tMOV A,#NIC\r\n\tEND\r\n");
  StartShown({source});
  ASSERT_EQ(window->width(), 648);
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Asemblujprogramem1->trigger();
  Editor().SetCaretXY({1, 2});
  ASSERT_TRUE(WaitForCheck());
  QCoreApplication::processEvents();
  const QString message = "BŁĄD 29: WIELOKROTNA DEFINICJA SYMBOLU";
  ASSERT_EQ(window->MarkNote()->text(), message);
  ASSERT_FALSE(window->MarkNote()->isHidden());
  ASSERT_EQ(window->AssemblerNote()->text(), "2 błędy, 0 ostrzeżeń");

  const QWidget* bar = window->StatusBar1;
  bool anyCut = false;
  for (const QLabel* note : {window->MarkNote(), window->AssemblerNote()}) {
    SCOPED_TRACE(note->text().toStdString());
    EXPECT_LE(note->geometry().right(), bar->width());
    const QVariant shown = note->property("shownText");
    ASSERT_TRUE(shown.isValid()) << "the note says what it draws";
    const QString drawn = shown.toString();
    EXPECT_LE(note->fontMetrics().horizontalAdvance(drawn), note->contentsRect().width());
    if (drawn != note->text()) {
      anyCut = true;
      EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
      EXPECT_TRUE(note->text().startsWith(drawn.chopped(1)));
    }
    EXPECT_EQ(note->toolTip(), note->text());
  }
  EXPECT_TRUE(anyCut) << "the window is narrow enough to cut one";
  const QLabel* encoding = window->EncodingPanel();
  EXPECT_GE(encoding->width(), encoding->sizeHint().width());
  EXPECT_LE(encoding->geometry().right(), bar->width());
}

}  // namespace
