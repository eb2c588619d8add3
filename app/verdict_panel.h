#pragma once
// The assembler's verdict under the text, in the find bar's place: a
// summary line and the records, one a row ("Wiersz 4: BŁĄD 10: ZŁY
// OPERAND 1"). Not modal: the text stays editable beside it. Enter or a
// double click on a record asks to go to its line, Escape to close; the
// window shows and hides it and moves the caret.

#include <QWidget>
#include <vector>

#include "verdict/verdict_record.h"

class QLabel;
class QListWidget;

class TVerdictPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TVerdictPanel(QWidget* parent = nullptr);
  ~TVerdictPanel() override;

  // The records in the order given, and the summary above them; the first
  // record becomes the current one.
  void SetVerdict(const std::vector<TVerdictRecord>& records, const QString& summary);
  void Clear();
  // The rows' records said anew at the lines given (one a row, as the
  // records: where their marks are now); the current row stays.
  void SetRecordLines(const std::vector<TVerdictRecord>& records, const std::vector<int>& lines);

  int RecordCount() const;
  QString RecordText(int row) const;
  // The line a row names; 0 for none.
  int RecordLine(int row) const;
  QString Summary() const;
  QListWidget* Records() const { return list_; }

  // As wide as the window makes it; about six records high.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void recordActivated(int line);
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* summary_;
  QListWidget* list_;
};
