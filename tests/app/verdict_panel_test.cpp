// The verdict panel: its records as the assembler words them, Enter and a
// double click asking for a record's line, Escape asking to close, and the
// keyboard's way in and out.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/verdict_panel.h"

namespace {

const std::vector<TVerdictRecord> kRecords = {
    {4, TRecordKind::Error, 10, "ZŁY OPERAND 1"},
    {7, TRecordKind::Warning, 2, "ZMIANA TYPU SYMBOLU"},
    {0, TRecordKind::Error, 33, "NIE ZAKOŃCZONE IF"},
    {12, TRecordKind::Error, 26, "NIEZNANY SYMBOL"},
};

// The panel under a field, in a shown and active window.
class VerdictPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    layout->addWidget(field);
    panel = new TVerdictPanel(&window);
    layout->addWidget(panel);
    panel->SetVerdict(kRecords, QString::fromUtf8("3 błędy, 1 ostrzeżenie"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->setFocus();
  }

  QWidget window;
  QLineEdit* field = nullptr;
  TVerdictPanel* panel = nullptr;
};

TEST_F(VerdictPanelTest, RecordsReadAsTheAssemblerWordsThem) {
  EXPECT_EQ(panel->Summary(), QString::fromUtf8("3 błędy, 1 ostrzeżenie"));
  ASSERT_EQ(panel->RecordCount(), 4);
  EXPECT_EQ(panel->RecordText(0), QString::fromUtf8("Wiersz 4: BŁĄD 10: ZŁY OPERAND 1"));
  EXPECT_EQ(panel->RecordText(1), QString::fromUtf8("Wiersz 7: OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU"));
  EXPECT_EQ(panel->RecordText(2), QString::fromUtf8("BŁĄD 33: NIE ZAKOŃCZONE IF"));  // of no line
  EXPECT_EQ(panel->Records()->currentRow(), 0);

  // A new verdict replaces the old one.
  panel->SetVerdict({TVerdictRecord{1, TRecordKind::Error, 1, "BŁĄD SKŁADNI"}}, QString::fromUtf8("1 błąd, 0 ostrzeżeń"));
  ASSERT_EQ(panel->RecordCount(), 1);
  EXPECT_EQ(panel->RecordText(0), QString::fromUtf8("Wiersz 1: BŁĄD 1: BŁĄD SKŁADNI"));
  panel->Clear();
  EXPECT_EQ(panel->RecordCount(), 0);
  EXPECT_EQ(panel->Summary(), QString());

  // Room for a few records, not more than a strip under the text.
  const int row = panel->Records()->fontMetrics().lineSpacing();
  EXPECT_GE(panel->sizeHint().height(), 5 * row);
  EXPECT_LE(panel->sizeHint().height(), 12 * row);
}

TEST_F(VerdictPanelTest, EnterAndADoubleClickAskForTheRecordsLine) {
  QSignalSpy asked(panel, &TVerdictPanel::recordActivated);
  QListWidget* list = panel->Records();
  ASSERT_TRUE(list->hasFocus());
  QTest::keyClick(list, Qt::Key_Return);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Enter);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);  // the record of no line: nothing
  list->scrollToItem(list->item(3));
  const QRect last = list->visualItemRect(list->item(3));
  // A double click comes after the click it began with.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, last.center());
  ASSERT_EQ(asked.count(), 3);
  EXPECT_EQ(asked.at(0).at(0).toInt(), 4);
  EXPECT_EQ(asked.at(1).at(0).toInt(), 7);
  EXPECT_EQ(asked.at(2).at(0).toInt(), 12);
}

TEST_F(VerdictPanelTest, EscapeAsksToCloseAndTabLeavesIt) {
  QSignalSpy closing(panel, &TVerdictPanel::closeRequested);
  QTest::keyClick(panel->Records(), Qt::Key_Escape);
  EXPECT_EQ(closing.count(), 1);
  // Tab goes on to the next widget and back again with Shift+Tab.
  QTest::keyClick(panel->Records(), Qt::Key_Tab);
  EXPECT_TRUE(field->hasFocus());
  QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(panel->Records()->hasFocus());
  EXPECT_EQ(closing.count(), 1);
}

}  // namespace
