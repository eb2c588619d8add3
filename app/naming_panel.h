#pragma once
// The window's views of the program's names: the references of a name in
// the panel under the text (where the verdict panel is), the quick-jump
// box of the outline and the completion list at the caret.

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

// One place in the text: 1-based line, 0-based byte columns, and what the
// row shows.
struct TNamePlace {
  int line = 0;
  int begin = 0;
  int end = 0;
  QString text;
};

// "Odwołania do „START”: 3" over one row a place ("Wiersz 4: SJMP START").
// Enter or a double click asks to go there, Escape to close.
class TReferencesPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TReferencesPanel(QWidget* parent = nullptr);

  void SetPlaces(const QString& summary, std::vector<TNamePlace> places);
  int PlaceCount() const { return static_cast<int>(places_.size()); }
  QString RowText(int row) const;
  QString Summary() const;
  QListWidget* Rows() const { return list_; }

  QSize sizeHint() const override;

 signals:
  void placeActivated(int line, int begin, int end);
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Activate(int row);

  QLabel* summary_;
  QListWidget* list_;
  std::vector<TNamePlace> places_;
};

// A list with a filter above it: the rows that hold what is typed (any
// case), the first of them current; Up and Down move in the list, Enter
// chooses. Used for the outline.
class TOutlineBox : public QDialog {
  Q_OBJECT

 public:
  explicit TOutlineBox(QWidget* parent = nullptr);

  void SetPlaces(std::vector<TNamePlace> places);
  QLineEdit* Filter() const { return filter_; }
  QListWidget* Rows() const { return list_; }
  // The rows shown, as their texts.
  QStringList ShownRows() const;

 signals:
  void placeChosen(int line, int begin, int end);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refilter();
  void Choose();

  QLineEdit* filter_;
  QListWidget* list_;
  std::vector<TNamePlace> places_;
};

// The completion list under the caret: Tab or Enter (or a double click)
// takes the current name, Escape or any other key closes it, the key then
// going to the text.
class TCompletionBox : public QFrame {
  Q_OBJECT

 public:
  explicit TCompletionBox(QWidget* parent = nullptr);

  // Names and their short descriptions.
  void SetItems(const QStringList& names, const QStringList& details);
  QListWidget* Rows() const { return list_; }
  QString CurrentName() const;

 signals:
  void accepted(const QString& name);
  // Closed without a choice; key: the key that closed it (0 for none),
  // to be passed on to the text.
  void dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidget* list_;
  QStringList names_;
};
