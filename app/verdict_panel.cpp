#include "app/verdict_panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "listing/listing_reader.h"
#include "listing/verdict_text.h"

namespace {

constexpr int kRowsShown = 6;

}  // namespace

TVerdictPanel::TVerdictPanel(QWidget* parent) : QWidget(parent) {
  summary_ = new QLabel(this);
  summary_->setObjectName("Summary");
  list_ = new QListWidget(this);
  list_->setObjectName("Records");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  layout->addWidget(summary_);
  layout->addWidget(list_, 1);
  // Enter comes here from the list, which passes it on; a double click
  // asks for the item under the pointer.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    list_->setCurrentRow(row);
    if (row >= 0 && row < static_cast<int>(lines_.size())) emit recordActivated(lines_[static_cast<std::size_t>(row)]);
  });
}

TVerdictPanel::~TVerdictPanel() = default;

void TVerdictPanel::SetVerdict(const std::vector<TLineMark>& records, const QString& summary) {
  list_->clear();
  lines_.clear();
  for (const TLineMark& mark : records) {
    TListingRecord record;
    record.line = mark.Line;
    record.kind = mark.Kind == TMarkKind::VerdictWarning ? TListingKind::Warning : TListingKind::Error;
    record.code = mark.Code;
    // RecordLine words the text from the record's own bytes; the mark's
    // is UTF-8 already.
    std::string line = RecordLine(record);
    line += mark.Text;
    list_->addItem(QString::fromStdString(line));
    lines_.push_back(mark.Line);
  }
  summary_->setText(summary);
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void TVerdictPanel::Clear() { SetVerdict({}, {}); }

int TVerdictPanel::RecordCount() const { return list_->count(); }

QString TVerdictPanel::RecordText(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->text() : QString();
}

QString TVerdictPanel::Summary() const { return summary_->text(); }

QSize TVerdictPanel::sizeHint() const {
  const int rows = list_->fontMetrics().height() * kRowsShown + 2 * list_->frameWidth() + 4;
  return {QWidget::sizeHint().width(), summary_->sizeHint().height() + rows + 8};
}

QSize TVerdictPanel::minimumSizeHint() const {
  return {QWidget::minimumSizeHint().width(), summary_->sizeHint().height() + list_->fontMetrics().height() * 2 + 12};
}

void TVerdictPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    emit closeRequested();
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->currentRow() >= 0) {
    emit recordActivated(lines_[static_cast<std::size_t>(list_->currentRow())]);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
