// The document's file in the world: other programs changing or removing
// it, files that are no files, UTF-8 sources, and where the file dialogs
// start.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "tests/app/window_fixture.h"

namespace {

namespace fs = std::filesystem;

const QString kCaption = "Velmora v0.2 - [%1]";
const std::vector<std::string> kInitial = {"\tLJMP\tSTART", "\tORG\t100H", "START:"};

// Another program writes the file in place. Its clock is a second ahead,
// so that the change shows on file systems whose times move in ticks.
void OtherProgramWrites(const QString& path, const std::string& bytes) {
  const fs::path p = path.toStdString();
  const auto before = fs::exists(p) ? fs::last_write_time(p) : fs::file_time_type::clock::now();
  WriteBytes(path, bytes);
  fs::last_write_time(p, before + std::chrono::seconds(1));
}

class OutsideChange : public WindowTest {
 protected:
  // The file of the trial, open in the active window (the questions about
  // the file wait for it).
  void Open(const std::string& bytes = "NOP\n") {
    file = Path("ext.asm");
    WriteBytes(file, bytes);
    StartShown({file});
    ASSERT_TRUE(dialogs->errors.empty());
  }
  QString file;
};

TEST_F(OutsideChange, UnchangedDocumentAsksAndYesReloadsOnTheCaretsLine) {
  Open("NOP\nNOP\nNOP\n");
  Editor().SetCaretXY({2, 3});
  OtherProgramWrites(file, "NOP\nINNY PROGRAM\nRET\nEND\n");
  dialogs->answers = {QMessageBox::Yes};
  window->CheckFileNow();
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(dialogs->questions[0].caption, "Uwaga");
  EXPECT_EQ(dialogs->questions[0].text,
            "Plik „ext.asm” został zmieniony przez inny program. Wczytać go ponownie?");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"NOP", "INNY PROGRAM", "RET", "END", ""}));
  EXPECT_FALSE(Editor().Modified());
  EXPECT_EQ(Editor().CaretXY().Line, 3);
  EXPECT_EQ(window->windowTitle(), kCaption.arg("ext.asm"));
  // Nothing new: no question.
  window->CheckFileNow();
  EXPECT_EQ(dialogs->questions.size(), 1u);
}

TEST_F(OutsideChange, AReloadKeepsTheCaretOnScreen) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "NOP\n";
  Open(text);
  Editor().SetCaretXY({1, 250});
  Editor().EnsureCursorPosVisible();
  ASSERT_GT(Editor().TopLine(), 1);
  OtherProgramWrites(file, "RET\n" + text);
  dialogs->answers = {QMessageBox::Yes};
  window->CheckFileNow();
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(Editor().CaretXY().Line, 250);
  EXPECT_LE(Editor().TopLine(), 250);
  EXPECT_GT(Editor().TopLine() + Editor().LinesInWindow(), 250);
}

TEST_F(OutsideChange, NoKeepsTheTextAndIsNotAskedAgainForTheSameChange) {
  Open();
  Editor().ExecuteCommand(ecChar, 'X');
  OtherProgramWrites(file, "NOP\nINNY PROGRAM\n");
  dialogs->answers = {QMessageBox::No};
  window->CheckFileNow();
  ASSERT_EQ(dialogs->questions.size(), 1u);
  // The changes made here are named as what a reload would cost.
  EXPECT_TRUE(dialogs->questions[0].text.startsWith(
      "Plik „ext.asm” został zmieniony przez inny program. Wczytać go ponownie?"));
  EXPECT_TRUE(dialogs->questions[0].text.contains("Zmiany wprowadzone w programie Velmora zostaną utracone."));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"XNOP", ""}));
  EXPECT_TRUE(Editor().Modified());
  window->CheckFileNow();
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(ReadBytes(file), "NOP\nINNY PROGRAM\n");
}

// A real other writer appends to the file while it is open here.
void AnotherProcessAppends(const QString& path, const QString& line) {
  ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "printf '%s\\n' \"$1\" >> \"$0\"", path, line}), 0);
}

TEST_F(OutsideChange, NoToTheReloadKeepsTheTextButTheNextSaveStillAsksBeforeReplacingTheOtherProgramsChange) {
  Open();
  Editor().ExecuteCommand(ecChar, 'X');
  dialogs->answers = {QMessageBox::No};
  AnotherProcessAppends(file, "DOPISANY");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->questions.empty(); }, 5000));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"XNOP", ""}));
  const QString replace =
      "Plik „ext.asm” został zmieniony przez inny program. Zapisać mimo to i zastąpić jego treść?";

  // Ctrl+S asks, with Nie the default, and Nie leaves the appended line.
  dialogs->answers = {QMessageBox::No};
  QTest::keyClick(window->Edytor, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs->questions.size(), 2u);
  EXPECT_EQ(dialogs->questions[1].text, replace);
  EXPECT_EQ(dialogs->defaults[1], QMessageBox::No);
  EXPECT_EQ(ReadBytes(file), "NOP\nDOPISANY\n");
  EXPECT_TRUE(Editor().Modified());

  // The declined change is not asked about again; a further one is.
  window->CheckFileNow();
  EXPECT_EQ(dialogs->questions.size(), 2u);
  dialogs->answers = {QMessageBox::No};
  AnotherProcessAppends(file, "JESZCZE");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->questions.size() == 3; }, 5000));
  EXPECT_TRUE(dialogs->questions[2].text.startsWith("Plik „ext.asm” został zmieniony przez inny program. Wczytać"));

  // Tak replaces the file with the text here.
  dialogs->answers = {QMessageBox::Yes};
  QTest::keyClick(window->Edytor, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs->questions.size(), 4u);
  EXPECT_EQ(dialogs->questions[3].text, replace);
  EXPECT_EQ(ReadBytes(file), "XNOP\n");
  EXPECT_FALSE(Editor().Modified());
}

TEST_F(OutsideChange, AChangeWhileAnotherWindowIsActiveWaitsForTheWindowAndDefaultsToKeepingUnsavedText) {
  Open();
  Editor().ExecuteCommand(ecChar, 'X');
  QWidget other;
  other.setWindowTitle("inny program");
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

  OtherProgramWrites(file, "NOP\nINNY PROGRAM\n");
  window->CheckFileNow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->FileNote()->isVisibleTo(window.get()); }, 5000));
  // Neither the look nor the system's report asked while the other window
  // had the keyboard.
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(window->FileNote()->text(), "Plik został zmieniony przez inny program");

  dialogs->answers = {QMessageBox::No};
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->questions.empty(); }, 5000));
  ASSERT_EQ(dialogs->defaults.size(), 1u);
  EXPECT_EQ(dialogs->defaults[0], QMessageBox::No);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"XNOP", ""}));
  EXPECT_FALSE(window->FileNote()->isVisibleTo(window.get()));

  // Without unsaved changes a reload loses nothing: Tak is the default.
  // (The save replaces the declined change only when told to.)
  dialogs->answers = {QMessageBox::Yes};
  window->Zapisz1->trigger();
  dialogs->answers = {QMessageBox::Yes};
  OtherProgramWrites(file, "RET\n");
  window->CheckFileNow();
  ASSERT_EQ(dialogs->defaults.size(), 3u);
  EXPECT_EQ(dialogs->defaults[2], QMessageBox::Yes);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"RET", ""}));
}

TEST_F(OutsideChange, SavingOverAChangedFileAsksFirstAndNoStopsEveryCommandThatSaves) {
  // The trial: type X, another program writes the file, Ctrl+S.
  Open();
  Editor().ExecuteCommand(ecChar, 'X');
  OtherProgramWrites(file, "NOP\nINNY PROGRAM\n");
  const QString question =
      "Plik „ext.asm” został zmieniony przez inny program. Zapisać mimo to i zastąpić jego treść?";

  dialogs->answers = {QMessageBox::No};
  window->Zapisz1->trigger();
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(dialogs->questions[0].text, question);
  EXPECT_EQ(ReadBytes(file), "NOP\nINNY PROGRAM\n");
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(window->windowTitle(), kCaption.arg("ext.asm") + " *");

  // The close question's Tak saves: Nie to the replacement stops the close.
  dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(dialogs->questions.back().text, question);
  EXPECT_EQ(ReadBytes(file), "NOP\nINNY PROGRAM\n");

  // Tak replaces it; the next save asks nothing.
  dialogs->answers = {QMessageBox::Yes};
  window->Zapisz1->trigger();
  EXPECT_EQ(ReadBytes(file), "XNOP\n");
  EXPECT_FALSE(Editor().Modified());
  const std::size_t asked = dialogs->questions.size();
  Editor().ExecuteCommand(ecChar, 'Y');
  window->Zapisz1->trigger();
  EXPECT_EQ(dialogs->questions.size(), asked);
  EXPECT_EQ(ReadBytes(file), "XYNOP\n");
}

TEST_F(OutsideChange, TheWatcherReportsAChangeWithoutTheFocus) {
  Open();
  dialogs->answers = {QMessageBox::Yes};
  // Replaced by a new file, as many programs save.
  WriteBytes(Path("new.tmp"), "NOP\nINNY PROGRAM\n");
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QFile::rename(Path("new.tmp"), file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs->questions.empty(); }, 5000));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"NOP", "INNY PROGRAM", ""}));
  // The new file is watched again.
  dialogs->answers = {QMessageBox::Yes};
  OtherProgramWrites(file, "RET\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs->questions.size() == 2; }, 5000));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"RET", ""}));
}

TEST_F(OutsideChange, ADeletedFileCountsAsChangedIsNamedInTheStatusBarAndSaveWritesItAgain) {
  Open();
  ASSERT_TRUE(QFile::remove(file));
  window->CheckFileNow();
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(window->windowTitle(), kCaption.arg("ext.asm") + " *");
  EXPECT_TRUE(window->FileNote()->isVisibleTo(window.get()));
  EXPECT_EQ(window->FileNote()->text(), "Plik został usunięty z dysku");
  window->Zapisz1->trigger();
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(ReadBytes(file), "NOP\n");
  EXPECT_FALSE(Editor().Modified());
  EXPECT_FALSE(window->FileNote()->isVisibleTo(window.get()));
}

TEST_F(OutsideChange, OwnSavesAreNotTakenForAnotherProgram) {
  Open();
  for (char c : std::string("ABC")) {
    Editor().ExecuteCommand(ecChar, c);
    window->Zapisz1->trigger();
    QTest::qWait(50);
    window->CheckFileNow();
  }
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(ReadBytes(file), "ABCNOP\n");
}

// ------------------------------------------------------------- odd files ---

TEST_F(WindowTest, DevicesFifosAndHugeFilesAreRefusedAtOnceWithAReason) {
  const QString fifo = Path("pipe.asm");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString huge = Path("huge.asm");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(2000000000));  // sparse: no disk needed
  }
  struct Case {
    QString path;
    QString reason;
  };
  for (const Case& c : {Case{"/dev/zero", "To nie jest zwykły plik"}, Case{fifo, "To nie jest zwykły plik"},
                        Case{huge, "Plik jest za duży (2000000000 bajtów)"}}) {
    QElapsedTimer clock;
    clock.start();
    Start({c.path});
    EXPECT_LT(clock.elapsed(), 1000) << c.path.toStdString();
    ASSERT_EQ(dialogs->errors.size(), 1u) << c.path.toStdString();
    const QString text = dialogs->errors[0].text;
    EXPECT_TRUE(text.startsWith("Cannot open file \"" + QDir::cleanPath(QFileInfo(c.path).absoluteFilePath()) + "\". " +
                                c.reason))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith('.'));
    EXPECT_EQ(window->windowTitle(), kCaption.arg("beznazwy.asm"));
    // Open refuses them the same way and leaves the document.
    dialogs->openChoices = {c.path};
    window->Otwrz1->trigger();
    EXPECT_EQ(dialogs->errors.size(), 2u);
    EXPECT_EQ(window->SciezkaPliku, "");
  }
}

TEST_F(WindowTest, ABinaryFileIsAskedAboutBeforeItOpensAndAgainBeforeItsFirstSave) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A program's zero bytes; control bytes without a zero among them.
  std::string controls;
  for (int i = 0; i < 40; ++i) controls += std::string("\x01\x02\x03" "AB\n\r", 7);
  for (const Case& c : {Case{"ls.asm", std::string("\x7F" "ELF\x02\x01\0\0\n\r\nA\rB", 15)}, Case{"ctl.asm", controls}}) {
    const QString file = Path(c.name);
    WriteBytes(file, c.bytes);
    const QString question = QString("Plik „%1” wygląda na plik binarny. Otworzyć go mimo to?").arg(c.name);
    Start();
    // Nie: the document stays as it was.
    dialogs->answers = {QMessageBox::No};
    dialogs->openChoices = {file};
    window->Otwrz1->trigger();
    ASSERT_EQ(dialogs->questions.size(), 1u) << c.name;
    EXPECT_EQ(dialogs->questions[0].text, question);
    EXPECT_EQ(dialogs->defaults[0], QMessageBox::No);
    EXPECT_EQ(window->SciezkaPliku, "");
    EXPECT_EQ(Lines(), kInitial);
    EXPECT_TRUE(dialogs->errors.empty());

    // Tak opens it; its first save asks once more, Nie leaves the file.
    dialogs->answers = {QMessageBox::Yes};
    dialogs->openChoices = {file};
    window->Otwrz1->trigger();
    EXPECT_EQ(window->SciezkaPliku, file);
    dialogs->answers = {QMessageBox::No};
    window->Zapisz1->trigger();
    ASSERT_EQ(dialogs->questions.size(), 3u);
    EXPECT_TRUE(dialogs->questions[2].text.startsWith(QString("Plik „%1” wygląda na plik binarny. Zapis zamieni w nim "
                                                              "wszystkie końce wierszy na jeden rodzaj (CR LF)")
                                                          .arg(c.name)))
        << dialogs->questions[2].text.toStdString();
    EXPECT_EQ(dialogs->defaults[2], QMessageBox::No);
    EXPECT_EQ(ReadBytes(file), c.bytes);
    dialogs->answers = {QMessageBox::Yes};
    window->Zapisz1->trigger();
    EXPECT_NE(ReadBytes(file), c.bytes);
    window->Zapisz1->trigger();
    EXPECT_EQ(dialogs->questions.size(), 4u);
    // Named on the command line, it is asked about too.
    auto fake = std::make_unique<FakeDialogs>();
    fake->answers = {QMessageBox::No};
    FakeDialogs* started = fake.get();
    TOkno other(QStringList{"velmora", file}, std::move(fake));
    EXPECT_EQ(started->questions.size(), 1u);
    EXPECT_EQ(other.SciezkaPliku, "");
  }
}

TEST_F(WindowTest, TextWithMixedLineBreaksOpensAndSavesWithoutAQuestion) {
  const QString file = Path("mixed.asm");
  WriteBytes(file, "A\rB\nC\r\n\tNOP\x1A");
  Start({file});
  window->Zapisz1->trigger();
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(ReadBytes(file), "A\r\nB\r\nC\r\n\tNOP\x1A");
}

// ------------------------------------------------------------- UTF-8 ---

TEST_F(WindowTest, Utf8SourcesAreShownConvertedAndWrittenBackByteForByte) {
  // With and without the byte-order mark, CR LF and LF; the first line as
  // the document holds it (Windows-1250).
  struct Case {
    std::string bytes;
    std::string firstLine;
  };
  for (const Case& c : {Case{"\xEF\xBB\xBF; zażółć gęślą jaźń\r\nMOV A,#'ó'\r\n",
                             "; za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1"},
                        Case{"; Łódź\nNOP", "; \xA3\xF3\x64\x9F"}}) {
    const QString f = Path("u.asm");
    WriteBytes(f, c.bytes);
    Start({f});
    EXPECT_TRUE(dialogs->warnings.empty());
    EXPECT_EQ(window->EncodingPanel()->text(), "UTF-8");
    EXPECT_EQ(std::string(Editor().LineBytes(0)), c.firstLine);
    window->Zapisz1->trigger();
    EXPECT_EQ(ReadBytes(f), c.bytes);
    // Capitals of Polish letters go back as UTF-8 capitals (setting the
    // whole text drops an empty last line, as it always does).
    window->Zmienaduelitery1->trigger();
    window->Zapisz1->trigger();
    QString expected = QString::fromUtf8(c.bytes).toUpper();
    if (expected.endsWith("\r\n")) expected.chop(2);
    EXPECT_EQ(QString::fromUtf8(ReadBytes(f)), expected);
  }
}

TEST_F(WindowTest, Utf8WithCharactersOutsideWindows1250WarnsOnceAndKeepsEveryByte) {
  const QString f = Path("ru.asm");
  const std::string bytes = "; привет ó abc\nnop\n";
  WriteBytes(f, bytes);
  Start({f});
  ASSERT_EQ(dialogs->warnings.size(), 1u);
  EXPECT_EQ(dialogs->warnings[0].caption, "Uwaga");
  EXPECT_TRUE(dialogs->warnings[0].text.startsWith("Plik „ru.asm” zawiera znaki, których nie ma w kodowaniu Windows-1250"));
  EXPECT_EQ(window->EncodingPanel()->text(), "UTF-8");
  window->Zmienaduelitery1->trigger();
  window->Zapisz1->trigger();
  EXPECT_EQ(ReadBytes(f), "; привет ó ABC\nNOP");
  EXPECT_EQ(dialogs->warnings.size(), 1u);
}

TEST_F(WindowTest, Windows1250SourcesStayWindows1250) {
  const QString f = Path("pl.asm");
  const std::string bytes = "; za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9\r\n";
  WriteBytes(f, bytes);
  Start({f});
  EXPECT_EQ(window->EncodingPanel()->text(), "Windows-1250");
  EXPECT_EQ(std::string(Editor().LineBytes(0)), "; za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9");
  window->Zmienaduelitery1->trigger();
  window->Zapisz1->trigger();
  EXPECT_EQ(ReadBytes(f), "; ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5");
  // A new document is Windows-1250 again.
  WriteBytes(Path("u.asm"), "; ó\n");
  dialogs->openChoices = {Path("u.asm")};
  window->Otwrz1->trigger();
  EXPECT_EQ(window->EncodingPanel()->text(), "UTF-8");
  window->Nowy1->trigger();
  EXPECT_EQ(window->EncodingPanel()->text(), "Windows-1250");
}

// ------------------------------------------------- caption and dialogs ---

TEST_F(WindowTest, OpenSetsTheCaptionOnceWithTheNewName) {
  WriteBytes(Path("a.asm"), "A\n");
  WriteBytes(Path("b.asm"), "B\n");
  Start({Path("a.asm")});
  Editor().ExecuteCommand(ecChar, 'X');
  QStringList captions;
  QObject::connect(window.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
  dialogs->answers = {QMessageBox::No};
  dialogs->openChoices = {Path("b.asm")};
  window->Otwrz1->trigger();
  EXPECT_EQ(captions, QStringList{kCaption.arg("b.asm")});
}

TEST_F(WindowTest, FileDialogsStartInTheDocumentsFolderAndSaveAsOffersItsName) {
  QDir(dir_.path()).mkdir("sub");
  const QString f = Path("sub/prog.asm");
  WriteBytes(f, "NOP\n");
  Start({f});
  dialogs->saveChoices = {std::nullopt};
  window->Zapiszjako1->trigger();
  const QString folder = QFileInfo(f).absolutePath();
  EXPECT_EQ(window->SaveDialog().directory().absolutePath(), folder);
  ASSERT_EQ(window->SaveDialog().selectedFiles().size(), 1);
  EXPECT_EQ(QFileInfo(window->SaveDialog().selectedFiles()[0]).fileName(), "prog.asm");
  dialogs->openChoices = {std::nullopt};
  window->Otwrz1->trigger();
  EXPECT_EQ(window->OpenDialog().directory().absolutePath(), folder);
  // A new document: the last folder used.
  window->Nowy1->trigger();
  dialogs->openChoices = {std::nullopt};
  window->Otwrz1->trigger();
  EXPECT_EQ(window->OpenDialog().directory().absolutePath(), folder);
}

TEST_F(WindowTest, WithoutADocumentFolderTheDialogsStartInTheUsersDocumentsAndSaveAsOffersTheUntitledName) {
  // Started from the program's folder, as a Windows shortcut does.
  const QString programFolder = QDir::currentPath();
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty() || !QFileInfo(documents).isDir()) documents = QDir::homePath();
  ASSERT_NE(QDir(documents).absolutePath(), QDir(programFolder).absolutePath());
  Start();
  dialogs->openChoices = {std::nullopt};
  window->Otwrz1->trigger();
  EXPECT_EQ(window->OpenDialog().directory().absolutePath(), QDir(documents).absolutePath());
  dialogs->saveChoices = {std::nullopt};
  window->Zapiszjako1->trigger();
  EXPECT_EQ(window->SaveDialog().directory().absolutePath(), QDir(documents).absolutePath());
  ASSERT_EQ(window->SaveDialog().selectedFiles().size(), 1);
  EXPECT_EQ(QFileInfo(window->SaveDialog().selectedFiles()[0]).fileName(), "beznazwy.asm");
}

TEST_F(WindowTest, TheFileDialogsLeaveNothingInQtsSettings) {
  const QString file = QSettings(QSettings::UserScope, "QtProject").fileName();
  ASSERT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << file.toStdString();
  QFile::remove(file);
  Start();
  window->OpenDialog();
  window->SaveDialog();
  window.reset();
  EXPECT_FALSE(QFile::exists(file));

  // What another program keeps there stays as it was.
  {
    QSettings settings(QSettings::UserScope, "QtProject");
    settings.setValue("FileDialog/lastVisited", "file:///elsewhere");
    settings.setValue("Other/key", 7);
  }
  Start();
  window->SaveDialog();
  window.reset();
  QSettings settings(QSettings::UserScope, "QtProject");
  EXPECT_EQ(settings.allKeys(), (QStringList{"FileDialog/lastVisited", "Other/key"}));
  EXPECT_EQ(settings.value("FileDialog/lastVisited").toString(), "file:///elsewhere");
  settings.clear();
}

}  // namespace
