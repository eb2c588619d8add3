#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void TElidedLabel::setText(const QString& text) {
  QLabel::setText(text);
  setToolTip(text);
}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize TElidedLabel::minimumSizeHint() const {
  const QSize full = QLabel::minimumSizeHint();
  const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMMM…")) + 2 * frameWidth() + 2 * margin();
  return {std::min(full.width(), few), full.height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}
