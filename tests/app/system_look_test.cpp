// The user-interface font: the system's, unless the system draws another
// face than the one it names and none of the usual ones (as wine without
// its fonts does: "MS Shell Dlg" came out in the serif C059).
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

#include "app/system_look.h"

namespace {

TEST(SystemLook, TheSystemFontUnlessAnotherFaceIsDrawnInItsPlace) {
  struct Case {
    const char* name;
    const char* family;
    const char* drawn;
    QStringList families;
    const char* expected;
  };
  const QStringList wine = {"C059", "DejaVu Sans", "DejaVu Serif", "Liberation Sans", "MS Shell Dlg"};
  const Case cases[] = {
      {"Linux: drawn as named", "DejaVu Sans", "DejaVu Sans", wine, "DejaVu Sans"},
      {"Windows: its dialog font drawn in Tahoma", "MS Shell Dlg 2", "Tahoma", {"Tahoma", "Segoe UI"},
       "MS Shell Dlg 2"},
      {"wine without Tahoma", "MS Shell Dlg", "C059", wine, "DejaVu Sans"},
      {"the first usual face there", "MS Shell Dlg", "C059", {"C059", "Liberation Sans", "Segoe UI"}, "Segoe UI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFont font(c.family);
    font.setPointSizeF(8.25);
    const QFont out = UiFontFrom(font, c.drawn, c.families);
    EXPECT_EQ(out.family(), c.expected);
    EXPECT_EQ(out.pointSizeF(), 8.25);
  }
  // None of them there: a sans face of Qt's choosing, at the size.
  const QFont none = UiFontFrom(QFont("MS Shell Dlg"), "C059", {"C059"});
  EXPECT_EQ(none.styleHint(), QFont::SansSerif);
}

TEST(SystemLook, EveryWidgetFontIsOneTheSystemDraws) {
  // A menu font the system does not have, as wine's theme gives one.
  const QFont before = QApplication::font("QMenu");
  QApplication::setFont(QFont("Brak Takiej Czcionki"), "QMenu");
  UseSystemLook();
  const QFont menu = QApplication::font("QMenu");
  EXPECT_NE(menu.family(), "Brak Takiej Czcionki");
  EXPECT_EQ(UiFontFrom(menu), menu) << "drawn as named, or a usual face";
  EXPECT_EQ(UiFontFrom(QApplication::font()), QApplication::font());
  QApplication::setFont(before, "QMenu");
}

}  // namespace
