#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include "text/codepage1250.h"

#include "tests/app/window_fixture.h"

namespace {

const QString kTitle = "Velmora v0.2";
const QString kUntitledCaption = "Velmora v0.2 - [beznazwy.asm]";
const std::vector<std::string> kInitialLines = {"\tLJMP\tSTART", "\tORG\t100H", "START:"};

// Whether the highlighter coloured the line: some run carries a bold
// attribute (the instruction, directive or register lists).
bool HasBoldRun(const TEditor& editor, int line) {
  bool bold = false;
  editor.PaintTokens(line, [&](const TPaintToken& t) {
    if (t.Attr && (t.Attr->Style() & fsBold)) bold = true;
  });
  return bold;
}

// ------------------------------------------------------------ start-up ---

TEST_F(WindowTest, StartsWithTheInitialLinesColouredAndUnmodified) {
  TOkno& w = Start();
  EXPECT_EQ(Lines(), kInitialLines);
  EXPECT_FALSE(Editor().Modified());
  EXPECT_EQ(w.windowTitle(), kUntitledCaption);
  // The caret's place, as a file shows it.
  EXPECT_EQ(w.Panel(0)->text(), "X: 1");
  EXPECT_EQ(w.Panel(1)->text(), "Y: 1");
  EXPECT_EQ(w.Panel(2)->text(), kTitle);
  EXPECT_TRUE(w.SciezkaPliku.isEmpty());
  EXPECT_TRUE(HasBoldRun(Editor(), 0));  // LJMP: the built-in rules are in force
  EXPECT_EQ(w.size(), QSize(648, 480));
  EXPECT_EQ(w.Edytor->RightEdge(), 24);
  EXPECT_EQ(w.Edytor->RightEdgeColor(), QColor(229, 229, 229));
  EXPECT_EQ(Editor().Options(), kDefaultEditorOptions);
  EXPECT_TRUE(dialogs->errors.empty());
}

TEST_F(WindowTest, MenuHasEveryItemWithCaptionShortcutAndPicture) {
  TOkno& w = Start();
  struct Item {
    QAction* action;
    const char* caption;
    QKeySequence shortcut;
    bool picture;
  };
  const Item items[] = {
      {w.Nowy1, "&Nowy", QKeySequence("Ctrl+N"), true},
      {w.Otwrz1, "&Otwórz", QKeySequence("Ctrl+O"), true},
      {w.Zapisz1, "Zapi&sz", QKeySequence("Ctrl+S"), true},
      {w.Zapiszjako1, "Z&apisz jako...", {}, true},
      {w.Zamknij1, "Zamknij", QKeySequence("Ctrl+F4"), true},
      {w.Cofnij1, "&Cofnij", QKeySequence("Ctrl+Z"), true},
      {w.Powtrz1, "&Powtórz", QKeySequence("Shift+Ctrl+Z"), true},
      {w.Kopiuj1, "&Kopiuj", QKeySequence("Ctrl+C"), true},
      {w.Wytnij1, "&Wytnij", QKeySequence("Ctrl+X"), true},
      {w.Wklej1, "Wkl&ej", QKeySequence("Ctrl+V"), true},
      {w.Zaznaczwszystko1, "Z&aznacz wszystko", QKeySequence("Ctrl+A"), true},
      {w.Zmienaduelitery1, "Zmień całość na DUŻE LITERY", {}, true},
      {w.Automatycznie, "Automatycznie zmieniaj wpisany tekst na duże litery", {}, false},
      {w.Kompilujw1, "Kompiluj w DSM51ASS.EXE", QKeySequence("F9"), true},
      {w.Asemblujprogramem1, "Asembluj programem Velmora", QKeySequence("Ctrl+F9"), false},
      {w.Nastepnyblad1, "Następny błąd", QKeySequence("F8"), false},
      {w.Poprzedniblad1, "Poprzedni błąd", QKeySequence("Shift+F8"), false},
      {w.Sprawdzajskladnie1, "Sprawdzaj składnię podczas pisania", {}, false},
      {w.Oprogramie1, "O programie", QKeySequence("F1"), true},
  };
  for (const auto& item : items) {
    ASSERT_NE(item.action, nullptr) << item.caption;
    EXPECT_EQ(item.action->text(), QString(item.caption));
    EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    EXPECT_EQ(!item.action->icon().isNull(), item.picture) << item.caption;
    EXPECT_TRUE(item.action->isEnabled()) << item.caption;
  }
  EXPECT_TRUE(w.Automatycznie->isCheckable());
  EXPECT_TRUE(w.Automatycznie->isChecked());
  EXPECT_TRUE(w.Sprawdzajskladnie1->isCheckable());
  EXPECT_TRUE(w.Sprawdzajskladnie1->isChecked());
  EXPECT_EQ(w.ImageList1.size(), 12);

  QStringList topLevel;
  for (QAction* a : w.Menu->actions()) topLevel << a->text();
  // The window's own four, then the menus added after them.
  EXPECT_EQ(topLevel, QStringList({"Plik", "Edycja", "Opcje", "Informacje", "Uruchom", "Nawigacja"}));
  const QList<QAction*> file = w.Plik1->actions();
  ASSERT_EQ(file.size(), 6);
  EXPECT_TRUE(file[4]->isSeparator());
  EXPECT_EQ(file[4], w.N1);
  const QList<QAction*> options = w.Opcje1->actions();
  // The built-in assembler, the walk through the records and the check
  // while typing come after the original four.
  ASSERT_EQ(options.size(), 8);
  EXPECT_EQ(options[2], w.N4);
  EXPECT_EQ(options[3], w.Kompilujw1);
  EXPECT_EQ(options[4], w.Asemblujprogramem1);
  EXPECT_EQ(options[5], w.Nastepnyblad1);
  EXPECT_EQ(options[6], w.Poprzedniblad1);
  EXPECT_EQ(options[7], w.Sprawdzajskladnie1);
}

TEST_F(WindowTest, FileDialogsAskForAsmFiles) {
  TOkno& w = Start();
  // Built on first use only, then kept.
  EXPECT_EQ(w.OknoOtworz, nullptr);
  EXPECT_EQ(w.OknoZapisz, nullptr);
  EXPECT_EQ(&w.OpenDialog(), &w.OpenDialog());
  for (QFileDialog* dialog : {&w.OpenDialog(), &w.SaveDialog()}) {
    // What the user sees in the list of file types.
    const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    EXPECT_EQ(shown, QStringList({"Pliki ASM (*.asm)", "Wszystkie pliki"}));
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(dialog->defaultSuffix(), "asm");
  }
  // Open takes only an existing file; Save takes a new name and asks before
  // it replaces an existing file.
  EXPECT_EQ(w.OknoOtworz->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(w.OknoOtworz->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(w.OknoZapisz->fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(w.OknoZapisz->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(w.OknoZapisz->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST_F(WindowTest, StartsWithTheFileNamedOnTheCommandLine) {
  const QString path = Path("prog.asm");
  WriteBytes(path, "nop\nmov a,b\n");
  // Only the first argument counts.
  TOkno& w = Start({path, Path("other.asm")});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"nop", "mov a,b", ""}));
  EXPECT_EQ(w.SciezkaPliku, path);
  // The caption names the file being edited.
  EXPECT_EQ(w.NazwaPliku, "prog.asm");
  EXPECT_EQ(w.windowTitle(), "Velmora v0.2 - [prog.asm]");
  EXPECT_FALSE(Editor().Modified());
  EXPECT_TRUE(HasBoldRun(Editor(), 0));

  // Save goes straight to the given path, keeping its line breaks.
  TypeOneLetter();
  EXPECT_EQ(w.windowTitle(), "Velmora v0.2 - [prog.asm] *");
  w.Zapisz1->trigger();
  EXPECT_EQ(dialogs->saveShown, 0);
  EXPECT_EQ(ReadBytes(path), "XNOP\nmov a,b\n");
  EXPECT_EQ(w.windowTitle(), "Velmora v0.2 - [prog.asm]");
}

TEST_F(WindowTest, StartsWithARelativePathAsTyped) {
  const QString old = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  WriteBytes(Path("rel.asm"), "nop");
  TOkno& w = Start({"rel.asm"});
  QDir::setCurrent(old);
  EXPECT_EQ(w.SciezkaPliku, "rel.asm");
  EXPECT_EQ(Lines(), std::vector<std::string>{"nop"});
}

TEST_F(WindowTest, CommandLineFileThatCannotBeReadReportsAndKeepsNoPath) {
  const QString missing = Path("missing.asm");
  TOkno& w = Start({missing});
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, kTitle);
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Cannot open file \"" + missing + "\". "))
      << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->errors[0].text.endsWith('.'));
  EXPECT_TRUE(w.SciezkaPliku.isEmpty());
  EXPECT_EQ(Lines(), kInitialLines);
  EXPECT_EQ(w.windowTitle(), kUntitledCaption);
  EXPECT_TRUE(HasBoldRun(Editor(), 0));  // rules loaded all the same

  // A later Save asks for a name instead of writing over the missing file.
  dialogs->saveChoices.push_back(std::nullopt);
  w.Zapisz1->trigger();
  EXPECT_EQ(dialogs->saveShown, 1);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

// ------------------------------------------------- caption, status bar ---

TEST_F(WindowTest, CaptionMarksUnsavedChanges) {
  TOkno& w = StartShown();
  TypeOneLetter();
  EXPECT_EQ(w.windowTitle(), kUntitledCaption + " *");
  w.Cofnij1->trigger();
  EXPECT_FALSE(Editor().Modified());
  EXPECT_EQ(w.windowTitle(), kUntitledCaption);
}

TEST_F(WindowTest, StatusBarShowsTheCaretTwoCharactersWide) {
  TOkno& w = Start();
  std::string text;
  for (int i = 0; i < 13; ++i) text += std::string(130, 'x') + "\r\n";
  Editor().SetText(text);
  struct Case {
    TBufferCoord caret;
    const char* x;
    const char* y;
  };
  const Case cases[] = {{{5, 12}, "X: 5", "Y:12"}, {{123, 13}, "X:123", "Y:13"}, {{7, 1}, "X: 7", "Y: 1"}};
  for (const auto& c : cases) {
    Editor().SetCaretXY(c.caret);
    EXPECT_EQ(w.Panel(0)->text(), c.x);
    EXPECT_EQ(w.Panel(1)->text(), c.y);
  }
  EXPECT_EQ(w.Panel(2)->text(), kTitle);
  // The caret panels hold seven digits (a million-line file), and no more
  // than a little beyond.
  for (int i = 0; i < 2; ++i) {
    QLabel* panel = w.Panel(i);
    const int needed = panel->fontMetrics().horizontalAdvance(i == 0 ? "X:1000000" : "Y:1000000");
    EXPECT_GE(panel->contentsRect().width(), needed) << "panel " << i + 1;
    EXPECT_LE(panel->width(), needed + 2 * panel->frameWidth() + 8) << "panel " << i + 1;
  }
  // A column of eight digits widens the X panel to show it whole.
  Editor().SetText(std::string(12345678, 'x'));
  Editor().SetCaretXY({12345679, 1});
  ASSERT_EQ(w.Panel(0)->text(), "X:12345679");
  EXPECT_GE(w.Panel(0)->contentsRect().width(), w.Panel(0)->fontMetrics().horizontalAdvance("X:12345679"));
}

// ---------------------------------------------------------- documents ---

TEST_F(WindowTest, NewFollowsThePromptAnswer) {
  const QString saved = Path("saved.asm");
  struct Case {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;
    std::vector<std::optional<QString>> saveChoices;
    bool cleared;
  };
  const Case cases[] = {
      {"No", {QMessageBox::No}, {}, true},
      {"Cancel", {QMessageBox::Cancel}, {}, false},
      // The text would be lost: the command stops as for Cancel.
      {"Yes, save dialog cancelled", {QMessageBox::Yes}, {std::nullopt}, false},
      {"Yes, saved", {QMessageBox::Yes}, {saved}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkno& w = StartShown();
    TypeOneLetter();
    const auto before = Lines();
    dialogs->answers.assign(c.answers.begin(), c.answers.end());
    dialogs->saveChoices.assign(c.saveChoices.begin(), c.saveChoices.end());
    w.Nowy1->trigger();
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].caption, "Uwaga");
    EXPECT_EQ(dialogs->questions[0].text, "Plik został zmodyfikowany. Czy chcesz zapisać zmiany?");
    EXPECT_EQ(dialogs->defaults[0], QMessageBox::Yes);
    if (c.cleared) {
      EXPECT_EQ(Editor().LineCount(), 0);
      EXPECT_FALSE(Editor().Modified());
      EXPECT_FALSE(Editor().CanUndo());
      EXPECT_TRUE(w.SciezkaPliku.isEmpty());
      EXPECT_EQ(w.windowTitle(), kUntitledCaption);
    } else {
      EXPECT_EQ(Lines(), before);
      EXPECT_TRUE(Editor().Modified());
    }
  }
  EXPECT_EQ(ReadBytes(saved), "X\tLJMP\tSTART\r\n\tORG\t100H\r\nSTART:");
}

TEST_F(WindowTest, NewWithoutChangesAsksNothing) {
  TOkno& w = Start();
  w.Nowy1->trigger();
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_EQ(Editor().LineCount(), 0);
}

TEST_F(WindowTest, OpenFollowsThePromptAndTheDialog) {
  const QString file = Path("prog.asm");
  WriteBytes(file, "MOV A,B");
  struct Case {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;
    std::vector<std::optional<QString>> saveChoices;
    std::optional<QString> openChoice;  // empty: the dialog is not reached
    bool opened;
  };
  const Case cases[] = {
      {"No, file chosen", {QMessageBox::No}, {}, file, true},
      {"No, dialog cancelled", {QMessageBox::No}, {}, QString(), false},
      {"Cancel", {QMessageBox::Cancel}, {}, std::nullopt, false},
      {"Yes, save dialog cancelled", {QMessageBox::Yes}, {std::nullopt}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkno& w = StartShown();
    TypeOneLetter();
    const auto before = Lines();
    dialogs->answers.assign(c.answers.begin(), c.answers.end());
    dialogs->saveChoices.assign(c.saveChoices.begin(), c.saveChoices.end());
    if (c.openChoice) {
      dialogs->openChoices.push_back(c.openChoice->isEmpty() ? std::nullopt
                                                             : std::optional<QString>(*c.openChoice));
    }
    w.Otwrz1->trigger();
    EXPECT_EQ(dialogs->openShown, c.openChoice ? 1 : 0);
    if (c.opened) {
      EXPECT_EQ(Lines(), std::vector<std::string>{"MOV A,B"});
      EXPECT_EQ(w.SciezkaPliku, file);
      EXPECT_EQ(w.NazwaPliku, "prog.asm");
      EXPECT_FALSE(Editor().Modified());
      EXPECT_EQ(w.windowTitle(), "Velmora v0.2 - [prog.asm]");
    } else {
      EXPECT_EQ(Lines(), before);
      EXPECT_TRUE(w.SciezkaPliku.isEmpty());
      EXPECT_TRUE(Editor().Modified());
    }
  }
}

TEST_F(WindowTest, OpenOfAFileThatCannotBeReadKeepsTheDocument) {
  const QString first = Path("first.asm");
  WriteBytes(first, "NOP");
  TOkno& w = Start();
  dialogs->openChoices = {first, Path("gone.asm")};
  w.Otwrz1->trigger();
  w.Otwrz1->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, kTitle);
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Cannot open file \"" + Path("gone.asm")));
  EXPECT_EQ(Lines(), std::vector<std::string>{"NOP"});
  EXPECT_EQ(w.SciezkaPliku, first);
  EXPECT_EQ(w.NazwaPliku, "first.asm");
}

TEST_F(WindowTest, LineBreakStylesSurviveOpenAndSave) {
  struct Case {
    const char* name;
    std::string in;
    std::string typed;  // typed at the end of the last line before saving
    std::string out;
  };
  const Case cases[] = {
      {"empty", "", "", ""},
      {"CR LF with final break", "A\r\nB\r\n", "", "A\r\nB\r\n"},
      {"LF, line added", "A\nB", "\n", "A\nB\n"},
      {"CR alone", "A\rB\r", "", "A\rB\r"},
      {"mixed becomes CR LF", "A\rB\nC", "", "A\r\nB\r\nC"},
      {"LF CR is two breaks", "A\n\rB", "", "A\r\n\r\nB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("breaks.asm");
    WriteBytes(path, c.in);
    TOkno& w = StartShown();
    dialogs->openChoices.push_back(path);
    w.Otwrz1->trigger();
    if (!c.typed.empty()) {
      Editor().SetCaretXY({1000, Editor().LineCount()});
      QTest::keyClick(w.Edytor, Qt::Key_Return);
    }
    w.Zapisz1->trigger();
    EXPECT_EQ(ReadBytes(path), c.out);
  }
}

TEST_F(WindowTest, NewDocumentKeepsTheLastLoadedLineBreaks) {
  const QString path = Path("lf.asm");
  WriteBytes(path, "A\nB");
  TOkno& w = Start();
  dialogs->openChoices.push_back(path);
  w.Otwrz1->trigger();
  w.Nowy1->trigger();
  Editor().SetText("X\r\nY");
  dialogs->saveChoices.push_back(Path("new.asm"));
  w.Zapiszjako1->trigger();
  EXPECT_EQ(ReadBytes(Path("new.asm")), "X\nY");
  EXPECT_EQ(w.NazwaPliku, "new.asm");
  EXPECT_EQ(w.windowTitle(), "Velmora v0.2 - [new.asm]");
}

TEST_F(WindowTest, SaveAsCancelledChangesNothing) {
  TOkno& w = StartShown();
  TypeOneLetter();
  const QString caption = w.windowTitle();
  dialogs->saveChoices.push_back(std::nullopt);
  w.Zapisz1->trigger();  // never saved: Save asks for the name
  EXPECT_EQ(dialogs->saveShown, 1);
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(w.windowTitle(), caption);
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(WindowTest, FailedSaveKeepsTheOldFileAndTheFlag) {
  // The target is a folder: nothing can replace it.
  const QString folder = Path("taken.asm");
  ASSERT_TRUE(QDir().mkpath(folder));
  TOkno& w = StartShown();
  TypeOneLetter();
  dialogs->saveChoices.push_back(folder);
  w.Zapiszjako1->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, kTitle);
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Cannot create file \"" + QDir::toNativeSeparators(folder) + "\". "))
      << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(dialogs->errors[0].text.endsWith('.'));
  EXPECT_TRUE(Editor().Modified());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Save As already took the new name.
  EXPECT_EQ(w.SciezkaPliku, folder);
  EXPECT_EQ(w.NazwaPliku, "taken.asm");
  // No temporary file left behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());

  // The prompt's Yes with a failing save stops New (and shows the error).
  dialogs->answers.push_back(QMessageBox::Yes);
  w.Nowy1->trigger();
  EXPECT_EQ(dialogs->errors.size(), 2u);
  EXPECT_EQ(Editor().LineCount(), 3);
  EXPECT_TRUE(Editor().Modified());
}

TEST_F(WindowTest, AFailedWriteInPlaceSaysSoAndKeepsTheText) {
  // A device is written in place; this one refuses every byte.
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TOkno& w = StartShown();
  TypeOneLetter();
  const std::string text = Editor().GetText();
  dialogs->saveChoices.push_back("/dev/full");
  w.Zapiszjako1->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].text,
            "Cannot create file \"/dev/full\". No space left on device; the file was being written in place "
            "and may now be incomplete.");
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(Editor().GetText(), text);
  EXPECT_TRUE(w.windowTitle().endsWith(" *"));
}

TEST_F(WindowTest, CloseFollowsThePromptAnswer) {
  const QString saved = Path("closed.asm");
  struct Case {
    const char* name;
    bool modified;
    std::vector<QMessageBox::StandardButton> answers;
    std::vector<std::optional<QString>> saveChoices;
    bool closes;
  };
  const Case cases[] = {
      {"unmodified", false, {}, {}, true},
      {"Cancel", true, {QMessageBox::Cancel}, {}, false},
      {"No", true, {QMessageBox::No}, {}, true},
      {"Yes, save dialog cancelled", true, {QMessageBox::Yes}, {std::nullopt}, false},
      {"Yes, saved", true, {QMessageBox::Yes}, {saved}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkno& w = StartShown();
    if (c.modified) TypeOneLetter();
    dialogs->answers.assign(c.answers.begin(), c.answers.end());
    dialogs->saveChoices.assign(c.saveChoices.begin(), c.saveChoices.end());
    // Ctrl+F4 through the menu shortcut.
    QTest::keyClick(w.Edytor, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w.isVisible(), !c.closes);
    EXPECT_EQ(dialogs->questions.size(), c.modified ? 1u : 0u);
  }
  EXPECT_TRUE(QFileInfo::exists(saved));
}

// --------------------------------------------------------- edit menu ---

TEST_F(WindowTest, MenuShortcutsWinOverTheEditorsKeys) {
  TOkno& w = StartShown();
  struct Case {
    QAction* action;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {w.Zaznaczwszystko1, Qt::Key_A, Qt::ControlModifier},
      {w.Kopiuj1, Qt::Key_C, Qt::ControlModifier},
      {w.Wytnij1, Qt::Key_X, Qt::ControlModifier},
      {w.Wklej1, Qt::Key_V, Qt::ControlModifier},
      {w.Cofnij1, Qt::Key_Z, Qt::ControlModifier},
      {w.Powtrz1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
      {w.Nowy1, Qt::Key_N, Qt::ControlModifier},
  };
  // Ctrl+N meets the text that Ctrl+X and Ctrl+V changed.
  dialogs->answers.push_back(QMessageBox::No);
  for (const auto& c : cases) {
    QSignalSpy spy(c.action, &QAction::triggered);
    QTest::keyClick(w.Edytor, c.key, c.modifiers);
    EXPECT_EQ(spy.count(), 1) << c.action->text().toStdString();
  }
  // F1 shows the information without any menu opened.
  QTest::keyClick(w.Edytor, Qt::Key_F1);
  EXPECT_EQ(dialogs->infos.size(), 1u);
}

TEST_F(WindowTest, ClipboardCommandsGoThroughTheMenu) {
  TOkno& w = StartShown();
  Editor().SetText("ab\r\ncd");
  w.Zaznaczwszystko1->trigger();
  EXPECT_EQ(Editor().SelText(), "ab\r\ncd");
  w.Wytnij1->trigger();
  EXPECT_EQ(Editor().GetText(), "");
  w.Wklej1->trigger();
  w.Wklej1->trigger();
  EXPECT_EQ(Editor().GetText(), "ab\r\ncdab\r\ncd");
  w.Cofnij1->trigger();
  EXPECT_EQ(Editor().GetText(), "ab\r\ncd");
  w.Powtrz1->trigger();
  EXPECT_EQ(Editor().GetText(), "ab\r\ncdab\r\ncd");
}

TEST_F(WindowTest, CtrlYRedoesAndTheZoomKeysReachTheText) {
  TOkno& w = StartShown();
  // None of these is a shortcut of the window's.
  for (const QKeySequence& key : {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl++"), QKeySequence("Ctrl+="),
                                 QKeySequence("Ctrl+-"), QKeySequence("Ctrl+0")}) {
    for (const QAction* a : w.actions()) EXPECT_NE(a->shortcut(), key) << a->text().toStdString();
  }
  Editor().SetText("AB");
  Editor().SetCaretXY({3, 1});
  QTest::keyClick(w.Edytor, Qt::Key_C);
  ASSERT_EQ(Editor().GetText(), "ABC");
  QTest::keyClick(w.Edytor, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(Editor().GetText(), "AB");
  QTest::keyClick(w.Edytor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), "ABC");
  EXPECT_TRUE(Editor().Modified());

  const int width = w.Edytor->CharWidth();
  QTest::keyClick(w.Edytor, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_GT(w.Edytor->CharWidth(), width);
  QTest::keyClick(w.Edytor, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(w.Edytor->CharWidth(), width);
  QTest::keyClick(w.Edytor, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_LT(w.Edytor->CharWidth(), width);
  EXPECT_EQ(Editor().GetText(), "ABC");
}

// --------------------------------------------------- capital letters ---

TEST_F(WindowTest, RightClickOffersTheEditMenusCommands) {
  TOkno& w = StartShown();
  Editor().SetCaretXY({2, 1});
  const QPoint at = w.Edytor->PixelForCoord({3, 2});
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.Edytor->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.Edytor->viewport(), &event);
  QMenu* menu = w.ContextMenu;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // The Edit menu's own items, separators included: the same captions,
  // pictures, shortcuts and enabled states; then the walk through the
  // assembler's records.
  EXPECT_EQ(menu->actions().mid(0, w.Edycja1->actions().size()), w.Edycja1->actions());
  QStringList captions;
  for (QAction* a : menu->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, QStringList({"&Cofnij", "&Powtórz", "-", "&Kopiuj", "&Wytnij", "Wkl&ej", "-",
                                   "Z&aznacz wszystko", "-", "Znajdź...", "Znajdź następny",
                                   "Znajdź poprzedni", "Zamień...", "Przejdź do wiersza...", "-",
                                   "Następny błąd", "Poprzedni błąd"}));
  // The caret stays where it was.
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{2, 1}));
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.Zaznaczwszystko1).center());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(Editor().SelText(), Editor().GetText());
}

TEST_F(WindowTest, PastedCharactersTheCodePageCannotHoldAreReportedOnce) {
  TOkno& w = StartShown();
  QGuiApplication::clipboard()->setText(QString::fromUtf8("MOV →, 日"));
  w.Wklej1->trigger();
  QApplication::processEvents();
  ASSERT_EQ(dialogs->warnings.size(), 1u);
  EXPECT_EQ(dialogs->warnings[0].caption, "Uwaga");
  EXPECT_EQ(dialogs->warnings[0].text,
            QString::fromUtf8("Niektórych znaków nie można zapisać w kodowaniu Windows-1250; zastąpiono je znakiem „?”."));
  EXPECT_EQ(Editor().LineBytes(0), "MOV ?, ?\tLJMP\tSTART");
}

TEST_F(WindowTest, TypedTextTurnsCapitalOnKeyRelease) {
  TOkno& w = StartShown();
  w.Nowy1->trigger();
  QTest::keyClicks(w.Edytor, "mov a,#0ffh");
  EXPECT_EQ(Lines(), std::vector<std::string>{"MOV A,#0FFH"});
  // Undo takes back the last letter as it was typed, capital and all.
  dialogs->answers.push_back(QMessageBox::No);
  w.Nowy1->trigger();
  QTest::keyClicks(w.Edytor, "a");
  w.Cofnij1->trigger();
  EXPECT_EQ(Editor().GetText(), "");
  // Letters beyond a-z stay small.
  QTest::sendKeyEvent(QTest::Click, w.Edytor, Qt::Key_A, QString("ą"), Qt::NoModifier);
  EXPECT_EQ(Editor().GetText(), "\xB9");
}

TEST_F(WindowTest, KeyReleaseConvertsUnlessShiftAltAndCtrlAreAllHeld) {
  TOkno& w = StartShown();
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool ticked;
    const char* line;
  };
  const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  const Case cases[] = {
      {all, true, "nop ą"},
      {Qt::AltModifier | Qt::ControlModifier, true, "NOP ą"},
      {Qt::ShiftModifier, true, "NOP ą"},
      {Qt::NoModifier, true, "NOP ą"},
      {Qt::NoModifier, false, "nop ą"},
  };
  for (const auto& c : cases) {
    w.Automatycznie->setChecked(c.ticked);
    Editor().SetText(Cp1250FromUtf8("nop ą"));
    // Press and release of one key with the modifiers already held (a
    // simulated click would also press and release each modifier key).
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, c.modifiers);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F12, c.modifiers);
    QApplication::sendEvent(w.Edytor, &press);
    QApplication::sendEvent(w.Edytor, &release);
    EXPECT_EQ(Editor().GetText(), Cp1250FromUtf8(c.line))
        << "modifiers " << c.modifiers.toInt() << " ticked " << c.ticked;
  }
}

TEST_F(WindowTest, ArrowOntoALineConvertsItWithoutModifying) {
  TOkno& w = StartShown();
  Editor().SetText("nop\r\nmov a,b\r\nret");
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(w.Edytor, Qt::Key_Down);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"nop", "MOV A,B", "ret"}));
  EXPECT_FALSE(Editor().Modified());
  EXPECT_EQ(w.windowTitle(), kUntitledCaption);
}

TEST_F(WindowTest, WholeTextConversion) {
  struct Case {
    const char* name;
    std::string text;
    bool modified;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Polish letters, last empty line dropped", Cp1250FromUtf8("mov a,#1 ; zażółć gęślą\r\nnop\r\n"),
       true, {Cp1250FromUtf8("MOV A,#1 ; ZAŻÓŁĆ GĘŚLĄ"), "NOP"}},
      {"unmodified stays unmodified", "nop\r\n", false, {"NOP"}},
      {"one empty line gives none", "\r\n", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkno& w = StartShown();
    if (c.modified) TypeOneLetter();
    Editor().SetText(c.text);
    Editor().SetCaretXY({3, 2});
    const QString caption = w.windowTitle();
    w.Zmienaduelitery1->trigger();
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Editor().Modified(), c.modified);
    EXPECT_FALSE(Editor().CanUndo());
    EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{1, 1}));
    EXPECT_EQ(w.windowTitle(), caption);
  }
}

// ------------------------------------------------------------ assemble ---

class AssembleTest : public WindowTest {
 protected:
  // A saved, modified document in a folder with a blank in its name.
  void OpenSaved(const QString& name = "moj program.asm") {
    folder_ = Path("moj katalog");
    ASSERT_TRUE(QDir().mkpath(folder_));
    source_ = QDir(folder_).filePath(name);
    WriteBytes(source_, "mov a,#1\r\n");
    StartShown();
    dialogs->openChoices.push_back(source_);
    window->Otwrz1->trigger();
    TypeOneLetter();
  }
  // A stand-in assembler that records its arguments and working folder.
  QString WriteStandIn(const QString& fileName) {
    const QString script = QDir(folder_).filePath(fileName);
    record_ = Path("record.txt");
    WriteBytes(script, "#!/bin/sh\n{ echo \"$#\"; echo \"$1\"; pwd; echo end; } > '" +
                           record_.toStdString() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
  }
  std::string WaitForRecord() {
    for (int i = 0; i < 500; ++i) {
      const std::string text = ReadBytes(record_);
      if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0) return text;
      QTest::qWait(10);
    }
    return "(timed out)";
  }

  QString folder_;
  QString source_;
  QString record_;
};

TEST_F(AssembleTest, AnsweredNoChangesNothing) {
  OpenSaved();
  const auto before = Lines();
  dialogs->answers.push_back(QMessageBox::No);
  window->Kompilujw1->trigger();
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(dialogs->questions[0].caption, "Uwaga");
  EXPECT_EQ(dialogs->questions[0].text, "Uwaga! Plik zostanie nadpisany! Czy chcesz kontynuować?");
  EXPECT_EQ(dialogs->defaults[0], QMessageBox::Yes);
  EXPECT_EQ(Lines(), before);
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(ReadBytes(source_), "mov a,#1\r\n");
}

TEST_F(AssembleTest, MissingAssemblerIsReportedAfterConvertingAndSaving) {
  OpenSaved();
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Kompilujw1->trigger();
  // The final empty line went with the conversion.
  EXPECT_EQ(ReadBytes(source_), "XMOV A,#1");
  EXPECT_FALSE(Editor().Modified());
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
  EXPECT_EQ(dialogs->errors[0].text,
            "Plik DSM51ASS.EXE nie istnieje w katalogu z zapisanym plikiem. Kompilacja nie może "
            "być przeprowadzona.");
}

// DSM51ASS writes its listing and HEX beside the source: where it cannot,
// F9 says so and changes nothing, before its question.
TEST_F(AssembleTest, AFolderWhereTheOutputsCannotBeWrittenIsSaidBeforeAnythingChanges) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> spoil;
    const char* why;
    bool asRoot;  // root writes through permissions
  };
  const Case cases[] = {
      {"a folder in the listing's place", [](const QString& folder) { QDir(folder).mkdir("moj program.lst"); },
       "plik jest tylko do odczytu albo nie jest zwykłym plikiem.", true},
      {"a read-only HEX", [](const QString& folder) {
         WriteBytes(QDir(folder).filePath("moj program.hex"), "");
         QFile::setPermissions(QDir(folder).filePath("moj program.hex"), QFile::ReadOwner);
       },
       "plik jest tylko do odczytu albo nie jest zwykłym plikiem.", false},
      {"a read-only folder", [](const QString& folder) {
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
       },
       "katalog nie pozwala tworzyć plików", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.asRoot && geteuid() == 0) continue;
    OpenSaved();
    WriteStandIn("DSM51ASS.EXE");
    const auto before = Lines();
    c.spoil(folder_);
    window->Kompilujw1->trigger();
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(dialogs->questions.empty());
    ASSERT_EQ(dialogs->errors.size(), 1u);
    EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
    EXPECT_TRUE(dialogs->errors[0].text.startsWith("Nie można zapisać pliku moj program.")) << dialogs->errors[0].text.toStdString();
    EXPECT_TRUE(dialogs->errors[0].text.contains(c.why)) << dialogs->errors[0].text.toStdString();
    EXPECT_EQ(Lines(), before);
    EXPECT_EQ(ReadBytes(source_), "mov a,#1\r\n");
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record_)) << "the assembler was not started";
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).filter(".velmora").size(), 0) << "no probe left";
    dialogs->errors.clear();
    window.reset();
    QDir(folder_).removeRecursively();
  }
}

TEST_F(AssembleTest, StartsTheAssemblerFoundInAnyLetterCase) {
  OpenSaved();
  WriteStandIn("dsm51ass.exe");
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Kompilujw1->trigger();
  EXPECT_TRUE(dialogs->errors.empty());
  // One argument, the bare name with its blank and without quotes; the
  // document's folder as working folder.
  EXPECT_EQ(WaitForRecord(), "1\nmoj program.asm\n" + folder_.toStdString() + "\nend\n");
  EXPECT_EQ(ReadBytes(source_), "XMOV A,#1");
}

TEST_F(AssembleTest, AFailedStartIsReported) {
  OpenSaved();
  const QString notAProgram = QDir(folder_).filePath("DSM51ASS.EXE");
  WriteBytes(notAProgram, "MZ");
  QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::WriteOwner);
  // No wine to fall back on.
  const QByteArray savedPath = qgetenv("PATH");
  qputenv("PATH", dir_.path().toLocal8Bit());
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Kompilujw1->trigger();
  qputenv("PATH", savedPath);
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, "Błąd");
  EXPECT_TRUE(dialogs->errors[0].text.contains("wine")) << dialogs->errors[0].text.toStdString();
}

TEST_F(AssembleTest, FailedSaveStopsBeforeTheAssembler) {
  OpenSaved();
  WriteStandIn("DSM51ASS.EXE");
  // The document's file turned into a folder: the save cannot replace it.
  ASSERT_TRUE(QFile::remove(source_));
  ASSERT_TRUE(QDir().mkpath(source_));
  dialogs->answers.push_back(QMessageBox::Yes);
  window->Kompilujw1->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].caption, kTitle);
  EXPECT_TRUE(dialogs->errors[0].text.startsWith("Cannot create file")) << dialogs->errors[0].text.toStdString();
  EXPECT_TRUE(Editor().Modified());
  QTest::qWait(200);
  EXPECT_FALSE(QFileInfo::exists(record_));
}

TEST_F(AssembleTest, F9ActsOnlyForADocumentWithAnExistingFile) {
  // Never saved: the item is disabled when the menu opens, F9 does nothing.
  TOkno& w = StartShown();
  emit w.Opcje1->aboutToShow();
  EXPECT_FALSE(w.Kompilujw1->isEnabled());
  QTest::keyClick(w.Edytor, Qt::Key_F9);
  EXPECT_TRUE(dialogs->questions.empty());

  // Saved: F9 enables the item on its own and asks.
  OpenSaved();
  dialogs->answers.push_back(QMessageBox::No);
  QTest::keyClick(window->Edytor, Qt::Key_F9);
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(window->Kompilujw1->isEnabled());

  // File deleted meanwhile: disabled again.
  QFile::remove(source_);
  QTest::keyClick(window->Edytor, Qt::Key_F9);
  EXPECT_EQ(dialogs->questions.size(), 1u);
  EXPECT_FALSE(window->Kompilujw1->isEnabled());
}

// --------------------------------------------------------- information ---

TEST_F(WindowTest, InformationShowsFiveLines) {
  TOkno& w = Start();
  w.Oprogramie1->trigger();
  ASSERT_EQ(dialogs->infos.size(), 1u);
  EXPECT_EQ(dialogs->infos[0].caption, kTitle);
  const QStringList lines = dialogs->infos[0].text.split('\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "Autorem programu jest zespół Velmora");
  EXPECT_TRUE(lines[1].contains("2026"));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Wersja 0.2");
  // No web address: the program has none.
  EXPECT_EQ(lines[4], "");
  EXPECT_FALSE(dialogs->infos[0].text.contains("://"));
}

}  // namespace
