#include "app/goto_line.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The width the title needs on the frame: window managers draw it larger
// than the dialog's text, often bold, beside the frame's icon and buttons,
// and cut it short (in the middle, even) where the dialog is narrower.
int TitleRoom(const QDialog& dialog) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");  // the caption's face where the system says
  font.setBold(true);
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.25);
  else font.setPixelSize(font.pixelSize() * 5 / 4);
  const int buttons = 4 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
  return QFontMetrics(font).horizontalAdvance(dialog.windowTitle()) + buttons;
}

}  // namespace

std::optional<int> AskLineNumber(QWidget* parent, int lineCount, int current) {
  const int last = std::max(1, lineCount);
  QDialog dialog(parent);
  dialog.setObjectName("PrzejdzDoWiersza");
  dialog.setWindowTitle(QString::fromUtf8("Przejdź do wiersza"));
  auto* label = new QLabel(QString::fromUtf8("Wiersz (1-%1):").arg(last), &dialog);
  auto* number = new QSpinBox(&dialog);
  number->setObjectName("NumerWiersza");
  number->setRange(1, last);
  number->setValue(std::clamp(current, 1, last));
  number->selectAll();
  label->setBuddy(number);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(number);
  layout->addWidget(buttons);
  dialog.setFixedSize(std::max(dialog.sizeHint().width(), TitleRoom(dialog)), dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return number->value();
}
