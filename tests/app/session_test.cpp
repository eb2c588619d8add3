// The document's session without a window: the file it belongs to, the
// commands and the one report of each.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>

#include "app/document_session.h"
#include "editor/editor.h"
#include "platform/file_io.h"
#include "tests/app/fake_dialogs.h"
#include "tests/app/window_fixture.h"

namespace {

class Session : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  TEditor editor;
  FakeDialogs dialogs;
  TDocumentSession session{editor, dialogs, nullptr};
  QSignalSpy changed{&session, &TDocumentSession::Changed};
};

TEST_F(Session, EachCommandSetsPathNameAndFlagAndReportsOnce) {
  EXPECT_EQ(session.Path(), "");
  EXPECT_EQ(session.Name(), "beznazwy.asm");
  const QString file = Path("prog.asm");
  WriteBytes(file, "NOP\nRET");

  session.Open(file);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(session.Path(), file);
  EXPECT_EQ(session.Name(), "prog.asm");
  EXPECT_EQ(editor.LineBreak(), TLineBreak::LF);
  EXPECT_FALSE(editor.Modified());

  editor.ExecuteCommand(ecChar, 'X');
  ASSERT_TRUE(session.Save());
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(ReadBytes(file), "XNOP\nRET");

  const QString other = Path("other.asm");
  ASSERT_TRUE(session.SaveAs(other));
  EXPECT_EQ(session.Name(), "other.asm");
  EXPECT_EQ(ReadBytes(other), "XNOP\nRET");

  editor.ExecuteCommand(ecChar, 'Y');
  const int before = changed.count();
  session.New();
  EXPECT_EQ(changed.count(), before + 1);
  EXPECT_EQ(session.Path(), "");
  EXPECT_EQ(session.Name(), "beznazwy.asm");
  EXPECT_EQ(editor.LineCount(), 0);
  EXPECT_FALSE(editor.Modified());
  // Without a file there is nothing to save to: the window asks for one.
  EXPECT_FALSE(session.Save());
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(Session, AFileThatCannotBeReadLeavesTheDocumentAsItWas) {
  const QString file = Path("a.asm");
  WriteBytes(file, "A\n");
  session.Open(file);
  editor.ExecuteCommand(ecChar, 'X');
  const int before = changed.count();
  EXPECT_THROW(session.Open(Path("missing.asm")), EFOpenError);
  EXPECT_EQ(changed.count(), before);
  EXPECT_EQ(session.Path(), file);
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(std::string(editor.LineBytes(0)), "XA");
}

TEST_F(Session, AnotherProgramsChangeIsAskedAboutAndReloadedOnTheCaretsLine) {
  const QString file = Path("ext.asm");
  WriteBytes(file, "NOP\nNOP\nNOP\n");
  session.Open(file);
  editor.SetCaretXY({2, 3});
  const auto before = std::filesystem::last_write_time(file.toStdString());
  WriteBytes(file, "A\nB\nC\nD\n");
  std::filesystem::last_write_time(file.toStdString(), before + std::chrono::seconds(1));

  dialogs.answers = {QMessageBox::Yes};
  session.CheckFile();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].text, "Plik „ext.asm” został zmieniony przez inny program. Wczytać go ponownie?");
  EXPECT_EQ(std::string(editor.LineBytes(3)), "D");
  EXPECT_EQ(editor.CaretXY().Line, 3);
  EXPECT_FALSE(editor.Modified());

  // Gone: the text exists only here now.
  ASSERT_TRUE(QFile::remove(file));
  session.CheckFile();
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(editor.Modified());
}

}  // namespace
