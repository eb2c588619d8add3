// The recovery copy: written while there are unsaved changes, gone when
// there are none, and offered again after the window was killed.
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QDateTime>
#include <chrono>
#include <filesystem>

#include "tests/app/window_fixture.h"

namespace {

class Recovery : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(state_.isValid());
    oldState_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state_.path().toUtf8());
  }
  void TearDown() override {
    window.reset();
    qputenv("XDG_STATE_HOME", oldState_);
  }
  QString Folder() const { return state_.filePath("velmora"); }
  QStringList Copies() const { return QDir(Folder()).entryList({"*.copy"}, QDir::Files); }

  QTemporaryDir state_;
  QByteArray oldState_;
};

TEST_F(Recovery, ACopyExistsWhileChangesAreUnsavedAndGoesWithSaveNewAndTheEnd) {
  const QString f = Path("a.asm");
  WriteBytes(f, "NOP\n");
  Start({f});
  window->WriteRecoveryCopyNow();
  EXPECT_TRUE(Copies().isEmpty());

  Editor().ExecuteCommand(ecChar, 'X');
  window->WriteRecoveryCopyNow();
  ASSERT_EQ(Copies().size(), 1);
  // The bytes a save would write, after the facts.
  EXPECT_TRUE(ReadBytes(QDir(Folder()).filePath(Copies()[0])).ends_with("\nsize 5\nXNOP\n"));

  window->Zapisz1->trigger();
  window->WriteRecoveryCopyNow();
  EXPECT_TRUE(Copies().isEmpty());

  Editor().ExecuteCommand(ecChar, 'Y');
  window->WriteRecoveryCopyNow();
  EXPECT_EQ(Copies().size(), 1);
  dialogs->answers = {QMessageBox::No};
  window->Nowy1->trigger();
  window->WriteRecoveryCopyNow();
  EXPECT_TRUE(Copies().isEmpty());

  Editor().ExecuteCommand(ecChar, 'Z');
  window->WriteRecoveryCopyNow();
  EXPECT_EQ(Copies().size(), 1);
  window.reset();
  EXPECT_TRUE(Copies().isEmpty());
  // No lock or half-written copy stays either.
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Recovery, ARunningWindowsCopyIsNotOfferedToAnother) {
  Start();
  Editor().ExecuteCommand(ecChar, 'X');
  window->WriteRecoveryCopyNow();
  ASSERT_EQ(Copies().size(), 1);
  // A second window asks nothing (an unexpected question fails the test).
  auto second = std::make_unique<FakeDialogs>();
  FakeDialogs* secondDialogs = second.get();
  TOkno other(QStringList{"velmora"}, std::move(second));
  EXPECT_TRUE(secondDialogs->questions.empty());
}

TEST_F(Recovery, AKilledWindowsTextComesBackByteForByteWithItsLineBreaks) {
  const QString f = Path("ext.asm");
  WriteBytes(f, "NOP\nMOV A,#1\n");
  // A real window process: started, typed into, killed once its copy is
  // written.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_STATE_HOME", state_.path());
  env.insert("VELMORA_TEST_TYPING_FILE", f);
  env.insert("VELMORA_TEST_TYPING_TEXT", "xrl a,#2\r; ok\r");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  QByteArray typed;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        typed += child.readAllStandardOutput();
        return child.state() != QProcess::Running || (typed.contains("NOP") && Copies().size() == 1);
      },
      20000));
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
  child.kill();  // SIGKILL: nothing of the program's own end runs
  ASSERT_TRUE(child.waitForFinished(10000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
  const std::string expected = typed.toStdString();
  // Typed lines become capitals as the keys are released.
  EXPECT_EQ(expected, "XRL A,#2\n; OK\nNOP\nMOV A,#1\n");
  EXPECT_EQ(ReadBytes(f), "NOP\nMOV A,#1\n");


  auto fake = std::make_unique<FakeDialogs>();
  fake->answers = {QMessageBox::Yes};
  dialogs = fake.get();
  window = std::make_unique<TOkno>(QStringList{"velmora", f}, std::move(fake));
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(dialogs->questions[0].text.startsWith("Znaleziono niezapisane zmiany pliku „ext.asm” z "));
  EXPECT_TRUE(dialogs->questions[0].text.endsWith(". Przywrócić je?"));
  EXPECT_EQ(Editor().SaveToBytes(), expected);
  EXPECT_EQ(Editor().LineBreak(), TLineBreak::LF);
  EXPECT_TRUE(Editor().Modified());
  EXPECT_EQ(window->windowTitle(), "Velmora v0.2 - [ext.asm] *");
  window->Zapisz1->trigger();
  EXPECT_EQ(ReadBytes(f), expected);
  // Taken: not offered again.
  window.reset();
  Start({f});
  EXPECT_TRUE(dialogs->questions.empty());
}

TEST_F(Recovery, NoDeletesALeftCopy) {
  // A copy left by a program that ended: its lock is not held.
  QDir().mkpath(Folder());
  const std::string copy = "VELMORA-RECOVERY 1\ntime 1700000000\nbreak 0\nencoding 0\npath 0\n\nsize 3\nNOP";
  WriteBytes(QDir(Folder()).filePath("s123.copy"), copy);

  auto fake = std::make_unique<FakeDialogs>();
  fake->answers = {QMessageBox::No};
  dialogs = fake.get();
  window = std::make_unique<TOkno>(QStringList{"velmora"}, std::move(fake));
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(dialogs->questions[0].text.startsWith("Znaleziono niezapisane zmiany pliku „beznazwy.asm” z "));
  EXPECT_FALSE(Editor().Modified());
  EXPECT_TRUE(Copies().isEmpty());
}

TEST_F(Recovery, EveryLeftCopyIsOfferedAtStartAndStaleLocksGo) {
  // Two windows killed: two copies, newest first, and their locks left.
  QDir().mkpath(Folder());
  const auto copy = [](std::int64_t time, const std::string& path, const std::string& text) {
    return "VELMORA-RECOVERY 1\ntime " + std::to_string(time) + "\nbreak 0\nencoding 0\npath " +
           std::to_string(path.size()) + "\n" + path + "\nsize " + std::to_string(text.size()) + "\n" + text;
  };
  const std::string older = Path("a.asm").toStdString();
  WriteBytes(QDir(Folder()).filePath("s1.copy"), copy(1700000000, older, "NOP"));
  WriteBytes(QDir(Folder()).filePath("s2.copy"), copy(1700000100, "", "RET"));
  for (const char* lock : {"s1.lock", "s2.lock"}) {
    const QString file = QDir(Folder()).filePath(lock);
    WriteBytes(file, "");
    std::filesystem::last_write_time(file.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  }

  auto fake = std::make_unique<FakeDialogs>();
  fake->answers = {QMessageBox::Yes, QMessageBox::Yes};
  dialogs = fake.get();
  window = std::make_unique<TOkno>(QStringList{"velmora"}, std::move(fake));
  ASSERT_EQ(dialogs->questions.size(), 2u);
  const QString when = QDateTime::fromSecsSinceEpoch(1700000100).toString("dd.MM.yyyy HH:mm:ss");
  EXPECT_EQ(dialogs->questions[0].text, "Znaleziono niezapisane zmiany pliku „beznazwy.asm” z " + when + ". Przywrócić je?");
  EXPECT_TRUE(dialogs->questions[1].text.startsWith("Znaleziono niezapisane zmiany pliku „a.asm” z "));
  // The newest is this window's; the other goes to a window of its own.
  EXPECT_EQ(Lines(), std::vector<std::string>{"RET"});
  ASSERT_EQ(dialogs->windowsOpened.size(), 1u);
  ASSERT_EQ(dialogs->windowsOpened[0].size(), 2);
  EXPECT_EQ(dialogs->windowsOpened[0][0], "--restore-copy");
  EXPECT_TRUE(QDir(Folder()).exists("s1.copy"));
  EXPECT_FALSE(QDir(Folder()).exists("s1.lock"));
  EXPECT_FALSE(QDir(Folder()).exists("s2.lock"));

  // That window takes it without a question.
  auto second = std::make_unique<FakeDialogs>();
  FakeDialogs* secondDialogs = second.get();
  TOkno other(QStringList{"velmora"} + dialogs->windowsOpened[0], std::move(second));
  EXPECT_TRUE(secondDialogs->questions.empty());
  EXPECT_EQ(other.SciezkaPliku, Path("a.asm"));
  EXPECT_EQ(std::string(other.Edytor->Editor().LineBytes(0)), "NOP");
  EXPECT_TRUE(other.Edytor->Editor().Modified());
  EXPECT_FALSE(QDir(Folder()).exists("s1.copy"));
}

TEST_F(Recovery, ACopyThatCannotBeWrittenIsReportedOnceInTheStatusBar) {
  Start();
  // The folder is gone, and a file stands in its place.
  ASSERT_TRUE(QDir(Folder()).removeRecursively());
  WriteBytes(Folder(), "not a folder");
  for (char c : std::string("AB")) {
    Editor().ExecuteCommand(ecChar, c);
    window->WriteRecoveryCopyNow();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(window->RecoveryNote()->isVisibleTo(window.get()));
  EXPECT_TRUE(window->RecoveryNote()->text().startsWith("Nie można zapisać kopii zapasowej: "));
  EXPECT_TRUE(dialogs->errors.empty());
  EXPECT_TRUE(dialogs->warnings.empty());
}

}  // namespace
