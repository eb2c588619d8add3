// The real message boxes: found while modal and answered by clicking.

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/main_prog.h"
#include "editor/view/editor_view.h"
#include "tests/app/window_fixture.h"

namespace {

// A copy of what a message box showed, taken while it was open, so that tests can examine it after
// the box has closed.
struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  QStringList buttonTexts;  // without the access key's "&"
  // Stays NoButton when the box names no default.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

void Record(QMessageBox* box, SeenBox& seen) {
  seen.caption = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  for (QAbstractButton* b : box->buttons()) {
    // buttons and buttonTexts grow together, so equal positions belong to the same button.
    seen.buttons << box->standardButton(b);
    seen.buttonTexts << b->text().remove('&');
  }
  if (box->defaultButton()) seen.defaultButton = box->standardButton(box->defaultButton());
}

// Waits for the next modal message box, records it and clicks `answer`.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer) {
  // Allocated on the heap, because this function returns before the box appears. The timer deletes
  // itself once it has answered.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // seen is captured by reference and must outlive the answer; the tests declare it before
  // triggering the command that blocks on the box.
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Until a visible message box is the active modal widget, the timer just tries again 10 ms
    // later.
    if (!box || !box->isVisible()) return;
    // Stopped before the click, so that a further tick cannot answer a second box.
    timer->stop();
    timer->deleteLater();
    Record(box, seen);
    box->button(answer)->click();
  });
  timer->start();
}

// Creates the window without passing it any dialogs, so it shows its real ones. Those block the
// triggering call, which is why each test arms a timer first and then triggers the command.
class RealBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here makes googletest skip the test body, so no test runs without its temporary
    // folder.
    ASSERT_TRUE(dir_.isValid());
    window = std::make_unique<TOkno>(QStringList{"velmora"});
    window->show();
  }
  QTemporaryDir dir_;
  std::unique_ptr<TOkno> window;
};

TEST_F(RealBoxTest, UnsavedChangesPromptAnsweredNo) {
  TEditor& editor = window->Edytor->Editor();
  editor.SetCaretXY({1, 1});
  QTest::keyClick(window->Edytor, Qt::Key_X);
  ASSERT_TRUE(editor.Modified());
  SeenBox seen;
  // Armed before the trigger, since trigger() does not return until the box has been answered.
  AnswerNextBox(seen, QMessageBox::No);
  window->Nowy1->trigger();
  EXPECT_EQ(seen.caption, "Uwaga");
  EXPECT_EQ(seen.text, "Plik został zmodyfikowany. Czy chcesz zapisać zmiany?");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons.size(), 3);
  EXPECT_TRUE(seen.buttons.contains(QMessageBox::Cancel));
  EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
  // The platform's own button texts are Polish too.
  QStringList texts = seen.buttonTexts;
  // The order of the buttons depends on the platform's style, so the texts are compared sorted.
  texts.sort();
  EXPECT_EQ(texts, QStringList({"Anuluj", "Nie", "Tak"}));
  // A new document counts no lines at all, not one empty line.
  EXPECT_EQ(editor.LineCount(), 0);
  EXPECT_FALSE(editor.Modified());
}

TEST_F(RealBoxTest, InformationBoxHasNoIconAndOneButton) {
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  window->Oprogramie1->trigger();
  EXPECT_EQ(seen.caption, "Velmora v0.2");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
  EXPECT_EQ(seen.buttonTexts, QStringList{"OK"});
  // The fourth line of the text; value(3) gives an empty string if there are fewer, so the test
  // fails without an out-of-range access.
  EXPECT_EQ(seen.text.split('\n').value(3), "Wersja 0.2");
}

TEST_F(RealBoxTest, ErrorBoxAddsTheFullStop) {
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  window->ShowErrorBox("Line 3: Unknown tag");
  EXPECT_EQ(seen.caption, "Velmora v0.2");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.text, "Line 3: Unknown tag.");
  EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST_F(RealBoxTest, AssembleQuestionAnsweredNo) {
  // The warning is about a file that exists.
  const QString file = dir_.filePath("prog.asm");
  WriteBytes(file, "\tnop\r\n");
  window = std::make_unique<TOkno>(QStringList{"velmora", file});
  window->show();
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::No);
  const std::string before = window->Edytor->Editor().GetText();
  window->Kompilujw1->trigger();
  EXPECT_EQ(seen.caption, "Uwaga");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons.size(), 2);
  EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
  EXPECT_EQ(window->Edytor->Editor().GetText(), before);
}

// The trial's loss: another program wrote the file under unsaved typing,
// and one Return in the question took the typing away.
TEST_F(RealBoxTest, ReturnInTheReloadQuestionKeepsUnsavedChanges) {
  const QString file = dir_.filePath("ext.asm");
  WriteBytes(file, "NOP\n");
  window = std::make_unique<TOkno>(QStringList{"velmora", file});
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TEditor& editor = window->Edytor->Editor();
  editor.ExecuteCommand(ecChar, 'X');
  WriteBytes(file, "INNY PROGRAM\n");
  std::filesystem::last_write_time(file.toStdString(),
                                   std::filesystem::last_write_time(file.toStdString()) + std::chrono::seconds(2));

  bool pressed = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    timer.stop();
    pressed = true;
    QTest::keyClick(box, Qt::Key_Return);
  });
  timer.start();
  window->CheckFileNow();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(std::string(editor.LineBytes(0)), "XNOP");
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(ReadBytes(file), "INNY PROGRAM\n");
}

// The real save dialog: a name typed without extension gets ".asm", and the
// dialog offers the last name again.
TEST_F(RealBoxTest, SaveDialogAddsTheDefaultExtension) {
  // Tried again until the dialog takes it: right after it opens it may
  // still be reading its folder.
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [this] {
    QFileDialog* dialog = window->OknoZapisz;
    // The dialog may not exist yet or may not be shown, and both cases wait for the next tick.
    if (!dialog || !dialog->isVisible()) return;
    dialog->setDirectory(dir_.path());
    // Typed into the name field: selectFile leaves a focused field alone.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("prog");
    // accept is a protected member of QFileDialog, so it is called by name through the
    // meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  timer.start();
  window->Zapiszjako1->trigger();
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("prog.asm")));
  EXPECT_EQ(window->NazwaPliku, "prog.asm");
  EXPECT_EQ(window->windowTitle(), "Velmora v0.2 - [prog.asm]");
  EXPECT_EQ(window->OknoZapisz->selectedFiles().value(0), dir_.filePath("prog.asm"));
}

// Choosing an existing file in the save dialog asks first: No returns to
// the dialog, and cancelling it then changes nothing; Yes replaces it.
TEST_F(RealBoxTest, SaveAsAsksBeforeReplacingAFile) {
  const QString existing = dir_.filePath("prog.asm");
  WriteBytes(existing, "old text");
  TEditor& editor = window->Edytor->Editor();
  // No has to come first: its checks need the old file contents and a document without a path, and
  // the Yes round changes both.
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
    SeenBox seen;
    // 0 means that no name has been entered, 1 that the question is awaited, 2 that it was
    // answered, and 3 that the dialog came back and was cancelled. Each tick of the timer makes at
    // most one move.
    int step = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QFileDialog* dialog = window->OknoZapisz;
      // Looked for before the file dialog, which can still be visible behind its own question.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (step != 1 || !box->isVisible()) return;
        Record(box, seen);
        // Advanced before the click, so the handler is already in its next state when the click
        // takes effect.
        step = 2;
        box->button(answer)->click();
      } else if (!dialog) {
        return;
      } else if (step == 0 && dialog->isVisible()) {
        dialog->setDirectory(dir_.path());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("prog");
        step = 1;
        // Queued, so that this handler returns and can answer the question.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      } else if (step == 2 && dialog->isVisible()) {
        step = 3;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      }
    });
    timer.start();
    window->Zapiszjako1->trigger();
    timer.stop();
    EXPECT_EQ(seen.text, "prog.asm już istnieje.\nCzy chcesz go zastąpić?");
    QStringList texts = seen.buttonTexts;
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Nie", "Tak"}));
    if (answer == QMessageBox::No) {
      EXPECT_EQ(step, 3) << "back in the dialog, then cancelled";
      EXPECT_EQ(ReadBytes(existing), "old text");
      EXPECT_TRUE(window->SciezkaPliku.isEmpty());
      EXPECT_EQ(window->windowTitle(), "Velmora v0.2 - [beznazwy.asm]");
    } else {
      // The file now holds the document's bytes instead of the old text, so the replacement really
      // took place.
      EXPECT_EQ(ReadBytes(existing), editor.SaveToBytes());
      EXPECT_EQ(window->SciezkaPliku, existing);
      EXPECT_EQ(window->windowTitle(), "Velmora v0.2 - [prog.asm]");
    }
  }
}


// A name typed into the open dialog brings up its completion list; Enter
// opens the file. The list must go with the dialog, or it keeps the keys
// from the editor (F9, End) until Escape.
TEST_F(RealBoxTest, TheOpenDialogsCompletionListGoesWithTheDialog) {
  WriteBytes(dir_.filePath("nowy.asm"), "\tnop\r\n");
  bool listShown = false;
  int step = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QFileDialog* dialog = window->OknoOtworz;
    if (!dialog || !dialog->isVisible()) return;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    if (step == 0) {
      dialog->setDirectory(dir_.path());
      step = 1;
      return;
    }
    if (step == 1) {
      name->setFocus();
      QTest::keyClicks(name, "now");
      step = 2;
      return;
    }
    QCompleter* completer = name->completer();
    ASSERT_NE(completer, nullptr);
    if (!completer->popup()->isVisible()) {
      // The folder is read on another thread: typed again once it is.
      if (++step > 200) timer.stop();
      if (step % 10 == 0) QTest::keyClicks(name, "y");
      return;
    }
    listShown = true;
    timer.stop();
    name->setText("nowy.asm");
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    if (dialog->isVisible()) QTest::keyClick(name, Qt::Key_Return);
  });
  timer.start();
  window->Otwrz1->trigger();
  timer.stop();
  ASSERT_TRUE(listShown) << "the completion list never showed";
  EXPECT_EQ(window->SciezkaPliku, dir_.filePath("nowy.asm"));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  const QCompleter* completer = window->OknoOtworz->findChild<QLineEdit*>("fileNameEdit")->completer();
  EXPECT_FALSE(completer->popup()->isVisible());
}

}  // namespace
