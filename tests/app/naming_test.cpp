// The menu "Nawigacja": go to definition and back, references in the
// panel under the text, the outline, completion, rename and the tooltip
// card, driven by their keys in the shown window.

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QToolTip>

#include "app/find_bar.h"
#include "app/naming_panel.h"
#include "app/naming_window.h"
#include "tests/app/window_fixture.h"

namespace {

const char* const kProgram =
    "        LJMP START      ; dalej\r\n"   // 1
    "LICZ    EQU 10\r\n"                    // 2
    "; p\xEAtla g\xB3\xF3wna\r\n"         // 3: Windows-1250
    "START:  MOV A,#LICZ\r\n"               // 4
    "        DJNZ ACC,START\r\n"            // 5
    "KONIEC: SJMP KONIEC\r\n";              // 6

class NamingTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    StartShown();
    Editor().LoadFromBytes(kProgram);
    Editor().SetModified(false);
  }
  TNaming& Naming() { return window->Naming(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  void CaretAt(int line, int ch) {
    Editor().SetCaretXY({ch, line});
    window->Edytor->setFocus();
  }
  std::string Selected() { return Editor().SelText(); }
};

}  // namespace

TEST_F(NamingTest, TheMenuComesLastWithKeysNoOtherItemHas) {
  QStringList menus;
  for (QAction* a : window->Menu->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Plik", "Edycja", "Opcje", "Informacje", "Uruchom", "Nawigacja"}));
  QStringList items;
  for (QAction* a : Naming().Nawigacja1->actions()) items << a->text() + " " + a->shortcut().toString();
  EXPECT_EQ(items, (QStringList{"Przejdź do definicji F12", "Wróć Alt+Left", "Znajdź odwołania Shift+F12",
                                "Lista nazw... Ctrl+Shift+O", "Uzupełnij Ctrl+Space", "Zmień nazwę... F2"}));
  // No other item of the window has one of these keys.
  for (QAction* mine : Naming().Nawigacja1->actions())
    for (QAction* other : window->actions())
      if (other != mine && !other->shortcut().isEmpty()) EXPECT_NE(other->shortcut(), mine->shortcut()) << other->text().toStdString();
}

TEST_F(NamingTest, GoToDefinitionAndBackAndABuiltinNamesCard) {
  CaretAt(1, 16);  // in START of the jump, a forward reference
  Key(Qt::Key_F12);
  EXPECT_EQ(Selected(), "START");
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{6, 4}));
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{16, 1}));
  EXPECT_EQ(Selected(), "");
  // A built-in name: its card, the caret stays.
  CaretAt(4, 10);  // MOV
  Key(Qt::Key_F12);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{10, 4}));
  EXPECT_TRUE(Naming().LastCard().contains("MOV A, #dana: 2 bajty, 1 cykl")) << Naming().LastCard().toStdString();
  CaretAt(5, 15);  // ACC
  Key(Qt::Key_F12);
  EXPECT_TRUE(Naming().LastCard().startsWith("ACC — rejestr SFR, 0E0H")) << Naming().LastCard().toStdString();
  // Ctrl+click on a use.
  TEditorView* view = window->Edytor;
  const QPoint use = view->PixelForCoord({19, 5}) + QPoint(2, view->LineHeight() / 2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, use);
  QTest::qWait(20);
  EXPECT_EQ(Editor().CaretXY(), (TBufferCoord{6, 4}));
}

TEST_F(NamingTest, ReferencesAreListedUnderTheTextAndEnterGoesThere) {
  CaretAt(4, 2);
  Key(Qt::Key_F12, Qt::ShiftModifier);
  TReferencesPanel* panel = Naming().ReferencesPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Summary(), "Odwołania do „START”: 3");
  ASSERT_EQ(panel->PlaceCount(), 3);
  EXPECT_EQ(panel->RowText(0), "Wiersz 1: LJMP START      ; dalej");
  EXPECT_EQ(panel->RowText(1), "Wiersz 4: START:  MOV A,#LICZ");
  EXPECT_EQ(panel->RowText(2), "Wiersz 5: DJNZ ACC,START");
  // The panel sits where the verdict panel does: under the text.
  EXPECT_GT(panel->y(), window->Edytor->y());
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  EXPECT_EQ(Selected(), "START");
  EXPECT_EQ(Editor().CaretY(), 5);
  EXPECT_EQ(QApplication::focusWidget(), window->Edytor);
  // The find bar takes the place.
  Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window->FindBar->isVisible());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(NamingTest, RenameIsOneUndoStepAndRefusalsSayWhy) {
  CaretAt(2, 2);
  dialogs->names.push_back(QString("ILE"));
  Key(Qt::Key_F2);
  EXPECT_EQ(Lines()[1], "ILE    EQU 10");
  EXPECT_EQ(Lines()[3], "START:  MOV A,#ILE");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor().GetText(), kProgram);

  struct TRefused {
    const char* name;
    const char* says;
  };
  const TRefused refused[] = {
      {"MOV", "to nazwa rozkazu"}, {"P1", "to nazwa wbudowana (rejestr SFR)"}, {"R3", "to nazwa wbudowana (rejestr)"},
      {"KONIEC", "jest już zajęta (wiersz 6)"}, {"2X", "nie jest poprawną nazwą"}, {"A-B", "nie jest poprawną nazwą"},
  };
  for (const TRefused& r : refused) {
    dialogs->names.push_back(QString::fromUtf8(r.name));
    dialogs->warnings.clear();
    Key(Qt::Key_F2);
    ASSERT_EQ(dialogs->warnings.size(), 1u) << r.name;
    EXPECT_TRUE(dialogs->warnings[0].text.contains(QString::fromUtf8(r.says))) << dialogs->warnings[0].text.toStdString();
    EXPECT_EQ(Editor().GetText(), kProgram) << r.name;
  }
  // No symbol under the caret: nothing is asked.
  CaretAt(4, 10);
  dialogs->warnings.clear();
  Key(Qt::Key_F2);
  ASSERT_EQ(dialogs->warnings.size(), 1u);
  EXPECT_TRUE(dialogs->warnings[0].text.contains("nie ma nazwy"));
}

TEST_F(NamingTest, CompletionIsTakenWithTabOrEnterAndOtherKeysGoOnToTheText) {
  for (const Qt::Key accept : {Qt::Key_Tab, Qt::Key_Return}) {
    SCOPED_TRACE(accept == Qt::Key_Tab ? "Tab" : "Enter");
    Editor().LoadFromBytes(std::string(kProgram) + "        LJMP st");
    CaretAt(7, 16);
    Key(Qt::Key_Space, Qt::ControlModifier);
    TCompletionBox* box = Naming().CompletionBox();
    ASSERT_TRUE(box->isVisible());
    QStringList rows;
    for (int i = 0; i < box->Rows()->count(); ++i) rows << box->Rows()->item(i)->text().section(' ', 0, 0);
    // The program's name first, then the built-in ones with that start.
    EXPECT_EQ(rows.mid(0, 1), QStringList{"START"});
    QTest::keyClick(box->Rows(), accept);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(Lines()[6], "        LJMP START");
    // One undo step takes the name back; the release of Ctrl+Space had
    // turned the caret's line into capitals, as every key's release does.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines()[6], "        LJMP ST");
  }
  // A letter closes the list and is typed.
  Editor().LoadFromBytes("        MO");
  CaretAt(1, 11);
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(Naming().CompletionBox()->isVisible());
  // The press ends the list; the release goes to the text, which has the
  // focus again, and turns the line into capitals as after any key.
  QTest::keyPress(Naming().CompletionBox()->Rows(), Qt::Key_V, Qt::NoModifier);
  QTest::keyRelease(window->Edytor, Qt::Key_V, Qt::NoModifier);
  EXPECT_FALSE(Naming().CompletionBox()->isVisible());
  EXPECT_EQ(Lines()[0], "        MOV");
}

TEST_F(NamingTest, OutlineFiltersAsYouTypeAndEnterJumps) {
  CaretAt(1, 1);
  Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  TOutlineBox* box = Naming().OutlineBox();
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ(box->ShownRows(), (QStringList{"LICZ  (stała (EQU), wiersz 2)", "START  (etykieta, wiersz 4)",
                                           "KONIEC  (etykieta, wiersz 6)"}));
  QTest::keyClicks(box->Filter(), "on");
  EXPECT_EQ(box->ShownRows(), (QStringList{"KONIEC  (etykieta, wiersz 6)"}));
  QTest::keyClick(box->Filter(), Qt::Key_Return);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(Selected(), "KONIEC");
  EXPECT_EQ(Editor().CaretY(), 6);
}

TEST_F(NamingTest, TheTooltipShowsTheCardOfTheNameUnderThePointer) {
  TEditorView* view = window->Edytor;
  const auto pixelOf = [view](int ch, int line) { return view->PixelForCoord({ch, line}) + QPoint(2, view->LineHeight() / 2); };
  const QString start = Naming().CardAt(pixelOf(18, 5));
  EXPECT_EQ(start, "START — etykieta, 03H (3)\nwiersz 4\npętla główna");
  EXPECT_TRUE(Naming().CardAt(pixelOf(10, 4)).startsWith("MOV — Przesłanie bajtu albo bitu."));
  EXPECT_EQ(Naming().CardAt(pixelOf(20, 1)), "");  // the comment
  // Through the viewport's own tooltip event.
  QHelpEvent help(QEvent::ToolTip, pixelOf(18, 5), view->viewport()->mapToGlobal(pixelOf(18, 5)));
  QApplication::sendEvent(view->viewport(), &help);
  EXPECT_EQ(Naming().LastCard(), start);
  EXPECT_EQ(QToolTip::text(), start);
}

TEST_F(NamingTest, TheUsesOfTheCaretsNameAreMarkedAndAnEditClearsThemUntilAPause) {
  const auto marked = [this](int index) {
    std::vector<TLineMatch> out;
    Naming().MarkedUses(index, out);
    return out;
  };
  // The text just read: its names are read once typing would pause.
  CaretAt(4, 3);  // in START's definition
  EXPECT_TRUE(marked(0).empty());
  QTest::qWait(500);
  EXPECT_EQ(marked(0), (std::vector<TLineMatch>{{13, 5}}));
  EXPECT_EQ(marked(3), (std::vector<TLineMatch>{{0, 5}}));
  EXPECT_EQ(marked(4), (std::vector<TLineMatch>{{17, 5}}));
  EXPECT_TRUE(marked(1).empty());
  // Onto a name with no definition: nothing.
  Editor().SetCaretXY({10, 4});
  EXPECT_TRUE(marked(0).empty());
  // Back, then an edit before them: cleared, then found again at their new
  // places after the pause.
  Editor().SetCaretXY({3, 4});
  EXPECT_FALSE(marked(0).empty());
  Editor().SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_Space);
  EXPECT_TRUE(marked(0).empty());
  Editor().SetCaretXY({3, 4});
  EXPECT_TRUE(marked(3).empty());
  QTest::qWait(500);
  EXPECT_EQ(marked(0), (std::vector<TLineMatch>{{14, 5}}));
}
