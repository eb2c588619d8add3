#pragma once
// The debugger's views of the processor and the memories: registers, the
// SFRs with their bits, internal RAM (00H-7FH and the SFR area) and the
// external data memory. Each shows a value it is given; while editing is
// allowed (the program paused) a changed cell is reported as a write. The
// values that changed since the previous stop are highlighted.

#include <QAbstractTableModel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "debugger/board_shown.h"

class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;
class QTableWidgetItem;

// Rows of 16 bytes with their characters, over a memory of any size.
class TMemoryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TMemoryModel(int size, QObject* parent = nullptr);
  // The bytes shown, and those of the previous stop for the highlight
  // (empty: none highlighted).
  void Show(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> before);
  void SetEditable(bool editable);
  std::uint8_t Byte(int address) const { return bytes_[static_cast<std::size_t>(address)]; }
  bool Changed(int address) const;
  // The cell of an address.
  QModelIndex IndexOf(int address) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void Written(int address, std::uint8_t value);

 private:
  int size_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> before_;
  bool editable_ = false;
};

// A memory's table with a field for the address to go to.
class TMemoryView : public QWidget {
  Q_OBJECT
 public:
  TMemoryView(int size, QWidget* parent = nullptr);
  TMemoryModel* Model() const { return model_; }
  QTableView* Table() const { return table_; }
  // Scrolls to the address and selects its cell.
  void GoTo(int address);
  QLineEdit* AddressField() const { return address_; }

 private:
  TMemoryModel* model_;
  QTableView* table_;
  QLineEdit* address_;
};

// A, B, R0-R7 of the current bank, PSW with its flags, SP, DPTR, PC, and
// the machine cycles and the simulated time since reset.
class TRegistersView : public QWidget {
  Q_OBJECT
 public:
  explicit TRegistersView(QWidget* parent = nullptr);
  void Show(const TCpuShown& now, const TCpuShown* before);
  void SetEditable(bool editable);
  QTableWidget* Table() const { return table_; }
  QLabel* TimeLabel() const { return time_; }
  // The row of a register by its name ("A", "R3", "PSW", "PC"...), -1 if
  // none.
  int RowOf(const QString& name) const;
  // Whether a row's value is highlighted as changed.
  bool RowChanged(int row) const;

 signals:
  // An internal RAM or SFR address written, or the program counter set.
  void Written(int address, std::uint8_t value);
  void PcWritten(std::uint16_t pc);

 private:
  void Commit(QTableWidgetItem* item);
  QTableWidget* table_;
  QLabel* time_;
  TCpuShown shown_;
  bool filling_ = false;
};

// The 21 SFRs with their values and their bits.
class TSfrView : public QWidget {
  Q_OBJECT
 public:
  explicit TSfrView(QWidget* parent = nullptr);
  void Show(const TCpuShown& now, const TCpuShown* before);
  void SetEditable(bool editable);
  QTableWidget* Table() const { return table_; }

 signals:
  void Written(int address, std::uint8_t value);

 private:
  QTableWidget* table_;
  bool filling_ = false;
};

// "12AB", "12ABH", "0x12ab": a hexadecimal number up to limit, or -1.
int ParseHexValue(const QString& text, int limit);
