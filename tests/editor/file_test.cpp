/*
 * Takes documents from disk into the editor and back, comparing raw bytes so that a changed line
 * break shows up. Each test works in a temporary folder of its own, which goes away when the test
 * ends. The failure cases check both sides: a failed open must leave the text and its undo
 * history, and a failed save must leave what was on disk.
 */
#include <gtest/gtest.h>

#include "editor/editor.h"
#include "tests/editor/editor_test_util.h"

namespace fs = std::filesystem;

namespace {

TEST(Files, OpenAndSaveKeepSingleStyleFilesByteForByte) {
  TTempDir dir;
  for (const std::string bytes : {"A\r\nB\r\n", "A\nB", "A\rB\r\r", "", "\tLJMP\tSTART\n"}) {
    const std::string in = dir.File("in.asm");
    const std::string out = dir.File("out.asm");
    WriteBytes(in, bytes);
    TEditor ed;
    LoadFromFile(ed, in);
    SaveToFile(ed, out);
    EXPECT_EQ(ReadBytes(out), bytes);
  }
}

TEST(Files, EditedLfFileIsWrittenWithLf) {
  TTempDir dir;
  const std::string f = dir.File("a.asm");
  WriteBytes(f, "A\nB");
  TEditor ed;
  LoadFromFile(ed, f);
  EXPECT_EQ(ed.LineBreak(), TLineBreak::LF);
  ed.ExecuteCommand(ecEditorBottom);
  ed.ExecuteCommand(ecLineBreak);
  ed.ExecuteCommand(ecChar, 'C');
  SaveToFile(ed, f);
  EXPECT_EQ(ReadBytes(f), "A\nB\nC");
  // Clearing keeps the style for the next document.
  ed.ClearLines();
  // The CR LF here only separates two lines; saving still joins them with the LF taken from the
  // file loaded earlier.
  ed.SetText("x\r\ny");
  SaveToFile(ed, f);
  EXPECT_EQ(ReadBytes(f), "x\ny");
}

TEST(Files, OpenErrorsNameTheFullPathAndLeaveTheDocument) {
  TTempDir dir;
  const fs::path old = fs::current_path();
  // The names below are relative, so the full path in the message can only come from resolving
  // them against this folder.
  fs::current_path(dir.Path());
  TEditor ed;
  ed.SetText("keep");
  // The caret is still at the start, giving "xkeep" and one step to undo.
  ed.ExecuteCommand(ecChar, 'x');
  struct Case {
    std::string path;
    std::string reason;
  };
  fs::create_directory(dir.Path() / "folder");
  for (const Case& c : {Case{"missing.asm", "No such file or directory"}, Case{"folder", "Is a directory"}}) {
    try {
      LoadFromFile(ed, c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot open file \"" + (dir.Path() / c.path).string() + "\". " + c.reason);
    }
  }
  // The current folder belongs to the whole process, so it is put back before the temporary one is
  // removed.
  fs::current_path(old);
  EXPECT_EQ(ed.GetText(), "xkeep");
  EXPECT_TRUE(ed.CanUndo());
}

TEST(Files, FailedSaveLeavesTheOldFile) {
  TTempDir dir;
  TEditor ed;
  ed.SetText("new text");

  // The message names the path with the system's own separator.
  const fs::path missingFolder = dir.Path() / "no" / "such" / "dir.asm";
  try {
    SaveToFile(ed, dir.File("no/such/dir.asm"));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + missingFolder.string() + "\". No such file or directory");
  }

  const std::string readOnly = dir.File("ro.asm");
  WriteBytes(readOnly, "old text");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_THROW(SaveToFile(ed, readOnly), EFCreateError);
  EXPECT_EQ(ReadBytes(readOnly), "old text");

  const std::string folder = dir.File("folder.asm");
  fs::create_directory(folder);
  EXPECT_THROW(SaveToFile(ed, folder), EFCreateError);
  EXPECT_TRUE(fs::is_directory(folder));

  // The folder holds nothing but what the test put there: no temporary
  // file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  // These are ro.asm and folder.asm; the failed save into no/such must not have created "no"
  // either.
  EXPECT_EQ(entries, 2);
}

TEST(Files, SaveReplacesContentsAndKeepsPermissions) {
  TTempDir dir;
  const std::string f = dir.File("p.asm");
  // Longer than the new text, so a save that overwrote without cutting the file would leave a tail
  // behind.
  WriteBytes(f, "a much longer old text than the new one");
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Windows keeps only a read-only flag, so the mode to keep is the one
  // the system reports.
  const fs::perms mode = fs::status(f).permissions();
#ifndef _WIN32
  // Makes sure the mode was really applied, since the final check only compares before with after.
  ASSERT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  TEditor ed;
  ed.SetText("short");
  SaveToFile(ed, f);
  EXPECT_EQ(ReadBytes(f), "short");
  EXPECT_EQ(fs::status(f).permissions(), mode);
}

}  // namespace
