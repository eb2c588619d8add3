#pragma once
// Dialogs that the test answers: every question, choice and message is
// recorded, and a question or file dialog nobody expected fails the test.

#include <QString>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "app/window_dialogs.h"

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
  std::deque<std::optional<QString>> names;
  std::vector<Shown> questions;
  std::vector<Shown> errors;
  std::vector<Shown> warnings;
  std::vector<Shown> infos;
  std::vector<Shown> outputs;
  std::vector<QMessageBox::StandardButton> defaults;
  std::vector<QStringList> windowsOpened;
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
  std::optional<QString> AskName(QWidget*, const QString&, const QString&, const QString&) override {
    return Next(names, "name");
  }
  bool OpenAnotherWindow(const QStringList& arguments) override {
    windowsOpened.push_back(arguments);
    return true;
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

