#pragma once
// The system's own user-interface font and tooltip colours, where Qt's
// guess at them goes wrong. Under wine without its own fonts, the system
// font (Tahoma, through "MS Shell Dlg") is not there, and Qt then draws
// menus, the status bar and tooltips in a serif face (the first face it
// has, C059 here); wine's programs map the same name to a sans face. Qt's
// tooltips there also come out light grey on white instead of the
// system's tooltip colours.

#include <QFont>
#include <QStringList>

// font when drawnFace (what the system draws for it) is its own family or
// one of the usual user-interface faces; else the first of those faces
// among families (the ones there are), at font's size.
QFont UiFontFrom(const QFont& font, const QString& drawnFace, const QStringList& families);
// The same for the face this system draws and the faces it has.
QFont UiFontFrom(const QFont& font);

// The system's general font, as above.
QFont SystemUiFont();

// The application's font and its per-widget fonts (menus, tooltips, the
// status bar...) in a face the system has; on Windows, tooltips in the
// system's tooltip colours. Once per program is enough; more do no harm.
void UseSystemLook();
