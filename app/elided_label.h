#pragma once
// A status-bar note that may be narrower than its text: it is drawn cut
// with "…", and the whole text is its tooltip. text() stays the whole
// text, so everything that reads the note reads what was set.

#include <QLabel>

class TElidedLabel : public QLabel {
  Q_OBJECT
  // What is drawn: the text, or its start and "…" when it does not fit.
  Q_PROPERTY(QString shownText READ ShownText)

 public:
  explicit TElidedLabel(QWidget* parent = nullptr);

  // Hides QLabel's: the tooltip follows the text.
  void setText(const QString& text);
  QString ShownText() const;

  // As narrow as a few characters, so that the status bar can give the
  // room to its other panels; as wide as the text when there is room.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
