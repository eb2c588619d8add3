// The editor's face: the first of its families that the system has and
// draws fixed-pitch, else the system's fixed-pitch font, else any
// fixed-pitch family.
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <set>

#include "editor/view/editor_font.h"

namespace {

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

// A system of fonts as a test describes it: the families it has, the ones
// it draws fixed-pitch, what it draws for a family it lacks, and what it
// calls its fixed-pitch font.
class FakeFonts : public TFontSystem {
 public:
  std::set<QString> installed;
  std::set<QString> fixed;
  bool substituteFixed = false;
  QString systemFixed = QStringLiteral("Courier New");

  bool HasFamily(const QString& family) const override { return installed.count(family) > 0; }
  bool DrawsFixedPitch(const QFont& font) const override {
    if (installed.count(font.family()) == 0) return substituteFixed;
    return fixed.count(font.family()) > 0;
  }
  QFont SystemFixedFont() const override { return QFont(systemFixed); }
  QStringList FixedPitchFamilies() const override {
    QStringList out;
    for (const QString& f : installed)
      if (fixed.count(f)) out << f;
    return out;
  }
};

}  // namespace

TEST(EditorFont, TheFirstFamilyThatIsThereAndDrawnFixedPitchIsChosen) {
  struct Case {
    const char* what;
    std::set<QString> installed;
    std::set<QString> fixed;
    bool substituteFixed;  // what is drawn for a family that is not there
    QString systemFixed;
    QString chosen;
  };
  const QString courier = "Courier New", consolas = "Consolas", lucida = "Lucida Console",
                dejavu = "DejaVu Sans Mono", liberation = "Liberation Mono", serif = "Times New Roman",
                mono = "Monospace Local";
  const Case cases[] = {
      {"Windows", {courier, consolas, lucida, serif}, {courier, consolas, lucida}, false, courier, courier},
      {"Windows without Courier New", {consolas, lucida, serif}, {consolas, lucida}, false, courier, consolas},
      {"a Courier New drawn proportional", {courier, lucida}, {lucida}, false, courier, lucida},
      {"wine without Courier New", {liberation, serif, "Tahoma"}, {liberation}, false, courier, liberation},
      // A missing family drawn in a fixed-pitch substitute is still missing.
      {"Linux", {dejavu, liberation, "DejaVu Sans"}, {dejavu, liberation}, true, mono, dejavu},
      {"none of the list: the system's fixed font", {mono, serif}, {mono}, false, mono, mono},
      {"the system's fixed font missing too", {serif, "Fixedsys Excelsior"}, {"Fixedsys Excelsior"}, false,
       courier, "Fixedsys Excelsior"},
  };
  for (const Case& c : cases) {
    FakeFonts fonts;
    fonts.installed = c.installed;
    fonts.fixed = c.fixed;
    fonts.substituteFixed = c.substituteFixed;
    fonts.systemFixed = c.systemFixed;
    const QFont font = ChooseEditorFont(13, EditorFontFamilies(), fonts);
    EXPECT_EQ(font.family(), c.chosen) << c.what;
    EXPECT_EQ(font.pixelSize(), 13) << c.what;
  }
  // Nothing fixed-pitch anywhere: the system's fixed font, the best left.
  FakeFonts none;
  none.installed = {"Times New Roman"};
  EXPECT_EQ(ChooseEditorFont(11, EditorFontFamilies(), none).family(), "Courier New");
}

TEST(EditorFont, TheListStartsWithCourierNewAndTheRealChoiceLinesUp) {
  EXPECT_EQ(EditorFontFamilies(),
            QStringList({"Courier New", "Consolas", "Lucida Console", "DejaVu Sans Mono", "Liberation Mono"}));
  for (int size : {11, 13}) {
    const QFont font = ChooseEditorFont(size);
    EXPECT_EQ(font.pixelSize(), size);
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << font.family().toStdString();
    EXPECT_TRUE(ColumnsLineUp(font)) << font.family().toStdString() << " drawn in "
                                     << QFontInfo(font).family().toStdString();
  }
  // A proportional face the system has is passed over.
  const QFont font = ChooseEditorFont(13, {"DejaVu Sans"});
  EXPECT_NE(QFontInfo(font).family(), "DejaVu Sans");
  EXPECT_TRUE(ColumnsLineUp(font)) << QFontInfo(font).family().toStdString();
}
