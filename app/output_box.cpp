#include "app/output_box.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The view's size in characters when the screen has room for it.
constexpr int kColumns = 100;
constexpr int kRows = 30;

}  // namespace

TOutputBox::TOutputBox(QWidget* parent, const QString& caption, const QString& text, const QString& status)
    : QDialog(parent) {
  setObjectName("OknoWyniku");
  setWindowTitle(caption);
  setSizeGripEnabled(true);

  view_ = new QPlainTextEdit(this);
  view_->setObjectName("Wynik");
  view_->setReadOnly(true);
  // Read-only still lets the text be selected with the mouse or the
  // keyboard and copied.
  view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The system's fixed-pitch font; where that names no monospaced face
  // (some minimal systems), the usual ones by name.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!QFontInfo(font).fixedPitch()) {
    font.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Courier New", "Noto Sans Mono", "monospace"});
  }
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  view_->setFont(font);
  view_->setPlainText(text);

  status_ = new QLabel(status, this);
  status_->setObjectName("KodWyjscia");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  // As wide and high as kColumns x kRows characters, or as the text when
  // it is smaller, and never more than most of the screen's free area.
  const QFontMetrics metrics(view_->font());
  const QStringList lines = text.split('\n');
  int widest = 0;
  for (const QString& line : lines.mid(0, 2000)) widest = std::max<int>(widest, line.size());
  const int columns = std::clamp(widest + 2, 40, kColumns);
  const int rows = std::clamp(static_cast<int>(lines.size()) + 1, 5, kRows);
  QSize wanted(metrics.horizontalAdvance(QLatin1Char('M')) * columns + 60, metrics.lineSpacing() * rows + 100);
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    wanted = wanted.boundedTo(room);
  }
  resize(wanted);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

void TOutputBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ScrollToEnd();
}

void TOutputBox::ScrollToEnd() {
  QTextCursor end = view_->textCursor();
  end.movePosition(QTextCursor::End);
  view_->setTextCursor(end);
  view_->ensureCursorVisible();
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
  view_->horizontalScrollBar()->setValue(0);
}
