// The editor's face: the wanted family only when the system has it as a
// fixed-pitch face, else the system's fixed-pitch font.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "editor/view/editor_font.h"

namespace {

QString SystemFixedFamily() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

// What matters to the user: every character as wide as the next, so the
// columns of the source line up.
bool ColumnsLineUp(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QLatin1Char('0'));
  for (const QChar c : QStringLiteral("iW.m ;,@#")) {
    if (metrics.horizontalAdvance(c) != width) return false;
  }
  return true;
}

}  // namespace

TEST(EditorFont, WantedFixedPitchFaceIsUsedAtThePixelSizeAsked) {
  const QString family = QStringLiteral("DejaVu Sans Mono");  // fonts-dejavu-core
  if (!QFontDatabase::hasFamily(family)) GTEST_SKIP() << "no " << family.toStdString() << " here";
  const QFont font = ChooseEditorFont(13, family);
  EXPECT_EQ(font.family(), family);
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_TRUE(ColumnsLineUp(font));
}

TEST(EditorFont, MissingOrProportionalFaceFallsBackToTheSystemFixedPitchFont) {
  struct Case {
    const char* family;
    bool installed;
  };
  for (const Case& c : {Case{"No Such Face 8051", false}, Case{"DejaVu Sans", true}}) {
    const QString family = QString::fromLatin1(c.family);
    if (QFontDatabase::hasFamily(family) != c.installed) {
      ADD_FAILURE() << c.family << (c.installed ? " is not installed" : " exists");
      continue;
    }
    const QFont font = ChooseEditorFont(11, family);
    EXPECT_EQ(font.family(), SystemFixedFamily()) << c.family;
    EXPECT_EQ(font.pixelSize(), 11) << c.family;
    const QFontInfo drawn(font);
    EXPECT_NE(drawn.family(), family) << c.family;
    EXPECT_TRUE(ColumnsLineUp(font)) << c.family << " drawn in " << drawn.family().toStdString();
  }
}
