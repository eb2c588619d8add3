#pragma once

#include <QFont>
#include <QString>

// The face the editor draws its text and line numbers in: the wanted
// family where the system has it as a fixed-pitch face, otherwise the
// system's own fixed-pitch font (Courier New is missing under wine, on
// most Linux systems and on stripped-down Windows installations). The
// columns of assembly source only line up in a fixed-pitch face.
QFont ChooseEditorFont(int pixelSize, const QString& wantedFamily = QStringLiteral("Courier New"));
