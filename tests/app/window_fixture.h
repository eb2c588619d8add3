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
#include "editor/view/editor_view.h"

struct Shown {
  QString caption;
  QString text;
  QString status = {};  // the output box's exit code line
};

class FakeDialogs : public TWindowDialogs {
 public:
  std::deque<QMessageBox::StandardButton> answers;
  std::deque<std::optional<QString>> openChoices;
  std::deque<std::optional<QString>> saveChoices;
  std::vector<Shown> questions;
  std::vector<Shown> errors;
  std::vector<Shown> warnings;
  std::vector<Shown> infos;
  std::vector<Shown> outputs;
  std::vector<QMessageBox::StandardButton> defaults;
  int openShown = 0;
  int saveShown = 0;

  QMessageBox::StandardButton Ask(QWidget*, const QString& caption, const QString& text,
                                  QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton defaultButton) override {
    questions.push_back({caption, text});
    defaults.push_back(defaultButton);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return QMessageBox::Cancel;
    }
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<QString> ChooseOpenFile(QFileDialog&) override {
    ++openShown;
    return Next(openChoices, "open");
  }
  std::optional<QString> ChooseSaveFile(QFileDialog&) override {
    ++saveShown;
    return Next(saveChoices, "save");
  }
  void ShowError(QWidget*, const QString& caption, const QString& text) override {
    errors.push_back({caption, text});
  }
  void ShowWarning(QWidget*, const QString& caption, const QString& text) override {
    warnings.push_back({caption, text});
  }
  void ShowInfo(QWidget*, const QString& caption, const QString& text) override {
    infos.push_back({caption, text});
  }
  void ShowOutput(QWidget*, const QString& caption, const QString& text, const QString& status) override {
    outputs.push_back({caption, text, status});
  }

 private:
  static std::optional<QString> Next(std::deque<std::optional<QString>>& choices, const char* what) {
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected " << what << " dialog";
      return std::nullopt;
    }
    auto choice = choices.front();
    choices.pop_front();
    return choice;
  }
};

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
