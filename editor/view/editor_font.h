#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// What the system's fonts are, as the choice of the editor's face asks:
// the real font database by default, a fake one in tests.
class TFontSystem {
 public:
  virtual ~TFontSystem() = default;
  virtual bool HasFamily(const QString& family) const;
  // Whether the face the system draws for the font (perhaps a substitute)
  // is fixed-pitch.
  virtual bool DrawsFixedPitch(const QFont& font) const;
  // The system's own fixed-pitch font. Windows names Courier New here
  // whether it is installed or not.
  virtual QFont SystemFixedFont() const;
  // Every family the system has that is fixed-pitch.
  virtual QStringList FixedPitchFamilies() const;
};

// The faces tried in turn: Courier New (the program's own), then what
// Windows, wine and Linux systems without it usually have.
QStringList EditorFontFamilies();

// The face the editor draws its text and line numbers in: the first of
// the families the system has and draws fixed-pitch, else the system's
// fixed-pitch font when it is drawn so, else any fixed-pitch family. The
// columns of assembly source only line up in a fixed-pitch face.
QFont ChooseEditorFont(int pixelSize, const QStringList& families = EditorFontFamilies(),
                       const TFontSystem& system = TFontSystem());
