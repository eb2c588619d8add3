#include "app/verdict_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "verdict/verdict_text.h"

namespace {

constexpr int kShownRecords = 6;
// Where a record's source line is kept in its row.
constexpr int kLineRole = Qt::UserRole;

QString RecordCaption(const TVerdictRecord& record, int line) {
  return QString::fromStdString(RecordLine(record, line));
}

}  // namespace

TVerdictPanel::TVerdictPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("VerdictPanel");

  summary_ = new QLabel(this);
  summary_->setObjectName("Podsumowanie");
  summary_->setTextFormat(Qt::PlainText);
  auto* close = new QPushButton(QString::fromUtf8("Zamknij"), this);
  close->setObjectName("Zamknij");
  // Clicking it leaves the focus where it was; Escape closes from the
  // keyboard.
  close->setFocusPolicy(Qt::NoFocus);
  close->setAutoDefault(false);

  list_ = new QListWidget(this);
  list_->setObjectName("Rekordy");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  // The panel takes the focus through its list; Tab leaves it.
  setFocusProxy(list_);

  auto* top = new QHBoxLayout;
  top->addWidget(summary_, 1);
  top->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 3, 4, 3);
  layout->setSpacing(3);
  layout->addLayout(top);
  layout->addWidget(list_, 1);

  // Enter on the current record or a double click on one, once each.
  connect(list_, &QListWidget::activated, this, [this](const QModelIndex& index) {
    const QVariant line = index.data(kLineRole);
    if (line.isValid()) emit recordActivated(line.toInt());
  });
  connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(); });
}

TVerdictPanel::~TVerdictPanel() = default;

void TVerdictPanel::SetVerdict(const std::vector<TVerdictRecord>& records, const QString& summary) {
  summary_->setText(summary);
  list_->clear();
  for (const TVerdictRecord& record : records) {
    auto* item = new QListWidgetItem(RecordCaption(record, record.line), list_);
    if (record.line >= 1) item->setData(kLineRole, record.line);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void TVerdictPanel::Clear() { SetVerdict({}, QString()); }

void TVerdictPanel::SetRecordLines(const std::vector<TVerdictRecord>& records, const std::vector<int>& lines) {
  const int rows = std::min({list_->count(), static_cast<int>(records.size()), static_cast<int>(lines.size())});
  for (int row = 0; row < rows; ++row) {
    const std::size_t i = static_cast<std::size_t>(row);
    // A record of no line stays so.
    if (records[i].line < 1) continue;
    QListWidgetItem* item = list_->item(row);
    if (item->data(kLineRole).toInt() == lines[i]) continue;
    item->setText(RecordCaption(records[i], lines[i]));
    item->setData(kLineRole, lines[i]);
  }
}

int TVerdictPanel::RecordCount() const { return list_->count(); }

QString TVerdictPanel::RecordText(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->text() : QString();
}

int TVerdictPanel::RecordLine(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? item->data(kLineRole).toInt() : 0;
}

QString TVerdictPanel::Summary() const { return summary_->text(); }

QSize TVerdictPanel::sizeHint() const {
  const QMargins margins = layout()->contentsMargins();
  const int rows = list_->fontMetrics().lineSpacing() * kShownRecords + 2 * list_->frameWidth() + 4;
  const int height = margins.top() + summary_->sizeHint().height() + layout()->spacing() + rows + margins.bottom();
  return {fontMetrics().averageCharWidth() * 60, height};
}

QSize TVerdictPanel::minimumSizeHint() const {
  const QSize hint = sizeHint();
  return {hint.width() / 2, hint.height() / 2};
}

void TVerdictPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    emit closeRequested();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
