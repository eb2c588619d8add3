#include "app/debug_views.h"

#include <QBrush>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kChanged(255, 230, 120);

QString Hex(unsigned value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QChar('0')).toUpper(); }

QFont FixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// The machine cycle at 11.0592 MHz: 12 clocks.
constexpr double kCyclesPerSecond = 921600.0;

QString TimeText(std::uint64_t cycles) {
  const double ms = static_cast<double>(cycles) * 1000.0 / kCyclesPerSecond;
  return QStringLiteral("Cykle: %1   Czas: %2 ms").arg(cycles).arg(ms, 0, 'f', 3);
}

// The bits as binary digits, then the names of those set: short enough
// for a narrow column ("1000 0001  CY P").
QString BitsText(std::uint8_t value, const char* const bits[8]) {
  if (!bits[0]) return {};
  QString text;
  for (int k = 0; k < 8; ++k) {
    if (k == 4) text += ' ';
    text += QChar(value & (0x80 >> k) ? '1' : '0');
  }
  QString names;
  for (int k = 0; k < 8; ++k) {
    if (!(value & (0x80 >> k)) || QLatin1String(bits[k]) == QLatin1String("-")) continue;
    if (!names.isEmpty()) names += ' ';
    names += QString::fromLatin1(bits[k]);
  }
  return names.isEmpty() ? text : text + QStringLiteral("  ") + names;
}

Qt::ItemFlags CellFlags(bool editable) {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) flags |= Qt::ItemIsEditable;
  return flags;
}

void SetCell(QTableWidget* table, int row, int column, const QString& text, bool changed, bool editable) {
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    table->setItem(row, column, item);
  }
  item->setText(text);
  item->setBackground(changed ? QBrush(kChanged) : QBrush());
  item->setFlags(CellFlags(editable));
}

// Every value cell of a column open to editing or closed to it; the
// change of flags is no edit of the user's.
void SetColumnEditable(QTableWidget* table, int column, bool editable, bool& filling) {
  filling = true;
  for (int row = 0; row < table->rowCount(); ++row) {
    if (QTableWidgetItem* item = table->item(row, column)) item->setFlags(CellFlags(editable));
  }
  filling = false;
}

}  // namespace

int ParseHexValue(const QString& input, int limit) {
  QString text = input.trimmed().toUpper();
  if (text.startsWith(QStringLiteral("0X"))) text = text.mid(2);
  if (text.endsWith('H')) text.chop(1);
  if (text.isEmpty() || text.size() > 8) return -1;
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  if (!ok || value > static_cast<uint>(limit)) return -1;
  return static_cast<int>(value);
}

// --------------------------------------------------------------- memory ---

TMemoryModel::TMemoryModel(int size, QObject* parent)
    : QAbstractTableModel(parent), size_(size), bytes_(static_cast<std::size_t>(size)) {}

void TMemoryModel::Show(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> before) {
  bytes.resize(static_cast<std::size_t>(size_));
  if (!before.empty()) before.resize(static_cast<std::size_t>(size_));
  bytes_ = std::move(bytes);
  before_ = std::move(before);
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TMemoryModel::SetEditable(bool editable) {
  if (editable_ == editable) return;
  editable_ = editable;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool TMemoryModel::Changed(int address) const {
  return !before_.empty() && before_[static_cast<std::size_t>(address)] != bytes_[static_cast<std::size_t>(address)];
}

QModelIndex TMemoryModel::IndexOf(int address) const { return index(address / 16, address % 16); }

int TMemoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : (size_ + 15) / 16; }
int TMemoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 17; }

QVariant TMemoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  if (index.column() == 16) {
    if (role != Qt::DisplayRole) return {};
    QString text;
    for (int k = 0; k < 16; ++k) {
      const std::uint8_t b = bytes_[static_cast<std::size_t>(row * 16 + k)];
      text += b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.');
    }
    return text;
  }
  const int address = row * 16 + index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return Hex(bytes_[static_cast<std::size_t>(address)], 2);
    case Qt::BackgroundRole: return Changed(address) ? QVariant(QBrush(kChanged)) : QVariant();
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ToolTipRole: return QStringLiteral("%1H").arg(Hex(static_cast<unsigned>(address), size_ > 256 ? 4 : 2));
    default: return {};
  }
}

QVariant TMemoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::FontRole) return FixedFont();
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < 16 ? Hex(static_cast<unsigned>(section), 1) : QString();
  return Hex(static_cast<unsigned>(section * 16), size_ > 256 ? 4 : 2);
}

Qt::ItemFlags TMemoryModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable_ && index.column() < 16) f |= Qt::ItemIsEditable;
  return f;
}

bool TMemoryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!editable_ || role != Qt::EditRole || index.column() >= 16) return false;
  const int v = ParseHexValue(value.toString(), 0xFF);
  if (v < 0) return false;
  const int address = index.row() * 16 + index.column();
  bytes_[static_cast<std::size_t>(address)] = static_cast<std::uint8_t>(v);
  emit dataChanged(index, index);
  emit Written(address, static_cast<std::uint8_t>(v));
  return true;
}

TMemoryView::TMemoryView(int size, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout();
  auto* label = new QLabel(QStringLiteral("Adres:"), this);
  address_ = new QLineEdit(this);
  address_->setObjectName("GoToAddress");
  // An address the view holds: internal RAM ends at FFH, the program's
  // RAM at 7FFFH.
  address_->setPlaceholderText(size <= 0x100 ? QStringLiteral("np. 30") : QStringLiteral("np. 0100"));
  address_->setMaximumWidth(90);
  label->setBuddy(address_);
  row->addWidget(label);
  row->addWidget(address_);
  row->addStretch(1);
  layout->addLayout(row);
  model_ = new TMemoryModel(size, this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setFont(FixedFont());
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setMinimumSectionSize(10);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(FixedFont()).height() + 4);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  layout->addWidget(table_, 1);
  connect(address_, &QLineEdit::returnPressed, this, [this, size] {
    const int address = ParseHexValue(address_->text(), size - 1);
    if (address >= 0) GoTo(address);
  });
}

void TMemoryView::GoTo(int address) {
  const QModelIndex cell = model_->IndexOf(address);
  table_->scrollTo(cell, QAbstractItemView::PositionAtTop);
  table_->setCurrentIndex(cell);
}

// ------------------------------------------------------------ registers ---

namespace {

// The registers' rows: A, B, R0-R7, PSW, SP, DPTR, PC.
const char* const kRegisterRows[] = {"A", "B", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "PSW", "SP", "DPTR", "PC"};
constexpr int kRegisterCount = 14;

}  // namespace

TRegistersView::TRegistersView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new QTableWidget(kRegisterCount, 2, this);
  table_->setObjectName("Registers");
  table_->setHorizontalHeaderLabels({QStringLiteral("Wartość"), QStringLiteral("Bity")});
  QStringList names;
  for (const char* name : kRegisterRows) names << QString::fromLatin1(name);
  table_->setVerticalHeaderLabels(names);
  table_->setFont(FixedFont());
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(FixedFont()).height() + 4);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  layout->addWidget(table_, 1);
  time_ = new QLabel(this);
  time_->setObjectName("CycleCount");
  layout->addWidget(time_);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Commit(item); });
  Show(shown_, nullptr);
}

int TRegistersView::RowOf(const QString& name) const {
  for (int row = 0; row < kRegisterCount; ++row) {
    if (name == QLatin1String(kRegisterRows[row])) return row;
  }
  return -1;
}

bool TRegistersView::RowChanged(int row) const {
  const QTableWidgetItem* item = table_->item(row, 0);
  return item && item->background().color() == kChanged && item->background().style() != Qt::NoBrush;
}

void TRegistersView::Show(const TCpuShown& now, const TCpuShown* before) {
  filling_ = true;
  const bool editable = (table_->item(0, 0) && (table_->item(0, 0)->flags() & Qt::ItemIsEditable));
  const auto value = [](const TCpuShown& c, int row) -> unsigned {
    switch (row) {
      case 0: return c.Acc();
      case 1: return c.B();
      case 10: return c.Psw();
      case 11: return c.Sp();
      case 12: return c.Dptr();
      case 13: return c.pc;
      default: return c.R(row - 2);
    }
  };
  for (int row = 0; row < kRegisterCount; ++row) {
    const unsigned v = value(now, row);
    const bool changed = before && value(*before, row) != v;
    SetCell(table_, row, 0, Hex(v, row >= 12 ? 4 : 2), changed, editable);
    QString bits;
    if (row == 10) {
      static const char* const psw[8] = {"CY", "AC", "F0", "RS1", "RS0", "OV", "-", "P"};
      bits = BitsText(static_cast<std::uint8_t>(v), psw);
    } else if (row >= 2 && row <= 9) {
      bits = QStringLiteral("bank %1, %2H").arg(now.Psw() >> 3 & 3).arg(Hex(static_cast<unsigned>(now.RAddress(row - 2)), 2));
    } else if (row < 2) {
      bits = QStringLiteral("%1").arg(v);
    }
    SetCell(table_, row, 1, bits, false, false);
  }
  shown_ = now;
  time_->setText(TimeText(now.cycles));
  filling_ = false;
}

void TRegistersView::SetEditable(bool editable) { SetColumnEditable(table_, 0, editable, filling_); }

void TRegistersView::Commit(QTableWidgetItem* item) {
  if (filling_ || item->column() != 0) return;
  const int row = item->row();
  const bool wide = row >= 12;
  const int v = ParseHexValue(item->text(), wide ? 0xFFFF : 0xFF);
  if (v < 0) {
    // Not a number that fits: the value as it was.
    Show(shown_, nullptr);
    return;
  }
  switch (row) {
    case 0: emit Written(0xE0, static_cast<std::uint8_t>(v)); break;
    case 1: emit Written(0xF0, static_cast<std::uint8_t>(v)); break;
    case 10: emit Written(0xD0, static_cast<std::uint8_t>(v)); break;
    case 11: emit Written(0x81, static_cast<std::uint8_t>(v)); break;
    case 12:
      emit Written(0x83, static_cast<std::uint8_t>(v >> 8));
      emit Written(0x82, static_cast<std::uint8_t>(v));
      break;
    case 13: emit PcWritten(static_cast<std::uint16_t>(v)); break;
    default: emit Written(shown_.RAddress(row - 2), static_cast<std::uint8_t>(v)); break;
  }
}

// ------------------------------------------------------------------ SFR ---

TSfrView::TSfrView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const int count = static_cast<int>(std::size(kSfrs));
  table_ = new QTableWidget(count, 3, this);
  table_->setObjectName("Sfrs");
  table_->setHorizontalHeaderLabels({QStringLiteral("Adres"), QStringLiteral("Wartość"), QStringLiteral("Bity")});
  QStringList names;
  for (const TSfrInfo& sfr : kSfrs) names << QString::fromLatin1(sfr.name);
  table_->setVerticalHeaderLabels(names);
  table_->setFont(FixedFont());
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(FixedFont()).height() + 4);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  layout->addWidget(table_);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != 1) return;
    const int v = ParseHexValue(item->text(), 0xFF);
    if (v >= 0) emit Written(kSfrs[item->row()].address, static_cast<std::uint8_t>(v));
  });
  Show({}, nullptr);
}

void TSfrView::Show(const TCpuShown& now, const TCpuShown* before) {
  filling_ = true;
  const bool editable = table_->item(0, 1) && (table_->item(0, 1)->flags() & Qt::ItemIsEditable);
  for (int row = 0; row < static_cast<int>(std::size(kSfrs)); ++row) {
    const TSfrInfo& sfr = kSfrs[row];
    const std::uint8_t v = now.iram[sfr.address];
    const bool changed = before && before->iram[sfr.address] != v;
    SetCell(table_, row, 0, Hex(sfr.address, 2) + 'H', false, false);
    SetCell(table_, row, 1, Hex(v, 2), changed, editable);
    SetCell(table_, row, 2, BitsText(v, sfr.bits), changed, false);
  }
  filling_ = false;
}

void TSfrView::SetEditable(bool editable) { SetColumnEditable(table_, 1, editable, filling_); }
