#include "app/window_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>

#include <QCoreApplication>
#include <QProcess>

#include "app/goto_line.h"
#include "app/output_box.h"

QMessageBox::StandardButton TWindowDialogs::Ask(QWidget* parent, const QString& caption, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Warning, caption, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  const int result = box.exec();
  return static_cast<QMessageBox::StandardButton>(result);
}

std::optional<QString> TWindowDialogs::ChooseOpenFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> TWindowDialogs::ChooseSaveFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void TWindowDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TWindowDialogs::ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TWindowDialogs::ShowOutput(QWidget* parent, const QString& caption, const QString& text,
                                const QString& status) {
  // Not modal: the text stays editable while the messages are read
  // beside it, and the box goes when it is closed.
  auto* box = new TOutputBox(parent, caption, text, status);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

std::optional<int> TWindowDialogs::AskLine(QWidget* parent, int lineCount, int current) {
  return AskLineNumber(parent, lineCount, current);
}

std::optional<QString> TWindowDialogs::AskName(QWidget* parent, const QString& caption, const QString& label,
                                               const QString& current) {
  bool ok = false;
  const QString name = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, current, &ok);
  if (!ok) return std::nullopt;
  return name.trimmed();
}

void TWindowDialogs::ShowInfo(QWidget*, const QString& caption, const QString& text) {
  // Without a parent the box centres on the screen, not on the window.
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.exec();
}

bool TWindowDialogs::OpenAnotherWindow(const QStringList& arguments) {
  // The program itself, with an argument list: no shell reads them.
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}
