#pragma once
// The box that shows what an outside program wrote: the text in a
// read-only, scrollable, fixed-pitch view that opens at its end (where a
// compiler puts its summary), the exit code below it, and OK. However long
// the text, the box fits the screen.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

class TOutputBox : public QDialog {
  Q_OBJECT

 public:
  TOutputBox(QWidget* parent, const QString& caption, const QString& text, const QString& status);

  QPlainTextEdit* View() const { return view_; }
  QLabel* Status() const { return status_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ScrollToEnd();

  QPlainTextEdit* view_;
  QLabel* status_;
};
