#include "editor/view/editor_font.h"

#include <QFontDatabase>

QFont ChooseEditorFont(int pixelSize, const QString& wantedFamily) {
  QFont font = QFontDatabase::hasFamily(wantedFamily) && QFontDatabase::isFixedPitch(wantedFamily)
                   ? QFont(wantedFamily)
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixelSize);
  // Should the face chosen be replaced when drawing, the replacement is a
  // fixed-pitch one too.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}
