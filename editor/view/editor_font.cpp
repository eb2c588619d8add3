#include "editor/view/editor_font.h"

#include <QFontDatabase>
#include <QHash>
#include <QFontInfo>

bool TFontSystem::HasFamily(const QString& family) const {
  // Asked for the same few families by every view and for both its fonts;
  // a family the system lacks is looked for among fontconfig's aliases
  // each time, which costs the start-up about a millisecond a time. The
  // answer is kept while the set of fonts stays the same.
  static QHash<QString, bool> known;
  static int knownFor = -1;
  const int fonts = QFontDatabase::families().size();
  if (knownFor != fonts) {
    known.clear();
    knownFor = fonts;
  }
  const auto it = known.constFind(family);
  if (it != known.constEnd()) return *it;
  const bool has = QFontDatabase::hasFamily(family);
  known.insert(family, has);
  return has;
}

bool TFontSystem::DrawsFixedPitch(const QFont& font) const { return QFontInfo(font).fixedPitch(); }

QFont TFontSystem::SystemFixedFont() const { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

QStringList TFontSystem::FixedPitchFamilies() const {
  QStringList fixed;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) fixed.append(family);
  }
  return fixed;
}

QStringList EditorFontFamilies() {
  return {QStringLiteral("Courier New"), QStringLiteral("Consolas"), QStringLiteral("Lucida Console"),
          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
}

namespace {

QFont AtSize(QFont font, int pixelSize) {
  font.setPixelSize(pixelSize);
  // Should the face chosen be replaced when drawing, the replacement is a
  // fixed-pitch one too.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

QFont ChooseEditorFont(int pixelSize, const QStringList& families, const TFontSystem& system) {
  // A family's name alone proves little: a substitute may stand behind it
  // (wine maps missing faces to others). What is drawn decides.
  for (const QString& family : families) {
    if (!system.HasFamily(family)) continue;
    const QFont font = AtSize(QFont(family), pixelSize);
    if (system.DrawsFixedPitch(font)) return font;
  }
  const QFont fixed = AtSize(system.SystemFixedFont(), pixelSize);
  if (system.DrawsFixedPitch(fixed)) return fixed;
  for (const QString& family : system.FixedPitchFamilies()) {
    const QFont font = AtSize(QFont(family), pixelSize);
    if (system.DrawsFixedPitch(font)) return font;
  }
  // Nothing fixed-pitch at all: the system's choice, which is the best
  // left.
  return fixed;
}
