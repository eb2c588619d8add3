#pragma once
// Every question, file choice and message the window and its document's
// session show goes through here, so that tests can answer them. The base
// class shows the real Qt dialogs.

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

class TWindowDialogs {
 public:
  virtual ~TWindowDialogs() = default;
  // A question with the warning icon; returns the button chosen (Cancel
  // for Escape or the close box when Cancel is offered).
  virtual QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption,
                                          const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);
  // The dialog keeps its settings and last choice between calls; empty
  // when cancelled.
  virtual std::optional<QString> ChooseOpenFile(QFileDialog& dialog);
  virtual std::optional<QString> ChooseSaveFile(QFileDialog& dialog);
  // A message with the error icon and one OK button.
  virtual void ShowError(QWidget* parent, const QString& caption, const QString& text);
  // A message with the warning icon and one OK button.
  virtual void ShowWarning(QWidget* parent, const QString& caption, const QString& text);
  // A message without icon and one OK button, centred on the screen.
  virtual void ShowInfo(QWidget* parent, const QString& caption, const QString& text);
  // What an outside program wrote (text) and how it ended (status, one
  // line), in a box that fits the screen, with one OK button. Not modal:
  // it returns at once, and the box lives until it is closed.
  virtual void ShowOutput(QWidget* parent, const QString& caption, const QString& text, const QString& status);
  // Another window of the program, started with these arguments (the
  // program's own are added); false when it could not be started.
  virtual bool OpenAnotherWindow(const QStringList& arguments);
  // The go-to-line dialog: a line from 1 to lineCount; empty when
  // cancelled.
  virtual std::optional<int> AskLine(QWidget* parent, int lineCount, int current);
  // A name asked for (rename), the field holding current; empty when
  // cancelled.
  virtual std::optional<QString> AskName(QWidget* parent, const QString& caption, const QString& label,
                                         const QString& current);
};
