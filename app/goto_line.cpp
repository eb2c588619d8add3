#include "app/goto_line.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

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
  dialog.setFixedSize(dialog.sizeHint());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return number->value();
}
