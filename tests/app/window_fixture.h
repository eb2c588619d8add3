#pragma once
// A TOkno whose questions, file choices and messages the test answers.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_prog.h"
#include "tests/app/fake_dialogs.h"
#include "editor/view/editor_view.h"

inline std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(unreadable)";
  return f.readAll().toStdString();
}

inline void WriteBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // Builds the window as the program does, with "velmora" and the given
  // arguments on the command line.
  TOkno& Start(const QStringList& args = {}) {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    window = std::make_unique<TOkno>(QStringList{"velmora"} + args, std::move(fake));
    return *window;
  }
  // Shown and active, for shortcuts and key events.
  TOkno& StartShown(const QStringList& args = {}) {
    Start(args);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->Edytor->setFocus();
    return *window;
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  TEditor& Editor() { return window->Edytor->Editor(); }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < Editor().LineCount(); ++i) out.emplace_back(Editor().LineBytes(i));
    return out;
  }
  // A modified document: one letter typed through the keyboard.
  void TypeOneLetter() {
    Editor().SetCaretXY({1, 1});
    QTest::keyClick(window->Edytor, Qt::Key_X, Qt::NoModifier);
    ASSERT_TRUE(Editor().Modified());
  }

  QTemporaryDir dir_;
  std::unique_ptr<TOkno> window;
  FakeDialogs* dialogs = nullptr;
};
