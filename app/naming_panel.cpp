#include "app/naming_panel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

// ------------------------------------------------------- references ---

TReferencesPanel::TReferencesPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 3, 4, 3);
  layout->setSpacing(2);
  summary_ = new QLabel(this);
  summary_->setObjectName("ReferencesSummary");
  list_ = new QListWidget(this);
  list_->setObjectName("ReferencesRows");
  layout->addWidget(summary_);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Activate(list_->row(item)); });
}

void TReferencesPanel::SetPlaces(const QString& summary, std::vector<TNamePlace> places) {
  places_ = std::move(places);
  summary_->setText(summary);
  list_->clear();
  for (const TNamePlace& p : places_) list_->addItem(QStringLiteral("Wiersz %1: %2").arg(p.line).arg(p.text));
  if (!places_.empty()) list_->setCurrentRow(0);
}

QString TReferencesPanel::RowText(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->text() : QString();
}

QString TReferencesPanel::Summary() const { return summary_->text(); }

QSize TReferencesPanel::sizeHint() const {
  return {QWidget::sizeHint().width(), summary_->sizeHint().height() + 6 * list_->fontMetrics().height() + 12};
}

void TReferencesPanel::Activate(int row) {
  if (row < 0 || row >= PlaceCount()) return;
  const TNamePlace& p = places_[static_cast<std::size_t>(row)];
  emit placeActivated(p.line, p.begin, p.end);
}

void TReferencesPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    emit closeRequested();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    Activate(list_->currentRow());
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------- outline ---

TOutlineBox::TOutlineBox(QWidget* parent) : QDialog(parent) {
  setObjectName("OutlineBox");
  setWindowTitle(QStringLiteral("Lista nazw"));
  auto* layout = new QVBoxLayout(this);
  filter_ = new QLineEdit(this);
  filter_->setObjectName("OutlineFilter");
  filter_->setPlaceholderText(QStringLiteral("Wpisz część nazwy"));
  list_ = new QListWidget(this);
  list_->setObjectName("OutlineRows");
  layout->addWidget(filter_);
  layout->addWidget(list_);
  resize(420, 360);
  filter_->installEventFilter(this);
  connect(filter_, &QLineEdit::textChanged, this, [this] { Refilter(); });
  connect(list_, &QListWidget::itemActivated, this, [this] { Choose(); });
}

void TOutlineBox::SetPlaces(std::vector<TNamePlace> places) {
  places_ = std::move(places);
  filter_->clear();
  Refilter();
}

QStringList TOutlineBox::ShownRows() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i)
    if (!list_->item(i)->isHidden()) out << list_->item(i)->text();
  return out;
}

void TOutlineBox::Refilter() {
  const QString wanted = filter_->text().trimmed();
  list_->clear();
  for (std::size_t i = 0; i < places_.size(); ++i) {
    if (!wanted.isEmpty() && !places_[i].text.contains(wanted, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(places_[i].text, list_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void TOutlineBox::Choose() {
  const QListWidgetItem* item = list_->currentItem();
  if (item == nullptr) return;
  const TNamePlace& p = places_[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
  accept();
  emit placeChosen(p.line, p.begin, p.end);
}

bool TOutlineBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
        key->key() == Qt::Key_PageDown) {
      QCoreApplication::sendEvent(list_, event);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Choose();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------- completion ---

TCompletionBox::TCompletionBox(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName("CompletionBox");
  setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  list_ = new QListWidget(this);
  list_->setObjectName("CompletionRows");
  layout->addWidget(list_);
  list_->installEventFilter(this);
  connect(list_, &QListWidget::itemActivated, this, [this] {
    const QString name = CurrentName();
    hide();
    emit accepted(name);
  });
  resize(380, 220);
}

void TCompletionBox::SetItems(const QStringList& names, const QStringList& details) {
  names_ = names;
  list_->clear();
  for (int i = 0; i < names.size(); ++i)
    list_->addItem(details.value(i).isEmpty() ? names[i] : names[i] + QStringLiteral(" — ") + details[i]);
  if (!names.isEmpty()) list_->setCurrentRow(0);
  // Up to ten rows high, as wide as the widest row allows.
  const int rows = std::clamp(static_cast<int>(names.size()), 1, 10);
  const int rowHeight = std::max(list_->sizeHintForRow(0), list_->fontMetrics().height());
  const int width = std::clamp(list_->sizeHintForColumn(0) + 32, 200, 560);
  resize(width, rows * rowHeight + 2 * list_->frameWidth() + 4);
}

QString TCompletionBox::CurrentName() const {
  const int row = list_->currentRow();
  return row >= 0 && row < names_.size() ? names_[row] : QString();
}

bool TCompletionBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const QString name = CurrentName();
        hide();
        if (!name.isEmpty()) emit accepted(name);
        return true;
      }
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        return false;
      default:
        // Any other key ends the list and goes to the text, as typed.
        hide();
        emit dismissed();
        if (key->key() != Qt::Key_Escape && parentWidget() != nullptr) {
          QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
          QCoreApplication::sendEvent(parentWidget(), &copy);
        }
        return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
